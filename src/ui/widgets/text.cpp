#include "ui/widgets/text.h"

#include "ui/layout.h"
#include "ui/renderer.h"

#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>

namespace ui::widgets {

namespace {

// A line laid out once and drawn from then on without shaping it again: most of a frame's
// texts are the last frame's.
struct LineKey {
    QString text;
    QString family;
    float size;
    bool operator==(const LineKey&) const = default;
};
// The text alone picks the bucket: families and sizes are few.
size_t qHash(const LineKey& k, size_t seed = 0) { return qHash(k.text, seed); }

const QStaticText& static_line(const QString& text, const Font& font, float size, const QFont& qf)
{
    thread_local QHash<LineKey, QStaticText> lines;
    LineKey key { text, font.family, size };
    if (const auto it = lines.constFind(key); it != lines.constEnd())
        return *it;
    if (lines.size() >= 4096) // a long session's texts; the next frames make again what they show
        lines.clear();
    QStaticText made(text);
    made.setTextFormat(Qt::PlainText);
    made.prepare(QTransform(), qf);
    return *lines.insert(std::move(key), std::move(made));
}

} // namespace

Node layout(const Text& t, const Element& e, QSizeF max, const LayoutContext& ctx)
{
    const QSizeF limit = own_max(e, max);
    const auto lines = ctx.measurer.lines(t.content, t.font, t.size, float(limit.width()));
    float widest = 0;
    for (const TextLine& l : lines)
        widest = std::max(widest, l.width);
    Node n;
    n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), widest),
                    resolve(e.height(), float(max.height()), float(lines.size()) * t.size * LINE_HEIGHT));
    return n;
}

void paint(const Text& t, const Node&, PaintContext& ctx)
{
    if (t.content.isEmpty())
        return;
    QPainter& p = ctx.painter;
    const QRectF& rect = ctx.rect;
    // The same breaks as the layout's: the same measurer, text and width.
    const auto lines = ctx.measurer.lines(t.content, t.font, t.size, float(rect.width()));
    const float line_height = t.size * LINE_HEIGHT;
    const float block = float(lines.size()) * line_height;
    // A block taller than its box (a line in a box cut to less than a line) overflows it
    // evenly above and below.
    const float free = float(rect.height()) - block;
    float y = float(rect.top()) + (free < 0 ? free / 2 : align_offset(t.align_y, free));
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont qf = qfont(t.font, t.size);
    p.setFont(qf);
    p.setPen(t.color.value_or(ctx.text_color).to_qcolor());
    // Each line centred in its box, as a single line is drawn in a box.
    const qreal height = QFontMetricsF(qf).height();
    for (const TextLine& line : lines) {
        const QRectF box(rect.left(), y, rect.width(), line_height);
        if (box.intersects(ctx.visible)) {
            const QStaticText& s = static_line(t.content.mid(line.start, line.length), t.font, t.size, qf);
            const qreal width = s.size().width();
            const qreal x = t.align_x == Align::Center ? box.left() + (box.width() - width) / 2
                : t.align_x == Align::End              ? box.right() - width
                                                       : box.left();
            p.drawStaticText(QPointF(x, box.top() + (box.height() - height) / 2), s);
        }
        y += line_height;
    }
}

bool same_layout(const Text& a, const Text& b)
{
    return a.size == b.size && a.font == b.font && a.content == b.content;
}

bool same_look(const Text& a, const Text& b) { return a.color == b.color && a.align_x == b.align_x && a.align_y == b.align_y; }

} // namespace ui::widgets
