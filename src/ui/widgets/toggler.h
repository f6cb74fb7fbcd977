#pragma once

#include "ui/widgets/widget.h"

#include <QRectF>

#include <functional>

namespace ui::widgets {

// A switch; a click emits the message for the flipped state.
struct Toggler {
    bool is_on = false;
    float size = 20;
    TogglerStyle style;
    std::function<std::any(bool)> on_toggle;
};

Node layout(const Toggler& t, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const Toggler& t, const Node& node, PaintContext& ctx);
bool same_layout(const Toggler& a, const Toggler& b);
bool same_look(const Toggler& a, const Toggler& b, Id id, const States& states);
Status status(const Toggler& t, Id id, const States& states);
std::optional<std::any> on_click(const Toggler& t);
// Where the switch is drawn within its rectangle (which may be wider).
QRectF track_rect(const Toggler& t, const QRectF& rect);

} // namespace ui::widgets
