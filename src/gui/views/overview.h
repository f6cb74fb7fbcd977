#pragma once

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
// `target`, when a daily target is set, adds a panel with today's progress towards it.
ui::Element view_overview(const app::SessionFigures& figures, bool monitoring, const app::SessionStats& session,
                          DataRepresentation data_representation, const QString& goal = {},
                          const std::optional<TargetProgress>& target = std::nullopt);

} // namespace gui::views::overview
