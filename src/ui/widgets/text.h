#pragma once

#include "ui/widgets/widget.h"

#include <QString>

namespace ui::widgets {

// Text that wraps at spaces to the width it is given.
struct Text {
    QString content;
    float size = 16;
    std::optional<Color> color; // else the colour of the box around it
    Font font;
    Align align_x = Align::Start; // each line within the box
    Align align_y = Align::Start; // the block of lines within the box
};

Node layout(const Text& t, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const Text& t, const Node& node, PaintContext& ctx);
bool same_layout(const Text& a, const Text& b);
bool same_look(const Text& a, const Text& b);

} // namespace ui::widgets
