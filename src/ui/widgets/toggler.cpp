/*
 * Draws a two-position switch and makes the message for a click. Layout, painting and the track's
 * rectangle all derive from one size, the track being twice as wide as it is high. A click leaves
 * the widget as it is and only returns a message.
 */
#include "ui/widgets/toggler.h"

#include "ui/layout.h"
#include "ui/renderer.h"
#include "ui/state.h"

namespace ui::widgets {

Node layout(const Toggler& t, const Element& e, QSizeF max, const LayoutContext&)
{
    Node n;
    n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), 2 * t.size), resolve(e.height(), float(max.height()), t.size));
    return n;
}

namespace {
TogglerAppearance appearance(const Toggler& t, Status status)
{
    return t.style ? t.style(status, t.is_on) : default_toggler_appearance(status, t.is_on);
}
} // namespace

QRectF track_rect(const Toggler& t, const QRectF& rect)
{
    // Kept at the left and centred vertically when the rectangle is larger than the switch.
    return QRectF(rect.left(), rect.top() + (rect.height() - t.size) / 2, 2 * t.size, t.size);
}

void paint(const Toggler& t, const Node& node, PaintContext& ctx)
{
    const TogglerAppearance a = appearance(t, status(t, node.id, ctx.states));
    QPainter& p = ctx.painter;
    const QRectF& rect = ctx.rect;
    const float size = t.size;
    const QRectF track = track_rect(t, rect);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(a.background_border ? QPen(a.background_border->to_qcolor(), 1) : QPen(Qt::NoPen));
    p.setBrush(a.background.to_qcolor());
    p.drawRoundedRect(track, size / 2, size / 2);
    const float gap = size * 0.1f;
    const float knob = size - 2 * gap;
    // With size 20 the gap is 2 and the knob 16, so from a track starting at 0 the knob begins at
    // 2 when off and at 22 when on.
    const QRectF knob_rect(t.is_on ? track.right() - gap - knob : track.left() + gap, track.top() + gap, knob, knob);
    p.setPen(a.foreground_border ? QPen(a.foreground_border->to_qcolor(), 1) : QPen(Qt::NoPen));
    p.setBrush(a.foreground.to_qcolor());
    p.drawEllipse(knob_rect);
}

bool same_layout(const Toggler& a, const Toggler& b) { return a.size == b.size; }

Status status(const Toggler&, Id id, const States& states) { return states.hovered == id ? Status::Hovered : Status::Active; }

bool same_look(const Toggler& a, const Toggler& b, Id id, const States& states)
{
    const Status s = status(a, id, states);
    // The position is compared apart from the style, since the knob moves even if both looks are
    // equal.
    return a.is_on == b.is_on && appearance(a, s) == appearance(b, s);
}

std::optional<std::any> on_click(const Toggler& t)
{
    // Without a handler there is no message at all, which differs from an empty one.
    if (!t.on_toggle)
        return std::nullopt;
    return t.on_toggle(!t.is_on);
}

} // namespace ui::widgets
