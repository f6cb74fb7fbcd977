/*
 * Lays out, paints and edits a field holding one line of text. The functions that handle keys and
 * compositions change nothing in place: they take the value and a copy of the field's state and
 * return an Edit with the new state and, if the text changed, the new value. Caret and anchor are
 * indices into the value, while painting and measuring go through the shown text, which may have
 * bullets and a composition in it. The horizontal shift is not stored but worked out from the
 * caret each time, so painting, hit testing and the caret's rectangle share one formula.
 */
#include "ui/widgets/text_input.h"

#include "ui/layout.h"
#include "ui/renderer.h"
#include "ui/state.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace ui::widgets {

namespace {

// One bullet stands for each UTF-16 unit of the value, so an index into the value is also an index
// into the bullets.
constexpr QChar BULLET(0x2022);

// Steps over a whole grapheme, so the caret never lands inside a surrogate pair or between a
// letter and its combining mark: "e" followed by U+0301 is passed in one step from 0 to 2. At the
// end the finder returns -1, and the result stays at the end.
int next_grapheme(const QString& s, int i)
{
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    f.setPosition(i);
    const qsizetype n = f.toNextBoundary();
    return n < 0 ? int(s.size()) : int(n);
}

// At the start the finder returns -1 and the result is 0, which makes Backspace there an empty
// replacement that reports no new value.
int previous_grapheme(const QString& s, int i)
{
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    f.setPosition(i);
    const qsizetype p = f.toPreviousBoundary();
    return p < 0 ? 0 : int(p);
}

// The start of the word at or before `i`; in a secure field, the start of the text (moving by
// words would tell where the secret's words break).
int word_left(const TextInput& t, const QString& s, int i)
{
    if (t.secure)
        return 0;
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, s);
    f.setPosition(i);
    qsizetype p;
    // Boundaries also fall at the ends of words, so the loop goes on until one starts a word. In
    // "foo bar", 7 gives 4, and 4 passes over 3 to reach 0.
    while ((p = f.toPreviousBoundary()) > 0 && !(f.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) { }
    return p < 0 ? 0 : int(p);
}

int word_right(const TextInput& t, const QString& s, int i)
{
    if (t.secure)
        return int(s.size());
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, s);
    f.setPosition(i);
    qsizetype p;
    // Stops at the ends of words, not at the next start: in "foo bar", 0 gives 3, and 3 passes
    // over 4 to reach 7.
    while ((p = f.toNextBoundary()) >= 0 && p < s.size() && !(f.boundaryReasons() & QTextBoundaryFinder::EndOfItem)) { }
    return p < 0 ? int(s.size()) : int(p);
}

// The value as drawn, without a composition.
QString base_text(const TextInput& t) { return t.secure ? QString(t.value.size(), BULLET) : t.value; }

// The caret's index into the shown text.
int shown_caret(const WidgetState& s) { return s.cursor + (s.preedit.isEmpty() ? 0 : std::clamp(s.preedit_cursor, 0, int(s.preedit.size()))); }

float inner_width(const TextInput& t, float field_width) { return std::max(0.f, field_width - t.padding.left - t.padding.right); }

// How far the text is moved left so that the caret stays in view.
float scroll(const TextInput& t, const WidgetState& s, float field_width, const TextMeasurer& m)
{
    const float caret = m.width(shown_text(t, s).left(shown_caret(s)), t.font, t.size);
    // The extra 1 leaves room for the caret's own line: a caret at 150 in an inner width of 100
    // shifts the text by 51. A caret that fits gives 0.
    return std::max(0.f, caret - inner_width(t, field_width) + 1);
}

// Replaces [from, to) of the value with `text`; the caret after it.
Edit replace(const TextInput& t, WidgetState s, int from, int to, const QString& text)
{
    Edit e { std::move(s) };
    const QString next = t.value.left(from) + text + t.value.mid(to);
    // Caret and anchor meet, so no selection survives a replacement. Putting "X" over [2, 4) of
    // "abcdef" gives "abXef" with both at 3.
    e.state.cursor = e.state.anchor = from + int(text.size());
    // Text replaced by the same text moves the caret but is not reported as a change.
    if (next != t.value)
        e.value = next;
    return e;
}

} // namespace

