#pragma once

#include "ui/widgets/widget.h"

#include <QRectF>

namespace ui::widgets {

// A vertical viewport on a child laid out at its full height. The offset lives in the
// window's state for the widget's id, so it survives rebuilds.
struct Scrollable {
    std::vector<Element> children; // exactly one
    ScrollableStyle style;
};

// Pixels scrolled per wheel line, and lines per wheel notch.
inline constexpr float WHEEL_LINE = 20;
inline constexpr float LINES_PER_NOTCH = 3;
// The room kept free at the right for the bar while the content overflows.
inline constexpr float BAR_ROOM = 10;

Node layout(const Scrollable& s, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const Scrollable& s, const Node& node, PaintContext& ctx);
bool same_layout(const Scrollable& a, const Scrollable& b);
bool same_look(const Scrollable& a, const Scrollable& b, Id id, const States& states);
// Pressed while its thumb is dragged, hovered while the pointer is over its bar.
Status status(const Scrollable& s, Id id, const States& states);
// How far the content is scrolled: the kept offset, within what the content allows now.
float offset(const Node& node, const States& states);

// How far the content can move: its height less the viewport's, never below 0.
float max_offset(const Node& node);
// The bar's track and thumb in the node's own coordinates; empty when nothing overflows.
QRectF track_rect(const Scrollable& s, const Node& node);
QRectF thumb_rect(const Scrollable& s, const Node& node, float offset);
// The offset that puts the thumb's top at `thumb_top` (in the node's coordinates).
float offset_for_thumb(const Scrollable& s, const Node& node, float thumb_top);
ScrollableAppearance appearance(const Scrollable& s, Status status);

} // namespace ui::widgets
