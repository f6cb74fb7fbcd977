// The settings file, against real files in a temporary folder.

#include "config/key_handover.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "gui/models/settings_form.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace config::settings_file;


// Checks the reading, writing, moving and guarding of the settings file and of the key file handed
// between processes, by calling the real functions on real files and comparing what is left on
// disk. Most tests write a file, call `load`, `save`, `adopt_old_file`, `take` or `hand_over`,
// then check the result, the problems reported and the file itself. They share `m_dir`, so each
// one uses file names of its own; where a left-over file would matter, a test makes its own
// temporary folder. Environment variables, the umask and the current settings belong to the whole
// process, so a test that changes them puts them back.
class TestSettingsFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The folder `a` does not exist yet, so `save` has to make it before it can write. The members
    // set cover a text, two lists and two numbers, each away from its default, so a member that
    // was dropped on the way out or in would make the whole-value comparison fail.
    void round_trip_and_private()
    {
        const QString path = m_dir.filePath("a/settings.json");
        Values v;
        v.study_goal = QStringLiteral("Organic chemistry");
        v.focus_apps = { "anki" };
        v.study_sites = { "moodle.example.edu" };
        v.grace_seconds = 20;
        v.screenshot_max_side = 1200;
        QVERIFY(save(path, v));
        // Masks out the owner's bits and compares the rest with no permission at all: a single
        // read or write bit for the group or for others fails the test. Execute bits are not
        // looked at.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        const Loaded l = load(path);
        QCOMPARE(l.values, v);
        QVERIFY(l.problems.isEmpty());
    }

    // The folders made for the settings are this account's alone, even under umask 000.
    void folders_made_private_whatever_the_umask()
    {
        const QString path = m_dir.filePath("made/settings/settings.json");
        // The usual umask takes bits away from whatever mode a program asks for and so hides a
        // mode that is too wide. With 0 nothing is taken away, and the folders come out private
        // only if the code asks for that itself.
        const mode_t old = ::umask(0);
        // The result is kept and checked after the old umask is back. A failing QVERIFY returns at
        // once, and a check placed here would leave umask 0 for the tests that follow.
        const auto saved = save(path, Values {});
        ::umask(old);
        QVERIFY(saved);
        for (const QString& folder : { m_dir.filePath("made"), m_dir.filePath("made/settings") }) {
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
            // The mask 07777 also takes in the set-user, set-group and sticky bits, so the mode
            // must be exactly 0700. The outer folder is checked as well as the inner one, since
            // both were made by the same call to `save`.
            QCOMPARE(unsigned(st.st_mode & 07777), 0700u);
        }
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    }

    // No file is the ordinary state before anything was saved, so it gives defaults with an empty
    // problem list, unlike a file that is there but can't be read as settings.
    void missing_file_gives_the_defaults()
    {
        const Loaded l = load(m_dir.filePath("none.json"));
        QCOMPARE(l.values, Values {});
        QVERIFY(l.problems.isEmpty());
        // The number is written out because the comparison with `Values {}` would still pass if
        // the default itself changed by accident.
        QCOMPARE(l.values.screenshot_max_side, 1600);
    }

    void broken_file_is_kept_aside()
    {
        const QString path = m_dir.filePath("broken.json");
        // The text stops after the colon, so it is not valid JSON and no member can be taken from
        // it, not even the goal whose name is complete.
        write_file(path, "{ \"study_goal\": ");
        const Loaded l = load(path);
        QCOMPARE(l.values, Values {});
        // Only the start of the new name is fixed. The rest is left open, and the test takes the
        // full name from `moved_to` to find the file again.
        QVERIFY(l.moved_to.startsWith(path + ".broken-"));
        QVERIFY(!QFile::exists(path));
        QFile kept(l.moved_to);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The bytes must be the ones written, so that a user can still repair by hand what the
        // program could not read.
        QCOMPARE(kept.readAll(), QByteArray("{ \"study_goal\": "));
        QCOMPARE(l.problems.size(), 1);
    }

    // A member that can't be used keeps its default and is named; every other member is read.
    void wrong_types_keep_their_defaults_data()
    {
        // Most rows pair one bad member with one good one. The bad member must come back as its
        // default (goal empty, grace 0, side 1600), while the good one shows that reading went on:
        // in the first row the goal 3 is refused and the grace period 5 is still taken.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("goal");
        QTest::addColumn<int>("grace");
        QTest::addColumn<int>("side");
        QTest::newRow("goal not a text") << QByteArray("{\"study_goal\": 3, \"grace_seconds\": 5}") << "study_goal" << "" << 5 << 1600;
        QTest::newRow("list of numbers") << QByteArray("{\"focus_apps\": [1], \"grace_seconds\": 5}") << "focus_apps" << "" << 5 << 1600;
        QTest::newRow("negative grace") << QByteArray("{\"grace_seconds\": -1, \"study_goal\": \"x\"}") << "grace_seconds" << "x" << 0 << 1600;
        // Cut to 999 or rounded to 1000, this number would lie within the range, so it is refused
        // for not being whole and not for its size.
        QTest::newRow("fractional side") << QByteArray("{\"screenshot_max_side\": 999.5, \"grace_seconds\": 5}") << "screenshot_max_side" << ""
                                         << 5 << 1600;
        // The text holds a number that would be accepted without its quotes, which shows that
        // texts are not converted to numbers.
        QTest::newRow("side as a text") << QByteArray("{\"screenshot_max_side\": \"900\", \"study_goal\": \"x\"}") << "screenshot_max_side"
                                        << "x" << 0 << 1600;
        QTest::newRow("unknown probe") << QByteArray("{\"probe\": \"applescript\", \"study_goal\": \"x\"}") << "probe" << "x" << 0 << 1600;
    }
    void wrong_types_keep_their_defaults()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, named);
        QFETCH(QString, goal);
        QFETCH(int, grace);
        QFETCH(int, side);
        const QString path = m_dir.filePath("typed.json");
        write_file(path, json);
        const Loaded l = load(path);
        // Exactly one problem: the good member beside the bad one must not be complained about,
        // and the bad one must not be reported twice.
        QCOMPARE(l.problems.size(), 1);
        QVERIFY(l.problems[0].contains(named));
        QVERIFY(l.moved_to.isEmpty()); // a readable file stays where it is
        QCOMPARE(l.values.study_goal, goal);
        QCOMPARE(l.values.grace_seconds, grace);
        QCOMPARE(l.values.screenshot_max_side, side);
        QVERIFY(l.values.focus_apps.isEmpty());
        QVERIFY(l.values.probe.isEmpty());
    }

    // A list keeps its good entries: a bad item alone is left out and named; an entry written as
    // an address is taken as its host or its page.
    void lists_keep_their_good_entries_data()
    {
        // `problem` is the whole message expected, or empty when nothing is to be reported. Items
        // are counted from 1 in these messages, so the number 5 at index 1 of the first row is
        // called item 2.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("sites");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a number among sites") << QByteArray("{\"never_screenshot_sites\": [\"mybank.com\", 5]}") << QStringList { "mybank.com" }
                                              << QStringList {} << "\"never_screenshot_sites\": 5 (item 2) left out (not a site)";
        QTest::newRow("an address among sites") << QByteArray("{\"never_screenshot_sites\": [\"https://MyBank.com/login\", \"b.org\"]}")
                                                << QStringList { "mybank.com", "b.org" } << QStringList {} << "";
        // Several bad items of one list share one message, each with its own position. The object
        // is printed in compact form, without the space it had in the file.
        QTest::newRow("no site at all") << QByteArray("{\"never_screenshot_sites\": [\"a b\", \"ok.org\", {\"x\": 1}]}") << QStringList { "ok.org" }
                                        << QStringList {}
                                        << "\"never_screenshot_sites\": \"a b\" (item 1), {\"x\":1} (item 3) left out (not a site)";
        // The page's key keeps the `v` parameter, which tells one video from another, and drops
        // `t`, so the same video opened at another time is the same page. The entry without a
        // scheme is kept as it is.
        QTest::newRow("an address among pages") << QByteArray("{\"study_pages\": [\"https://www.YouTube.com/watch?v=abc&t=4\", \"x.org/a\"]}")
                                                << QStringList {} << QStringList { "www.youtube.com/watch?v=abc", "x.org/a" } << "";
        QTest::newRow("folders among sites, their paths as written")
            << QByteArray("{\"never_screenshot_sites\": [\"/home/Me/Private\", \"file:///home/me/Tax%20papers/\", \"b.org\"]}")
            << QStringList { "file:///home/Me/Private/", "file:///home/me/Tax%20papers/", "b.org" } << QStringList {} << "";
        QTest::newRow("a local file among pages") << QByteArray("{\"study_pages\": [\"file:///home/Me/Notes.pdf#page=2\"]}") << QStringList {}
                                                  << QStringList { "file:///home/Me/Notes.pdf" } << "";
        QTest::newRow("not a list") << QByteArray("{\"never_screenshot_sites\": \"mybank.com\"}") << QStringList {} << QStringList {}
                                    << "\"never_screenshot_sites\" should be a list of texts";
        // `x.org/` is 6 characters long, so filling up with the limit minus 6 gives an entry of
        // exactly the greatest length. It tests the accepted side of the bound: a limit of 2048
        // would mean 2042 letters.
        const QString longest = QStringLiteral("x.org/") + QString(MAX_ENTRY_LENGTH - 6, QLatin1Char('a'));
        // `+` binds tighter than `<<`, so the three pieces are joined into one JSON text before it
        // goes into the row's first column.
        QTest::newRow("a page of the longest length") << QByteArray("{\"study_pages\": [\"") + longest.toUtf8() + "\"]}" << QStringList {}
                                                      << QStringList { longest } << "";
    }
    void lists_keep_their_good_entries()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, sites);
        QFETCH(QStringList, pages);
        QFETCH(QString, problem);
        const QString path = m_dir.filePath("lists.json");
        write_file(path, json);
        const Loaded l = load(path);
        // The whole list of problems is compared, so a second message, or one split by item, fails
        // as surely as a wrong wording.
        QCOMPARE(l.problems, problem.isEmpty() ? QStringList {} : QStringList { problem });
        QCOMPARE(l.values.never_screenshot, sites);
        QCOMPARE(l.values.study_pages, pages);
    }

    // Each number setting has one range: the file, the environment and the Settings form take
    // exactly the same values, the bounds themselves included.
    void one_range_everywhere_data()
    {
        // A setting is passed as its index in `NUMBER_SETTINGS` and looked up again in the test,
        // since a plain int needs no registration as a column type. A setting added to that table
        // gets its five rows here without further work.
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        for (size_t i = 0; i < std::size(NUMBER_SETTINGS); ++i) {
            const NumberSetting& n = NUMBER_SETTINGS[i];
            // For a range of 0 to 3600 with default 0 the rows are 0, -1, 3600, 3601 and 0, of
            // which -1 and 3601 are refused. The sums are done in long long, but the column is an
            // int, so a setting's bounds have to leave room for the value one beyond them.
            const struct {
                const char* name;
                long long value;
                bool accepted;
            } rows[] = { { "least", n.min, true }, { "below", n.min - 1LL, false }, { "most", n.max, true },
                         { "above", n.max + 1LL, false }, { "default", n.fallback, true } };
            for (const auto& r : rows)
                QTest::addRow("%s %s", n.key, r.name) << int(i) << int(r.value) << r.accepted;
        }
    }
    void one_range_everywhere()
    {
        QFETCH(int, setting);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        const NumberSetting& n = NUMBER_SETTINGS[setting];
        // The default is written in two places, the member's initial value in `Values` and
        // `fallback` in the table. They have to agree, or a refused value and an absent one would
        // give different settings.
        QCOMPARE(Values {}.*n.member, n.fallback);

        // The file.
        const QString path = m_dir.filePath("range.json");
        // The goal is there as a witness: it must be read even when the number beside it is
        // refused.
        write_file(path, QStringLiteral("{\"%1\": %2, \"study_goal\": \"x\"}").arg(QLatin1String(n.key)).arg(value).toUtf8());
        const Loaded l = load(path);
        QCOMPARE(l.values.*n.member, accepted ? value : n.fallback);
        QCOMPARE(l.problems.size(), accepted ? 0 : 1);
        QCOMPARE(l.values.study_goal, QStringLiteral("x"));

        // The environment, over a file that holds the default.
        write_file(path, "{}");
        reset_for_tests(path);
        // The variable may count in a finer unit than the file, so both the text written and the
        // number expected are multiplied by the scale. With a scale of 1000, a value of 20 would
        // be written as 20000 and come back as 20000, and a refused one would come back as the
        // default times 1000.
        qputenv(n.variable, QByteArray::number(value * n.variable_scale));
        QCOMPARE(config::settings::number(n), (accepted ? value : n.fallback) * n.variable_scale);
        qunsetenv(n.variable);
        reset_for_tests({});

        // The Settings form.
        gui::models::SettingsForm form = gui::models::SettingsForm::from(Values {});
        // The form has a table of its own, matched by the setting's key. The keys are wrapped in
        // QLatin1String so that their characters are compared; two `const char*` would be compared
        // by address. A setting with no field in the form fails at the check below.
        const auto field = std::find_if(std::begin(gui::models::NUMBER_FIELDS), std::end(gui::models::NUMBER_FIELDS),
                                        [&](const auto& f) { return QLatin1String(f.setting.key) == QLatin1String(n.key); });
        QVERIFY(field != std::end(gui::models::NUMBER_FIELDS));
        form.text(field->field) = QString::number(value);
        const auto saved = gui::models::settings_from(form);
        // The form differs from the file and the environment here: a refused number gives no
        // settings at all instead of the default, with a message that has to name both bounds.
        QCOMPARE(saved.has_value(), accepted);
        if (accepted)
            QCOMPARE((*saved).*n.member, value);
        else
            QVERIFY(saved.error().contains(QString::number(n.min)) && saved.error().contains(QString::number(n.max)));
    }

    // A file far larger than any settings is not read whole: it is kept aside and announced.
    void a_huge_file_is_kept_aside()
    {
        // The content is valid JSON with a usable goal, so its size is the one reason to refuse
        // it. It is 16 + 2097152 + 2 = 2097170 bytes long, about twice the limit of 1048576.
        const QString path = m_dir.filePath("huge.json");
        QByteArray big = "{\"study_goal\": \"";
        big += QByteArray(2 * 1024 * 1024, 'x');
        big += "\"}";
        write_file(path, big);
        const Loaded l = load(path);
        QCOMPARE(l.values, Values {});
        QVERIFY(l.moved_to.startsWith(path + ".broken-"));
        // Comparing sizes shows that the file was set aside whole, not cut at the limit where
        // reading stopped.
        QCOMPARE(QFileInfo(l.moved_to).size(), big.size());
        QCOMPARE(l.problems, QStringList { "the settings file is larger than 1048576 bytes" });
    }

    // Settings are read through a link but never written through one: what it points to stays.
    void a_linked_file_is_never_written_through()
    {
        // The target and the link lie in different folders, so the test can tell the file that was
        // read from the path that was named.
        const QString target = m_dir.filePath("elsewhere.json");
        write_file(target, "{\"study_goal\": \"linked\"}");
        const QString path = m_dir.filePath("linked/settings.json");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(QFile::link(target, path));
        Loaded l = load(path);
        QCOMPARE(l.values.study_goal, QStringLiteral("linked"));
        l.values.study_goal = "changed";
        const auto saved = save(path, l.values);
        QVERIFY(!saved);
        QVERIFY2(saved.error().contains("is a symbolic link"), qPrintable(saved.error()));
        // Writing a new file and renaming it over the link would leave the target unharmed but
        // replace the link. This check rules that out, and the bytes compared below rule out
        // writing through it.
        QVERIFY(QFileInfo(path).isSymLink());
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{\"study_goal\": \"linked\"}"));
    }

    // An earlier version's file is taken over once, and never over a file already in the new place.
    void an_old_file_moves_once_data()
    {
        QTest::addColumn<bool>("old_exists");
        QTest::addColumn<bool>("new_exists");
        QTest::addColumn<bool>("moved");
        QTest::newRow("only the old file") << true << false << true;
        QTest::newRow("both: the new one stays, the old one too") << true << true << false;
        QTest::newRow("only the new file") << false << true << false;
        QTest::newRow("neither") << false << false << false;
    }
    void an_old_file_moves_once()
    {
        QFETCH(bool, old_exists);
        QFETCH(bool, new_exists);
        QFETCH(bool, moved);
        // A fresh folder for each row: with `m_dir`, the file moved by the first row would still
        // be there for the later ones.
        QTemporaryDir dir;
        const QString from = dir.filePath("Preferences/attentivore/settings.json");
        // Where there is only an old file, nothing has made the new folder, so `adopt_old_file`
        // has to create it, space in the name included.
        const QString to = dir.filePath("Application Support/attentivore/settings.json");
        if (old_exists) {
            QDir().mkpath(QFileInfo(from).absolutePath());
            write_file(from, "{\"study_goal\": \"old\"}");
        }
        if (new_exists) {
            QDir().mkpath(QFileInfo(to).absolutePath());
            write_file(to, "{\"study_goal\": \"new\"}");
        }
        const auto adopted = adopt_old_file(from, to);
        QVERIFY(adopted);
        // Two answers are folded together here: the call succeeded, and its value says whether a
        // file was moved. Nothing to move is a success holding false, not an error.
        QCOMPARE(*adopted, moved);
        // The old file is gone after a move and otherwise untouched. With both files present, it
        // stays although it is no longer read.
        QCOMPARE(QFileInfo::exists(from), old_exists && !moved);
        if (old_exists || new_exists)
            QCOMPARE(load(to).values.study_goal, new_exists ? QStringLiteral("new") : QStringLiteral("old"));
        // A second start finds nothing to move.
        QCOMPARE(*adopt_old_file(from, to), false);
    }

    void an_old_file_that_cannot_move_is_reported()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath("old/settings.json");
        QDir().mkpath(QFileInfo(from).absolutePath());
        write_file(from, "{}");
        // A plain file stands where a folder would have to be made. That fails for any account,
        // whereas a folder without write permission would not stop a test run as root.
        write_file(dir.filePath("a file"), "not a folder");
        const auto adopted = adopt_old_file(from, dir.filePath("a file/attentivore/settings.json"));
        QVERIFY(!adopted);
        QVERIFY2(adopted.error().contains(QStringLiteral("cannot be created")), qPrintable(adopted.error()));
        QVERIFY(QFileInfo::exists(from));
    }

    // The key handed over by the launcher: taken from a file private to this account, which is
    // then removed; anything else is refused and left where it is.
    void key_handover_data()
    {
        // An empty `problem` marks the row in which the key is accepted. The key itself holds an
        // `=`, so the line must be split at its first one: `GROQ_API_KEY` and `gsk_a=b`.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("problem");
        QTest::newRow("private") << QByteArray("GROQ_API_KEY=gsk_a=b\nATTENTIVORE_LLM_API_KEY=second\n") << 0600 << false << "";
        QTest::newRow("readable by others") << QByteArray("GROQ_API_KEY=gsk_a=b\n") << 0644 << false << "not private to this account";
        // One foreign line spoils the whole file. Neither that variable nor the good key before it
        // may reach the environment.
        QTest::newRow("another variable") << QByteArray("GROQ_API_KEY=gsk_a=b\nLD_PRELOAD=/tmp/x.so\n") << 0600 << false
                                          << "something other than the key variables";
        // The file behind the link has the right mode and content, so being reached through a link
        // is the one thing wrong with it.
        QTest::newRow("a link") << QByteArray("GROQ_API_KEY=gsk_a=b\n") << 0600 << true << "cannot be opened";
        QTest::newRow("readable by the group") << QByteArray("GROQ_API_KEY=gsk_a=b\n") << 0640 << false << "not private to this account";
        QTest::newRow("writable by the group") << QByteArray("GROQ_API_KEY=gsk_a=b\n") << 0620 << false << "not private to this account";
        QTest::newRow("writable by others") << QByteArray("GROQ_API_KEY=gsk_a=b\n") << 0602 << false << "not private to this account";
        QTest::newRow("empty") << QByteArray() << 0600 << false << "it is empty";
        QTest::newRow("a carriage return") << QByteArray("GROQ_API_KEY=gsk_a=b\r\n") << 0600 << false << "carriage return";
        // The length has to be given, because a bare literal would end at its NUL. The 21 bytes
        // are 13 for the name and its `=`, 5 for `gsk_a`, the NUL and `=b`; the line break is left
        // out.
        QTest::newRow("a NUL") << QByteArray("GROQ_API_KEY=gsk_a\0=b\n", 21) << 0600 << false << "NUL";
        QTest::newRow("no key") << QByteArray("GROQ_API_KEY=\n") << 0600 << false << "names GROQ_API_KEY with no key";
    }
    void key_handover()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString file = dir.filePath("keys");
        // The mode is set after writing, with chmod, which the umask does not touch, so the file
        // has exactly the row's bits.
        write_file(file, content);
        ::chmod(QFile::encodeName(file).constData(), mode_t(mode));
        const QString named = link ? dir.filePath("link") : file;
        if (link)
            QVERIFY(QFile::link(file, named));
        // Both variables may be set in the shell that runs the tests. Left there, they would look
        // like keys taken from the file.
        qunsetenv("GROQ_API_KEY");
        qunsetenv("ATTENTIVORE_LLM_API_KEY");
        qputenv("ATTENTIVORE_KEY_FILE", QFile::encodeName(named));
        const auto said = config::key_handover::take();
        // The variable goes away whether the file was accepted or refused, so the path is not
        // handed on to programs started later or tried a second time.
        QVERIFY(!qEnvironmentVariableIsSet("ATTENTIVORE_KEY_FILE"));
        if (problem.isEmpty()) {
            QVERIFY(!said);
            QCOMPARE(qgetenv("GROQ_API_KEY"), QByteArray("gsk_a=b"));
            QCOMPARE(qgetenv("ATTENTIVORE_LLM_API_KEY"), QByteArray("second"));
            QVERIFY(!QFileInfo::exists(file));
        } else {
            QVERIFY(said);
            QVERIFY2(said->contains(problem), qPrintable(*said));
            // The message may name the file and the variable but no part of the key, not even its
            // beginning.
            QVERIFY(!said->contains(QStringLiteral("gsk_a")));
            QVERIFY(!qEnvironmentVariableIsSet("GROQ_API_KEY"));
            QVERIFY(!qEnvironmentVariableIsSet("LD_PRELOAD"));
            QVERIFY(QFileInfo::exists(file));
        }
        qunsetenv("GROQ_API_KEY");
        qunsetenv("ATTENTIVORE_LLM_API_KEY");
        // Nothing handed over: nothing to say.
        QVERIFY(!config::key_handover::take());
    }

    // A restart through the launcher hands the key over the other way: a new file private to this
    // account, which the new instance takes as it takes the launcher's; none when no key is set.
    void key_handed_to_a_restart()
    {
        QTemporaryDir dir;
        qunsetenv("ATTENTIVORE_LLM_API_KEY");
        qunsetenv("GROQ_API_KEY");
        // With no key set the call succeeds with an empty name, which tells "nothing to hand over"
        // from a failure to write.
        QCOMPARE(config::key_handover::hand_over(dir.path()), QString());
        QVERIFY(QDir(dir.path()).isEmpty());

        qputenv("GROQ_API_KEY", "gsk_a=b");
        const auto file = config::key_handover::hand_over(dir.path());
        QVERIFY(file && file->startsWith(dir.path() + "/attentivore-key."));
        // Qt reports the owner's rights twice, as Owner and as User, so both pairs are masked out.
        // Any bit left would be an execute bit or a right of the group or of others.
        QCOMPARE(QFileInfo(*file).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), QFile::Permissions());
        // Without this, the key found after `take` could be the one that was set before, and the
        // test would pass with a file that holds nothing.
        qunsetenv("GROQ_API_KEY");
        qputenv("ATTENTIVORE_KEY_FILE", QFile::encodeName(*file));
        QVERIFY(!config::key_handover::take());
        QCOMPARE(qgetenv("GROQ_API_KEY"), QByteArray("gsk_a=b"));
        QVERIFY(!QFileInfo::exists(*file));
        qunsetenv("GROQ_API_KEY");

        // A key holding a line break is not handed over: its second line would be a variable of
        // its own in the file.
        qputenv("GROQ_API_KEY", "gsk_a\nATTENTIVORE_LLM_BASE_URL=https://elsewhere.example");
        // The answer is the same as with no key set: an empty name, no error and no file, so a
        // restart can go on without the key.
        QCOMPARE(config::key_handover::hand_over(dir.path()), QString());
        QVERIFY(QDir(dir.path()).isEmpty());
        qunsetenv("GROQ_API_KEY");

        // Nowhere to write it: said, and no key in the words.
        qputenv("GROQ_API_KEY", "gsk_a=b");
        const auto nowhere = config::key_handover::hand_over(dir.filePath("missing"));
        // Cleared before the checks, since a failing one returns and would leave the variable set
        // for later tests.
        qunsetenv("GROQ_API_KEY");
        QVERIFY(!nowhere);
        QVERIFY(nowhere.error().contains("no key file could be made") && !nowhere.error().contains("gsk_"));
    }

    // Odd files where the user's files go: read without blocking (a FIFO with no writer would
    // hold `open` for good), refused with a clear problem, and left where they are.
    void odd_files_at_start_up_data()
    {
        // The device row uses `/dev/zero`, which can be read without end. A read that waited on
        // the FIFO or went on to the end of the device would show as a test that does not finish.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handover");
        QTest::newRow("settings: a FIFO") << "fifo" << false;
        QTest::newRow("settings: a folder") << "folder" << false;
        QTest::newRow("settings: a device") << "device" << false;
        QTest::newRow("key hand-over: a FIFO") << "fifo" << true;
        QTest::newRow("key hand-over: a folder") << "folder" << true;
    }
    void odd_files_at_start_up()
    {
        QFETCH(QString, kind);
        QFETCH(bool, handover);
        QTemporaryDir dir;
        QString path = dir.filePath("odd");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else
            path = QStringLiteral("/dev/zero");
        if (handover) {
            qputenv("ATTENTIVORE_KEY_FILE", QFile::encodeName(path));
            const auto said = config::key_handover::take();
            QVERIFY(said);
            // Either wording will do: an odd file may be turned away when it is opened or when its
            // type is looked at.
            QVERIFY2(said->contains(QStringLiteral("not a file")) || said->contains(QStringLiteral("cannot be opened")), qPrintable(*said));
            QVERIFY(!qEnvironmentVariableIsSet("GROQ_API_KEY"));
        } else {
            const Loaded l = load(path);
            QCOMPARE(l.problems, QStringList { path + QStringLiteral(" is not a file; the settings are not read from it") });
            // This differs from a broken file, which is renamed. Something that is not a regular
            // file is left under its own name, with the defaults in use.
            QVERIFY(l.moved_to.isEmpty());
            QCOMPARE(l.values, Values {});
        }
        QVERIFY(QFileInfo::exists(path));
    }

    // `load` collects the members it does not know in `unknown`, and `save` writes them back only
    // if it is given them. A caller that saves without this third argument leaves them out.
    void unknown_members_survive_a_save()
    {
        const QString path = m_dir.filePath("future.json");
        write_file(path, "{\"study_goal\": \"a\", \"theme\": \"light\"}");
        Loaded l = load(path);
        l.values.study_goal = "b";
        QVERIFY(save(path, l.values, l.unknown));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(o["theme"].toString(), QStringLiteral("light"));
        QCOMPARE(o["study_goal"].toString(), QStringLiteral("b"));
    }

    void the_environment_wins_over_the_file()
    {
        const QString path = m_dir.filePath("env.json");
        write_file(path, "{\"study_goal\": \"from the file\", \"screenshot_max_side\": 1000}");
        // Points the current settings at this file. The getters in `config::settings` read from
        // there, and the empty path at the end of the test lets go of it again.
        reset_for_tests(path);
        qunsetenv("ATTENTIVORE_STUDY_GOAL");
        qunsetenv("ATTENTIVORE_SCREENSHOT_MAX_SIDE");
        QCOMPARE(config::settings::study_goal(), QStringLiteral("from the file"));
        QCOMPARE(config::settings::screenshot_max_side(), 1000);
        qputenv("ATTENTIVORE_STUDY_GOAL", "from the environment");
        qputenv("ATTENTIVORE_SCREENSHOT_MAX_SIDE", "800");
        // Nothing is reloaded after the variable was set, so the getters have to look at the
        // environment when they are called, not once at the start.
        QCOMPARE(config::settings::study_goal(), QStringLiteral("from the environment"));
        QCOMPARE(config::settings::screenshot_max_side(), 800);
        // The variables have to go before the change below is tested. While one is set it would
        // win, and `study_goal()` would not show the changed value.
        qunsetenv("ATTENTIVORE_STUDY_GOAL");
        qunsetenv("ATTENTIVORE_SCREENSHOT_MAX_SIDE");
        // A change is saved and used at once.
        Values v = current();
        v.study_goal = "changed";
        QVERIFY(change(v));
        // `change` has two effects, checked one by one: this line reads the settings held in
        // memory, the next one the file.
        QCOMPARE(config::settings::study_goal(), QStringLiteral("changed"));
        QCOMPARE(load(path).values.study_goal, QStringLiteral("changed"));
        reset_for_tests({});
    }
};

// These tests need no window system, so the main function makes a plain core application and they
// run without a display.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
