#include "ui/widgets/text.h"

#include "ui/layout.h"
#include "ui/renderer.h"

namespace ui::widgets {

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
    p.setFont(qfont(t.font, t.size));
    p.setPen(t.color.value_or(ctx.text_color).to_qcolor());
    int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter;
    flags |= t.align_x == Align::Center ? Qt::AlignHCenter : t.align_x == Align::End ? Qt::AlignRight : Qt::AlignLeft;
    for (const TextLine& line : lines) {
        const QRectF box(rect.left(), y, rect.width(), line_height);
        if (box.intersects(ctx.visible))
            p.drawText(box, flags, t.content.mid(line.start, line.length));
        y += line_height;
    }
}

bool same_layout(const Text& a, const Text& b)
{
    return a.size == b.size && a.font == b.font && a.content == b.content;
}

bool same_look(const Text& a, const Text& b) { return a.color == b.color && a.align_x == b.align_x && a.align_y == b.align_y; }

} // namespace ui::widgets
