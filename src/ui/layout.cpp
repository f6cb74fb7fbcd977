#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// The longest prefix of text[start, end) no wider than `limit`, at least one character, and its
// width: grown by doubling, then bisected, so only prefixes of at most twice the fitting length
// are measured. A surrogate pair is never split.
std::pair<qsizetype, float> longest_fit(const QString& text, qsizetype start, qsizetype end, const TextMeasurer& m,
                                        const Font& font, float size, float limit)
{
    // `at` moved past the second half of a pair it would split.
    const auto whole_char = [&](qsizetype at) {
        if (at < end && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
            ++at;
        return at;
    };
    const auto measure = [&](qsizetype at) { return m.width(text.mid(start, at - start), font, size); };
    qsizetype good = whole_char(start + 1);
    float good_width = measure(good);
    if (good_width > limit)
        return { good, good_width };
    // Doubling: stops past the fit, or at the end of the word.
    qsizetype bad = -1;
    for (qsizetype step = 1; good < end; step *= 2) {
        const qsizetype probe = whole_char(std::min(good + step, end));
        const float w = measure(probe);
        if (w > limit) {
            bad = probe;
            break;
        }
        good = probe;
        good_width = w;
    }
    if (bad < 0)
        return { good, good_width };
    // Bisection between the last prefix that fits and the first that does not.
    for (;;) {
        const qsizetype mid = whole_char(good + (bad - good) / 2);
        if (mid <= good || mid >= bad)
            break;
        const float w = measure(mid);
        if (w > limit) {
            bad = mid;
        } else {
            good = mid;
            good_width = w;
        }
    }
    return { good, good_width };
}

} // namespace

std::vector<TextLine> TextMeasurer::lines(const QString& text, const Font& font, float size, float max_width) const
{
    constexpr float slack = 0.01f; // rounding of the measured widths
    std::vector<TextLine> out;
    qsizetype para = 0;
    while (para <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), para);
        if (end < 0)
            end = text.size();
        const QString paragraph = text.mid(para, end - para);
        // The common case: the paragraph fits on one line.
        const float whole = width(paragraph, font, size);
        if (whole <= max_width + slack) {
            out.push_back({ para, end - para, whole });
        } else {
            // Greedy: words are added to the line while it still fits.
            qsizetype line_start = para;
            qsizetype line_end = para; // end of the last word on the line
            float line_width = 0;
            qsizetype pos = para;
            while (pos < end) {
                qsizetype word_end = text.indexOf(QLatin1Char(' '), pos);
                if (word_end < 0 || word_end > end)
                    word_end = end;
                const float w = width(text.mid(line_start, word_end - line_start), font, size);
                if (line_end > line_start && w > max_width + slack) {
                    out.push_back({ line_start, line_end - line_start, line_width });
                    line_start = pos;
                    line_width = width(text.mid(pos, word_end - pos), font, size);
                } else {
                    line_width = w;
                }
                // A word longer than a whole line (a long address) is broken where the line ends.
                // Each break measures only prefixes of about a line's length, so a word of any
                // length costs about its length.
                if (line_width > max_width + slack && word_end - line_start > 1) {
                    for (;;) {
                        const auto [fit, fit_width] = longest_fit(text, line_start, word_end, *this, font, size, max_width + slack);
                        if (fit == word_end) {
                            line_width = fit_width;
                            break;
                        }
                        out.push_back({ line_start, fit - line_start, fit_width });
                        line_start = fit;
                    }
                }
                line_end = word_end;
                pos = word_end;
                while (pos < end && text[pos] == QLatin1Char(' '))
                    ++pos;
            }
            out.push_back({ line_start, line_end - line_start, line_width });
        }
        para = end + 1;
    }
    return out;
}

float resolve(Length length, float max, float content)
{
    switch (length.kind) {
    case Length::Kind::Fill:
    case Length::Kind::Portion: return std::isinf(max) ? content : max;
    case Length::Kind::Shrink: return std::min(content, max);
    case Length::Kind::Fixed: return std::min(length.value, max);
    }
    return content;
}

bool fills(Length length, float max) { return length.fills() && !std::isinf(max); }

QSizeF own_max(const Element& e, QSizeF max)
{
    const Length w = e.width(), h = e.height();
    return { w.kind == Length::Kind::Fixed ? std::min<qreal>(w.value, max.width()) : max.width(),
             h.kind == Length::Kind::Fixed ? std::min<qreal>(h.value, max.height()) : max.height() };
}

float align_offset(Align a, float free)
{
    switch (a) {
    case Align::Start: return 0;
    case Align::Center: return free / 2;
    case Align::End: return free;
    }
    return 0;
}

QSizeF shrink_by(QSizeF s, const Padding& p)
{
    return { std::max<qreal>(0, s.width() - p.horizontal()), std::max<qreal>(0, s.height() - p.vertical()) };
}

Id child_id(Id parent, const Element& child, std::size_t index)
{
    const Id with_kind = hash_combine(parent, std::uint64_t(child.kind()));
    // A key and an index never give the same id: the flag bit tells them apart.
    return child.key() ? hash_combine(with_kind ^ 1, *child.key()) : hash_combine(with_kind, index);
}

namespace {
Node layout_element(const Element& e, Id id, QSizeF max, const LayoutContext& ctx)
{
    const Id parent = std::exchange(ctx.self, id);
    Node n = std::visit([&](const auto& w) { return widgets::layout(w, e, max, ctx); }, e.data());
    ctx.self = parent;
    n.id = id;
    return n;
}
} // namespace

Node layout_child(const Element& child, std::size_t index, QSizeF max, const LayoutContext& ctx)
{
    return layout_element(child, child_id(ctx.self, child, index), max, ctx);
}

Node layout(const Element& root, Limits limits, const TextMeasurer& measurer)
{
    const LayoutContext ctx { measurer };
    return layout_element(root, child_id(0, root, 0), limits.max, ctx);
}

QRectF absolute_rect(const Node& root, const std::vector<int>& path)
{
    QPointF origin = root.rect.topLeft();
    const Node* n = &root;
    for (int i : path) {
        n = &n->children.at(size_t(i));
        origin += n->rect.topLeft();
    }
    return QRectF(origin, n->rect.size());
}

} // namespace ui
