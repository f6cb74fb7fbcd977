#pragma once

#include "ui/widgets/widget.h"

namespace ui::widgets {

// An image scaled into its box, keeping its aspect ratio.
struct Image {
    ImageHandle handle;
};

Node layout(const Image& i, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const Image& i, const Node& node, PaintContext& ctx);
bool same_layout(const Image& a, const Image& b);

} // namespace ui::widgets
