#include "ui/layout.h"

#include "ui/image_cache.h"

#include <algorithm>

namespace ui {

namespace {

// The size a length gives, out of `max`, for content of size `content`.
float resolve(Length length, float max, float content)
{
    switch (length.kind) {
    case Length::Kind::Fill:
    case Length::Kind::Portion: return max;
    case Length::Kind::Shrink: return std::min(content, max);
    case Length::Kind::Fixed: return std::min(length.value, max);
    }
    return content;
}

// The largest size an element may take under `max`: its fixed size where it has one.
QSizeF own_max(const Element& e, QSizeF max)
{
    const Length w = e.width(), h = e.height();
    return { w.kind == Length::Kind::Fixed ? std::min<qreal>(w.value, max.width()) : max.width(),
             h.kind == Length::Kind::Fixed ? std::min<qreal>(h.value, max.height()) : max.height() };
}

float align_offset(Align a, float free)
{
    switch (a) {
    case Align::Start: return 0;
    case Align::Center: return free / 2;
    case Align::End: return free;
    }
    return 0;
}

QSizeF shrink_by(QSizeF s, const Padding& p)
{
    return { std::max<qreal>(0, s.width() - p.horizontal()), std::max<qreal>(0, s.height() - p.vertical()) };
}

Node layout_node(const Element& e, QSizeF max, const TextMeasurer& m);

// A column or a row.
Node layout_flex(const Element& e, QSizeF max, const TextMeasurer& m)
{
    const bool horizontal = e.kind == Kind::Row;
    auto main_of = [&](QSizeF s) { return float(horizontal ? s.width() : s.height()); };
    auto cross_of = [&](QSizeF s) { return float(horizontal ? s.height() : s.width()); };
    auto make = [&](float main, float cross) { return horizontal ? QSizeF(main, cross) : QSizeF(cross, main); };
    auto main_len = [&](const Element& c) { return horizontal ? c.width() : c.height(); };
    auto cross_len = [&](const Element& c) { return horizontal ? c.height() : c.width(); };

    const QSizeF limit = own_max(e, max);
    const QSizeF inner = shrink_by(limit, e.padding);
    const float avail_main = main_of(inner);
    const float avail_cross = cross_of(inner);
    const bool cross_shrinks = !cross_len(e).fills() && cross_len(e).kind != Length::Kind::Fixed;
    const size_t n = e.children.size();

    Node node;
    node.children.resize(n);
    std::vector<QSizeF> sizes(n);
    float used = e.spacing * float(n > 0 ? n - 1 : 0);
    float max_cross = 0;
    float total_factor = 0;
    // A child that fills across waits for the line's cross size only when the line shrinks
    // across; otherwise that size is known now and every child is laid out once.
    auto deferred = [&](const Element& c) { return cross_shrinks && cross_len(c).fills(); };

    // Pass 1: children that do not fill along the main axis take what they need. A deferred
    // one is measured here for its main size and laid out again in pass 3.
    for (size_t i = 0; i < n; ++i) {
        const Element& c = e.children[i];
        if (main_len(c).fills()) {
            total_factor += main_len(c).factor();
            continue;
        }
        node.children[i] = layout_node(c, make(std::max(0.f, avail_main - used), avail_cross), m);
        sizes[i] = node.children[i].rect.size();
        used += main_of(sizes[i]);
        if (!cross_len(c).fills())
            max_cross = std::max(max_cross, cross_of(sizes[i]));
    }

    // Pass 2: the space left is shared among the filling children by their factors.
    const float remaining = std::max(0.f, avail_main - used);
    std::vector<float> shares(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Element& c = e.children[i];
        if (!main_len(c).fills())
            continue;
        shares[i] = total_factor > 0 ? remaining * main_len(c).factor() / total_factor : 0;
        if (deferred(c))
            continue;
        node.children[i] = layout_node(c, make(shares[i], avail_cross), m);
        sizes[i] = node.children[i].rect.size();
        if (!cross_len(c).fills())
            max_cross = std::max(max_cross, cross_of(sizes[i]));
    }

    // Pass 3: when the line shrinks across, the children that fill across take its cross
    // size: that of the tallest other child.
    const float cross = cross_shrinks ? std::min(max_cross, avail_cross) : avail_cross;
    for (size_t i = 0; i < n; ++i) {
        const Element& c = e.children[i];
        if (!deferred(c))
            continue;
        const float main = main_len(c).fills() ? shares[i] : main_of(sizes[i]);
        node.children[i] = layout_node(c, make(main, cross), m);
        sizes[i] = node.children[i].rect.size();
    }

    // Pass 4: the line's own size, then each child placed along the main axis with spacing and
    // aligned across it.
    float content_main = e.spacing * float(n > 0 ? n - 1 : 0);
    float content_cross = cross;
    for (size_t i = 0; i < n; ++i) {
        content_main += main_of(sizes[i]);
        content_cross = std::max(content_cross, cross_of(sizes[i]));
    }
    const Padding& p = e.padding;
    const float pad_main = horizontal ? p.horizontal() : p.vertical();
    const float pad_cross = horizontal ? p.vertical() : p.horizontal();
    const float own_main = resolve(main_len(e), main_of(limit), content_main + pad_main);
    const float own_cross = resolve(cross_len(e), cross_of(limit), content_cross + pad_cross);

    float pos = horizontal ? p.left : p.top;
    const float cross_start = horizontal ? p.top : p.left;
    const float inner_cross = std::max(0.f, own_cross - pad_cross);
    for (size_t i = 0; i < n; ++i) {
        const float offset = cross_start + align_offset(e.align_items, inner_cross - cross_of(sizes[i]));
        node.children[i].rect.moveTopLeft(horizontal ? QPointF(pos, offset) : QPointF(offset, pos));
        pos += main_of(sizes[i]) + e.spacing;
    }
    node.rect = QRectF(QPointF(0, 0), make(own_main, own_cross));
    return node;
}

// A container or a button: one child inside padding, aligned both ways.
Node layout_single(const Element& e, QSizeF max, const TextMeasurer& m)
{
    const QSizeF limit = own_max(e, max);
    Node node;
    QSizeF child_size(0, 0);
    if (!e.children.empty()) {
        node.children.push_back(layout_node(e.children.front(), shrink_by(limit, e.padding), m));
        child_size = node.children.front().rect.size();
    }
    const Padding& p = e.padding;
    const float w = resolve(e.width(), float(limit.width()), float(child_size.width()) + p.horizontal());
    const float h = resolve(e.height(), float(limit.height()), float(child_size.height()) + p.vertical());
    if (!node.children.empty()) {
        const float free_w = std::max(0.f, w - p.horizontal() - float(child_size.width()));
        const float free_h = std::max(0.f, h - p.vertical() - float(child_size.height()));
        const Align ax = e.kind == Kind::Button ? Align::Start : e.align_x;
        const Align ay = e.kind == Kind::Button ? Align::Start : e.align_y;
        node.children.front().rect.moveTopLeft(QPointF(p.left + align_offset(ax, free_w), p.top + align_offset(ay, free_h)));
    }
    node.rect = QRectF(0, 0, w, h);
    return node;
}

Node layout_node(const Element& e, QSizeF max, const TextMeasurer& m)
{
    switch (e.kind) {
    case Kind::Row:
    case Kind::Column: return layout_flex(e, max, m);
    case Kind::Container:
    case Kind::Button: return layout_single(e, max, m);
    case Kind::Space: {
        Node n;
        n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), 0), resolve(e.height(), float(max.height()), 0));
        return n;
    }
    case Kind::Text: {
        Node n;
        const float w = m.width(e.content, e.text_font, e.text_size);
        n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), w),
                        resolve(e.height(), float(max.height()), e.text_size * LINE_HEIGHT));
        return n;
    }
    case Kind::Image: {
        Node n;
        const QSizeF natural = image_cache::natural_size(e.image_handle);
        n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), float(natural.width())),
                        resolve(e.height(), float(max.height()), float(natural.height())));
        return n;
    }
    case Kind::Toggler: {
        Node n;
        n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), 2 * e.toggler_size),
                        resolve(e.height(), float(max.height()), e.toggler_size));
        return n;
    }
    }
    return {};
}

} // namespace

Node layout(const Element& root, Limits limits, const TextMeasurer& measurer)
{
    return layout_node(root, limits.max, measurer);
}

QRectF absolute_rect(const Node& root, const std::vector<int>& path)
{
    QPointF origin = root.rect.topLeft();
    const Node* n = &root;
    for (int i : path) {
        n = &n->children.at(size_t(i));
        origin += n->rect.topLeft();
    }
    return QRectF(origin, n->rect.size());
}

} // namespace ui
