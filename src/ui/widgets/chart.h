#pragma once

#include "ui/widgets/widget.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ui::widgets {

// A small chart painted directly: bars side by side, stacked bars, or a line, over labelled
// slots, with a value axis from 0 to the largest value (or a given maximum).
struct Chart {
    enum class Kind { Bars, Stacked, Line };
    struct Series {
        Color color;
        std::vector<float> values; // one a slot; NaN: none (a line chart leaves the slot empty)
        bool operator==(const Series& o) const
        {
            return color == o.color
                && std::ranges::equal(values, o.values, [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); });
        }
    };
    Kind kind = Kind::Bars;
    std::vector<QString> labels; // one a slot; an empty one is not drawn
    std::vector<Series> series;
    float max = 0;                               // 0: the largest value (or stack)
    std::function<QString(float)> value_label;   // the axis's numbers; default: as they are
    // The value axis's marks for the largest value: their values (the last one is the axis's top)
    // and labels. Default: 0, half and the top, labelled by `value_label`.
    struct Tick {
        float value;
        QString label;
    };
    std::function<std::vector<Tick>(float largest)> ticks;
    // A level drawn across the chart (a target), when above 0; the value axis reaches it.
    float target = 0;
    Color target_color = Color::rgba(1, 1, 1, 1);
    Color axis_color = Color::rgba(0.5f, 0.5f, 0.5f, 1);
    Color label_color = Color::rgba(0.3f, 0.3f, 0.3f, 1);
    Font font;
    float label_size = 11;
};

// Room kept for the labels: the value axis at the left, the slot labels below.
inline constexpr float CHART_AXIS_WIDTH = 56;
inline constexpr float CHART_LABEL_HEIGHT = 18;

Node layout(const Chart& c, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const Chart& c, const Node& node, PaintContext& ctx);
bool same_layout(const Chart& a, const Chart& b);
bool same_look(const Chart& a, const Chart& b);

// The top of the value axis.
float chart_top(const Chart& c);

} // namespace ui::widgets
