#pragma once

#include "gui/app.h"

namespace gui::views::overview {

// The Overview tab: status, monitoring switch, session figures, representation choice, the
// chart and the status bar.
ui::Element view_overview(std::int64_t focused_secs, std::int64_t distracted_secs, bool monitoring,
                          const app::SessionStats& session, const DataRepresentation& data_representation,
                          float focus_pct, float distraction_pct);

} // namespace gui::views::overview
