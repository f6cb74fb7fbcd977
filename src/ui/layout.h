#pragma once

#include "ui/element.h"

#include <QRectF>
#include <QSizeF>

#include <vector>

namespace ui {

// The rectangles of a laid-out tree: each node's rectangle is relative to its parent's.
struct Node {
    QRectF rect;
    std::vector<Node> children;
};

struct Limits {
    QSizeF max;
};

// Measures a single line of text. The program measures with Qt's font metrics; tests use a
// fixed advance so rectangles are exact numbers.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual float width(const QString& text, const Font& font, float size) const = 0;
};

// Every character advances by `ratio` × the text size.
class FixedAdvanceMeasurer final : public TextMeasurer {
public:
    explicit FixedAdvanceMeasurer(float ratio = 0.5f) : m_ratio(ratio) {}
    float width(const QString& text, const Font&, float size) const override
    {
        return float(text.size()) * size * m_ratio;
    }

private:
    float m_ratio;
};

inline constexpr float LINE_HEIGHT = 1.3f;

// Lays the tree out within the limits; pure: the same input gives the same rectangles.
Node layout(const Element& root, Limits limits, const TextMeasurer& measurer);

// The absolute rectangle of the node at `path`.
QRectF absolute_rect(const Node& root, const std::vector<int>& path);

} // namespace ui
