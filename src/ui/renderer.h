#pragma once

#include "ui/element.h"
#include "ui/layout.h"
#include "ui/state.h"

#include <QPainter>

namespace ui {

struct RenderSettings {
    Color default_text_color = Color::black();
    // The ring around the widget that has the keyboard, when the keyboard put it there.
    Color focus_ring = Color::rgba(0.1f, 0.45f, 1.f, 1.f);
};

// The ring's width, in pixels.
inline constexpr float FOCUS_RING_WIDTH = 2;

// What painting carries down the tree.
struct PaintContext {
    QPainter& painter;
    const States& states;
    const TextMeasurer& measurer;
    Color text_color;  // of the box around the element being painted
    QRectF rect;       // the element being painted, in window coordinates
    QRectF visible;    // what lies outside is not drawn
};

// Draws a laid-out tree; it only reads the rectangles of the layout and the states.
void paint(QPainter& painter, const Element& root, const Node& layout, const States& states, const TextMeasurer& measurer,
           const RenderSettings& settings = {});

// Paints the children of the element at ctx.rect, with `text_color` for the texts in them.
void paint_children(std::span<const Element> children, const Node& node, PaintContext& ctx, Color text_color);
// The same, cut to ctx.rect (what overflows is not drawn), the children moved by `shift`.
void paint_children_clipped(std::span<const Element> children, const Node& node, PaintContext& ctx, Color text_color,
                            QPointF shift = {});

// A box with an optional background and border; rounded corners are anti-aliased.
void fill_box(QPainter& p, const QRectF& rect, std::optional<Color> background, float radius, float border_width,
              Color border_color);

// Qt's font for a text of the tree.
QFont qfont(const Font& font, float size);

} // namespace ui
