#pragma once

#include "ui/widgets/widget.h"

namespace ui::widgets {

// One child inside padding, aligned both ways, on an optional styled box that clips it.
struct Container {
    std::vector<Element> children; // exactly one
    Padding padding;
    Align align_x = Align::Start;
    Align align_y = Align::Start;
    ContainerStyle style;
};

Node layout(const Container& c, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const Container& c, const Node& node, PaintContext& ctx);
bool same_layout(const Container& a, const Container& b);
bool same_look(const Container& a, const Container& b);

// A child of `max` less padding, placed inside padding by the alignment: the layout shared
// by containers and buttons.
Node layout_single(const Element& child, const Element& e, const Padding& padding, Align ax, Align ay, QSizeF max,
                   const LayoutContext& ctx);

} // namespace ui::widgets
