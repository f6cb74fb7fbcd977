/*
 * Checks text editing at two levels. The table-driven tests call the pure functions for edits,
 * word lookup, composition and shown text on a hand-built field and caret, and compare the
 * returned value and state. The last test drives a real window with Qt key, mouse and input-method
 * events: these become messages, the small form stores and logs them, and its view builds the
 * fields again from the stored text. That window test is one long sequence, so each step starts
 * from the text, focus, selection and clipboard the step before left behind.
 */
#include "ui/runtime.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>

using namespace ui;

namespace {

// Carries the whole new text, not the change made. The fields have separate types so that the
// variant's alternative alone tells which field was edited.
struct NameChanged { QString value; };
struct KeyChanged { QString value; };
// The number is set in view(): 1 for the name field, 2 for the key field.
struct Submitted { int field; };
using Msg = std::variant<NameChanged, KeyChanged, Submitted>;

} // namespace

// A specialisation has to stand in a namespace enclosing the template and come before the first
// use that needs it. Hence the unnamed namespace is closed here and opened again below, ahead of
// FormApp.
template<>
struct ui::is_message<Msg> : std::true_type { };

namespace {

// Two fields, a plain one and a secure one, whose values follow their edits.
struct FormApp {
    using Message = Msg;
    struct Flags { };
    // These are the source of what the fields show: view() passes them in, and an edit not stored
    // here would be gone at the next build of the tree.
    QString name, key;
    // Messages in order of arrival. An unchanged size shows that input produced no message, and
    // the last entry shows what Return sent.
    std::vector<Msg> log;

    static std::pair<FormApp, Command<Msg>> make(Flags) { return { FormApp {}, Command<Msg>::none() }; }
    QString title() const { return QStringLiteral("Form"); }
    Command<Msg> update(Msg m)
    {
        // get_if gives null for the other alternatives, so a Submitted message changes neither
        // text and is just logged.
        if (auto* n = std::get_if<NameChanged>(&m))
            name = n->value;
        if (auto* k = std::get_if<KeyChanged>(&m))
            key = k->value;
        // Has to come last: n and k point into m, which is moved from here.
        log.push_back(std::move(m));
        return Command<Msg>::none();
    }
    // The order of the fields matters to the window test, which finds the name field as child 0
    // and the key field as child 1. A field added before them would shift both.
    Element view() const
    {
        return column(text_input<Msg>(QStringLiteral("Name"), name, [](QString v) { return NameChanged { std::move(v) }; })
                          .on_submit(Msg(Submitted { 1 })),
                      text_input<Msg>(QStringLiteral("Key"), key, [](QString v) { return KeyChanged { std::move(v) }; })
                          .secure(true)
                          .on_submit(Msg(Submitted { 2 })))
            .spacing(10)
            .padding(10);
    }
    Subscription<Msg> subscription() const { return Subscription<Msg>::none(); }
};

// Builds the widget directly, with no tree or window around it. The callback is set because a
// field without one is read-only and would refuse every edit in the tables.
widgets::TextInput field(QString value, bool secure = false)
{
    widgets::TextInput t;
    t.value = std::move(value);
    t.secure = secure;
    t.on_input = [](QString v) -> std::any { return v; };
    return t;
}

// Types text as the keyboard would: one key event, with its text, for each character.
void type(QWindow* w, const QString& text)
{
    // Goes by UTF-16 unit, so a character outside the basic plane would arrive as two events. Use
    // it for plain text.
    for (QChar c : text) {
        // Qt's key codes for ASCII letters and digits equal the upper-case character: 'a' gives
        // 0x41, Key_A. Others, such as the underscore in the secret, go as an unknown key and are
        // still typed because the event carries their text.
        const auto code = c.isLetterOrNumber() && c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, c == QLatin1Char(' ') ? Qt::Key_Space : code, QString(c), {});
    }
}

// The cursor is the end that moves and the anchor the end that stays; equal values mean no
// selection. Either may be the larger, and both count UTF-16 units.
WidgetState caret(int cursor, int anchor) { return WidgetState { .cursor = cursor, .anchor = anchor }; }

} // namespace

class TestTextInput : public QObject {
    Q_OBJECT

private slots:
    // The first seven columns are the input, where "select" stands for Shift being held; the last
    // four are what edits() expects back.
    void edits_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("after_cursor");
        QTest::addColumn<int>("after_anchor");
        QTest::addColumn<QString>("copied");

