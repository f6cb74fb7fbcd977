/*
 * Turns a key press into an edit in three passes, where the first to answer wins: the platform's
 * standard shortcuts, then single keys, then the event's own text as an insertion. A press that no
 * pass claims gives nullopt.
 */
#include "ui/keys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace ui {

// The edit a key asks for, where it asks for one: the platform's shortcuts first, then the
// keys of a field, then typed text.
std::optional<KeyInput> key_input(const QKeyEvent* e)
{
    using SK = QKeySequence::StandardKey;
    struct Shortcut {
        SK key;
        EditKey edit;
        bool select;
    };
    // Rows are tried in order. Moves to the start of a line, block or document all become Home,
    // and those to an end all become End, so whichever of them a platform binds gives the same
    // edit; the selecting rows differ only in the flag.
    static constexpr Shortcut shortcuts[] = {
        { SK::SelectAll, EditKey::SelectAll, false },
        { SK::Copy, EditKey::Copy, false },
        { SK::Cut, EditKey::Cut, false },
        { SK::Paste, EditKey::Paste, false },
        { SK::DeleteStartOfWord, EditKey::DeleteWordBack, false },
        { SK::DeleteEndOfWord, EditKey::DeleteWordForward, false },
        { SK::MoveToPreviousWord, EditKey::WordLeft, false },
        { SK::MoveToNextWord, EditKey::WordRight, false },
        { SK::SelectPreviousWord, EditKey::WordLeft, true },
        { SK::SelectNextWord, EditKey::WordRight, true },
        { SK::MoveToPreviousChar, EditKey::Left, false },
        { SK::MoveToNextChar, EditKey::Right, false },
        { SK::SelectPreviousChar, EditKey::Left, true },
        { SK::SelectNextChar, EditKey::Right, true },
        { SK::MoveToStartOfLine, EditKey::Home, false },
        { SK::MoveToEndOfLine, EditKey::End, false },
        { SK::MoveToStartOfBlock, EditKey::Home, false },
        { SK::MoveToEndOfBlock, EditKey::End, false },
        { SK::MoveToStartOfDocument, EditKey::Home, false },
        { SK::MoveToEndOfDocument, EditKey::End, false },
        { SK::SelectStartOfLine, EditKey::Home, true },
        { SK::SelectEndOfLine, EditKey::End, true },
        { SK::SelectStartOfBlock, EditKey::Home, true },
        { SK::SelectEndOfBlock, EditKey::End, true },
        { SK::SelectStartOfDocument, EditKey::Home, true },
        { SK::SelectEndOfDocument, EditKey::End, true },
        { SK::Delete, EditKey::Delete, false },
        { SK::MoveToPreviousLine, EditKey::Up, false },
        { SK::MoveToNextLine, EditKey::Down, false },
    };
    for (const Shortcut& s : shortcuts)
        if (e->matches(s.key)) {
            KeyInput k { s.edit, s.select, {} };
            // The clipboard is read here, so the paste travels with its text; without a clipboard
            // the text stays empty.
            if (s.edit == EditKey::Paste)
                if (const QClipboard* clipboard = QGuiApplication::clipboard())
                    k.text = clipboard->text();
            return k;
        }
    switch (e->key()) {
    case Qt::Key_Backspace: return KeyInput { EditKey::Backspace };
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyInput { EditKey::Submit };
    case Qt::Key_Escape: return KeyInput { EditKey::Escape };
    case Qt::Key_Tab: return KeyInput { EditKey::FocusNext };
    // Qt reports Shift+Tab as a key of its own, so Tab above needs no check of the modifiers.
    case Qt::Key_Backtab: return KeyInput { EditKey::FocusPrevious };
    default: break;
    }
    // Only the first character is tested for being printable, which drops keys whose text is a
    // control character. A space passes and becomes an Insert of " ", which key_for_control takes
    // as a press when a button or switch has the keyboard.
    const QString text = e->text();
    // Text typed with the command keys held is a shortcut of somebody else's.
    if (text.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) || !text.front().isPrint())
        return std::nullopt;
    return KeyInput { EditKey::Insert, false, text };
}

} // namespace ui
