#pragma once

#include "ui/element.h"
#include "ui/layout.h"

#include <QPainter>

#include <vector>

namespace ui {

// Which widget the pointer is over and which one holds the mouse button, by path.
struct Interaction {
    std::optional<std::vector<int>> hovered;
    std::optional<std::vector<int>> pressed;
};

struct RenderSettings {
    bool antialiasing = false; // for shapes; text is always smoothed
    Color default_text_color = Color::black();
};

// Draws a laid-out tree; it only reads the rectangles of the layout.
void paint(QPainter& painter, const Element& root, const Node& layout, const Interaction& interaction,
           const RenderSettings& settings);

// The status a button shows for the given interaction.
Status button_status(const Element& button, const std::vector<int>& path, const Interaction& interaction);

// The path of the topmost button or toggler at `point` (absolute coordinates).
std::optional<std::vector<int>> hit_test(const Element& root, const Node& layout, QPointF point);

// Qt's font for a text of the tree.
QFont qfont(const Font& font, float size);

} // namespace ui
