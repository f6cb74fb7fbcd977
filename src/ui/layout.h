#pragma once

#include "ui/element.h"

#include <QRectF>
#include <QSizeF>

#include <limits>
#include <vector>

namespace ui {

// The rectangles of a laid-out tree: each node's rectangle is relative to its parent's. Each
// node carries its element's id.
struct Node {
    QRectF rect;
    Id id = 0;
    std::vector<Node> children;
};

struct Limits {
    QSizeF max;
};

// A height without bound: what a scrollable gives its content. A length that fills acts as
// shrink along such an axis.
inline constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

// One line of a wrapped text: a range of the text and its width.
struct TextLine {
    qsizetype start = 0;
    qsizetype length = 0;
    float width = 0;
    bool operator==(const TextLine&) const = default;
};

// Measures text. The program measures with Qt's font metrics; tests use a fixed advance so
// rectangles are exact numbers. Layout and painting both break lines through `lines`, so the
// two never disagree.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The width of one line.
    virtual float width(const QString& text, const Font& font, float size) const = 0;
    // The text broken at spaces (and at line breaks) into lines no wider than `max_width`; a
    // word wider than that keeps a line of its own. The spaces at a break belong to no line.
    virtual std::vector<TextLine> lines(const QString& text, const Font& font, float size, float max_width) const;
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

struct LayoutContext {
    const TextMeasurer& measurer;
    // The id of the element being laid out, for the ids of its children.
    mutable Id self = 0;
};

// Lays the tree out within the limits; pure: the same input gives the same rectangles and ids.
Node layout(const Element& root, Limits limits, const TextMeasurer& measurer);

// Lays out the child at `index` of the element being laid out: what a widget calls for each
// of its children.
Node layout_child(const Element& child, std::size_t index, QSizeF max, const LayoutContext& ctx);

// The id of a child: its parent's id, its kind and its key, else its index.
Id child_id(Id parent, const Element& child, std::size_t index);

// The size a length gives, out of `max`, for content of size `content`.
float resolve(Length length, float max, float content);
// Whether a length fills along an axis of size `max` (nothing fills an unbounded axis).
bool fills(Length length, float max);
// The largest size an element may take under `max`: its fixed size where it has one.
QSizeF own_max(const Element& e, QSizeF max);
QSizeF shrink_by(QSizeF s, const Padding& p);
float align_offset(Align a, float free);

// The absolute rectangle of the node at `path`, as laid out (scrolling not applied).
QRectF absolute_rect(const Node& root, const std::vector<int>& path);

} // namespace ui
