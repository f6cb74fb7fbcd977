/*
 * Shows a child taller than its box through a vertical viewport, with a bar at the right. Layout
 * yields a node whose first child is the content, and the bar's geometry, the range of the offset
 * and the painting are then worked out from the heights of those two rectangles. The scrolled
 * distance is read from the window's state by the node's id and clamped to that range on each
 * read.
 */
#include "ui/widgets/scrollable.h"

#include "ui/layout.h"
#include "ui/renderer.h"
#include "ui/state.h"

#include <algorithm>
#include <cmath>

namespace ui::widgets {

Node layout(const Scrollable& s, const Element& e, QSizeF max, const LayoutContext& ctx)
{
    const Element& child = s.children.front();
    const QSizeF limit = own_max(e, max);
    const float width = float(limit.width());
    // The content at its full height: along the unbounded axis, fill acts as shrink.
    Node content = layout_child(child, 0, QSizeF(width, UNBOUNDED), ctx);
    const float viewport = resolve(e.height(), float(limit.height()), float(content.rect.height()));
    // This first answer comes from the content at full width, before any room is taken for the
    // bar.
    bool overflows = content.rect.height() > viewport;
    if (!overflows && child.height().fills()) {
        // Everything fits: the content is laid out in the viewport, where fill fills again.
        content = layout_child(child, 0, QSizeF(width, viewport), ctx);
    } else if (overflows) {
        // Room for the bar at the right.
        content = layout_child(child, 0, QSizeF(std::max(0.f, width - BAR_ROOM), UNBOUNDED), ctx);
        // Narrower content can come out at another height, so the test is made again; its result
        // decides whether the bar's room is added to the width below.
        overflows = content.rect.height() > viewport;
    }
    Node node;
    const float content_width = float(content.rect.width()) + (overflows ? BAR_ROOM : 0);
    node.rect = QRectF(0, 0, resolve(e.width(), width, content_width), viewport);
    node.children.push_back(std::move(content));
    return node;
}

float max_offset(const Node& node)
{
    if (node.children.empty())
        return 0;
    // Content 1000 high in a viewport of 200 can move by 800.
    return std::max(0.f, float(node.children.front().rect.height() - node.rect.height()));
}

ScrollableAppearance appearance(const Scrollable& s, Status status)
{
    return s.style ? s.style(status) : default_scrollable_appearance(status);
}

QRectF track_rect(const Scrollable& s, const Node& node)
{
    if (max_offset(node) <= 0)
        return {};
    // The width is taken from the active look whatever the current status, so hovering or dragging
    // never changes the bar's geometry.
    const float w = appearance(s, Status::Active).width;
    constexpr float margin = 2;
    return QRectF(node.rect.width() - w - margin, margin, w, std::max(0.0, node.rect.height() - 2 * margin));
}

QRectF thumb_rect(const Scrollable& s, const Node& node, float offset)
{
    const QRectF track = track_rect(s, node);
    if (track.isEmpty())
        return {};
    constexpr float min_thumb = 24;
    const float content = float(node.children.front().rect.height());
    // The thumb is to the track as the viewport is to the content: with a viewport of 200, a track
    // of 196 and content of 1000 it is 39.2 high. Content of 4000 would give 9.8, raised to 24. A
    // track shorter than 24 is filled whole.
    const float h = std::min(float(track.height()), std::max(min_thumb, float(track.height() * node.rect.height()) / content));
    const float range = max_offset(node);
    // The division needs a range above 0, which a non-empty track guarantees. In the first case
    // above, offset 400 of 800 puts the top at 2 + 156.8 / 2 = 80.4.
    const float top = float(track.top()) + (float(track.height()) - h) * std::clamp(offset, 0.f, range) / range;
    return QRectF(track.left(), top, track.width(), h);
}

float offset_for_thumb(const Scrollable& s, const Node& node, float thumb_top)
{
    const QRectF track = track_rect(s, node);
    // Only the height is used, and it doesn't depend on the offset, so 0 will do.
    const QRectF thumb = thumb_rect(s, node, 0);
    const float travel = float(track.height() - thumb.height());
    // Also the way out when nothing overflows, since both rectangles are then empty.
    if (travel <= 0)
        return 0;
    const float range = max_offset(node);
    // The inverse of the step in thumb_rect: a top of 80.4 gives 78.4 / 156.8 * 800 = 400.
    // Positions beyond the track's ends are held to the range.
    return std::clamp((thumb_top - float(track.top())) / travel * range, 0.f, range);
}

void paint(const Scrollable& s, const Node& node, PaintContext& ctx)
{
    QPainter& p = ctx.painter;
    const QRectF viewport = ctx.rect;
    const float moved = offset(node, ctx.states);
    // The content is painted moved up by the offset.
    paint_children_clipped(s.children, node, ctx, ctx.text_color, QPointF(0, -moved));

    const QRectF track = track_rect(s, node);
    if (track.isEmpty())
        return;
    const ScrollableAppearance a = appearance(s, status(s, node.id, ctx.states));
    // The bar's rectangles are in the node's coordinates and must be moved to where the viewport
    // is painted.
    const QPointF at = viewport.topLeft();
    fill_box(p, track.translated(at), a.track, a.border_radius, 0, Color::transparent());
    fill_box(p, thumb_rect(s, node, moved).translated(at), a.thumb, a.border_radius, 0, Color::transparent());
}

// The style plays no part in layout: the room for the bar is the constant BAR_ROOM, not the
// style's width.
bool same_layout(const Scrollable&, const Scrollable&) { return true; }

Status status(const Scrollable&, Id id, const States& states)
{
    return states.pressed == id ? Status::Pressed : states.hovered == id ? Status::Hovered : Status::Active;
}

// The kept offset itself is not changed: 500 kept with a range of 300 reads as 300, and as 500
// again once the content allows it.
float offset(const Node& node, const States& states) { return std::clamp(states.offset(node.id), 0.f, max_offset(node)); }

bool same_look(const Scrollable& a, const Scrollable& b, Id id, const States& states)
{
    const Status s = status(a, id, states);
    return appearance(a, s) == appearance(b, s);
}

} // namespace ui::widgets
