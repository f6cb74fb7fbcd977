#pragma once

#include "ui/state.h"
#include "ui/widgets/widget.h"

#include <QRectF>
#include <QString>

#include <functional>

namespace ui {

// What a key asks of the text input that has the keyboard. The window translates the
// platform's key events (and its shortcuts) into these; `select` extends the selection.
enum class EditKey {
    Insert, // `text`
    Backspace,
    Delete,
    DeleteWordBack,
    DeleteWordForward,
    Left,
    Right,
    WordLeft,
    WordRight,
    Home,
    End,
    SelectAll,
    Copy,
    Cut,
    Paste, // `text`: what the clipboard holds
    Submit,
    Escape,
    FocusNext,
    FocusPrevious,
    Up,   // a field has one line: for the choices of a group
    Down,
};

struct KeyInput {
    EditKey key = EditKey::Insert;
    bool select = false;
    QString text;
};

// An input method's step: text it settles (`commit`, replacing `replace_length` characters
// from `replace_start` relative to the caret) and the text it is still composing.
struct Composition {
    QString commit;
    QString preedit;
    int preedit_cursor = 0;
    int replace_start = 0;
    int replace_length = 0;
};

} // namespace ui

namespace ui::widgets {

// One line of editable text. The value belongs to the application: an edit emits the message
// `on_input` makes of the new value, and the application gives it back in its next tree. The
// caret, the selection and an input method's composition live in the window's state by id.
// Secure fields show a bullet for each character and never give their text to the clipboard.
struct TextInput {
    QString value;
    QString placeholder;
    float size = 16;
    Font font;
    Padding padding { 6, 8 };
    bool secure = false;
    TextInputStyle style;
    std::function<std::any(QString)> on_input; // none: read only
    std::any on_submit;                         // Enter
};

Node layout(const TextInput& t, const Element& e, QSizeF max, const LayoutContext& ctx);
void paint(const TextInput& t, const Node& node, PaintContext& ctx);
bool same_layout(const TextInput& a, const TextInput& b);
bool same_look(const TextInput& a, const TextInput& b, Id id, const States& states);
Status status(const TextInput& t, Id id, const States& states);

// What an edit did: the field's new state and, when they changed, the new value, the text for
// the clipboard, and whether the field submits, lets the keyboard go, or passes it on.
struct Edit {
    WidgetState state;
    std::optional<QString> value;
    std::optional<QString> copied;
    bool submit = false;
    bool release = false;
    int focus_step = 0; // +1: the next field, -1: the previous one
};

Edit edit(const TextInput& t, WidgetState state, const KeyInput& key);
Edit compose(const TextInput& t, WidgetState state, const Composition& c);

// The word around `index` as [from, to); the whole value in a secure field.
std::pair<int, int> word_at(const TextInput& t, int index);

// The caret index nearest to `x` (relative to the field's left edge), with the field's own
// horizontal scrolling applied.
int index_at(const TextInput& t, const WidgetState& state, float x, float field_width, const TextMeasurer& measurer);

// Where the caret is drawn, relative to the field's top left corner.
QRectF caret_rect(const TextInput& t, const WidgetState& state, QSizeF field, const TextMeasurer& measurer);

// What the field shows: the value (bullets when secure) with the composition at the caret.
QString shown_text(const TextInput& t, const WidgetState& state);

// The value as a single line: line breaks become spaces, other control characters go.
QString single_line(const QString& text);

} // namespace ui::widgets
