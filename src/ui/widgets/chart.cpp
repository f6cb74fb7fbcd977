/*
 * Paints a small chart with QPainter as side-by-side bars, stacked bars or lines over slots of
 * equal width. Painting first settles the top of the value axis, from the last tick if the tick
 * function gives a positive one and else from chart_top, and scales heights against it. Axis marks
 * and the target are drawn before the data, so the data lies over them. The number of labels sets
 * the number of slots; values beyond it are ignored.
 */
#include "ui/widgets/chart.h"

#include "ui/layout.h"
#include "ui/renderer.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui::widgets {

Node layout(const Chart&, const Element& e, QSizeF max, const LayoutContext&)
{
    // Fills the width by default; 160 pixels tall unless told.
    Node n;
    const Length h = e.height().kind == Length::Kind::Shrink ? Length::Fixed(160) : e.height();
    n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), float(max.width())), resolve(h, float(max.height()), 160));
    return n;
}

float chart_top(const Chart& c)
{
    if (c.max > 0)
        return c.max;
    float top = 0;
    const size_t n_slots = c.labels.size();
    for (size_t i = 0; i < n_slots; ++i) {
        float stack = 0;
        for (const Chart::Series& s : c.series) {
            // With 0 as its first argument std::max returns 0 for NaN as well as for negatives;
            // swapped, a NaN would get through.
            const float v = i < s.values.size() ? std::max(0.f, s.values[i]) : 0;
            // Values 3 and 2 in one slot give 5 when stacked, but 3 for bars and lines.
            stack = c.kind == Chart::Kind::Stacked ? stack + v : std::max(stack, v);
        }
        top = std::max(top, stack);
    }
    top = std::max(top, c.target);
    // Without a positive value the top is 1, because paint divides by it.
    return top > 0 ? top : 1;
}

