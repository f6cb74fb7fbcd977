#include "ui/renderer.h"

#include "ui/image_cache.h"

#include <QPainterPath>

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

Status button_status(const Element& button, const std::vector<int>& path, const Interaction& interaction)
{
    if (!button.has_message())
        return Status::Disabled;
    const bool hovered = interaction.hovered && *interaction.hovered == path;
    if (hovered && interaction.pressed && *interaction.pressed == path)
        return Status::Pressed;
    return hovered ? Status::Hovered : Status::Active;
}

namespace {

struct Context {
    QPainter& painter;
    const Interaction& interaction;
    const RenderSettings& settings;
    std::vector<int> path;
    QRectF visible; // what lies outside is not drawn
};

void fill_box(QPainter& p, const QRectF& rect, std::optional<Color> background, float radius, float border_width,
              Color border_color, bool antialiasing)
{
    p.setRenderHint(QPainter::Antialiasing, antialiasing);
    const float r = std::min<float>(radius, float(std::min(rect.width(), rect.height())) / 2);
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

void paint_node(Context& ctx, const Element& e, const Node& node, QPointF origin, Color text_color)
{
    const QRectF rect(origin + node.rect.topLeft(), node.rect.size());
    if (!rect.intersects(ctx.visible))
        return;
    QPainter& p = ctx.painter;
    auto paint_children = [&](Color color) {
        for (size_t i = 0; i < e.children.size() && i < node.children.size(); ++i) {
            ctx.path.push_back(int(i));
            paint_node(ctx, e.children[i], node.children[i], rect.topLeft(), color);
            ctx.path.pop_back();
        }
    };

    switch (e.kind) {
    case Kind::Row:
    case Kind::Column:
    case Kind::Space:
        paint_children(text_color);
        break;
    case Kind::Container: {
        if (e.container_style) {
            const ContainerAppearance a = e.container_style();
            fill_box(p, rect, a.background, a.border_radius, a.border_width, a.border_color, ctx.settings.antialiasing);
            paint_children(a.text_color.value_or(text_color));
        } else {
            paint_children(text_color);
        }
        break;
    }
    case Kind::Button: {
        const Status status = button_status(e, ctx.path, ctx.interaction);
        const ButtonAppearance a = e.button_style ? e.button_style(status) : default_button_appearance(status);
        fill_box(p, rect, a.background, a.border_radius, a.border_width, a.border_color, ctx.settings.antialiasing);
        paint_children(a.text_color);
        break;
    }
    case Kind::Text: {
        if (e.content.isEmpty())
            break;
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(qfont(e.text_font, e.text_size));
        p.setPen(e.text_color.value_or(text_color).to_qcolor());
        int flags = Qt::TextSingleLine | Qt::TextDontClip;
        flags |= e.align_x == Align::Center ? Qt::AlignHCenter : e.align_x == Align::End ? Qt::AlignRight : Qt::AlignLeft;
        flags |= e.align_y == Align::Center || e.align_y == Align::Start ? Qt::AlignVCenter : Qt::AlignBottom;
        p.drawText(rect, flags, e.content);
        break;
    }
    case Kind::Image: {
        const QImage img = image_cache::image(e.image_handle);
        if (img.isNull() || rect.isEmpty())
            break;
        QSizeF target = img.size().scaled(rect.size().toSize(), Qt::KeepAspectRatio);
        const QRectF box(rect.center() - QPointF(target.width() / 2, target.height() / 2), target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(box, img);
        break;
    }
    case Kind::Toggler: {
        const bool hovered = ctx.interaction.hovered && *ctx.interaction.hovered == ctx.path;
        const Status status = hovered ? Status::Hovered : Status::Active;
        const TogglerAppearance a = e.toggler_style ? e.toggler_style(status, e.is_on) : default_toggler_appearance(status, e.is_on);
        const float size = e.toggler_size;
        const QRectF track(rect.left(), rect.top() + (rect.height() - size) / 2, 2 * size, size);
        p.setRenderHint(QPainter::Antialiasing, ctx.settings.antialiasing);
        p.setPen(a.background_border ? QPen(a.background_border->to_qcolor(), 1) : QPen(Qt::NoPen));
        p.setBrush(a.background.to_qcolor());
        p.drawRoundedRect(track, size / 2, size / 2);
        const float gap = size * 0.1f;
        const float knob = size - 2 * gap;
        const QRectF knob_rect(e.is_on ? track.right() - gap - knob : track.left() + gap, track.top() + gap, knob, knob);
        p.setPen(a.foreground_border ? QPen(a.foreground_border->to_qcolor(), 1) : QPen(Qt::NoPen));
        p.setBrush(a.foreground.to_qcolor());
        p.drawEllipse(knob_rect);
        break;
    }
    }
}

void hit_rec(const Element& e, const Node& node, QPointF origin, QPointF point, std::vector<int>& path,
             std::optional<std::vector<int>>& found)
{
    const QRectF rect(origin + node.rect.topLeft(), node.rect.size());
    if (!rect.contains(point))
        return;
    if (e.kind == Kind::Button || e.kind == Kind::Toggler)
        found = path;
    for (size_t i = 0; i < e.children.size() && i < node.children.size(); ++i) {
        path.push_back(int(i));
        hit_rec(e.children[i], node.children[i], rect.topLeft(), point, path, found);
        path.pop_back();
    }
}

} // namespace

void paint(QPainter& painter, const Element& root, const Node& layout, const Interaction& interaction,
           const RenderSettings& settings)
{
    QRectF visible = painter.clipBoundingRect();
    if (!painter.hasClipping() || visible.isEmpty())
        visible = painter.device() ? QRectF(0, 0, painter.device()->width(), painter.device()->height()) : layout.rect;
    Context ctx { painter, interaction, settings, {}, visible };
    paint_node(ctx, root, layout, QPointF(0, 0), settings.default_text_color);
}

std::optional<std::vector<int>> hit_test(const Element& root, const Node& layout, QPointF point)
{
    std::optional<std::vector<int>> found;
    std::vector<int> path;
    hit_rec(root, layout, QPointF(0, 0), point, path, found);
    return found;
}

} // namespace ui
