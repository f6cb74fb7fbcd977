#pragma once

#include "ui/widgets/widget.h"

namespace ui::widgets {

// Empty room of the element's width and height.
struct Space { };

Node layout(const Space& s, const Element& e, QSizeF max, const LayoutContext& ctx);

} // namespace ui::widgets