void paint(const Chart& c, const Node&, PaintContext& ctx)
{
    QPainter& p = ctx.painter;
    const QRectF& r = ctx.rect;
    const QRectF plot(r.left() + CHART_AXIS_WIDTH, r.top() + 6, std::max(0.0, r.width() - CHART_AXIS_WIDTH - 4),
                      std::max(0.0, r.height() - CHART_LABEL_HEIGHT - 6));
    std::vector<Chart::Tick> ticks;
    if (c.ticks)
        ticks = c.ticks(chart_top(c));
    // The last tick sets the scale: for a largest value of 87 and ticks up to 100, the 87 reaches
    // 87% of the plot's height.
    const float top = !ticks.empty() && ticks.back().value > 0 ? ticks.back().value : chart_top(c);
    if (ticks.empty())
        for (float f : { 0.f, 0.5f, 1.f })
            ticks.push_back({ top * f, c.value_label ? c.value_label(top * f) : QString::number(double(top * f), 'g', 3) });
    const size_t n_slots = c.labels.size();
    // Painter y grows downwards, so heights are taken off the bottom: with a top of 200 and a plot
    // 100 high, 50 lies 25 above it. Values over the top are clamped to the plot's edge, but NaN
    // passes through and must be filtered out by the caller.
    auto y_of = [&](float v) { return plot.bottom() - plot.height() * double(std::clamp(v, 0.f, top) / top); };

    // The value axis: a line at each mark, with its label.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(qfont(c.font, c.label_size));
    for (const Chart::Tick& t : ticks) {
        const double y = std::round(y_of(t.value)) + 0.5;
        p.setPen(QPen(c.axis_color.with_alpha(t.value == 0 ? c.axis_color.a : c.axis_color.a * 0.35f).to_qcolor(), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(c.label_color.to_qcolor());
        p.drawText(QRectF(r.left(), y - 8, CHART_AXIS_WIDTH - 6, 16), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, t.label);
    }
    if (c.target > 0) {
        const double y = std::round(y_of(c.target)) + 0.5;
        p.setPen(QPen(c.target_color.to_qcolor(), 1, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // The axis and target still show on a chart without slots; going on would divide by zero.
    if (n_slots == 0)
        return;
    const double slot = plot.width() / double(n_slots);
    // Slot labels, centred under their n_slots.
    p.setPen(c.label_color.to_qcolor());
    // Each label gets a box three slots wide, starting one slot early, so long text has room: with
    // slots of 40, slot 2 spans 80 to 120 and its box 40 to 160, both centred on 100.
    for (size_t i = 0; i < n_slots; ++i)
        if (!c.labels[i].isEmpty())
            p.drawText(QRectF(plot.left() + slot * double(i) - slot, plot.bottom() + 2, slot * 3, CHART_LABEL_HEIGHT - 2),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, c.labels[i]);

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    if (c.kind == Chart::Kind::Line) {
        for (const Chart::Series& s : c.series) {
            // A slot without a value (NaN) has no point, and the line breaks there.
            QPainterPath path;
            // Tells whether the previous slot had a point: 3, 5, NaN, 4 gives one segment from 3
            // to 5, then a fresh start at 4.
            bool joined = false;
            for (size_t i = 0; i < n_slots && i < s.values.size(); ++i) {
                if (std::isnan(s.values[i])) {
                    joined = false;
                    continue;
                }
                const QPointF at(plot.left() + slot * (double(i) + 0.5), y_of(s.values[i]));
                joined ? path.lineTo(at) : path.moveTo(at);
                joined = true;
            }
            // A brush left from the previous series' dots would fill the area under this path.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(s.color.to_qcolor(), 2));
            p.drawPath(path);
            p.setPen(Qt::NoPen);
            p.setBrush(s.color.to_qcolor());
            // The dots also make a value between two gaps visible, which has no line segment of
            // its own.
            for (size_t i = 0; i < n_slots && i < s.values.size(); ++i)
                if (!std::isnan(s.values[i]))
                    p.drawEllipse(QPointF(plot.left() + slot * (double(i) + 0.5), y_of(s.values[i])), 3, 3);
        }
        return;
    }
    // Narrow slots get a smaller gap, so bars keep at least 80% of the slot: 6 for a slot of 40, 2
    // for a slot of 10.
    const double gap = std::min(6.0, slot * 0.2);
    const size_t n = std::max<size_t>(1, c.series.size());
    for (size_t i = 0; i < n_slots; ++i) {
        const double x0 = plot.left() + slot * double(i) + gap / 2;
        const double width = slot - gap;
        float base = 0;
        for (size_t k = 0; k < c.series.size(); ++k) {
            const Chart::Series& s = c.series[k];
            const float v = i < s.values.size() ? std::max(0.f, s.values[i]) : 0;
            // A skipped series leaves its place empty in side-by-side bars, since x comes from k
            // and not from the bars drawn so far.
            if (v <= 0)
                continue;
            QRectF bar;
            if (c.kind == Chart::Kind::Stacked) {
                // Stacked values 3 and 2 cover 0 to 3 and 3 to 5; base carries the sum from one
                // series to the next.
                bar = QRectF(QPointF(x0, y_of(base + v)), QPointF(x0 + width, y_of(base)));
                base += v;
            } else {
                const double w = width / double(n);
                bar = QRectF(QPointF(x0 + w * double(k), y_of(v)), QPointF(x0 + w * double(k + 1), y_of(0)));
            }
            p.setBrush(s.color.to_qcolor());
            p.drawRoundedRect(bar, std::min(2.0, bar.width() / 2), std::min(2.0, bar.width() / 2));
        }
    }
}

// Layout reads the element's lengths and the limit, and nothing from the chart itself.
bool same_layout(const Chart&, const Chart&) { return true; }

bool same_look(const Chart& a, const Chart& b)
{
    // Value labels are functions: charts whose numbers differ are drawn again anyway, and the
    // format of the numbers follows from the rest.
    return a.kind == b.kind && a.labels == b.labels && a.series == b.series && a.max == b.max && a.axis_color == b.axis_color
        && a.label_color == b.label_color && a.font == b.font && a.label_size == b.label_size;
}

} // namespace ui::widgets
