/*
 * Drives the whole application from the test's side: a message goes into `update`, the tasks of
 * the command it returns are run on the spot, and their messages are fed back in. What the user
 * would see is checked by searching the element tree that `view()` returns, and what was kept by
 * reading the settings file again through `OwnSettings`. That object comes before the application
 * in each test, because `AttentivoreGUI::make` reads the settings as it starts. The last test goes
 * through a real window instead, with mouse and key events.
 */
#include "app/classify.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "gui/app.h"
#include "gui/views/settings.h"
#include "platform/permissions.h"
#include "support/capture.h"
#include "support/fake_osascript.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/settings.h"
#include "support/tree.h"
#include "ui/runtime.h"
#include "utils/system.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace gui;
using namespace gui::app;
using namespace gui::messages::msg;
using models::Field;
using models::List;

namespace {

// Runs the tasks one after another on the calling thread and collects their messages, so a test
// has no waiting to do. The messages are not delivered here; a caller passes them to `update`
// itself. Commands returned by that second `update` are dropped unless the caller runs them too,
// as the Inspect tab's test does.
std::vector<Message> run_tasks(const Command& c)
{
    std::vector<Message> out;
    for (const auto& t : c.tasks())
        out.push_back(t.run());
    return out;
}


// Types text as the keyboard would, one key event with its text per character.
void type(QWindow* w, const QString& text)
{
    // One event goes out per UTF-16 unit, which is one per character for the texts used here, the
    // Chinese ones included. The field takes the event's text, so the key code can stay unknown;
    // the space is sent with its real key.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, QString(c), {});
}

// `path` holds the child indexes from the root down. It comes from a search of the element tree
// and is followed here through the layout tree, so the two must have the same shape, and an index
// with no child throws. The centre is that of the visible part, so a click on a half-scrolled
// field still lands on it.
QPoint centre_of(const ui::HostWindow& w, const std::vector<int>& path)
{
    const ui::Node* n = &w.layout_root();
    for (int i : path)
        n = &n->children.at(size_t(i));
    return ui::locate(w.tree(), w.layout_root(), w.states(), n->id).visible.center().toPoint();
}

// The button that sends `message`.
std::optional<tree::Found> button_for(const ui::Element& root, const Message& message)
{
    // A button's message is stored as a `std::any`. The pointer form of `any_cast` gives null for
    // another type instead of throwing, so elements that are not buttons and buttons with a
    // foreign message are both passed over.
    auto found = tree::all(root, [&](const ui::Element& e) {
        const auto* b = e.as<ui::widgets::Button>();
        const auto* m = b ? std::any_cast<Message>(&b->message) : nullptr;
        return m && *m == message;
    });
    if (found.empty())
        return std::nullopt;
    // Several buttons may send the same message; the first one found is returned.
    return found.front();
}

// The text input whose edits are `field`'s.
std::optional<tree::Found> input_for(const ui::Element& root, Field field)
{
    // A text input does not say which setting it edits, so its `on_input` is called with an empty
    // text and the field is read from the message it makes. That message is not given to the
    // application, so asking changes nothing.
    auto found = tree::all(root, [&](const ui::Element& e) {
        const auto* t = e.as<ui::widgets::TextInput>();
        if (!t || !t->on_input)
            return false;
        // `std::get` throws if the message is of another kind. The search therefore suits views
        // whose editable inputs all send `EditSetting`.
        const auto m = std::any_cast<Message>(t->on_input(QString()));
        return std::get<EditSetting>(m).field == field;
    });
    if (found.empty())
        return std::nullopt;
    return found.front();
}

// Presses the one button of the view shown with this label, and runs what it starts.
void press_the_one(AttentivoreGUI& app, const ui::Element& shown, const QString& label)
{
    // The elements found point into `shown`, so the caller has to keep that view alive during the
    // call. A failed QCOMPARE marks the test as failed but returns from this helper alone, and the
    // test goes on after it.
    const auto found = tree::buttons_with_text(shown, label);
    QCOMPARE(found.size(), 1u);
    for (Message& m : run_tasks(app.update(tree::message<Message>(found.front()))))
        app.update(std::move(m));
}

} // namespace

