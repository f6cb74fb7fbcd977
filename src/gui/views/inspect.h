#pragma once

#include "ui/element.h"

namespace gui::views::inspect {

// The Inspect tab: a title and a one-line announcement.
ui::Element view_inspect();

} // namespace gui::views::inspect
