/*
 * Lays out an element without content, giving a natural size of 0 on both axes.
 */
#include "ui/widgets/space.h"

#include "ui/layout.h"

namespace ui::widgets {

Node layout(const Space&, const Element& e, QSizeF max, const LayoutContext&)
{
    Node n;
    n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), 0), resolve(e.height(), float(max.height()), 0));
    return n;
}

} // namespace ui::widgets
