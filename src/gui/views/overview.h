#pragma once

#include "app/ble.h"
#include "gui/app.h"

namespace gui::views::overview {

// The Overview tab: status, monitoring switch, session figures, representation choice, the
// chart and the status bar, in a scroller.
// `goal` is the student's study goal; the active task shows it when set.
// Today's focused time (from the history) against the daily target.
struct TargetProgress {
    std::int64_t focused_ms = 0;
    std::int64_t target_ms = 0;
};
// The planned session as the Overview shows it: none (a "Start session" control), running,
// waiting for monitoring, or its break; and the form when open.
struct PlanState {
    ::app::plan::Planner::Phase phase = ::app::plan::Planner::Phase::Idle;
    QString goal;
    int minutes = 0;
    qint64 secs_left = 0;
    const app::SessionForm* form = nullptr;
};
// What the last verdict was about and how it was reached, shown under the status word; a focused
// one may be counted as a distraction from there.
struct Verdict {
    QString subject; // the host, or the application
    QString reason;  // how it was judged, in words
    QString page;    // the page's key, when a page was read
    bool site = false;
    QString waiting_for; // the browser whose page waits for the student's answer to the system
    QString corrected;   // what a correction of this verdict changed, said back in place of the buttons
};
// The relay light's line under the monitoring switch, in words; none when empty.
QString relay_line(bool wanted, ::app::ble::RelayState state, bool monitoring);

// `target`, when a daily target is set, adds a panel with today's progress towards it.
ui::Element view_overview(const app::SessionFigures& figures, bool monitoring, const app::SessionStats& session,
                          DataRepresentation data_representation, const QString& goal = {},
                          const std::optional<TargetProgress>& target = std::nullopt, const PlanState& plan = {},
                          const Verdict& verdict = {}, const QString& relay = {});

// The status word: INACTIVE, BREAK, AWAY, DISTRACTED or FOCUSED.
QString status_text(bool monitoring, bool distracted, bool away, bool on_break = false);

} // namespace gui::views::overview
