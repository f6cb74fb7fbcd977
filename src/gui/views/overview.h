#pragma once

#include "gui/app.h"

namespace gui::views::overview {

// The Overview tab: status, monitoring switch, session figures, representation choice, the
// chart and the status bar, in a scroller.
// `goal` is the student's study goal; the active task shows it when set.
ui::Element view_overview(const app::SessionFigures& figures, bool monitoring, const app::SessionStats& session,
                          DataRepresentation data_representation, const QString& goal = {});

} // namespace gui::views::overview
