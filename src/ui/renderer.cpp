#include "ui/renderer.h"

#include "ui/events.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <vector>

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

namespace {

// A rounded box drawn as it is: anti-aliased curves, sharp straight edges.
void draw_box(QPainter& p, const QRectF& rect, std::optional<Color> background, float r, float border_width, Color border_color)
{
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

// A small box of the same radius, border and colours, drawn once: its corners are a large box's
// corners, its middle row and column the cross-sections of its edges. A large box is then
// copied together from it, with its inside filled plainly, instead of being rasterised with
// anti-aliasing over its whole area.
struct Patch {
    float radius, border_width;
    QRgb background, border;
    QSize whole; // a small box kept whole, at its size; empty: a patch to copy a box together from
    QImage image;
    // A patch's edges, line by line from the outside in: the colour of each line along the top,
    // bottom, left and right edge (transparent: nothing to draw).
    std::array<std::vector<QColor>, 4> edges;
};

// A corner's side in a box's patch: its curve, and its border, lie within it.
int corner_side(float r, float border_width) { return int(std::ceil(r + border_width)); }

const Patch& patch_for(float r, std::optional<Color> background, float border_width, Color border_color, QSize whole = {})
{
    const QRgb bg = background ? background->to_qcolor().rgba() : 0, bd = border_color.to_qcolor().rgba();
    thread_local std::vector<Patch> patches;
    for (const Patch& patch : patches)
        if (patch.radius == r && patch.border_width == border_width && patch.background == bg && patch.border == bd && patch.whole == whole)
            return patch;
    if (patches.size() >= 128) // a theme has a few dozen; more is a style made on the fly
        patches.clear();
    const int k = corner_side(r, border_width);
    QImage image(whole.isEmpty() ? QSize(2 * k + 1, 2 * k + 1) : whole, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter q(&image);
        const QRectF box(image.rect());
        draw_box(q, box, background, std::min<float>(r, float(std::min(box.width(), box.height())) / 2), border_width, border_color);
    }
    Patch made { r, border_width, bg, bd, whole, std::move(image), {} };
    if (whole.isEmpty())
        for (int i = 0; i < k; ++i) {
            const QPoint at[] = { { k, i }, { k, k + 1 + i }, { i, k }, { k + 1 + i, k } };
            for (size_t side = 0; side < 4; ++side)
                made.edges[side].push_back(QColor::fromRgba(qUnpremultiply(made.image.pixel(at[side]))));
        }
    patches.push_back(std::move(made));
    return patches.back();
}

// A box this small (in pixels: a dot, a switch, a thin bar) is kept whole: drawing it anew costs
// more than copying it.
constexpr int WHOLE_UP_TO = 16384;

// A rounded box on the device's whole pixels, copied from its patch (or kept whole when small);
// false when it is neither large enough to copy together nor small enough to keep.
bool copy_box(QPainter& p, const QRect& box, std::optional<Color> background, float radius, float r, float border_width, Color border_color)
{
    const bool filled = background && background->a > 0, bordered = border_width > 0 && border_color.a > 0;
    const float edge_width = bordered ? border_width : 0;
    const Color edge = bordered ? border_color : Color::transparent();
    const int left = box.left(), top = box.top(), right = box.left() + box.width(), bottom = box.top() + box.height();
    const int w = box.width(), h = box.height();
    const int k = corner_side(r, edge_width);
    if (w >= 2 * k + 1 && h >= 2 * k + 1) {
        const Patch& patch = patch_for(r, background, edge_width, edge);
        const QImage& s = patch.image;
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QPoint(left, top), s, QRect(0, 0, k, k));
        p.drawImage(QPoint(right - k, top), s, QRect(k + 1, 0, k, k));
        p.drawImage(QPoint(left, bottom - k), s, QRect(0, k + 1, k, k));
        p.drawImage(QPoint(right - k, bottom - k), s, QRect(k + 1, k + 1, k, k));
        // The edges, a line of one colour at a time.
        for (int i = 0; i < k; ++i) {
            const QRect lines[] = { { left + k, top + i, w - 2 * k, 1 }, { left + k, bottom - k + i, w - 2 * k, 1 }, { left + i, top + k, 1, h - 2 * k },
                                    { right - k + i, top + k, 1, h - 2 * k } };
            for (size_t side = 0; side < 4; ++side)
                if (const QColor& c = patch.edges[side][size_t(i)]; c.alpha() > 0)
                    p.fillRect(lines[side], c);
        }
        if (filled)
            p.fillRect(QRect(left + k, top + k, w - 2 * k, h - 2 * k), background->to_qcolor());
        return true;
    }
    if (w > 0 && h > 0 && w * h <= WHOLE_UP_TO) {
        p.drawImage(QPoint(left, top), patch_for(radius, background, edge_width, edge, QSize(w, h)).image);
        return true;
    }
    return false;
}

} // namespace

void fill_box(QPainter& p, const QRectF& rect, std::optional<Color> background, float radius, float border_width,
              Color border_color)
{
    const float r = std::min<float>(radius, float(std::min(rect.width(), rect.height())) / 2);
    const bool filled = background && background->a > 0, bordered = border_width > 0 && border_color.a > 0;
    // Rounded and only moved: copied onto the device's whole pixels, however far the painter is
    // moved (the clip stays where it was set).
    if (const QTransform t = p.transform(); r > 0 && (filled || bordered) && t.type() <= QTransform::TxTranslate) {
        const QRectF d = rect.translated(t.dx(), t.dy());
        const int left = qRound(d.left()), top = qRound(d.top());
        const QRect box(left, top, qRound(d.right()) - left, qRound(d.bottom()) - top);
        const bool moved = t.type() != QTransform::TxNone;
        if (moved)
            p.setTransform(QTransform());
        const bool copied = copy_box(p, box, background, radius, r, border_width, border_color);
        if (moved)
            p.setTransform(t);
        if (copied)
            return;
    }
    draw_box(p, rect, background, r, border_width, border_color);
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
