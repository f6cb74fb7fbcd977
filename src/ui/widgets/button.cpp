/*
 * Lays out, paints and compares a clickable box around one child: the message and the shared hover
 * and press states give a status, and both painting and the look comparison go through the
 * appearance for that status.
 */
#include "ui/widgets/button.h"

#include "ui/layout.h"
#include "ui/renderer.h"
#include "ui/state.h"
#include "ui/widgets/container.h"

namespace ui::widgets {

Node layout(const Button& b, const Element& e, QSizeF max, const LayoutContext& ctx)
{
    return layout_single(b.children.front(), e, b.padding, Align::Start, Align::Start, max, ctx);
}

Status status(const Button& b, Id id, const States& states)
{
    if (!b.message.has_value())
        return Status::Disabled;
    const bool hovered = states.hovered == id;
    // A press shows only while the button is also hovered; pressed but no longer hovered falls
    // through to Active.
    if (hovered && states.pressed == id)
        return Status::Pressed;
    return hovered ? Status::Hovered : Status::Active;
}

ButtonAppearance appearance(const Button& b, Status status)
{
    return b.style ? b.style(status) : default_button_appearance(status);
}

void paint(const Button& b, const Node& node, PaintContext& ctx)
{
    const ButtonAppearance a = appearance(b, status(b, node.id, ctx.states));
    fill_box(ctx.painter, ctx.rect, a.background, a.border_radius, a.border_width, a.border_color);
    paint_children_clipped(b.children, node, ctx, a.text_color);
}

bool same_layout(const Button& a, const Button& b) { return a.padding == b.padding; }

bool same_look(const Button& a, const Button& b, Id id, const States& states)
{
    if (a.message.has_value() != b.message.has_value())
        return false;
    // Past the check above both buttons have a message or both lack one, so a's status holds for b
    // too.
    const Status s = status(a, id, states);
    return appearance(a, s) == appearance(b, s);
}

std::optional<std::any> on_click(const Button& b)
{
    // An empty std::any would still fill the optional, so a missing message has to become nullopt
    // here.
    if (!b.message.has_value())
        return std::nullopt;
    return b.message;
}

} // namespace ui::widgets