        const auto k = [](EditKey e) { return int(e); };
        // Stands for "nothing was copied", which an empty string could not tell from copying empty
        // text. edits() spells the same literal, so change both together.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("typing at the caret") << "helo" << 3 << 3 << k(EditKey::Insert) << false << "l" << false << "hello" << 4 << 4 << none;
        // The selection runs from 6 to 11, "world". Five characters replace five, so the caret
        // ends at 6 + 5 = 11.
        QTest::newRow("typing replaces the selection") << "hello world" << 11 << 6 << k(EditKey::Insert) << false << "there" << false
                                                       << "hello there" << 11 << 11 << none;
        // The CR LF pair becomes one space, not two; the tab becomes a space too, and the control
        // character is dropped. That leaves five characters, with the caret after them.
        QTest::newRow("pasted lines become one line") << "" << 0 << 0 << k(EditKey::Paste) << false << "a\r\nb\tc\x07" << false << "a b c" << 5
                                                      << 5 << none;
        // The e and its combining accent are two units but one visible character, so one Backspace
        // goes from 3 to 1.
        QTest::newRow("backspace takes a whole grapheme") << QString::fromUtf8("ae\u0301") << 3 << 3 << k(EditKey::Backspace) << false << ""
                                                          << false << "a" << 1 << 1 << none;
        QTest::newRow("backspace at the start does nothing") << "ab" << 0 << 0 << k(EditKey::Backspace) << false << "" << false << "ab" << 0
                                                             << 0 << none;
        // The emoji takes units 1 and 2. Removing just one would leave half a pair, which is not
        // valid text.
        QTest::newRow("delete takes a surrogate pair") << QString::fromUtf8("a\U0001F600b") << 1 << 1 << k(EditKey::Delete) << false << ""
                                                       << false << "ab" << 1 << 1 << none;
        QTest::newRow("delete the word before") << "one two three" << 13 << 13 << k(EditKey::DeleteWordBack) << false << "" << false
                                                << "one two " << 8 << 8 << none;
        QTest::newRow("left collapses a selection to its start") << "hello" << 4 << 1 << k(EditKey::Left) << false << "" << false << "hello"
                                                                 << 1 << 1 << none;
        // With a selection, Right goes to the larger of the two ends, 4, rather than one step on
        // from the cursor, which would be 2. The next row has the ends swapped and the same
        // result.
        QTest::newRow("right collapses a selection to its end") << "hello" << 1 << 4 << k(EditKey::Right) << false << "" << false << "hello"
                                                                << 4 << 4 << none;
        QTest::newRow("right collapses a backward selection to its end") << "hello" << 4 << 1 << k(EditKey::Right) << false << "" << false
                                                                         << "hello" << 4 << 4 << none;
        QTest::newRow("right moves the caret") << "hello" << 1 << 1 << k(EditKey::Right) << false << "" << false << "hello" << 2 << 2 << none;
        // Just the word goes: the spaces on both sides stay, hence two in the result.
        QTest::newRow("delete the word after") << "one two three" << 4 << 4 << k(EditKey::DeleteWordForward) << false << "" << false
                                               << "one  three" << 4 << 4 << none;
        QTest::newRow("delete the word after at the end does nothing") << "one" << 3 << 3 << k(EditKey::DeleteWordForward) << false << ""
                                                                       << false << "one" << 3 << 3 << none;
        QTest::newRow("delete with a selection takes the selection") << "hello" << 1 << 4 << k(EditKey::Delete) << false << "" << false << "ho"
                                                                     << 1 << 1 << none;
        QTest::newRow("shift+left extends") << "hello" << 4 << 4 << k(EditKey::Left) << true << "" << false << "hello" << 3 << 4 << none;
        // Moving right stops at the end of a word (3, before the space), while moving left, in the
        // next row, stops at the start of one (4, after the space).
        QTest::newRow("word right") << "one two" << 0 << 0 << k(EditKey::WordRight) << false << "" << false << "one two" << 3 << 3 << none;
        QTest::newRow("word left") << "one two" << 7 << 7 << k(EditKey::WordLeft) << false << "" << false << "one two" << 4 << 4 << none;
        // The plain field stops at 4 for the same key. Here the caret passes the space, since
        // stopping there would show where the secret's words divide.
        QTest::newRow("secure word left goes to the start") << "one two" << 7 << 7 << k(EditKey::WordLeft) << false << "" << true
                                                            << "one two" << 0 << 0 << none;
        QTest::newRow("end with shift selects to the end") << "hello" << 1 << 1 << k(EditKey::End) << true << "" << false << "hello" << 5 << 1
                                                           << none;
        // The anchor goes to 0 and the cursor to the end, so a following Shift+arrow moves the
        // right-hand end.
        QTest::newRow("select all") << "hello" << 2 << 2 << k(EditKey::SelectAll) << false << "" << false << "hello" << 5 << 0 << none;
        QTest::newRow("copy") << "hello" << 1 << 4 << k(EditKey::Copy) << false << "" << false << "hello" << 1 << 4 << "ell";
        QTest::newRow("cut") << "hello" << 1 << 4 << k(EditKey::Cut) << false << "" << false << "ho" << 1 << 1 << "ell";
        QTest::newRow("a secret is never copied") << "s3cret" << 0 << 6 << k(EditKey::Copy) << false << "" << true << "s3cret" << 0 << 6 << none;
        // The cut is refused as a whole: text and selection stay, rather than the text being
        // deleted without reaching the clipboard.
        QTest::newRow("nor cut") << "s3cret" << 0 << 6 << k(EditKey::Cut) << false << "" << true << "s3cret" << 0 << 6 << none;
        // The caret is first clamped from 9 to the length, 2, and the insertion then moves it to
        // 3.
        QTest::newRow("a caret past the end is brought back") << "ab" << 9 << 9 << k(EditKey::Insert) << false << "c" << false << "abc" << 3
                                                              << 3 << none;
    }
    void edits()
    {
        QFETCH(QString, value);
        QFETCH(int, cursor);
        QFETCH(int, anchor);
        QFETCH(int, key);
        QFETCH(bool, select);
        QFETCH(QString, text);
        QFETCH(bool, secure);
        QFETCH(QString, after);
        QFETCH(int, after_cursor);
        QFETCH(int, after_anchor);
        QFETCH(QString, copied);

        const auto e = widgets::edit(field(value, secure), caret(cursor, anchor), KeyInput { EditKey(key), select, text });
        QCOMPARE(e.value.value_or(value), after);
        // A value is returned just when the text differs. Caret moves, copies and refused edits
        // must leave it empty, or the application would get a change message for nothing.
        QCOMPARE(e.value.has_value(), after != value);
        QCOMPARE(e.state.cursor, after_cursor);
        QCOMPARE(e.state.anchor, after_anchor);
        QCOMPARE(e.copied.value_or(QStringLiteral("<none>")), copied);
    }

    // The expected range is half-open: "from" is the word's first index, "to" the one after its
    // last.
    void words_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("inside a word") << "hello world" << 8 << false << 6 << 11;
        QTest::newRow("at a word's start") << "hello world" << 6 << false << 6 << 11;
        // Index 5 lies between the "o" and the space and counts to the word before it.
        QTest::newRow("at a word's end") << "hello world" << 5 << false << 0 << 5;
        QTest::newRow("a secret is one word") << "hello world" << 8 << true << 0 << 11;
    }
    void words()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        QFETCH(bool, secure);
        QFETCH(int, from);
        QFETCH(int, to);
        QCOMPARE(widgets::word_at(field(value, secure), index), std::make_pair(from, to));
    }

    void read_only_fields_move_but_never_change()
    {
        auto t = field(QStringLiteral("fixed"));
        // Clearing the callback is what makes the field read-only; there is no separate flag.
        t.on_input = nullptr;
        // All five characters are selected so that each of these keys would have something to
        // change. With a bare caret at 0, Backspace would do nothing even in an editable field.
        for (EditKey k : { EditKey::Insert, EditKey::Backspace, EditKey::Delete, EditKey::Cut, EditKey::Paste })
            QVERIFY(!widgets::edit(t, caret(0, 5), KeyInput { k, false, QStringLiteral("x") }).value);
        QCOMPARE(widgets::edit(t, caret(0, 0), KeyInput { EditKey::End }).state.cursor, 5);
        QVERIFY(!widgets::compose(t, caret(0, 0), Composition { QStringLiteral("x"), QStringLiteral("y") }).value);
    }

    // What an input method composes in a secret field is no more shown than what is typed.
    void a_secret_being_composed_shows_as_bullets()
    {
        const auto t = field(QStringLiteral("ab"), true);
        const auto e = widgets::compose(t, caret(1, 1), Composition { QString(), QString::fromUtf8("秘密"), 2, 0, 0 });
        // The two characters of the value and the two being composed give four bullets. The
        // composed text is held in the returned state, not in the field.
        QCOMPARE(widgets::shown_text(t, e.state), QString(4, QChar(0x2022)));
    }

    // "replace_start" counts from the caret, so it is negative for text before it. "shown" is the
    // value with the composed text put in at the caret.
    void composition_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<int>("replace_start");
        QTest::addColumn<int>("replace_length");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("after_cursor");
        QTest::addColumn<QString>("shown");

        QTest::newRow("composing shows at the caret, value unchanged")
            << "ab" << 1 << 1 << "" << QString::fromUtf8("ni") << 0 << 0 << "ab" << 1 << QString::fromUtf8("anib");
        QTest::newRow("the commit settles it") << "ab" << 1 << 1 << QString::fromUtf8("你") << "" << 0 << 0 << QString::fromUtf8("a你b") << 2
                                               << QString::fromUtf8("a你b");
        // The selection from 1 to 3, "bc", makes way for one character: the caret ends at 1 + 1 =
        // 2.
        QTest::newRow("a commit replaces the selection") << "abcd" << 1 << 3 << QString::fromUtf8("字") << "" << 0 << 0
                                                         << QString::fromUtf8("a字d") << 2 << QString::fromUtf8("a字d");
        // Start 3 - 1 = 2, length 1: the "c" is taken out and the new letter put in its place,
        // leaving the caret at 3.
        QTest::newRow("replacing text before the caret") << "abc" << 3 << 3 << QString::fromUtf8("é") << "" << -1 << 1
                                                         << QString::fromUtf8("abé") << 3 << QString::fromUtf8("abé");
        // The start, 2 - 5 = -3, is brought up to 0 while the length stays 1. So "a" is replaced,
        // and the caret follows the "x" to 1.
        QTest::newRow("a replacement out of range is cut to the text") << "ab" << 2 << 2 << "x" << "" << -5 << 1 << "xb" << 1 << "xb";
    }
    void composition()
    {
        QFETCH(QString, value);
        QFETCH(int, cursor);
        QFETCH(int, anchor);
        QFETCH(QString, commit);
        QFETCH(QString, preedit);
        QFETCH(int, replace_start);
        QFETCH(int, replace_length);
        QFETCH(QString, after);
        QFETCH(int, after_cursor);
        QFETCH(QString, shown);

        const auto t = field(value);
        const auto e = widgets::compose(t, caret(cursor, anchor), Composition { commit, preedit, int(preedit.size()), replace_start, replace_length });
        const QString now = e.value.value_or(value);
        QCOMPARE(now, after);
        QCOMPARE(e.state.cursor, after_cursor);
        QCOMPARE(e.state.preedit, preedit);
        // The field is built again with the new value, as an application's next view would do,
        // because composing returns the change and leaves t as it was.
        QCOMPARE(widgets::shown_text(field(now), e.state), shown);
    }

    // Typing through the window's own key and input-method events: clicks give a field the
    // keyboard, Tab moves it, shortcuts reach the clipboard, a secret never does.
    void typing_in_a_window()
    {
        Runtime<FormApp> rt(WindowSettings { QSize(400, 200) }, {});
        HostWindow& w = rt.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        FormApp& app = rt.app();

        // Keys with no field focused go nowhere.
        type(&w, QStringLiteral("lost"));
        QVERIFY(app.log.empty());

        // Both rectangles are measured once and used to the end of the test, so typing must not
        // move or resize the fields.
        const QRectF name = absolute_rect(w.layout_root(), { 0 });
        const QRectF key = absolute_rect(w.layout_root(), { 1 });
        QTest::mouseClick(&w, Qt::LeftButton, {}, name.center().toPoint());
        type(&w, QStringLiteral("Ada Lovelace"));
        QCOMPARE(app.name, QStringLiteral("Ada Lovelace"));

        // Word-wise back, then over the word with shift, cut it.
        QTest::keyClick(&w, Qt::Key_Left, Qt::ControlModifier);
        // Control+Left went from 12 to 4, the start of "Lovelace"; this selects from there to 12,
        // so the cut leaves "Ada " with its space.
        QTest::keyClick(&w, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(app.name, QStringLiteral("Ada "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Lovelace"));
        // Takes off the space left by the cut, so that pasting at the start gives "LovelaceAda".
        QTest::keyClick(&w, Qt::Key_Backspace);
        QTest::keyClick(&w, Qt::Key_Home);
        QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(app.name, QStringLiteral("LovelaceAda"));

        // An input method composes, then settles Chinese text.
        {
            // The paste left the caret at 8, after "Lovelace"; the composed text is meant to go to
            // the end, 11.
            QTest::keyClick(&w, Qt::Key_End);
            QInputMethodEvent composing(QStringLiteral("zi"), {});
            QCoreApplication::sendEvent(&w, &composing);
            QCOMPARE(app.name, QStringLiteral("LovelaceAda")); // composing is not yet text
            QCOMPARE(w.states().widgets.at(*w.states().focused).preedit, QStringLiteral("zi"));
            // Its composed text is empty, so the one event both ends the composition and delivers
            // the committed character.
            QInputMethodEvent settled;
            settled.setCommitString(QString::fromUtf8("字"));
            QCoreApplication::sendEvent(&w, &settled);
            QCOMPARE(app.name, QString::fromUtf8("LovelaceAda字"));
            QVERIFY(w.states().widgets.at(*w.states().focused).preedit.isEmpty());
        }
        // The input method may ask about the field.
        {
            QInputMethodQueryEvent q(Qt::ImEnabled | Qt::ImSurroundingText | Qt::ImCursorPosition);
            QCoreApplication::sendEvent(&w, &q);
            QCOMPARE(q.value(Qt::ImEnabled).toBool(), true);
            QCOMPARE(q.value(Qt::ImSurroundingText).toString(), QString::fromUtf8("LovelaceAda字"));
            // Eight characters of "Lovelace", three of "Ada" and the committed one: 12.
            QCOMPARE(q.value(Qt::ImCursorPosition).toInt(), 12);
        }
        QTest::keyClick(&w, Qt::Key_Return);
        QVERIFY(std::holds_alternative<Submitted>(app.log.back()));
        QCOMPARE(std::get<Submitted>(app.log.back()).field, 1);

        // Tab to the secret: typed, shown as bullets, never copied or told to the input method.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&w, Qt::Key_Tab);
        type(&w, QStringLiteral("gsk_s3cret"));
        QCOMPARE(app.key, QStringLiteral("gsk_s3cret"));
        QCOMPARE(app.name, QString::fromUtf8("LovelaceAda字"));
        QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier);
        // The marker text set before the Tab is still there, so neither the copy nor the cut wrote
        // anything. The key compared next shows that the cut removed nothing either.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(app.key, QStringLiteral("gsk_s3cret"));
        {
            QInputMethodQueryEvent q(Qt::ImSurroundingText | Qt::ImHints);
            QCoreApplication::sendEvent(&w, &q);
            QVERIFY(q.value(Qt::ImSurroundingText).toString().isEmpty());
            QVERIFY(q.value(Qt::ImHints).toInt() & Qt::ImhHiddenText);
        }
        // Reads the widget from the window's current tree, with an empty state so that no composed
        // text is mixed in.
        QVERIFY(!widgets::shown_text(*w.tree().children()[1].as<widgets::TextInput>(), {}).contains(QStringLiteral("s3cret")));

        // A double click selects the word under the pointer; Shift and a click extend it.
        {
            // Focus returns to the name field, and with everything selected the typing replaces
            // the old text.
            QTest::mouseClick(&w, Qt::LeftButton, {}, name.center().toPoint());
            QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
            type(&w, QStringLiteral("one two"));
            // Twelve pixels in from the edge has to fall within "one"; a change of padding or font
            // size may move it off the word.
            QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(int(name.left()) + 12, int(name.center().y())));
            QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one"));
            // This point lies past the end of the text, so the cursor goes to 7 while the anchor
            // stays at 0, where the double click put it.
            QTest::mouseClick(&w, Qt::LeftButton, Qt::ShiftModifier, QPoint(int(name.right()) - 20, int(name.center().y())));
            QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one two"));
            QTest::keyClick(&w, Qt::Key_Tab);
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        }

        // A click on the field's left edge puts the caret at the start; a click outside any
        // field lets the keyboard go.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(int(key.left()) + 2, int(key.center().y())));
        // Removes just the "g", which proves two things: the caret is at 0, and the click dropped
        // the earlier selection of the whole secret, which Delete would otherwise have emptied.
        QTest::keyClick(&w, Qt::Key_Delete);
        QCOMPARE(app.key, QStringLiteral("sk_s3cret"));
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(200, 190));
        QVERIFY(!w.states().focused);
        // Counted after the click, so the comparison covers the typing alone.
        const auto before = app.log.size();
        type(&w, QStringLiteral("more"));
        QCOMPARE(app.log.size(), before);
        {
            QInputMethodQueryEvent q(Qt::ImEnabled);
            QCoreApplication::sendEvent(&w, &q);
            QCOMPARE(q.value(Qt::ImEnabled).toBool(), false);
        }
    }
};

// The window and the clipboard need a GUI application object, which a guiless main would not
// create.
QTEST_MAIN(TestTextInput)
#include "test_ui_text_input.moc"
