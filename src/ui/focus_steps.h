#pragma once

// The steps of moving the keyboard that the event routing takes (ui/focus.cpp). Internal to the
// UI layer.

#include "ui/events.h"

namespace ui::detail {

// Gives the keyboard to `id` (or to nobody), repainting the widget that loses it and the one
// that gets it, with their rings. A composition left unfinished in a field that loses it is
// dropped. `by_keyboard`: the ring is shown; otherwise it is not.
void focus(Routed& r, const Element& tree, const Node& layout, std::optional<Id> id, bool by_keyboard = false);

// Moves the keyboard `step` stops along Tab's order, showing the ring; arriving at a field by Tab
// selects its whole value, as fields do.
void move_focus(Routed& r, const Element& tree, const Node& layout, int step);

// A key for a button or a switch that has the keyboard (or for nothing): Tab and Shift+Tab move,
// Space and Enter press, arrows move within a choice group. Anything else is left unhandled.
void key_for_control(Routed& r, const Element& tree, const Node& layout, const KeyInput& key);

} // namespace ui::detail