QString single_line(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The line feed that follows adds the space, so "a\r\nb" becomes "a b" with one space, not
        // two.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue;
        // Tabs are listed here because the control test below would drop them and join the words
        // around them. The two Unicode separators are not control characters and would otherwise
        // be kept.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator)
            || c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

QString shown_text(const TextInput& t, const WidgetState& s)
{
    QString base = base_text(t);
    if (s.preedit.isEmpty())
        return base;
    // The kept caret may lie beyond a value the application has since shortened. With "abc", the
    // caret at 1 and "xy" being composed, the result is "axybc".
    const int at = std::clamp(s.cursor, 0, int(base.size()));
    // A secret being composed is no more shown than one typed.
    return base.left(at) + (t.secure ? QString(s.preedit.size(), BULLET) : s.preedit) + base.mid(at);
}

Node layout(const TextInput& t, const Element& e, QSizeF max, const LayoutContext&)
{
    Node n;
    const float h = t.size * LINE_HEIGHT + t.padding.top + t.padding.bottom;
    // The natural width is all the width on offer, not the text's, so typing never resizes the
    // field.
    n.rect = QRectF(0, 0, resolve(e.width(), float(max.width()), float(max.width())), resolve(e.height(), float(max.height()), h));
    return n;
}

Status status(const TextInput& t, Id id, const States& states)
{
    // A read-only field is disabled even under the pointer.
    if (!t.on_input)
        return Status::Disabled;
    return states.hovered == id ? Status::Hovered : Status::Active;
}

namespace {
TextInputAppearance appearance(const TextInput& t, Status status, bool focused)
{
    return t.style ? t.style(status, focused) : default_text_input_appearance(status, focused);
}
} // namespace

void paint(const TextInput& t, const Node& node, PaintContext& ctx)
{
    // Stands in for a field that has no state yet; being static, it outlives the reference taken
    // to it.
    static const WidgetState none;
    const auto it = ctx.states.widgets.find(node.id);
    const WidgetState& s = it == ctx.states.widgets.end() ? none : it->second;
    const bool focused = ctx.states.focused == node.id;
    const TextInputAppearance a = appearance(t, status(t, node.id, ctx.states), focused);
    QPainter& p = ctx.painter;
    fill_box(p, ctx.rect, a.background, a.border_radius, a.border_width, a.border_color);

    const QRectF inner = ctx.rect.adjusted(t.padding.left, 0, -t.padding.right, 0);
    p.save();
    // One pixel more on either side keeps a caret at the edge of the text from being clipped away.
    p.setClipRect(inner.adjusted(-1, 0, 1, 0), Qt::IntersectClip);
    const QString shown = shown_text(t, s);
    // Without focus the text is shown from its start, wherever the caret was left.
    const float shift = focused ? scroll(t, s, float(ctx.rect.width()), ctx.measurer) : 0;
    const float left = float(inner.left()) - shift;
    // Takes an index into the shown text, composition included, and gives the painter's x with the
    // shift applied.
    const auto x_of = [&](int index) { return left + ctx.measurer.width(shown.left(index), t.font, t.size); };
    const float line = t.size * LINE_HEIGHT;
    const float top = float(ctx.rect.top()) + (float(ctx.rect.height()) - line) / 2;

    // Caret and anchor index the value, so they match the shown text only while nothing is being
    // composed.
    if (focused && s.cursor != s.anchor && s.preedit.isEmpty()) {
        const int from = std::min(s.cursor, s.anchor), to = std::max(s.cursor, s.anchor);
        p.fillRect(QRectF(x_of(from), top, x_of(to) - x_of(from), line), a.selection.to_qcolor());
    }
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(qfont(t.font, t.size));
    const int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter | Qt::AlignLeft;
    if (shown.isEmpty()) {
        p.setPen(a.placeholder_color.to_qcolor());
        // The very wide rectangle leaves the text uncut; the clip set above does the cutting.
        p.drawText(QRectF(inner.left(), top, 1e6, line), flags, t.placeholder);
    } else {
        p.setPen(a.text_color.to_qcolor());
        p.drawText(QRectF(left, top, 1e6, line), flags, shown);
    }
    if (!s.preedit.isEmpty()) {
        // The composition is underlined until the input method settles it.
        const int at = std::clamp(s.cursor, 0, int(t.value.size()));
        const float y = top + line - 2;
        p.setPen(QPen(a.text_color.to_qcolor(), 1));
        p.drawLine(QPointF(x_of(at), y), QPointF(x_of(at + int(s.preedit.size())), y));
    }
    if (focused && t.on_input) {
        // A line one pixel wide drawn at a whole coordinate would straddle two columns. Rounding
        // and adding a half centres it on one: 12.3 becomes 12.5.
        const float x = std::round(x_of(shown_caret(s))) + 0.5f;
        p.setPen(QPen(a.caret.to_qcolor(), 1));
        p.drawLine(QPointF(x, top + 2), QPointF(x, top + line - 2));
    }
    p.restore();
}

bool same_layout(const TextInput& a, const TextInput& b)
{
    // Value and placeholder are left out because layout reads neither, so typing alone doesn't
    // call for a new layout.
    return a.size == b.size && a.font == b.font && a.padding == b.padding;
}

bool same_look(const TextInput& a, const TextInput& b, Id id, const States& states)
{
    // Functions can't be compared, so only the presence of `on_input` is. With that equal, the
    // status worked out for `a` below holds for `b` too.
    if (a.value != b.value || a.placeholder != b.placeholder || a.secure != b.secure || bool(a.on_input) != bool(b.on_input))
        return false;
    const Status s = status(a, id, states);
    const bool focused = states.focused == id;
    return appearance(a, s, focused) == appearance(b, s, focused);
}

// Applies one key to the field. Keys that would change the text return the state as it was when
// there is no `on_input`, while moving, selecting and copying still work.
Edit edit(const TextInput& t, WidgetState s, const KeyInput& k)
{
    const QString& v = t.value;
    const int size = int(v.size());
    // The state outlives the value it was made for: a caret left at 5 must come back to 0 when the
    // application empties the field.
    s.cursor = std::clamp(s.cursor, 0, size);
    s.anchor = std::clamp(s.anchor, 0, size);
    const int from = std::min(s.cursor, s.anchor), to = std::max(s.cursor, s.anchor);
    const bool selected = from != to;
    const bool editable = bool(t.on_input);
    // Moves the caret; without `select` the selection collapses to it.
    const auto move = [&](int to_index) {
        Edit e { s };
        e.state.cursor = to_index;
        if (!k.select)
            e.state.anchor = to_index;
        return e;
    };
    switch (k.key) {
    case EditKey::Insert:
    case EditKey::Paste: {
        const QString text = single_line(k.text);
        // Text that is empty once cleaned does nothing on its own, but over a selection it still
        // deletes what is selected.
        if (!editable || (text.isEmpty() && !selected))
            return { s };
        return replace(t, s, from, to, text);
    }
    case EditKey::Backspace:
        if (!editable)
            return { s };
        return selected ? replace(t, s, from, to, {}) : replace(t, s, previous_grapheme(v, s.cursor), s.cursor, {});
    case EditKey::Delete:
        if (!editable)
            return { s };
        return selected ? replace(t, s, from, to, {}) : replace(t, s, s.cursor, next_grapheme(v, s.cursor), {});
    case EditKey::DeleteWordBack:
        if (!editable)
            return { s };
        // In a secure field word_left gives 0, so this deletes everything before the caret.
        return selected ? replace(t, s, from, to, {}) : replace(t, s, word_left(t, v, s.cursor), s.cursor, {});
    case EditKey::DeleteWordForward:
        if (!editable)
            return { s };
        return selected ? replace(t, s, from, to, {}) : replace(t, s, s.cursor, word_right(t, v, s.cursor), {});
    case EditKey::Left:
        // A plain arrow only collapses the selection to its near edge: with [2, 4) selected, Left
        // goes to 2 and Right to 4, without a further step.
        if (selected && !k.select)
            return move(from);
        return move(previous_grapheme(v, s.cursor));
    case EditKey::Right:
        if (selected && !k.select)
            return move(to);
        return move(next_grapheme(v, s.cursor));
    case EditKey::WordLeft: return move(word_left(t, v, s.cursor));
    case EditKey::WordRight: return move(word_right(t, v, s.cursor));
    case EditKey::Home: return move(0);
    case EditKey::End: return move(size);
    case EditKey::SelectAll: {
        Edit e { s };
        e.state.anchor = 0;
        e.state.cursor = size;
        return e;
    }
    case EditKey::Copy: {
        Edit e { s };
        if (selected && !t.secure)
            e.copied = v.mid(from, to - from);
        return e;
    }
    case EditKey::Cut: {
        // A cut that can't put its text on the clipboard must not delete it either, so secure
        // fields are refused here along with read-only ones.
        if (!selected || t.secure || !editable)
            return { s };
        Edit e = replace(t, s, from, to, {});
        e.copied = v.mid(from, to - from);
        return e;
    }
    case EditKey::Submit: {
        Edit e { s };
        e.submit = true;
        return e;
    }
    case EditKey::Escape: {
        Edit e { s };
        e.release = true;
        return e;
    }
    case EditKey::FocusNext:
    case EditKey::FocusPrevious: {
        Edit e { s };
        e.focus_step = k.key == EditKey::FocusNext ? 1 : -1;
        return e;
    }
    case EditKey::Up:
    case EditKey::Down: return { s };
    }
    return { s };
}

// Applies an input method's step: first the settled text goes into the value, then the text still
// being composed is put in the state alone. The value reported therefore never holds unsettled
// text.
Edit compose(const TextInput& t, WidgetState s, const Composition& c)
{
    const int size = int(t.value.size());
    s.cursor = std::clamp(s.cursor, 0, size);
    s.anchor = std::clamp(s.anchor, 0, size);
    Edit e { s };
    const QString commit = single_line(c.commit);
    // The last case is a composition begun over a selection: nothing is settled yet, but the
    // selected text has to make way, so it is replaced by the empty commit.
    if (t.on_input && (!commit.isEmpty() || c.replace_length > 0 || (s.cursor != s.anchor && !c.preedit.isEmpty()))) {
        int from = std::min(s.cursor, s.anchor), to = std::max(s.cursor, s.anchor);
        // A selection takes precedence over the range the input method names. Without one, a caret
        // at 5 with start -2 and length 2 replaces [3, 5).
        if (from == to && c.replace_length > 0) {
            from = std::clamp(s.cursor + c.replace_start, 0, size);
            to = std::clamp(from + c.replace_length, 0, size);
        }
        e = replace(t, s, from, to, commit);
    }
    e.state.preedit = t.on_input ? c.preedit : QString();
    // Clamped against the composition just stored, so a read-only field, which stores none, gets
    // 0.
    e.state.preedit_cursor = std::clamp(c.preedit_cursor, 0, int(e.state.preedit.size()));
    return e;
}

std::pair<int, int> word_at(const TextInput& t, int index)
{
    const int size = int(t.value.size());
    if (t.secure)
        return { 0, size };
    index = std::clamp(index, 0, size);
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, t.value);
    f.setPosition(index);
    // Between two words the one after the caret is taken, as at the end the one before it.
    const bool at_start = f.isAtBoundary() && (f.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    // In "foo bar", index 4 starts a word and gives [4, 7); word_left would have gone back to 0.
    // Index 1 gives [0, 3), and index 7, at the end, gives [4, 7).
    const int from = at_start ? index : word_left(t, t.value, index);
    const int to = word_right(t, t.value, from);
    return { from, std::max(from, to) };
}

int index_at(const TextInput& t, const WidgetState& s, float x, float field_width, const TextMeasurer& m)
{
    const QString shown = base_text(t);
    // Undoes the padding and the shift, turning a position in the field into a distance along the
    // text.
    const float target = x - t.padding.left + scroll(t, s, field_width, m);
    int best = 0;
    // Index 0 is the first candidate, at width 0, so an empty value gives 0.
    float best_distance = std::abs(target);
    for (int i = 0; i < int(shown.size());) {
        i = next_grapheme(shown, i);
        const float d = std::abs(m.width(shown.left(i), t.font, t.size) - target);
        // Only grapheme boundaries are tried, and a tie keeps the earlier one: with boundaries at
        // 10 and 20, a target of 14 or 15 picks the one at 10.
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

QRectF caret_rect(const TextInput& t, const WidgetState& s, QSizeF field, const TextMeasurer& m)
{
    const float line = t.size * LINE_HEIGHT;
    // The same shift and caret index as in paint, so the rectangle follows the caret through a
    // composition too, though without paint's rounding to a pixel.
    const float x = t.padding.left - scroll(t, s, float(field.width()), m)
        + m.width(shown_text(t, s).left(shown_caret(s)), t.font, t.size);
    return QRectF(x, (field.height() - line) / 2, 1, line);
}

} // namespace ui::widgets
