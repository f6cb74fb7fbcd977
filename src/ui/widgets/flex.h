#pragma once

#include "ui/widgets/widget.h"

namespace ui::widgets {

// A column or a row: children side by side along the main axis.
struct Flex {
    std::vector<Element> children;
    Padding padding;
    float spacing = 0;
    Align align_items = Align::Start; // children across the main axis
    // A row given less width than this lays its children out one under the other, as a column
    // would (0: never).
    float stack_below = 0;
};
struct Column : Flex { };
struct Row : Flex { };

Node layout(const Column& column, const Element& e, QSizeF max, const LayoutContext& ctx);
Node layout(const Row& row, const Element& e, QSizeF max, const LayoutContext& ctx);
bool same_layout(const Flex& a, const Flex& b);

} // namespace ui::widgets
