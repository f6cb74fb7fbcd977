#pragma once

// The session's figures as the dashboard counts them: focused and distracted time, the running
// period, time nobody was there and gaps that are never counted.

#include "history/report.h"

#include <QDateTime>

#include <chrono>
#include <optional>

namespace gui::models {

struct SessionStats {
    QDateTime period_start;
    std::chrono::nanoseconds focused_time { 0 };
    std::chrono::nanoseconds distracted_time { 0 };
    bool is_distracted = false;
    // Nobody is there (since `away_since`), or a planned break is under way: the time counts as
    // neither.
    bool is_away = false;
    bool on_break = false;
    QDateTime away_since;
    // The last moment the dashboard saw (a tick or a status): what lies after a gap since it is
    // never counted.
    QDateTime last_seen;

    // Starts now, both durations zero, focused.
    static SessionStats fresh();
    // Adds the running period up to `until` (never less than nothing) to its state's time, and
    // starts the next period at `next`.
    void close_period(const QDateTime& until, const QDateTime& next);
    // Notes the moment `now`; after a gap (more than GAP_SECS since the last moment seen, or a
    // clock set back) the running period ends at the last moment seen and resumes now.
    void note_time(const QDateTime& now);
    static constexpr qint64 GAP_SECS = 5;
    // Nobody was there since `since` (the last input, before `now`): the running period counts up
    // to then only, the last period closed gives back what it counted after then, and the next
    // period starts at `now`.
    void count_away_since(const QDateTime& since, const QDateTime& now);
    // The last period whose time was counted, so that time found to be nobody's can be taken back.
    struct Closed {
        QDateTime start, end;
        bool distracted = false;
    };
    std::optional<Closed> last_closed;
};

// The session figures of the view: the closed periods and, while monitoring, the running one.
using SessionFigures = history::Figures;
SessionFigures session_figures(const SessionStats& session, bool monitoring, const QDateTime& now);

} // namespace gui::models
