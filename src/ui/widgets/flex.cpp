#include "ui/widgets/flex.h"

#include "ui/layout.h"

#include <algorithm>

namespace ui::widgets {

namespace {

Node layout_flex(const Flex& f, const Element& e, bool horizontal, QSizeF max, const LayoutContext& ctx)
{
    auto main_of = [&](QSizeF s) { return float(horizontal ? s.width() : s.height()); };
    auto cross_of = [&](QSizeF s) { return float(horizontal ? s.height() : s.width()); };
    auto make = [&](float main, float cross) { return horizontal ? QSizeF(main, cross) : QSizeF(cross, main); };
    auto main_len = [&](const Element& c) { return horizontal ? c.width() : c.height(); };
    auto cross_len = [&](const Element& c) { return horizontal ? c.height() : c.width(); };

    const QSizeF limit = own_max(e, max);
    const QSizeF inner = shrink_by(limit, f.padding);
    const float avail_main = main_of(inner);
    const float avail_cross = cross_of(inner);
    // Along an unbounded axis nothing fills: such children take what they need.
    auto fills_main = [&](const Element& c) { return fills(main_len(c), avail_main); };
    auto fills_cross = [&](const Element& c) { return fills(cross_len(c), avail_cross); };
    const bool cross_shrinks = !fills(cross_len(e), cross_of(limit)) && cross_len(e).kind != Length::Kind::Fixed;
    const size_t n = f.children.size();

    Node node;
    node.children.resize(n);
    std::vector<QSizeF> sizes(n);
    float used = f.spacing * float(n > 0 ? n - 1 : 0);
    float max_cross = 0;
    float total_factor = 0;
    // A child that fills across waits for the line's cross size only when the line shrinks
    // across; otherwise that size is known now and every child is laid out once.
    auto deferred = [&](const Element& c) { return cross_shrinks && fills_cross(c); };
    auto lay = [&](size_t i, QSizeF child_max) {
        node.children[i] = layout_child(f.children[i], i, child_max, ctx);
        sizes[i] = node.children[i].rect.size();
    };

    // Pass 1: children that do not fill along the main axis take what they need. A deferred
    // one is measured here for its main size and laid out again in pass 3.
    for (size_t i = 0; i < n; ++i) {
        const Element& c = f.children[i];
        if (fills_main(c)) {
            total_factor += main_len(c).factor();
            continue;
        }
        lay(i, make(std::max(0.f, avail_main - used), avail_cross));
        used += main_of(sizes[i]);
        if (!fills_cross(c))
            max_cross = std::max(max_cross, cross_of(sizes[i]));
    }

    // Pass 2: the space left is shared among the filling children by their factors.
    const float remaining = std::max(0.f, avail_main - used);
    std::vector<float> shares(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Element& c = f.children[i];
        if (!fills_main(c))
            continue;
        shares[i] = total_factor > 0 ? remaining * main_len(c).factor() / total_factor : 0;
        if (deferred(c))
            continue;
        lay(i, make(shares[i], avail_cross));
        if (!fills_cross(c))
            max_cross = std::max(max_cross, cross_of(sizes[i]));
    }

    // Pass 3: when the line shrinks across, the children that fill across take its cross
    // size: that of the largest other child.
    const float cross = cross_shrinks ? std::min(max_cross, avail_cross) : avail_cross;
    for (size_t i = 0; i < n; ++i) {
        const Element& c = f.children[i];
        if (!deferred(c))
            continue;
        lay(i, make(fills_main(c) ? shares[i] : main_of(sizes[i]), cross));
    }

    // Pass 4: the line's own size, then each child placed along the main axis with spacing and
    // aligned across it.
    float content_main = f.spacing * float(n > 0 ? n - 1 : 0);
    float content_cross = cross_shrinks ? cross : 0;
    for (size_t i = 0; i < n; ++i) {
        content_main += main_of(sizes[i]);
        content_cross = std::max(content_cross, cross_of(sizes[i]));
    }
    const Padding& p = f.padding;
    const float pad_main = horizontal ? p.horizontal() : p.vertical();
    const float pad_cross = horizontal ? p.vertical() : p.horizontal();
    const float own_main = resolve(main_len(e), main_of(limit), content_main + pad_main);
    const float own_cross = resolve(cross_len(e), cross_of(limit), content_cross + pad_cross);

    float pos = horizontal ? p.left : p.top;
    const float cross_start = horizontal ? p.top : p.left;
    const float inner_cross = std::max(0.f, own_cross - pad_cross);
    for (size_t i = 0; i < n; ++i) {
        const float offset = cross_start + align_offset(f.align_items, inner_cross - cross_of(sizes[i]));
        node.children[i].rect.moveTopLeft(horizontal ? QPointF(pos, offset) : QPointF(offset, pos));
        pos += main_of(sizes[i]) + f.spacing;
    }
    node.rect = QRectF(QPointF(0, 0), make(own_main, own_cross));
    return node;
}

} // namespace

Node layout(const Column& column, const Element& e, QSizeF max, const LayoutContext& ctx)
{
    return layout_flex(column, e, false, max, ctx);
}

Node layout(const Row& row, const Element& e, QSizeF max, const LayoutContext& ctx)
{
    const bool narrow = row.stack_below > 0 && own_max(e, max).width() < double(row.stack_below);
    return layout_flex(row, e, !narrow, max, ctx);
}

bool same_layout(const Flex& a, const Flex& b)
{
    return a.padding == b.padding && a.spacing == b.spacing && a.align_items == b.align_items && a.stack_below == b.stack_below;
}

} // namespace ui::widgets
