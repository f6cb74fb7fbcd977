#pragma once

#include "ui/widgets/widget.h"

namespace ui::widgets {

// Content on a styled box that emits its message when clicked; without a message it is drawn
// disabled and ignores the mouse.
struct Button {
    std::vector<Element> children; // exactly one
    Padding padding { 5, 10 };
    ButtonStyle style;
    std::any message;
};

Node layout(const Button& b, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const Button& b, const Node& node, PaintContext& ctx);
bool same_layout(const Button& a, const Button& b);
// Whether the button draws alike in both trees, in the status the states give it.
bool same_look(const Button& a, const Button& b, Id id, const States& states);
Status status(const Button& b, Id id, const States& states);
ButtonAppearance appearance(const Button& b, Status status);
std::optional<std::any> on_click(const Button& b);

} // namespace ui::widgets
