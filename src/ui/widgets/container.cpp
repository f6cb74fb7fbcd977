/*
 * Lays out, paints and compares a padded box around one child; its layout_single measures the
 * child first, derives the box's size from it and then aligns the child in the space left, and
 * buttons use it too.
 */
#include "ui/widgets/container.h"

#include "ui/layout.h"
#include "ui/renderer.h"

namespace ui::widgets {

Node layout_single(const Element& child, const Element& e, const Padding& p, Align ax, Align ay, QSizeF max,
                   const LayoutContext& ctx)
{
    const QSizeF limit = own_max(e, max);
    Node node;
    node.children.push_back(layout_child(child, 0, shrink_by(limit, p), ctx));
    const QSizeF child_size = node.children.front().rect.size();
    const float w = resolve(e.width(), float(limit.width()), float(child_size.width()) + p.horizontal());
    const float h = resolve(e.height(), float(limit.height()), float(child_size.height()) + p.vertical());
    // A box resolved to 200 with padding of 10 on both sides and a child of 80 leaves 100 for
    // alignment. A child larger than the box leaves 0, not a negative space.
    const float free_w = std::max(0.f, w - p.horizontal() - float(child_size.width()));
    const float free_h = std::max(0.f, h - p.vertical() - float(child_size.height()));
    // The child's position is relative to this box, whose own rect starts at 0,0 until its parent
    // moves it.
    node.children.front().rect.moveTopLeft(QPointF(p.left + align_offset(ax, free_w), p.top + align_offset(ay, free_h)));
    node.rect = QRectF(0, 0, w, h);
    return node;
}

Node layout(const Container& c, const Element& e, QSizeF max, const LayoutContext& ctx)
{
    return layout_single(c.children.front(), e, c.padding, c.align_x, c.align_y, max, ctx);
}

void paint(const Container& c, const Node& node, PaintContext& ctx)
{
    Color text_color = ctx.text_color;
    // Without a style no box is drawn and the inherited text colour goes on to the child.
    if (c.style) {
        const ContainerAppearance a = c.style();
        fill_box(ctx.painter, ctx.rect, a.background, a.border_radius, a.border_width, a.border_color);
        text_color = a.text_color.value_or(text_color);
    }
    // What overflows (a word wider than its box) is cut at the container's edge.
    paint_children_clipped(c.children, node, ctx, text_color);
}

bool same_layout(const Container& a, const Container& b)
{
    return a.padding == b.padding && a.align_x == b.align_x && a.align_y == b.align_y;
}

bool same_look(const Container& a, const Container& b)
{
    if (bool(a.style) != bool(b.style))
        return false;
    // Style functions can't be compared, so their results are; the check above ensures b.style is
    // callable whenever a.style is.
    return !a.style || a.style() == b.style();
}

} // namespace ui::widgets