// The tests share no members. What could pass from one to the next is process-wide: environment
// variables, the notices already raised and the permission states last seen. Tests that use these
// reset them, and each one that needs settings has an `OwnSettings` of its own.
class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    // The same typed text can mean different things in different lists, so each row names its
    // list. The enum travels as an int, which needs no registration as a column type.
    void list_entries_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entry"); // empty: refused
        QTest::newRow("an address gives its host") << int(List::StudySites) << "https://www.Moodle.org/course/view.php?id=3" << "www.moodle.org";
        // Spaces around the name, capitals and the closing dot of a full host name all go, so that
        // the entry compares equal to the host seen in an address.
        QTest::newRow("a bare host") << int(List::Distracting) << "  YouTube.com. " << "youtube.com";
        QTest::newRow("not a site") << int(List::NeverShot) << "my bank" << "";
        QTest::newRow("an application in lower case") << int(List::FocusApps) << " Anki " << "anki";
        QTest::newRow("nothing") << int(List::FocusApps) << "   " << "";
        // The `t` parameter is dropped and `v` is kept, so the video counts as one page wherever
        // playback starts.
        QTest::newRow("a page gives its key") << int(List::StudyPages) << "https://www.youtube.com/watch?v=abc&t=42s" << "www.youtube.com/watch?v=abc";
        QTest::newRow("a page typed without its scheme") << int(List::DistractingPages) << "example.org/feed/" << "example.org/feed";
        QTest::newRow("not a page") << int(List::StudyPages) << "my notes" << "";
        QTest::newRow("an application that always distracts") << int(List::DistractingApps) << " Steam " << "steam";
        // A folder of local files in a site list, its path as written; a file in a page list.
        QTest::newRow("a folder") << int(List::StudySites) << "/home/Me/My Lectures" << "file:///home/Me/My%20Lectures/";
        QTest::newRow("a folder by its address") << int(List::NeverShot) << "file:///home/me/private/" << "file:///home/me/private/";
        // The fragment after `#` is only a place within the file and is cut off. The capitals of
        // the path stay, as file names may differ by case alone.
        QTest::newRow("a local file") << int(List::DistractingPages) << "file:///home/Me/quiz.html#q2" << "file:///home/Me/quiz.html";
    }
    void list_entries()
    {
        QFETCH(int, list);
        QFETCH(QString, typed);
        QFETCH(QString, entry);
        const auto got = models::list_entry(List(list), typed);
        // A refusal is turned into an empty text, so that one comparison serves both the accepted
        // and the refused rows.
        QCOMPARE(got.value_or(QString()), entry);
    }

    // What the fields hold is saved only when all of it makes sense; otherwise the view says
    // what is wrong and the file keeps what it had.
    void saving_data()
    {
        // An expected problem is compared by its beginning, so some rows give the whole sentence
        // with its range and others just enough to tell which field is blamed.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("grace");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("problem"); // empty: saved
        // Plain http is accepted for this computer's own address, where the request does not leave
        // the machine. The row for `example.com` shows the same scheme refused elsewhere.
        QTest::newRow("a local server") << "http://127.0.0.1:8080" << "/v1/chat/completions" << "10" << "1024" << "";
        QTest::newRow("defaults") << "" << "" << "0" << "1600" << "";
        QTest::newRow("plain http elsewhere") << "http://example.com" << "" << "0" << "1600" << "The service address must be";
        QTest::newRow("a path without its slash") << "" << "v1/chat" << "0" << "1600" << "The request path must start with /";
        QTest::newRow("grace not a number") << "" << "" << "soon" << "1600" << "The grace period must be";
        // The bounds are tested from both sides: 3600 is saved and 3601 is not, and likewise 320,
        // 8192 and 8193 for the screenshot's side.
        QTest::newRow("grace at its longest") << "" << "" << "3600" << "1600" << "";
        QTest::newRow("grace too long") << "" << "" << "3601" << "1600" << "The grace period must be a whole number of seconds from 0 to 3600.";
        QTest::newRow("screenshot at its smallest") << "" << "" << "0" << "320" << "";
        QTest::newRow("screenshot at its largest") << "" << "" << "0" << "8192" << "";
        QTest::newRow("screenshot too large") << "" << "" << "0" << "8193"
                                              << "The largest screenshot side must be a whole number of pixels from 320 to 8192.";
        QTest::newRow("screenshot too small") << "" << "" << "0" << "100" << "The largest screenshot side must be";
    }
    void saving()
    {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QFETCH(QString, grace);
        QFETCH(QString, side);
        QFETCH(QString, problem);
        OwnSettings own;
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        // The spaces around the goal must be gone after saving. The goal and the model are valid
        // in each row, so a refusal comes from the address, the path, the grace period or the
        // size.
        app.update(EditSetting { Field::Goal, QStringLiteral("  Organic chemistry  ") });
        app.update(EditSetting { Field::BaseUrl, address });
        app.update(EditSetting { Field::Model, QStringLiteral("llava:13b") });
        app.update(EditSetting { Field::Path, path });
        app.update(EditSetting { Field::Grace, grace });
        app.update(EditSetting { Field::MaxSide, side });
        // There must be something to save before saving is tried, so that the two outcomes below
        // can be told apart: a good save clears the mark, a refused one keeps it.
        QVERIFY(app.settings.dirty());
        app.update(SaveSettings {});
        // Reads the file again, so the checks below are about what was written and not about what
        // the view holds.
        const auto saved = own.reread();
        if (problem.isEmpty()) {
            QVERIFY(app.settings.problem.isEmpty());
            QCOMPARE(app.settings.note, QStringLiteral("Saved."));
            QCOMPARE(saved.study_goal, QStringLiteral("Organic chemistry"));
            QCOMPARE(saved.llm_base_url, address);
            QCOMPARE(saved.llm_path, path);
            QCOMPARE(saved.grace_seconds, grace.toInt());
            QCOMPARE(saved.screenshot_max_side, side.toInt());
            QCOMPARE(app.study_goal, QStringLiteral("Organic chemistry")); // the active task
            QVERIFY(!app.settings.dirty());
        } else {
            QVERIFY2(app.settings.problem.startsWith(problem), qPrintable(app.settings.problem));
            // One bad field holds back all of them. The goal and the model were fine, yet the file
            // must still equal the defaults.
            QCOMPARE(saved, config::settings_file::Values {});
            QVERIFY(app.settings.dirty()); // what was typed is kept
        }
    }

    // Each choice of ours is drawn the way it is saved: the option picked, and only it, is filled.
    void choices_drawn_as_saved_data()
    {
        // Each row starts from `other` and moves to `picked`, and the pairs come in both
        // directions, so neither choice can pass merely by being the default.
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("other");
        // "Yes" and "No" stand on several pairs in this view, and a label alone does not tell
        // which is meant. Counted from the top, 0 is keeping the program running and 1 is starting
        // to monitor.
        QTest::addColumn<int>("nth");       // which of the choices with these words
        QTest::addColumn<QString>("key");   // the setting in the file
        QTest::addColumn<QString>("saved"); // the settings file's word after saving
        QTest::newRow("no relay light") << "I have no relay light" << "Use the relay light" << 0 << "relay" << "none";
        QTest::newRow("the relay light") << "Use the relay light" << "I have no relay light" << 0 << "relay" << "use";
        QTest::newRow("nudges off") << "Off" << "On" << 0 << "nudges" << "off";
        QTest::newRow("nudges on") << "On" << "Off" << 0 << "nudges" << "on";
        QTest::newRow("keep running") << "Yes" << "No" << 0 << "keep_running" << "on";
        QTest::newRow("do not keep running") << "No" << "Yes" << 0 << "keep_running" << "off";
        QTest::newRow("start monitoring") << "Yes" << "No" << 1 << "start_monitoring" << "on";
        QTest::newRow("do not start monitoring") << "No" << "Yes" << 1 << "start_monitoring" << "off";
        QTest::newRow("local files judged") << "Judge like any page" << "Never screenshot" << 0 << "local_files" << "ask";
        QTest::newRow("local files private") << "Never screenshot" << "Judge like any page" << 0 << "local_files" << "private";
    }
    void choices_drawn_as_saved()
    {
        QFETCH(QString, picked);
        QFETCH(QString, other);
        QFETCH(int, nth);
        QFETCH(QString, key);
        QFETCH(QString, saved);
        OwnSettings own;
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        // `make` also returns a start-up command, dropped here by `.first`. The flag that a
        // running application sets once it has started is therefore set by hand before the view is
        // drawn.
        app.initialized = true;
        app.update(ShowSettings { true });
        // Each pair starts on the opposite choice, saved.
        const auto press = [nth](AttentivoreGUI& a, const QString& label) {
            // The view is held in a variable because the buttons found point into it. It is drawn
            // anew for each press, since the message of a button belongs to the state in which it
            // was drawn.
            const ui::Element shown = a.view();
            const auto found = tree::buttons_with_text(shown, label);
            QVERIFY(found.size() > size_t(nth));
            for (const Message& m : run_tasks(a.update(tree::message<Message>(found[size_t(nth)]))))
                a.update(m);
        };
        const auto chosen = [nth](const AttentivoreGUI& a, const QString& label) {
            const ui::Element shown = a.view();
            // `at` throws when there are too few buttons with this label, so a choice missing from
            // the view ends the test instead of reading past the end.
            return tree::drawn_chosen(tree::buttons_with_text(shown, label).at(size_t(nth)));
        };
        // Without this first step, a choice that happens to be the default would be drawn as
        // chosen even if pressing it did nothing.
        press(app, other);
        app.update(SaveSettings {});
        QVERIFY(chosen(app, other) && !chosen(app, picked));

        press(app, picked);
        app.update(SaveSettings {});
        const auto file = own.reread();
        // A placeholder that no setting can hold: if the row's key matches nothing in the table,
        // the comparison fails with these words instead of comparing an empty text.
        QString word = QStringLiteral("(no such setting)");
        for (const auto& setting : config::settings_file::TEXT_SETTINGS)
            if (key == QLatin1String(setting.key))
                word = file.*setting.member;
        QCOMPARE(word, saved);
        QVERIFY(chosen(app, picked));
        QVERIFY(!chosen(app, other));
        // As a new run draws it from the file.
        AttentivoreGUI again = AttentivoreGUI::make(Flags {}).first;
        // This second application has seen none of the presses, so what it draws can come only
        // from the saved settings.
        again.initialized = true;
        again.update(ShowSettings { true });
        QVERIFY(chosen(again, picked));
        QVERIFY(!chosen(again, other));
    }

    // Starting at login is the system's: turned on and off from Settings it writes and removes
    // the autostart entry, the view says what changed, and an entry removed by hand (or hidden)
    // reads as off the next time Settings opens.
    void start_at_login_through_settings()
    {
        QTemporaryDir config;
        // The autostart folder is found through this variable. Pointing it at a temporary folder
        // keeps the test away from the entries of the user who runs it, and the old value is put
        // back at the end.
        const QByteArray saved_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString entry = config.filePath("autostart/com.attentivore.Attentivore.desktop");
        OwnSettings own;
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        app.update(ShowSettings { true });
        // The third No/Yes pair of the view, after keeping running and starting monitoring.
        ui::Element shown; // what the chip found is in
        // The returned element points into `shown`, which is why that variable lives outside the
        // lambda. The next call replaces the view, so a result has to be used before `chip` is
        // called again.
        const auto chip = [&](const QString& label) {
            shown = app.view();
            // Index 2 is the third pair with these labels. A new Yes/No choice placed above it in
            // the view would shift the number.
            return tree::buttons_with_text(shown, label).at(2);
        };
        QVERIFY(tree::drawn_chosen(chip("No")));
        // No `SaveSettings` follows: this choice acts on the system when it is pressed, and the
        // entry must exist by the next line.
        app.update(tree::message<Message>(chip("Yes")));
        QVERIFY(QFile::exists(entry));
        QVERIFY(tree::drawn_chosen(chip("Yes")));
        QVERIFY(tree::texts(app.view()).contains("Attentivore will start when you log in, in the status item."));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\n"));
        // The command has to be a single word without spaces, followed by the one argument that
        // tells the program it was started at login.
        QVERIFY2(text.contains(QRegularExpression("\nExec=\\S+ --at-login\n")), qPrintable(text));
        file.close();
        app.update(tree::message<Message>(chip("No")));
        QVERIFY(!QFile::exists(entry));
        QVERIFY(tree::texts(app.view()).contains("Attentivore will no longer start when you log in."));
        // Changed outside the program: the view follows when it opens.
        app.update(tree::message<Message>(chip("Yes")));
        QVERIFY(QFile::remove(entry));
        // The view is closed and opened again because the entry was changed behind the program's
        // back, and its state is looked up when Settings opens.
        app.update(ShowSettings { false });
        app.update(ShowSettings { true });
        QVERIFY(tree::drawn_chosen(chip("No")));
        app.update(tree::message<Message>(chip("Yes")));
        // An entry with `Hidden=true` is to be treated as if it were deleted, by the rules for
        // desktop entries. The file is still there, so looking for its existence alone would give
        // the wrong answer.
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
        file.close();
        app.update(ShowSettings { false });
        app.update(ShowSettings { true });
        QVERIFY(tree::drawn_chosen(chip("No")));
        // A folder that can't be made: the view says why, and nothing is claimed.
        QFile blocker(config.filePath("blocked"));
        // A plain file takes the place of the configuration folder, so no autostart folder can be
        // made below it and turning the choice on has to fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME", config.filePath("blocked").toUtf8());
        app.update(tree::message<Message>(chip("Yes")));
        QVERIFY(app.start_at_login_failed);
        QVERIFY(app.start_at_login_note.startsWith("Not changed: "));
        // The choice stays on "No" after the failure: it is drawn from what the system has, not
        // from what was pressed.
        QVERIFY(tree::drawn_chosen(chip("No")));
        qputenv("XDG_CONFIG_HOME", saved_config);
    }

    // The Inspect tab's range and the session form's lengths: the one in use is the one filled.
    void ranges_and_lengths_drawn_as_chosen()
    {
        // These two rows of choices are not settings in the file; the choice lives in the
        // application's state. The test therefore presses and looks, without saving.
        OwnSettings own;
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        const auto press = [&](const QString& label) {
            const ui::Element shown = app.view();
            for (const Message& m : run_tasks(app.update(tree::message<Message>(tree::buttons_with_text(shown, label).at(0)))))
                app.update(m);
        };
        const auto chosen = [&](const QString& label) {
            const ui::Element shown = app.view();
            return tree::drawn_chosen(tree::buttons_with_text(shown, label).at(0));
        };
        app.active_tab = Tab::Inspect;
        for (const QString label : { "Today", "7 days", "30 days" }) {
            press(label);
            // All three labels are checked after each press, nine checks in all, so two filled
            // choices at once fail just as none would.
            for (const QString shown : { "Today", "7 days", "30 days" })
                QCOMPARE(chosen(shown), shown == label);
        }
        app.active_tab = Tab::Overview;
        app.update(ShowSessionForm { true });
        press(QStringLiteral("90 min"));
        // The ready-made length fills in the same text field that a student could type into, so
        // "90 min" leaves the text "90" there.
        QCOMPARE(app.session_form.minutes, QStringLiteral("90"));
        for (const QString shown : { "25 min", "50 min", "90 min" })
            QCOMPARE(chosen(shown), shown == "90 min");
    }

    // Lists change the file at once; leaving the view saves what was typed.
    void lists_and_leaving()
    {
        OwnSettings own;
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        // Opened through the same message the gear sends, so that closing it later takes the path
        // that asks about unsaved changes.
        app.update(ShowSettings { true });
        QVERIFY(app.settings_open);
        // An example that is more than ASCII reads as written.
        app.initialized = true;
        const ui::Element shown = app.view();
        // The field beneath a list is found from the list itself by `add_field`, which spares the
        // test a second table of which field belongs to which list.
        const auto pages = input_for(shown, models::add_field(List::StudyPages));
        QVERIFY(pages);
        QCOMPARE(tree::as<ui::widgets::TextInput>(*pages->element).placeholder, QStringLiteral("www.youtube.com/watch?v=\u2026"));
        app.update(EditSetting { Field::AddStudySite, QStringLiteral("https://moodle.example.edu/my") });
        // Adding takes no text of its own: the message names the list, and the entry is what was
        // typed into that list's field just before.
        app.update(AddListItem { List::StudySites });
        // Typed differently, this comes to the same entry as the address above. Duplicates are
        // judged after the text was reduced to its host, so the list must hold it once.
        app.update(EditSetting { Field::AddStudySite, QStringLiteral("moodle.example.edu") });
        app.update(AddListItem { List::StudySites }); // once only
        app.update(EditSetting { Field::AddFocusApp, QStringLiteral("Anki") });
        app.update(AddListItem { List::FocusApps });
        app.update(EditSetting { Field::AddNeverShot, QStringLiteral("not a site") });
        app.update(AddListItem { List::NeverShot });
        QVERIFY(app.settings.problem.contains(QStringLiteral("is not a site")));
        // No save was asked for: the two good entries are already in the file, and the refused one
        // did not hold them back.
        QCOMPARE(own.reread().study_sites, QStringList({ "moodle.example.edu" }));
        QCOMPARE(own.reread().focus_apps, QStringList({ "anki" }));
        app.update(RemoveListItem { List::FocusApps, QStringLiteral("anki") });
        QVERIFY(own.reread().focus_apps.isEmpty());

        // Leaving with a change not saved asks first: kept editing, then saved on the way out.
        app.update(EditSetting { Field::Goal, QStringLiteral("Thermodynamics") });
        app.update(ShowSettings { false });
        // Closing did not happen; the view stays open with the question showing. `leaving` is what
        // tells this state from ordinary editing.
        QVERIFY(app.settings_open && app.settings.leaving);
        QVERIFY(!tree::buttons_with_text(views::settings::view_settings({ &app.settings }), "Keep editing").empty());
        app.update(LeaveSettings { LeaveChoice::KeepEditing });
        QVERIFY(app.settings_open && !app.settings.leaving);
        // Going back to editing is not a save: the goal is still in its field alone, and the file
        // holds none.
        QCOMPARE(own.reread().study_goal, QString());
        app.update(ShowSettings { false });
        // Saving from the question does both steps, writing the settings and then closing the
        // view. Closing depends on the first having worked, as the next part shows.
        app.update(LeaveSettings { LeaveChoice::Save });
        QVERIFY(!app.settings_open);
        QCOMPARE(own.reread().study_goal, QStringLiteral("Thermodynamics"));
        QCOMPARE(app.study_goal, QStringLiteral("Thermodynamics"));

        // Something that cannot be saved: the question stays, and why is said under the field.
        app.update(ShowSettings { true });
        // A whole number just below the range of 0 to 3600, so the text can be read as a number
        // but cannot be saved.
        app.update(EditSetting { Field::Grace, QStringLiteral("-1") });
        app.update(ShowSettings { false });
        app.update(LeaveSettings { LeaveChoice::Save });
        QVERIFY(app.settings_open && app.settings.leaving);
        QCOMPARE(app.settings.problem_field, Field::Grace);
        {
            const ui::Element v = views::settings::view_settings({ &app.settings });
            const QString why = QStringLiteral("The grace period must be a whole number of seconds from 0 to 3600.");
            // Counting the sentence shows that each of the three places is filled and that they
            // use the same words.
            QCOMPARE(tree::texts(v).count(why), 3); // beside Save, in the question, under the field
        }
        QCOMPARE(own.reread().grace_seconds, 0);
        // Discarded: the view shows the file's settings again, and closes.
        app.update(LeaveSettings { LeaveChoice::Discard });
        QVERIFY(!app.settings_open);
        app.update(ShowSettings { true });
        // The "-1" is gone after discarding, and the field shows the 0 that the file has held all
        // along. A later opening must not find the discarded text, nor think there is something to
        // save.
        QCOMPARE(app.settings.text(Field::Grace), QStringLiteral("0"));
        QVERIFY(!app.settings.dirty());
        app.update(ShowSettings { false });
        QVERIFY(!app.settings_open);
    }

    // "Count as study" on a switch to a distraction, at the scope of the mistake: the page alone
    // joins the study pages, the whole site the study sites (each leaving the list that says the
    // opposite), an application the focus applications; once. The notification names the subject
    // on a line of its own.
    // A page whose key is longer than a list keeps is refused with a message; the settings file
    // stays as it was (a megabyte's entry would make it too large to read again).
    void a_page_too_long_to_keep_is_refused()
    {
        OwnSettings own;
        config::settings_file::Values before;
        before.study_sites = { "moodle.org" };
        // Written before the application is made, so that it starts with this list and there is
        // something that a bad save could damage.
        QVERIFY(config::settings_file::change(before));
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.update(ToggleMonitoring { true });
        // The key is 24 + 1126400 characters long. Kept in a list, it would push the settings file
        // over the 1048576 bytes beyond which `load` sets a file aside and returns the defaults.
        const QString page = QStringLiteral("www.example.com/watch?v=") + QString(1100 * 1024, QLatin1Char('a'));
        for (Message& m : run_tasks(app.update(StatusReceived { true, "www.example.com", true, false, false, history::Reason::Ai, page })))
            app.update(std::move(m));
        // The id is taken first, because the refusal adds a notification of its own that then
        // stands in front.
        const auto id = app.notifications.front().id;
        app.update(CountAsStudy { id, Scope::Page });
        // All settings are compared, not just the list of pages, so an attempt that saved
        // something else on the way would show.
        QCOMPARE(own.reread(), before);
        QCOMPARE(app.notifications.front().title, QStringLiteral("Not Counted"));
        QVERIFY(app.notifications.front().message.startsWith("This page's address is too long to keep in a list (at most 2048 characters): "));
        // The fixed words take 77 characters, which leaves at most 122 for the page. A megabyte of
        // address must have been shortened before it reached the message.
        QVERIFY(app.notifications.front().message.size() < 200);
    }

    void count_as_study_data()
    {
        // `buttons` is what the notification must offer, and `scope` is the one that is then used.
        // The two page rows offer the same buttons and differ in which is pressed.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("study_sites");
        QTest::addColumn<QStringList>("focus_apps");
        QTest::addColumn<QStringList>("study_pages");
        const QString lecture = "www.youtube.com/watch?v=abc";
        QTest::newRow("a page") << "www.youtube.com" << lecture << int(Scope::Page) << QStringList { "This page", "Whole site" } << QStringList {}
                                << QStringList {} << QStringList { lecture };
        QTest::newRow("its whole site") << "www.youtube.com" << lecture << int(Scope::Site) << QStringList { "This page", "Whole site" }
                                        << QStringList { "www.youtube.com" } << QStringList {} << QStringList {};
        // Without a page there is nothing to count alone, so the button for the page must be
        // missing and the site is what remains.
        QTest::newRow("a site whose page was not read") << "www.youtube.com" << "" << int(Scope::Site) << QStringList { "Whole site" }
                                                        << QStringList { "www.youtube.com" } << QStringList {} << QStringList {};
        QTest::newRow("an application") << "notability" << "" << int(Scope::App) << QStringList { "Count as study" } << QStringList {}
                                        << QStringList { "notability" } << QStringList {};
    }
    void count_as_study()
    {
        QFETCH(QString, subject);
        QFETCH(QString, page);
        QFETCH(int, scope);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, study_sites);
        QFETCH(QStringList, focus_apps);
        QFETCH(QStringList, study_pages);
        const bool site = Scope(scope) != Scope::App;
        OwnSettings own;
        config::settings_file::Values before;
        // The site and the page start in the lists that distract. A correction has to take its own
        // subject out of the opposite list and leave the other one: counting the page removes the
        // page entry but keeps the site's.
        before.distracting_sites = { "www.youtube.com" };
        before.distracting_pages = { "www.youtube.com/watch?v=abc" };
        QVERIFY(config::settings_file::change(before));
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.update(ToggleMonitoring { true });
        // The fields stand in order: distracted, the subject, whether it is a site, two more
        // flags, the reason and the page. A switch to a distraction while monitoring is what
        // raises the notification tested below.
        for (Message& m : run_tasks(app.update(StatusReceived { true, subject, site, false, false, history::Reason::Yours, page })))
            app.update(std::move(m));
        // A copy, because later messages change the list and its front, while the id and the
        // subject are still needed.
        const models::Notification n = app.notifications.front();
        QCOMPARE(n.title, QStringLiteral("Status Change"));
        QCOMPARE(n.message, QStringLiteral("You've switched to a distracting activity.\n") + subject);
        QCOMPARE(n.correctable, subject);
        app.initialized = true;
        app.active_tab = Tab::Notifications;
        // The buttons found are gathered in the order of this array, not in the order they are
        // drawn, so the rows have to list their expected buttons in this order as well.
        const char* labels[] = { "This page", "Whole site", "Count as study" };
        {
            const ui::Element shown = app.view();
            QStringList offered;
            for (const char* label : labels)
                if (!tree::buttons_with_text(shown, label).empty())
                    offered << label;
            QCOMPARE(offered, buttons);
            const QString chosen = Scope(scope) == Scope::Page ? "This page" : Scope(scope) == Scope::Site ? "Whole site" : "Count as study";
            // The drawn button must carry the very message that is sent by hand below, which ties
            // the label the user reads to the scope that is applied.
            QVERIFY(tree::message<Message>(tree::buttons_with_text(shown, chosen).front()) == Message(CountAsStudy { n.id, Scope(scope) }));
        }

        app.update(CountAsStudy { n.id, Scope(scope) });
        const auto saved = own.reread();
        QCOMPARE(saved.study_sites, study_sites);
        QCOMPARE(saved.focus_apps, focus_apps);
        QCOMPARE(saved.study_pages, study_pages);
        QCOMPARE(saved.distracting_sites, Scope(scope) == Scope::Site ? QStringList {} : QStringList { "www.youtube.com" });
        QCOMPARE(saved.distracting_pages, Scope(scope) == Scope::Page ? QStringList {} : QStringList { "www.youtube.com/watch?v=abc" });
        // The mark on the notification is what makes its buttons go away and the confirmation
        // appear in their place. The correction itself is in the settings.
        QVERIFY(app.notifications.front().corrected);
        {
            const ui::Element shown = app.view();
            for (const char* label : labels)
                QVERIFY(tree::buttons_with_text(shown, label).empty());
            QVERIFY(tree::text(shown, QStringLiteral("Counted as study: ") + (Scope(scope) == Scope::Page ? page : subject)));
        }
        // The button is gone by now, but a second click could already be on its way. The same
        // message again must not add a second entry or undo the first.
        app.update(CountAsStudy { n.id, Scope(scope) }); // a second click changes nothing
        QCOMPARE(own.reread(), saved);

        // Back to focus: nothing to correct.
        for (Message& m : run_tasks(app.update(StatusReceived { false, subject, site })))
            app.update(std::move(m));
        // The switch back raises a notification too. Its empty subject is what keeps it from
        // offering a correction.
        QVERIFY(app.notifications.front().correctable.isEmpty());
    }

    // "Count as distraction" for what is judged focused, from the Overview: the page, the site or
    // the application into the lists that always distract (out of the study ones); and from the
    // Inspect tab's rows, with the range's history re-marked when asked.
    void count_as_distraction_data()
    {
        // One column for each list that can grow. A row fills exactly one of them, so an entry
        // that also landed in a neighbouring list is caught.
        QTest::addColumn<bool>("site");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("distracting_pages");
        QTest::addColumn<QStringList>("distracting_sites");
        QTest::addColumn<QStringList>("distracting_apps");
        QTest::newRow("this page") << true << "This page" << QStringList { "wiki.example.org/games?id=7" } << QStringList {} << QStringList {};
        QTest::newRow("whole site") << true << "Whole site" << QStringList {} << QStringList { "wiki.example.org" } << QStringList {};
        QTest::newRow("application") << false << "Count as distraction" << QStringList {} << QStringList {} << QStringList { "steam" };
    }
    void count_as_distraction()
    {
        QFETCH(bool, site);
        QFETCH(QString, button);
        QFETCH(QStringList, distracting_pages);
        QFETCH(QStringList, distracting_sites);
        QFETCH(QStringList, distracting_apps);
        OwnSettings own;
        config::settings_file::Values before;
        // The site and the application start in the study lists, the opposite of what the student
        // is about to say. Corrected as a whole, they must leave those lists, or two lists would
        // contradict each other.
        before.study_sites = { "wiki.example.org" };
        before.focus_apps = { "steam" };
        QVERIFY(config::settings_file::change(before));
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        app.update(ToggleMonitoring { true });
        // The application is given with a capital and listed as `steam`. The match has to ignore
        // case, both to take it out of one list and to write it into the other.
        const QString subject = site ? "wiki.example.org" : "Steam";
        app.update(StatusReceived { false, subject, site, false, false, history::Reason::Ai, site ? "wiki.example.org/games?id=7" : "" });
        const ui::Element shown = app.view();
        QVERIFY(tree::text(shown, subject + QStringLiteral(" · AI check")));
        // The page is named before it is counted.
        QCOMPARE(bool(tree::text(shown, QStringLiteral("wiki.example.org/games?id=7"))), site);
        press_the_one(app, shown, button);
        const auto saved = own.reread();
        QCOMPARE(saved.distracting_pages, distracting_pages);
        QCOMPARE(saved.distracting_sites, distracting_sites);
        QCOMPARE(saved.distracting_apps, distracting_apps);
        // Counting a page alone leaves its site among the study sites: one page can distract on a
        // site that is otherwise for study.
        QCOMPARE(saved.study_sites, distracting_sites.isEmpty() ? QStringList { "wiki.example.org" } : QStringList {});
        QCOMPARE(saved.focus_apps, site ? QStringList { "steam" } : QStringList {});
        // Said back: what changed and where it is listed now.
        QCOMPARE(app.notifications.front().title, QStringLiteral("Correction Saved"));
        // The message has to point to the list that received the entry. Exactly one of the three
        // is filled in each row, so the first one that is not empty decides, with applications as
        // the rest.
        const QString list = !distracting_pages.isEmpty() ? "Pages that always distract"
            : !distracting_sites.isEmpty()                ? "Sites that always distract"
                                                          : "Applications that always distract";
        QVERIFY2(app.notifications.front().message.endsWith(QStringLiteral("now counts as a distraction, from the next second on. Settings lists "
                                                                           "it under \u201c%1\u201d.").arg(list)),
                 qPrintable(app.notifications.front().message));
        // And in place of the buttons while the window is in front, the verdict unchanged yet.
        app.update(StatusReceived { false, "attentivore", false, false, false, history::Reason::AllowedApp, {}, 0, true });
        QVERIFY(tree::text(app.view(), app.notifications.front().message));
        QVERIFY(tree::buttons_with_text(app.view(), button).empty());
        // Judged distracted, it offers no such correction.
        for (Message& m : run_tasks(app.update(StatusReceived { true, subject, site })))
            app.update(std::move(m));
        QVERIFY(tree::buttons_with_text(app.view(), button).empty());
    }

    // A local file is a page, and its folder its site: named by its path, counted alone or with
    // its folder (and the folders in it), its path kept as written, and the next verdict follows.
    void a_local_file_is_corrected_by_page_or_folder_data()
    {
        // The second file lies in `old`, below the folder of the first. It shows how far a
        // correction reaches: not at all for the page, and into the subfolder for the folder.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("distracting_pages");
        QTest::addColumn<QStringList>("distracting_sites");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("other_file"); // in the same folder's subfolder, and how it counts after
        QTest::addColumn<bool>("other_distracted");
        // The page is stored with its `%20` but told to the user as a readable path with a space,
        // so the two columns differ on purpose.
        QTest::newRow("this page") << "This page" << QStringList { "file:///home/Me/Lectures/week%201.pdf" } << QStringList {}
                                   << "The page /home/Me/Lectures/week 1.pdf now counts as a distraction"
                                   << "file:///home/Me/Lectures/old/quiz.html" << false;
        QTest::newRow("whole folder") << "Whole folder" << QStringList {} << QStringList { "file:///home/Me/Lectures/" }
                                      << "The folder /home/Me/Lectures/ and the folders in it now counts as a distraction"
                                      << "file:///home/Me/Lectures/old/quiz.html" << true;
    }
    void a_local_file_is_corrected_by_page_or_folder()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, distracting_pages);
        QFETCH(QStringList, distracting_sites);
        QFETCH(QString, said);
        QFETCH(QString, other_file);
        QFETCH(bool, other_distracted);
        OwnSettings own;
        OutputCapture quiet;
        const QString file = QStringLiteral("file:///home/Me/Lectures/week%201.pdf");
        const utils::system::FrontApp firefox(QStringLiteral("firefox"));
        // The leading `::` is needed because `using namespace gui` also brings in `gui::app`, and
        // a plain `app` would be ambiguous. The file is judged by the real rules with no lists
        // set, which gives the reason for a local file.
        const auto judged = ::app::monitor::classify(firefox, QStringLiteral("firefox"), file, config::settings_file::current());
        QCOMPARE(judged.reason, history::Reason::LocalFile);
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        app.update(ToggleMonitoring { true });
        // The host and page passed on are those the classifier gave, not texts made up here. If
        // the two sides named a folder differently, the correction would be stored under a name
        // that the next verdict does not match.
        app.update(StatusReceived { judged.distracted, judged.host, true, false, false, judged.reason, judged.page });
        const ui::Element shown = app.view();
        QVERIFY(tree::text(shown, QStringLiteral("/home/Me/Lectures/ · local file, not captured")));
        QVERIFY(tree::text(shown, QStringLiteral("/home/Me/Lectures/week 1.pdf")));
        press_the_one(app, shown, button);
        const auto saved = own.reread();
        QCOMPARE(saved.distracting_pages, distracting_pages);
        QCOMPARE(saved.distracting_sites, distracting_sites);
        QVERIFY2(app.notifications.front().message.startsWith(said), qPrintable(app.notifications.front().message));
        // The next cycle's verdicts: the file itself, and another file below its folder.
        QVERIFY(::app::monitor::classify(firefox, QStringLiteral("firefox"), file, saved).distracted);
        // Both verdicts use the settings read back from the file, so the entry has been written,
        // read and matched. The file itself distracts in either row; its neighbour does so only
        // when the whole folder was counted.
        QCOMPARE(::app::monitor::classify(firefox, QStringLiteral("firefox"), other_file, saved).distracted, other_distracted);
    }

    // From the review of the day: a row of "Where the time went" corrected, with the range's
    // history re-marked when asked, so that the figures match what the student now says.
    void corrections_from_the_inspect_tab_data()
    {
        QTest::addColumn<bool>("remark");
        QTest::newRow("from now on") << false;
        QTest::newRow("and in today's history") << true;
    }
    void corrections_from_the_inspect_tab()
    {
        QFETCH(bool, remark);
        OwnSettings own;
        OutputCapture quiet;
        QTemporaryDir dir;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        // The history goes into a temporary file, set before the Inspect tab is opened, because
        // that is when the report is read.
        app.history_path = dir.filePath("history.sqlite");
        const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
        {
            // The store lives in a block of its own, so it is closed before the application opens
            // the same file.
            auto store = history::Store::open(app.history_path);
            QVERIFY(store);
            // The records are 600 and 300 seconds old, so the first one lasts 300 seconds until
            // the second. That gives the 300000 ms expected below; the time since the last record
            // adds nothing.
            QVERIFY((*store)->record({ start, "safari", "wiki.example.org", false, history::Reason::Ai }));
            QVERIFY((*store)->record({ start.addSecs(300), "safari", "wiki.example.org", false, history::Reason::Ai }));
        }
        // Goes two rounds deep: the first tasks may lead to messages whose own tasks matter.
        // Re-marking the history, for instance, is followed by reading the report again, and with
        // one round the old figures would still be there.
        const auto run = [&](Message m) {
            for (Message& next : run_tasks(app.update(std::move(m))))
                for (Message& after : run_tasks(app.update(std::move(next))))
                    app.update(std::move(after));
        };
        run(ChangeTab { Tab::Inspect });
        QVERIFY(app.report);
        QCOMPARE(app.report->range_total.focused_ms, 300000);
        if (remark)
            run(RemarkHistory { true });
        const ui::Element shown = app.view();
        const auto found = tree::buttons_with_text(shown, QStringLiteral("Count as distraction"));
        QCOMPARE(found.size(), 1u);
        // The choice to re-mark is carried in the button's message. That is why the view is drawn
        // after `RemarkHistory` was sent and not before.
        QCOMPARE(tree::message<Message>(found.front()), Message(Correct { false, Scope::Site, "wiki.example.org", {}, remark }));
        run(tree::message<Message>(found.front()));
        QCOMPARE(own.reread().distracting_sites, QStringList { "wiki.example.org" });
        if (remark) {
            QCOMPARE(app.notifications.front().message, QStringLiteral("1 stretches re-marked as you said."));
            QVERIFY(app.report);
            // The same 300000 ms have moved from focused to distracted; none are lost or counted
            // twice. Without re-marking, the past figures stay although the list has changed.
            QCOMPARE(app.report->range_total.focused_ms, 0);
            QCOMPARE(app.report->range_total.distracted_ms, 300000);
            QCOMPARE(app.report->usage.front().reason, history::Reason::Yours);
        } else {
            QCOMPARE(app.report->range_total.focused_ms, 300000);
        }
    }

    // Each notice offers what to do about it, as a button that does it.
    void notices_offer_what_to_do_data()
    {
        // An empty `button` means that the notice offers nothing but its dismissal. The type is
        // checked too, since the tip about Firefox is not to look like a warning.
        QTest::addColumn<int>("notice");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        using ::utils::notices::Notice;
        const int warning = int(models::NotificationType::Warning);
        QTest::newRow("screen recording") << int(Notice::ScreenRecordingRefused) << "Restart Attentivore" << warning;
        QTest::newRow("no AI check") << int(Notice::AiNotSetUp) << "Open Settings" << warning;
        QTest::newRow("firefox") << int(Notice::FirefoxUnreadable) << "" << int(models::NotificationType::Tip);
#ifdef Q_OS_MACOS
        // System settings pages exist on macOS alone, so the same refusal has a button there and
        // none elsewhere. The rows compiled in follow the platform.
        QTest::newRow("automation") << int(Notice::AutomationRefused) << "Open System Settings" << warning;
        QTest::newRow("notifications through the menu bar") << int(Notice::NotificationsFallback) << "Open System Settings" << warning;
#else
        QTest::newRow("automation (no settings page here)") << int(Notice::AutomationRefused) << "" << warning;
#endif
    }
    void notices_offer_what_to_do()
    {
        QFETCH(int, notice);
        QFETCH(QString, button);
        QFETCH(int, type);
        namespace notices = ::utils::notices;
        OwnSettings own;
        OutputCapture quiet;
        // Notices remember what was raised, across the whole process. Cleared first, the `raise`
        // below is a new one and returns true even if an earlier test raised the same notice.
        notices::reset_for_tests();
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        app.active_tab = Tab::Notifications;
        QVERIFY(notices::raise(notices::Notice(notice), QStringLiteral("Safari")));
        // Raising a notice does not touch the application. It picks up what is waiting at its next
        // tick and makes a notification of it.
        app.update(Tick {});
        QCOMPARE(int(app.notifications.front().notification_type), type);
        const ui::Element shown = app.view();
        const auto title = tree::text(shown, app.notifications.front().title);
        QVERIFY(title);
        // Other notifications on this tab have buttons of their own. Going up from the title to
        // its nearest container limits the counting to this one card.
        const auto card = tree::ancestor(shown, title->path, ui::Kind::Container);
        QVERIFY(card);
        // Besides "Dismiss", the one button of the notice, if any.
        const auto all = tree::all(*card->element, [](const ui::Element& e) { return e.kind() == ui::Kind::Button; }).size();
        const auto buttons = tree::buttons_with_text(*card->element, button);
        if (button.isEmpty()) {
            QCOMPARE(all, std::size_t(1));
        } else {
            QCOMPARE(all, std::size_t(2));
            QCOMPARE(buttons.size(), std::size_t(1));
            const Message pressed = tree::message<Message>(buttons.front());
            if (button == QLatin1StringView("Open Settings")) {
                QVERIFY(pressed == Message(ShowSettings { true }));
                for (Message& m : run_tasks(app.update(pressed)))
                    app.update(std::move(m));
                QVERIFY(app.settings_open);
            } else if (button == QLatin1StringView("Restart Attentivore")) {
                // The message is compared but not delivered, as it would restart the program
                // running the test. The system settings address below is likewise looked at and
                // not opened.
                QVERIFY(pressed == Message(RestartAttentivore {}));
            } else {
                QVERIFY(std::holds_alternative<OpenUrl>(pressed));
                QVERIFY(std::get<OpenUrl>(pressed).url.startsWith(QStringLiteral("x-apple.systempreferences:")));
            }
        }
        notices::reset_for_tests();
    }

    // The Permissions section: each permission of this system as last seen (a refusal by the
    // front-application probe staged with a fake), and whether the AI check can run.
    void permissions_section_data()
    {
        // The rows cover both answers and two reasons for each: a local service that needs no key
        // or a remote one with a key, and no address at all or an address without a key.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("env_key");
        QTest::addColumn<bool>("set_up");
        QTest::addColumn<QString>("says");
        QTest::newRow("a service on this computer") << "http://127.0.0.1:8080" << QByteArray() << true
                                                    << "The service is on this computer and needs no key.";
        QTest::newRow("no address") << "" << QByteArray() << false
                                    << "No service address is set, so every page Attentivore doesn't know counts as a distraction.";
        QTest::newRow("key in the environment") << "https://api.example.com" << QByteArray("gsk_permissions") << true
                                                << "The key comes from GROQ_API_KEY.";
        // The key belongs to an origin, not to the address as typed, so the message adds the port
        // that https implies, 443.
        QTest::newRow("no key") << "https://api.example.com" << QByteArray() << false
                                << "No key is set for https://api.example.com:443, so every page Attentivore doesn't know counts "
                                   "as a distraction.";
    }
    void permissions_section()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, env_key);
        QFETCH(bool, set_up);
        QFETCH(QString, says);
        config::settings_file::Values values;
        values.llm_base_url = base;
        // The address is in the settings file before the application starts, so the section is
        // drawn from saved settings and not from something typed.
        OwnSettings own(values);
        OutputCapture quiet;
        ::utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
        {
            // The fake is needed for this one probe and is gone after the block. It prints
            // nothing, exits with 1 and puts on its error output the text with which macOS refuses
            // automation, -1743.
            FakeOsascript fake;
            fake.answer("", 1, "execution error: Not authorized to send Apple events to System Events. (-1743)");
            // The call is made for its side effect: besides returning no name, it records the
            // front-application permission as refused, which the loop below expects to see.
            QVERIFY(!utils::system::get_active_app_name());
        }
        if (!env_key.isEmpty())
            qputenv("GROQ_API_KEY", env_key);
        // The key is in the environment just while the application is made and is removed on the
        // next line, so that a failing check later on cannot leave it set. What the view says
        // about it must have been read by then.
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        qunsetenv("GROQ_API_KEY");
        app.initialized = true;
        for (Message& m : run_tasks(app.update(ShowSettings { true })))
            app.update(std::move(m));
        const ui::Element shown = app.view();
        QVERIFY(tree::text(shown, QStringLiteral("Permissions")));
        // The list comes from the platform, so the same loop suits each system. Nothing but the
        // front application was probed, so the rest must read as not asked, not needed or, for web
        // pages, not checked yet.
        for (const platform::PermissionInfo& p : platform::permissions_used()) {
            const auto name = tree::text(shown, QString::fromLatin1(p.name));
            QVERIFY2(name, p.name);
            // The state is on the permission's own row.
            const auto row = tree::ancestor(shown, name->path, ui::Kind::Row);
            QVERIFY(row);
            // Linux's web pages are on or off, and not known before a page was read.
            const QString expected = p.id == platform::Permission::WebPages ? QStringLiteral("not checked yet")
                : platform::state_text(p.id == platform::Permission::FrontApp ? platform::State::Refused
                                       : p.asked                             ? platform::State::NotAsked
                                                                             : platform::State::NotNeeded);
            QVERIFY2(tree::text(*row->element, expected), qPrintable(QString::fromLatin1(p.name) + QStringLiteral(": ") + expected));
            // `*p.pane` looks at the first character: an empty text means that the system has no
            // settings page for this permission, and then there must be no button to open one.
            QCOMPARE(tree::buttons_with_text(*row->element, QStringLiteral("Open")).size(), std::size_t(*p.pane ? 1 : 0));
            QCOMPARE(tree::buttons_with_text(*row->element, QStringLiteral("Turn on")).size(), std::size_t(platform::can_switch_on(p.id) ? 1 : 0));
        }
        const auto ai = tree::text(shown, says);
        QVERIFY2(ai, qPrintable(tree::texts(shown).join(QStringLiteral(" | "))));
        const auto ai_row = tree::ancestor(shown, ai->path, ui::Kind::Row);
        QVERIFY(ai_row);
        // Looked for on the AI check's own row. The explanation and the short state come from the
        // same facts and must not disagree.
        QVERIFY(tree::text(*ai_row->element, set_up ? QStringLiteral("set up") : QStringLiteral("not set up")));
        ::utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
    }

    // Linux's web pages: "Turn on" beside the row, its outcome under it, and what the row then
    // says. Here no session bus is reachable, so it is not turned on, and says why.
    void web_pages_are_turned_on_where_asked()
    {
        if (!platform::info(platform::Permission::WebPages))
            QSKIP("this system reads no pages through accessibility");
        OwnSettings own;
        OutputCapture quiet;
        platform::reset_states_for_tests();
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        for (Message& m : run_tasks(app.update(ShowSettings { true })))
            app.update(std::move(m));
        // Finds the row by the permission's name and goes up to it. The result points into
        // `shown`, so each caller keeps its view in a variable while using the row.
        const auto row_of = [](const ui::Element& shown) {
            const auto name = tree::text(shown, QString::fromLatin1(platform::info(platform::Permission::WebPages)->name));
            return tree::ancestor(shown, name->path, ui::Kind::Row);
        };
        {
            const ui::Element shown = app.view();
            const auto buttons = tree::buttons_with_text(*row_of(shown)->element, QStringLiteral("Turn on"));
            QCOMPARE(buttons.size(), std::size_t(1));
            const Message pressed = tree::message<Message>(buttons.front());
            QVERIFY(pressed == Message(SwitchOn { platform::Permission::WebPages }));
            for (Message& m : run_tasks(app.update(pressed)))
                app.update(std::move(m));
        }
        const ui::Element shown = app.view();
        QVERIFY2(tree::text(*row_of(shown)->element, QStringLiteral("Not turned on: there is no session bus")),
                 qPrintable(tree::texts(*row_of(shown)->element).join(QStringLiteral(" | "))));
        // A failed attempt does not count as a refusal: the state stays "not asked", so the button
        // is still there for another try.
        QCOMPARE(platform::state(platform::Permission::WebPages), platform::State::NotAsked);
        // Turned on (as the bus would answer): the row says so and offers nothing more.
        app.update(SwitchedOn { platform::Permission::WebPages, QString() });
        // The names come as the browsers give them. `Chromium` and `chromium` are one browser and
        // must be listed once, and `firefox-esr` is shown under its readable name.
        platform::saw_pages_of(QStringLiteral("Chromium"));
        platform::saw_pages_of(QStringLiteral("firefox-esr"));
        platform::saw_pages_of(QStringLiteral("chromium"));
        const ui::Element after = app.view();
        const auto row = row_of(after);
        QVERIFY(tree::text(*row->element, QStringLiteral("on")));
        QVERIFY(tree::buttons_with_text(*row->element, QStringLiteral("Turn on")).empty());
        QVERIFY(tree::texts(*row->element).join(QLatin1Char(' ')).contains(QStringLiteral("Browsers seen: Chromium, Firefox ESR.")));
        platform::reset_states_for_tests();
    }

    // The key goes to the keychain (here none is reachable) and nowhere else: not the settings
    // file, not the printed lines, not the written-out messages; the view says where it stands.
    void the_key_stays_out_of_files_and_output()
    {
        OwnSettings own;
        OutputCapture out;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        const QString key = QStringLiteral("gsk_live_0123456789abcdef");
        app.initialized = true;
        app.update(ShowSettings { true });
        app.update(EditSetting { Field::Key, key });
        // While typed, the field shows bullets only.
        QVERIFY(!tree::texts(app.view()).join(' ').contains(key));
        app.update(EditSetting { Field::Goal, QStringLiteral("Statistics") });
        // Another service is typed while a key is already in its field. The key must then go with
        // the new address once that is saved, and the typed text must survive the save.
        app.update(EditSetting { Field::BaseUrl, QStringLiteral("https://api.example.com") });
        // Saved with another service's address, the key shown is that service's.
        for (Message& m : run_tasks(app.update(SaveSettings {})))
            app.update(std::move(m));
        // Storing goes by origin, port included, so that a key saved for one service is not
        // offered to another.
        QCOMPARE(app.settings.key_origin, QStringLiteral("https://api.example.com:443"));
        // The tasks are kept back for a moment, because the busy state exists only between asking
        // and the keychain's answer. Run at once, it would be over before it could be checked.
        const auto tasks = app.update(SaveKey {});
        QVERIFY(app.settings.key_busy);
        for (Message& m : run_tasks(tasks))
            app.update(std::move(m));
        QVERIFY(!app.settings.key_busy);
        QVERIFY(!app.settings.key_problem.isEmpty());
        // Not stored: the typed key stays in its field to try again, and why is said in words.
        QCOMPARE(app.settings.key_text, key);
        QVERIFY2(app.settings.problem.startsWith("The key was not stored: ") && app.settings.problem.contains("choose Save key to try again"),
                 qPrintable(app.settings.problem));
        QVERIFY(!read_file(own.path).contains(key.toUtf8()));
        // This is the counter-check: the file does hold what was saved, so the key's absence in
        // the line above is not due to an empty or wrong file.
        QVERIFY(read_file(own.path).contains("Statistics"));
        QVERIFY(!out.out().join('\n').contains(key));
        QVERIFY(!out.err().join('\n').contains(key));
        const ui::Element shown = app.view();
        const auto field = input_for(shown, Field::Key);
        QVERIFY(field);
        // The bullets are drawn because the field is marked secure. The mark is checked on its
        // own, since it also decides how the window treats the keyboard.
        QVERIFY(tree::as<ui::widgets::TextInput>(*field->element).secure);
        const QStringList texts = tree::texts(shown);
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("No keychain service is reachable"); }));
    }

    // A key that can't be sent in a header is refused when it is saved, not when it is sent: it
    // stays in its field, and the keychain is not asked.
    void a_key_that_cannot_be_sent_is_refused_data()
    {
        // Each key is wrong for one reason, and the spoiling character stands inside it rather
        // than at an end. The last row would add a header line of its own to the request if it
        // were sent.
        QTest::addColumn<QString>("key");
        QTest::newRow("a space inside") << QStringLiteral("gsk_live 0123456789");
        QTest::newRow("a tab inside") << QStringLiteral("gsk_live\t0123456789");
        QTest::newRow("a letter beyond ASCII") << QStringLiteral("gsk_live_\u00e90123");
        QTest::newRow("a line break inside") << QStringLiteral("gsk_live\nX-Other: 1");
    }
    void a_key_that_cannot_be_sent_is_refused()
    {
        QFETCH(QString, key);
        OwnSettings own;
        OutputCapture out;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.initialized = true;
        app.update(ShowSettings { true });
        app.update(EditSetting { Field::BaseUrl, QStringLiteral("https://api.example.com") });
        // The service is saved first, with no complaint, so that the key is the one thing left to
        // refuse.
        for (Message& m : run_tasks(app.update(SaveSettings {})))
            app.update(std::move(m));
        app.update(EditSetting { Field::Key, key });
        const auto tasks = app.update(SaveKey {});
        QVERIFY(!app.settings.key_busy);
        // No task means that nothing was asked of the keychain: the refusal comes from looking at
        // the text alone, and the view never goes busy.
        QVERIFY(run_tasks(tasks).empty());
        QVERIFY2(app.settings.problem.startsWith(QStringLiteral("Key not saved: ")), qPrintable(app.settings.problem));
        QCOMPARE(app.settings.key_text, key);
    }

    // "Test" shows what the service said, never the key, even when the service repeats the
    // request it was sent.
    void the_test_answer_holds_no_key()
    {
        OwnSettings own;
        OutputCapture quiet;
        HttpServer server;
        CannedReply echo { 401, "Unauthorized", "text/plain", "bad key" };
        // The server sends the request back in its answer, the header with the key included. The
        // 401 makes the answer an error, whose text is shown to the user.
        echo.echo = true;
        server.set_reply(echo);
        qputenv("GROQ_API_KEY", "gsk_view_secret_77");
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        // The address is typed but not saved, so the test shows that "Test" uses what the fields
        // hold at that moment.
        app.update(EditSetting { Field::BaseUrl, server.base_url() });
        const auto tasks = app.update(TestService {});
        QVERIFY(app.settings.testing);
        for (Message& m : run_tasks(tasks))
            app.update(std::move(m));
        qunsetenv("GROQ_API_KEY");
        // One request: a refusal by the service is not tried again.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!app.settings.testing);
        QVERIFY(!app.settings.test_ok);
        QVERIFY2(app.settings.test_result.startsWith("API error (401 Unauthorized): bad key"), qPrintable(app.settings.test_result));
        // The mark in place of the key proves that the header did come back and was cleaned.
        // Without it, the check below would also pass if the server had sent nothing back.
        QVERIFY(app.settings.test_result.contains("Bearer [key]"));
        QVERIFY(!app.settings.test_result.contains("gsk_view_secret_77"));
    }

    // The first run's set-up skipped: nothing typed is kept, the file is made with the defaults
    // so that the next start is no first run, and its card is read.
    void the_set_up_skipped()
    {
        OwnSettings own;
        OutputCapture quiet;
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        // `make` returns the application and its start-up command as a pair. The application was
        // kept from the first call, so the command is taken from a second one and its messages are
        // delivered to the first.
        for (Message& m : run_tasks(AttentivoreGUI::make(Flags {}).second))
            app.update(std::move(m));
        QCOMPARE(app.notifications.front().title, QStringLiteral("Set up Attentivore"));
        for (Message& m : run_tasks(app.update(ShowSetup { true })))
            app.update(std::move(m));
        QVERIFY(app.settings_open && app.settings.setup);
        app.update(EditSetting { Field::Goal, QStringLiteral("typed, then skipped") });
        // Skipping closes the view without the question about unsaved changes, although a goal was
        // typed.
        app.update(EndSetup { SetupEnd::Skip });
        QVERIFY(!app.settings_open && !app.settings.setup);
        QVERIFY(app.notifications.front().read);
        // The card stays in the list but no longer leads anywhere, so the set-up can't be started
        // from it a second time.
        QCOMPARE(app.notifications.front().action, models::notification::NotificationAction::None);
        // The file's existence is what marks the first run as over, so it is written even though
        // it holds nothing but defaults.
        QVERIFY(QFile::exists(own.path));
        QCOMPARE(own.reread().study_goal, QString());
        QVERIFY(!config::settings_file::current_load_report().first_run);
    }

    // "Test" says the first step missing and nothing else, and explains an answer of the wrong
    // shape in words.
    void the_test_in_words_data()
    {
        QTest::addColumn<bool>("address");    // a local service's address is set
        QTest::addColumn<QByteArray>("content"); // what the model answers
        QTest::addColumn<QString>("result");
        QTest::newRow("no address: that first") << false << QByteArray() << "Set the service's address first (above), then test.";
        QTest::newRow("a plain YES") << true << QByteArray("YES")
                                    << "The service answered \u201cYES\u201d; it must answer the JSON object {\"is_schoolwork\": true} or "
                                       "{\"is_schoolwork\": false}. Check the model: it must be one that reads images and follows a JSON answer format.";
        // The answer is JSON inside a JSON text, so its quotes have to be escaped there. The
        // source's three backslashes and quote become a backslash and a quote in the reply, and a
        // plain quote once the outer JSON is read.
        QTest::newRow("an answer") << true << QByteArray("{\\\"is_schoolwork\\\": true}") << "The service answered: is_schoolwork = true";
    }
    void the_test_in_words()
    {
        QFETCH(bool, address);
        QFETCH(QByteArray, content);
        QFETCH(QString, result);
        OwnSettings own;
        OutputCapture quiet;
        HttpServer server;
        // The reply has the shape of a chat completion, and the row's text takes the place of what
        // the model said. The outer JSON is valid in each row, so a complaint is about the model's
        // answer itself.
        server.set_reply({ 200, "OK", "application/json", "{\"choices\":[{\"message\":{\"content\":\"" + content + "\"}}]}" });
        AttentivoreGUI app = AttentivoreGUI::make(Flags {}).first;
        app.update(ShowSettings { true });
        if (address)
            app.update(EditSetting { Field::BaseUrl, server.base_url() });
        for (Message& m : run_tasks(app.update(TestService {})))
            app.update(std::move(m));
        QCOMPARE(app.settings.test_result, result);
        // With no address, no request goes out: the missing step is found before anything is sent.
        QCOMPARE(server.requests().size(), address ? 1 : 0);
    }

    // In the window: the gear opens the view, the goal is typed with real key events and saved
    // with Enter, the back arrow leaves, the active task shows it, and a new run reads it back.
    void settings_in_the_window()
    {
        OwnSettings own;
        OutputCapture quiet;
        {
            // The first run lives in a block of its own, so it is gone, window included, before
            // the second one is made from what it saved.
            ui::Runtime<AttentivoreGUI> rt(ui::WindowSettings {}, Flags {});
            ui::HostWindow& w = rt.window();
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // In a real run the start-up tasks work in the background, so the test waits for the
            // flag that the other tests set by hand.
            QTRY_VERIFY_WITH_TIMEOUT(rt.app().initialized, 10000);
            QVERIFY(!tree::text(w.tree(), QStringLiteral("Study goal")));

            // The button is found by the message it sends and clicked where it was laid out. The
            // click goes through the window's own hit testing, which sending the message directly
            // would skip.
            const auto gear = button_for(w.tree(), Message(ShowSettings { true }));
            QVERIFY(gear);
            QTest::mouseClick(&w, Qt::LeftButton, {}, centre_of(w, gear->path));
            QVERIFY(rt.app().settings_open);
            QVERIFY(tree::text(w.tree(), QStringLiteral("Study goal")));

            const auto goal = input_for(w.tree(), Field::Goal);
            QVERIFY(goal);
            QTest::mouseClick(&w, Qt::LeftButton, {}, centre_of(w, goal->path));
            type(&w, QString::fromUtf8("Linear algebra 线性代数"));
            // Backspace must take away one whole character, 数, and not one byte of it. Enter then
            // saves from the keyboard, without a click on Save.
            QTest::keyClick(&w, Qt::Key_Backspace);
            QTest::keyClick(&w, Qt::Key_Return);
            QCOMPARE(rt.app().settings.note, QStringLiteral("Saved."));
            QCOMPARE(own.reread().study_goal, QString::fromUtf8("Linear algebra 线性代"));

            const auto site = input_for(w.tree(), Field::AddStudySite);
            QTest::mouseClick(&w, Qt::LeftButton, {}, centre_of(w, site->path));
            type(&w, QStringLiteral("ocw.mit.edu"));
            // In this field Enter does something else than in the goal's: it adds the entry to the
            // list, and the new entry must be drawn at once.
            QTest::keyClick(&w, Qt::Key_Return);
            QVERIFY(tree::text(w.tree(), QStringLiteral("ocw.mit.edu")));

            // The key field has the keyboard in secure entry; it ends when another field takes it.
            w.requestActivate();
            // Secure entry belongs to a window that has the keyboard, so the window must be active
            // before the field is clicked.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            const auto key_field = input_for(w.tree(), Field::Key);
            QVERIFY(key_field);
            // Scrolled into view first: it lies below the lists.
            auto shown = [&] {
                // The position is worked out anew on each call, as scrolling changes it. The field
                // counts as shown when at least 20 pixels of its height are visible and that part
                // lies within the window; a thin strip at the edge would be a poor target for a
                // click.
                const ui::Node* n = &w.layout_root();
                const auto found = input_for(w.tree(), Field::Key);
                for (int i : found->path)
                    n = &n->children.at(size_t(i));
                const QRectF r = ui::locate(w.tree(), w.layout_root(), w.states(), n->id).visible;
                return r.height() >= 20 && QRectF(QPointF(0, 0), w.size()).contains(r);
            };
            // Each turn sends one notch of the wheel, 120 units downwards, at a point inside the
            // view. The limit of 100 ends the loop if the field never comes into sight, and the
            // checks after the click then fail.
            for (int i = 0; i < 100 && !shown(); ++i) {
                QWheelEvent wheel(QPointF(400, 400), w.mapToGlobal(QPointF(400, 400)), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(&w, &wheel);
            }
            // The path found before scrolling still holds, since scrolling moves the field without
            // changing its place in the tree. Its position is looked up again by `centre_of`.
            QTest::mouseClick(&w, Qt::LeftButton, {}, centre_of(w, key_field->path));
            QVERIFY(w.secure_entry());
            QTest::keyClick(&w, Qt::Key_Tab);
            // Tab moves the focus to another field, and secure entry must end with it. Left on, it
            // would go on for fields that hold no secret.
            QVERIFY(!w.secure_entry());

            const auto back = button_for(w.tree(), Message(ShowSettings { false }));
            QVERIFY(back);
            QTest::mouseClick(&w, Qt::LeftButton, {}, centre_of(w, back->path));
            QVERIFY(!rt.app().settings_open);
            QVERIFY(tree::text(w.tree(), QString::fromUtf8("Linear algebra 线性代")));
            rt.stop_all();
        }
        // A new run: the same settings, in the view and as the active task.
        own.reread();
        // A second runtime in the same process stands for a new start. It has nothing from the
        // first one but the file, so the goal and the site must come from there.
        ui::Runtime<AttentivoreGUI> rt(ui::WindowSettings {}, Flags {});
        QCOMPARE(rt.app().study_goal, QString::fromUtf8("Linear algebra 线性代"));
        QCOMPARE(rt.app().settings.saved.study_sites, QStringList({ "ocw.mit.edu" }));
        rt.stop_all();
    }
};

QTEST_MAIN(TestSettingsView)
#include "test_settings_view.moc"
