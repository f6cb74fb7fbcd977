#include "ui/renderer.h"

#include "ui/events.h"

namespace ui {

ButtonAppearance default_button_appearance(Status status)
{
    ButtonAppearance a;
    a.background = Color::rgba(0.36f, 0.49f, 0.86f, 1);
    a.text_color = Color::white();
    a.border_radius = 2;
    if (status == Status::Hovered)
        a.background = Color::rgba(0.43f, 0.56f, 0.93f, 1);
    if (status == Status::Disabled) {
        a.background = a.background->with_alpha(0.5f);
        a.text_color = a.text_color.with_alpha(0.5f);
    }
    return a;
}

TogglerAppearance default_toggler_appearance(Status status, bool is_on)
{
    TogglerAppearance a;
    a.background = is_on ? Color::rgba(0.36f, 0.49f, 0.86f, 1) : Color::rgba(0.6f, 0.6f, 0.6f, 1);
    if (status == Status::Hovered)
        a.background = a.background.with_alpha(0.9f);
    a.foreground = Color::white();
    return a;
}

ScrollableAppearance default_scrollable_appearance(Status status)
{
    ScrollableAppearance a;
    a.track = Color::rgba(0, 0, 0, 0.05f);
    a.thumb = Color::rgba(0, 0, 0, status == Status::Active ? 0.3f : 0.5f);
    return a;
}

TextInputAppearance default_text_input_appearance(Status status, bool focused)
{
    TextInputAppearance a;
    if (focused)
        a.border_color = Color::rgba(0.36f, 0.49f, 0.86f, 1);
    else if (status == Status::Hovered)
        a.border_color = Color::rgba(0, 0, 0, 0.5f);
    if (status == Status::Disabled)
        a.text_color = a.text_color.with_alpha(0.5f);
    return a;
}

QFont qfont(const Font& font, float size)
{
    QFont f;
    if (!font.family.isEmpty())
        f.setFamily(font.family);
    else
        f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, qRound(size)));
    f.setWeight(QFont::Normal);
    f.setStretch(QFont::Unstretched);
    return f;
}

void fill_box(QPainter& p, const QRectF& rect, std::optional<Color> background, float radius, float border_width,
              Color border_color)
{
    const float r = std::min<float>(radius, float(std::min(rect.width(), rect.height())) / 2);
    // Curves are smoothed; straight edges stay sharp.
    p.setRenderHint(QPainter::Antialiasing, r > 0);
    if (background && background->a > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background->to_qcolor());
        if (r > 0)
            p.drawRoundedRect(rect, r, r);
        else
            p.drawRect(rect);
    }
    if (border_width > 0 && border_color.a > 0) {
        const QRectF inner = rect.adjusted(border_width / 2, border_width / 2, -border_width / 2, -border_width / 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border_color.to_qcolor(), border_width));
        if (r > 0)
            p.drawRoundedRect(inner, r, r);
        else
            p.drawRect(inner);
    }
}

namespace {

template<class W>
concept Paints = requires(const W& w, const Node& n, PaintContext& ctx) { widgets::paint(w, n, ctx); };

void paint_element(const Element& e, const Node& node, PaintContext& ctx)
{
    std::visit(
        [&](const auto& w) {
            if constexpr (Paints<std::decay_t<decltype(w)>>)
                widgets::paint(w, node, ctx);
            else
                paint_children(e.children(), node, ctx, ctx.text_color);
        },
        e.data());
}

} // namespace

void paint_children(std::span<const Element> children, const Node& node, PaintContext& ctx, Color text_color)
{
    const QRectF rect = ctx.rect;
    const Color outer_color = ctx.text_color;
    ctx.text_color = text_color;
    for (size_t i = 0; i < children.size() && i < node.children.size(); ++i) {
        const Node& child = node.children[i];
        ctx.rect = QRectF(rect.topLeft() + child.rect.topLeft(), child.rect.size());
        if (ctx.rect.intersects(ctx.visible))
            paint_element(children[i], child, ctx);
    }
    ctx.rect = rect;
    ctx.text_color = outer_color;
}

void paint_children_clipped(std::span<const Element> children, const Node& node, PaintContext& ctx, Color text_color, QPointF shift)
{
    const QRectF rect = ctx.rect;
    const QRectF visible = std::exchange(ctx.visible, ctx.visible & rect);
    ctx.painter.save();
    ctx.painter.setClipRect(rect, Qt::IntersectClip);
    ctx.rect = rect.translated(shift);
    paint_children(children, node, ctx, text_color);
    ctx.painter.restore();
    ctx.rect = rect;
    ctx.visible = visible;
}

void paint(QPainter& painter, const Element& root, const Node& layout, const States& states, const TextMeasurer& measurer,
           const RenderSettings& settings)
{
    QRectF visible = painter.clipBoundingRect();
    if (!painter.hasClipping() || visible.isEmpty())
        visible = painter.device() ? QRectF(0, 0, painter.device()->width(), painter.device()->height()) : layout.rect;
    PaintContext ctx { painter, states, measurer, settings.default_text_color, layout.rect, visible };
    if (ctx.rect.intersects(visible))
        paint_element(root, layout, ctx);
    if (const QRectF ring = ring_area(root, layout, states); !ring.isEmpty() && ring.intersects(visible)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(settings.focus_ring.to_qcolor(), FOCUS_RING_WIDTH);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const float inset = FOCUS_RING_WIDTH / 2;
        painter.drawRoundedRect(ring.adjusted(inset, inset, -inset, -inset), 4, 4);
        painter.restore();
    }
}

} // namespace ui
