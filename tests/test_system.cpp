/*
 * Tests how the program asks the system what is in front and how it restarts itself, as one Qt
 * test class driven from a main without a GUI. Many slots set up a fake osascript whose output,
 * exit status, delay or death they choose, call the utils::system functions and check the value or
 * error that comes back. Others drive the consent gate, the browser scripts and the restart helper
 * directly. Slots ending in _data build the rows that the slot of the same name fetches.
 * Environment variables, raised notices and permission states are shared by the whole process, so
 * tests that count notices reset them first.
 */
#include "utils/notices.h"
#include "support/capture.h"
#include "support/fake_osascript.h"
#include "platform/front_app.h"
#include "platform/permissions.h"
#include "platform/programs.h"
#include "support/files.h"
#include "utils/system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "platform/automation.h"
#include "platform/autostart.h"

#include <condition_variable>
#include <mutex>

#include <thread>

#include <signal.h>

using namespace utils::system;

// Qt Test runs the private slots of one object in declaration order and calls init() before each
// row, so whatever a slot leaves in the environment or in the notices is still there for the next.
// init(), cleanupTestCase() and the _data slots are helpers and are not counted as tests.
class TestSystem : public QObject {
    Q_OBJECT
private slots:
    // The start at login's Exec line names the program as freedesktop's desktop entries quote
    // an argument, then with the value's own escapes: a path with spaces, quotes, dollars,
    // backslashes or percent signs starts that very program.
    void autostart_exec_line_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/attentivore" << "/usr/bin/attentivore";
        QTest::newRow("a space") << "/home/me/My Apps/attentivore" << "\"/home/me/My Apps/attentivore\"";
        // Two passes show in the expected text: quoting puts one backslash before the dollar and
        // the backquote, and the value's own escaping then doubles it. The C++ literal doubles
        // once more, so four backslashes here are two in the desktop entry.
        QTest::newRow("a dollar and a backquote") << "/opt/$x/`y`/attentivore" << "\"/opt/\\\\$x/\\\\`y\\\\`/attentivore\"";
        QTest::newRow("a quote") << "/opt/a\"b/attentivore" << "\"/opt/a\\\\\"b/attentivore\"";
        // The single backslash of the path becomes two by quoting and four by the value's escapes,
        // which the literal writes as eight.
        QTest::newRow("a backslash") << "/opt/a\\b/attentivore" << "\"/opt/a\\\\\\\\b/attentivore\"";
        // A lone percent sign would be read as the start of a field code in an Exec line, so it is
        // doubled. It does not call for quotes, which is why the expected text has none.
        QTest::newRow("a percent sign") << "/opt/100%/attentivore" << "/opt/100%%/attentivore";
    }
    void autostart_exec_line()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(platform::autostart::exec_argument(program), exec);
        // The newlines on both sides make this match a whole line, so the flag has to stand
        // outside the quoted program and be the last thing on it.
        QVERIFY(platform::autostart::desktop_entry(program).contains("\nExec=" + exec + " --at-login\n"));
    }

    // These are the osascript path's tests (the in-process path has its own).
    void init() { qputenv("ATTENTIVORE_PROBE", "osascript"); }
    // init() sets the variable again before each row, so a test may change or unset it without
    // disturbing the next one. This clears it once the last test is over.
    void cleanupTestCase() { qunsetenv("ATTENTIVORE_PROBE"); }

    void runs_osascript_with_the_program_text()
    {
        FakeOsascript fake;
        // The child prints JSON text and a newline. The quotes and the newline have to be gone
        // from the result and the letters lower-cased, so this answer comes back as google chrome.
        fake.answer("\"Google Chrome\"\n");
        auto name = get_active_app_name();
        QVERIFY(name);
        QCOMPARE(*name, QStringLiteral("google chrome"));
        // The fake counts arguments from 1, without the program's own name: -l, JavaScript, -e and
        // then the whole script as a single argument.
        QCOMPARE(fake.argc(), 4);
        QCOMPARE(fake.arg(1), QByteArray("-l"));
        QCOMPARE(fake.arg(2), QByteArray("JavaScript"));
        QCOMPARE(fake.arg(3), QByteArray("-e"));
        const QByteArray program = fake.arg(4);
        // The script is the body of a function whose result goes through JSON.stringify, so the
        // caller can decode one JSON value. The closing return null means that a script which
        // returns nothing still prints valid JSON, namely null, which app_name_failures expects to
        // be an error.
        QVERIFY(program.startsWith("var $params = {};JSON.stringify((function() {"));
        QVERIFY(program.endsWith(";return null;})());"));
        QVERIFY(program.contains("systemEvents.processes.whose({frontmost: true}).length > 0"));
        QVERIFY(program.contains("return 'Unknown'"));
    }

    // The key never reaches a child process.
    void children_get_no_key()
    {
        FakeOsascript fake;
        fake.answer("\"Notes\"\n");
        // The variables are set in this very process because a child inherits its parent's
        // environment by default. They must be in place while the call below starts osascript.
        qputenv("GROQ_API_KEY", "gsk_child_secret");
        qputenv("ATTENTIVORE_LLM_API_KEY", "gsk_child_fallback");
        qputenv("ATTENTIVORE_STUDY_GOAL", "kept");
        auto name = get_active_app_name();
        // Cleared before the first check, since a failing QVERIFY returns from the slot at once
        // and would leave the variables set for the tests that follow.
        qunsetenv("GROQ_API_KEY");
        qunsetenv("ATTENTIVORE_LLM_API_KEY");
        qunsetenv("ATTENTIVORE_STUDY_GOAL");
        QVERIFY(name);
        const auto env = fake.environment();
        // Shows that the environment is filtered and not simply emptied: a child started with no
        // variables at all would pass the two checks below.
        QVERIFY(env.contains("ATTENTIVORE_STUDY_GOAL=kept"));
        // The value is searched for as well as the name, so a key passed on under some other
        // variable name is noticed too.
        QVERIFY(std::none_of(env.begin(), env.end(), [](const QByteArray& l) { return l.startsWith("GROQ_API_KEY=") || l.contains("gsk_child"); }));
        QVERIFY(std::none_of(env.begin(), env.end(), [](const QByteArray& l) { return l.startsWith("ATTENTIVORE_LLM_API_KEY="); }));
    }

    void app_name_data()
    {
        QTest::addColumn<QByteArray>("stdout_bytes");
        QTest::addColumn<QString>("expected");
        // This is the script's own fallback when no process is in front. It counts as a successful
        // answer and is lower-cased like any other name.
        QTest::newRow("no process in front") << QByteArray("\"Unknown\"") << "unknown";
        // The newline is still a JSON escape in the child's output, so the white space can be
        // trimmed only after decoding. Trimming the raw bytes would find nothing but the quotes at
        // the ends.
        QTest::newRow("blanks and capitals") << QByteArray("\"  Visual Studio Code \\n\"") << "visual studio code";
        // A no-break space and an em space, neither of them ASCII, so the trimming has to know
        // Unicode white space.
        QTest::newRow("unicode white space") << QByteArray("\"\\u00a0Notes\\u2003\"") << "notes";
        QTest::newRow("unicode lower-casing") << QByteArray("\"\\u00c9DITEUR\"") << QString::fromUtf8("\u00e9diteur");
    }
    void app_name()
    {
        QFETCH(QByteArray, stdout_bytes);
        QFETCH(QString, expected);
        FakeOsascript fake;
        fake.answer(stdout_bytes);
        QCOMPARE(get_active_app_name().value(), expected);
    }

    void app_name_failures_data()
    {
        QTest::addColumn<QByteArray>("stdout_bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("stderr_bytes");
        QTest::addColumn<QString>("needle");
        // With a failing status, the useful text is on standard error and has to find its way into
        // the error message.
        QTest::newRow("non-zero exit") << QByteArray() << 1 << QByteArray("execution error: Not authorized (-1743)") << "Not authorized (-1743)";
        // Valid JSON and exit status 0, yet a failure: the result must be a string, and null is
        // what the wrapped program prints when its script returns nothing.
        QTest::newRow("null output") << QByteArray("null\n") << 0 << QByteArray() << "not a JSON string";
        QTest::newRow("not JSON") << QByteArray("Safari\n") << 0 << QByteArray() << "not a JSON string";
        // Either part alone would be a valid JSON string. The output as a whole has to be exactly
        // one value.
        QTest::newRow("two values") << QByteArray("\"a\",\"b\"") << 0 << QByteArray() << "not a JSON string";
        // The bytes 0xff and 0xfe cannot occur in UTF-8. They get a message of their own, so the
        // encoding is checked separately from the JSON.
        QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\xfe\"") << 0 << QByteArray() << "not valid UTF-8";
    }
    void app_name_failures()
    {
        QFETCH(QByteArray, stdout_bytes);
        QFETCH(int, status);
        QFETCH(QByteArray, stderr_bytes);
        QFETCH(QString, needle);
        FakeOsascript fake;
        fake.answer(stdout_bytes, status, stderr_bytes);
        auto r = get_active_app_name();
        QVERIFY(!r);
        QVERIFY2(r.error().message.startsWith(QStringLiteral("JavaScript error: ")), qPrintable(r.error().message));
        QVERIFY2(r.error().message.contains(needle), qPrintable(r.error().message));
    }

    void missing_program()
    {
        FakeOsascript fake;
        fake.remove();
        const QByteArray path = qgetenv("PATH");
        // PATH is reduced to the fake's own folder, whose osascript has just been removed, so a
        // real one elsewhere on the machine's PATH is not found either.
        qputenv("PATH", fake.dir().toLocal8Bit());
        auto r = get_active_app_name();
        // Put back before the checks, because a failing check leaves the slot early and later
        // tests need the full PATH.
        qputenv("PATH", path);
        QVERIFY(!r);
        QVERIFY(r.error().message.startsWith(QStringLiteral("JavaScript error: could not start osascript")));
        QVERIFY(!get_browser_url(QStringLiteral("safari")));
    }

    void hung_run_is_killed()
    {
        FakeOsascript fake;
        fake.answer("\"Safari\"");
        fake.delay(30);
        QElapsedTimer timer;
        timer.start();
        auto r = run_jxa_script(front_app_script(), std::chrono::milliseconds(500));
        QVERIFY(!r);
        QVERIFY(r.error().message.contains(QStringLiteral("did not finish")));
        // The run is given half a second. Ten seconds leave ample room for a slow machine and
        // still show that the call did not go on waiting for the child.
        QVERIFY(timer.elapsed() < 10'000);
    }

    void stop_kills_a_running_osascript()
    {
        FakeOsascript fake;
        fake.answer("\"Safari\"");
        fake.delay(30);
        utils::StopSource stop;
        // The stop has to come from another thread, because this one is blocked inside
        // run_jxa_script. The short sleep gives osascript time to be started, so that a running
        // child is interrupted.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop.request_stop();
        });
        // The ordinary time limit is passed here, and the exact message checked below tells a stop
        // apart from a run that took too long.
        auto r = run_jxa_script(front_app_script(), JXA_TIME_LIMIT, stop.get_token());
        // Joined before any check: a failing QVERIFY returns from the slot, and destroying a
        // std::thread that is still joinable ends the whole process.
        stopper.join();
        QVERIFY(!r);
        QCOMPARE(r.error().message, QStringLiteral("osascript was stopped by shutdown"));
    }

    // The monitor runs probes on a plain thread with no event loop of its own.
    void runs_on_a_thread_without_an_event_loop()
    {
        FakeOsascript fake;
        fake.answer("\"Notes\"");
        std::expected<QString, utils::Error> r;
        // The result is written on the other thread and read here only after join(), so it needs
        // no lock.
        std::thread t([&] { r = run_jxa_script(front_app_script(), std::chrono::milliseconds(5000)); });
        t.join();
        // error() may be called only on a result that holds an error, so the message is chosen by
        // testing the result first.
        QVERIFY2(r, r ? "" : qPrintable(r.error().message));
        QCOMPARE(*r, QStringLiteral("Notes"));
    }

    void automation_refusal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refusal");
        QTest::newRow("English") << "execution error: Not authorized to send Apple events to System Events. (-1743)" << true;
        // The wording follows the system's language, so the number is the one thing the English,
        // German and Japanese rows have in common. Matching on English words would miss the other
        // two.
        QTest::newRow("German") << QString::fromUtf8("Ausführungsfehler: Keine Berechtigung zum Senden von Apple-Events an „System Events“. (-1743)")
                                << true;
        QTest::newRow("Japanese")
            << QString::fromUtf8("実行エラー: System EventsにApple Eventを送信する権限がありません。(-1743)") << true;
        // The parentheses are not required: the number also counts when it stands bare at the end
        // of the text.
        QTest::newRow("bare number at the end") << "error -1743" << true;
        QTest::newRow("other error") << "execution error: Can't get application \"Safari\". (-1728)" << false;
        // -17430 begins with -1743, so a plain substring search would take it for a refusal. The
        // number has to end where it is expected to.
        QTest::newRow("longer number") << "error (-17430)" << false;
        // The minus sign belongs to the number, so the same digits without it are some other
        // error.
        QTest::newRow("positive number") << "error (1743)" << false;
        QTest::newRow("empty") << "" << false;
    }
    void automation_refusal()
    {
        QFETCH(QString, text);
        QFETCH(bool, refusal);
        QCOMPARE(is_automation_refusal(text), refusal);
    }

    // The Automation consent before a browser's script: sent when allowed (or the system says
    // nothing useful), the notice when refused; when the system would ask, the prompt is opened
    // once, aside, and the page step waits (skipped, however many cycles) until it is answered.
    void consent_before_sending_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("step");
        using platform::automation::Answer;
        using platform::automation::Step;
        QTest::newRow("allowed") << int(Answer::Allowed) << int(Step::Send);
        QTest::newRow("refused") << int(Answer::Refused) << int(Step::Refused);
        // Skipped like "would ask", but with nothing to ask: the test also checks that no prompt
        // was started for this row.
        QTest::newRow("not running") << int(Answer::NotRunning) << int(Step::Skip);
        QTest::newRow("something else") << int(Answer::Other) << int(Step::Send);
        QTest::newRow("would ask") << int(Answer::WouldAsk) << int(Step::Skip);
        // As macOS answers once the student has refused: "would ask" without the prompt,
        // "refused" with it. After the prompt the script is sent, and its -1743 says refused.
        QTest::newRow("without prompt: would ask; with prompt: refused") << int(Answer::WouldAsk) << int(Step::Skip);
    }
    void consent_before_sending()
    {
        using namespace platform::automation;
        QFETCH(int, answer);
        QFETCH(int, step);
        // The prompt stays open until the test answers it.
        struct Fake final : Consent {
            // The mutex guards the three fields below. The condition variable works in both
            // directions: the fake tells the test that a prompt is open, and the test tells the
            // fake that it has been answered.
            std::mutex mutex;
            std::condition_variable cv;
            Answer answer = Answer::Allowed;
            bool prompt_open = false, answered = false;
            // Without ask_user this is a plain lookup that returns at once. With it the call
            // blocks until the test sets answered, as a prompt on the screen would, so the gate
            // has to make that call away from the thread that runs before_sending(), or the check
            // below would hang.
            Answer determine(const QString&, bool ask_user) override
            {
                std::unique_lock lock(mutex);
                if (!ask_user)
                    return answer;
                prompt_open = true;
                cv.notify_all();
                cv.wait(lock, [this] { return answered; });
                prompt_open = false;
                cv.notify_all();
                return answer;
            }
        };
        auto fake = std::make_shared<Fake>();
        fake->answer = Answer(answer);
        Gate gate(fake);
        QCOMPARE(int(gate.before_sending(QStringLiteral("safari"))), step);
        // The other answers are settled by the lookup alone, so no prompt may have been started.
        // The rest of the test concerns only the rows whose answer is WouldAsk.
        if (Answer(answer) != Answer::WouldAsk) {
            QCOMPARE(gate.prompts_started(), 0);
            return;
        }
        {
            // before_sending() can return before the prompt has been opened, so the test waits
            // here until determine() is really inside it. The predicate also covers a notification
            // sent before this wait began.
            std::unique_lock lock(fake->mutex);
            fake->cv.wait(lock, [&] { return fake->prompt_open; });
        }
        // Five more cycles while the prompt is open must each skip the step, and the count below
        // must stay at 1. A gate that did not remember its pending prompt would reach 6.
        for (int cycle = 0; cycle < 5; ++cycle)
            QCOMPARE(gate.before_sending(QStringLiteral("safari")), Step::Skip);
        QCOMPARE(gate.prompts_started(), 1);
        // What the cycle asks to know it waits (and changes nothing).
        QVERIFY(gate.asking(QStringLiteral("safari")));
        // The state is kept per browser: a prompt open for Safari does not make Firefox count as
        // being asked.
        QVERIFY(!gate.asking(QStringLiteral("firefox")));
        // Another browser is asked on its own.
        QCOMPARE(gate.before_sending(QStringLiteral("google chrome")), Step::Skip);
        QCOMPARE(gate.prompts_started(), 2);
        // The row's name selects the behaviour, so renaming a row can change what is tested. The
        // plain "refused" row has already returned above, which leaves only the last row to match
        // here.
        const bool refused_later = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("refused"));
        {
            std::unique_lock lock(fake->mutex);
            // Answered in the prompt; the lookup without it says what this row's system says.
            fake->answer = refused_later ? Answer::WouldAsk : Answer::Allowed;
            // Both open prompts, Safari's and Chrome's, wait on this one flag, so setting it
            // releases them together. It is set under the mutex so that neither can miss the
            // change between testing it and going to sleep.
            fake->answered = true;
            fake->cv.notify_all();
        }
        // The gate learns of the answer on another thread, so the check is repeated until it
        // holds. In the last row the lookup still says "would ask" and the step must be Send all
        // the same, because the prompt has been answered.
        QTRY_COMPARE(gate.before_sending(QStringLiteral("safari")), Step::Send);
        QVERIFY(!gate.asking(QStringLiteral("safari")));
        for (int cycle = 0; cycle < 5; ++cycle)
            QCOMPARE(gate.before_sending(QStringLiteral("safari")), Step::Send);
        // No prompt is opened again.
        QCOMPARE(gate.prompts_started(), 2);
    }

    // Firefox is sent no Apple event in-process on macOS (whose engine cannot read its pages); the
    // osascript path and Linux's engine ask it as any browser.
    void which_browsers_are_asked_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("osascript");
        QTest::addColumn<bool>("engine_reads_firefox");
        QTest::addColumn<bool>("asked");
        QTest::newRow("Firefox in-process on macOS") << "firefox" << false << false << false;
        QTest::newRow("Firefox through osascript") << "firefox" << true << false << true;
        QTest::newRow("Firefox on Linux") << "firefox" << false << true << true;
        // The same flags as in the first row with the opposite result, which shows that the
        // exception belongs to Firefox and does not come from the flags alone.
        QTest::newRow("Safari in-process on macOS") << "safari" << false << false << true;
    }
    void which_browsers_are_asked()
    {
        QFETCH(QString, browser);
        QFETCH(bool, osascript);
        QFETCH(bool, engine_reads_firefox);
        QFETCH(bool, asked);
        QCOMPARE(utils::system::asks_browser(browser, osascript, engine_reads_firefox), asked);
    }

    // An in-process script's failure is a refusal by its number, or by its message when the
    // component gives a rethrown refusal another number.
    void script_failure_kind_data()
    {
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("refused");
        // The message is empty, so the number has to be enough by itself.
        QTest::newRow("refused by number") << -1743L << "" << true;
        // Here the number says nothing of a refusal, and in the text (-1743) is followed by
        // (-2700). Looking only at the end of the message would miss it. The next row has the same
        // number without that text and is not a refusal.
        QTest::newRow("rethrown under -2700") << -2700L << "Error: Error: Not authorized to send Apple events to Safari. (-1743) (-2700)" << true;
        QTest::newRow("another script error") << -2700L << "Error: Can't get object. (-2700)" << false;
        QTest::newRow("no such application") << -1728L << "Can't get application \"Safari\". (-1728)" << false;
    }
    void script_failure_kind()
    {
        QFETCH(long, number);
        QFETCH(QString, message);
        QFETCH(bool, refused);
        QCOMPARE(platform::failure_kind(number, message) == platform::ScriptOutcome::Kind::Refused, refused);
    }

    // A refused run says where to allow it, and the dashboard is told once.
    void automation_refusal_is_reported_once()
    {
        OutputCapture out;
        // Notices last for the whole process, and app_name_failures has already run a refused
        // call. Without this reset the notice could count as already given, and the single line
        // expected below would not be printed.
        utils::notices::reset_for_tests();
        FakeOsascript fake;
        fake.answer("", 1, "execution error: Not authorized to send Apple events to System Events. (-1743)");
        // The error comes back from each of the three runs with the advice in it, while the
        // printed notice must appear once in total.
        for (int i = 0; i < 3; ++i) {
            auto r = get_active_app_name();
            QVERIFY(!r);
            QVERIFY2(r.error().message.contains(QStringLiteral("Privacy & Security → Automation")), qPrintable(r.error().message));
        }
        QVERIFY(utils::notices::raised(utils::notices::Notice::AutomationRefused));
        // Said once, on standard output: standard error keeps only the two error lines.
        QCOMPARE(out.out().filter(QStringLiteral("Automation Not Allowed: ")).size(), 1);
        QVERIFY(out.err().isEmpty());
        utils::notices::reset_for_tests();
    }

    void signal_killed_run_keeps_its_error_text()
    {
        FakeOsascript fake;
        fake.answer("", 0, "execution error: boom (-1)");
        // A process ended by a signal has no exit status of its own, so the failure must be seen
        // from the way it ended. What it had written to standard error by then still has to be in
        // the message.
        fake.die_by("KILL");
        auto r = run_jxa_script(front_app_script());
        QVERIFY(!r);
        QCOMPARE(r.error().message, QStringLiteral("osascript crashed: execution error: boom (-1)"));
    }

    // Each browser gets its own script, run through osascript.
    void browser_scripts_data()
    {
        // The rows pair the lower-case name, the form in which the front application is reported,
        // with the script's own text. The four differ in how they reach the page: Chrome and Brave
        // use activeTab, Firefox currentTab, and Safari its first document.
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::newRow("chrome") << "google chrome" << "var chrome = Application('Google Chrome');"
                                << "chrome.windows.length > 0 && chrome.windows[0].activeTab" << "chrome.windows[0].activeTab.url()";
        QTest::newRow("brave") << "brave browser" << "var brave = Application('Brave Browser');"
                               << "brave.windows.length > 0 && brave.windows[0].activeTab" << "brave.windows[0].activeTab.url()";
        QTest::newRow("firefox") << "firefox" << "var firefox = Application('Firefox');"
                                 << "firefox.windows.length > 0 && firefox.windows[0].currentTab"
                                 << "firefox.windows[0].currentTab.url()";
        QTest::newRow("safari") << "safari" << "var safari = Application('Safari');" << "safari.documents.length > 0"
                                << "safari.documents[0].url()";
    }
    void browser_scripts()
    {
        QFETCH(QString, app);
        QFETCH(QString, application);
        QFETCH(QString, condition);
        QFETCH(QString, value);
        FakeOsascript fake;
        fake.answer("\"https://a.example/\"");
        // The fake gives this answer whatever script it receives, so the URL shows only that the
        // output is passed through. The script itself is compared below.
        QCOMPARE(get_browser_url(app), std::optional<QString>("https://a.example/"));
        // The catch clause is tried by a JavaScript engine below.
        const QString var = application.section(QLatin1Char(' '), 1, 1);
        // The order is part of what is checked: the running() test stands before the first look at
        // windows or documents. The text ends at the opening of the catch clause, hence startsWith
        // below.
        const QString expected = QStringLiteral("try {\n  ") + application + QStringLiteral("\n  if (!") + var + QStringLiteral(".running()) return '';\n  if (") + condition
            + QStringLiteral(") {\n    return ") + value + QStringLiteral(";\n  }\n  return '';\n} catch (e) {\n");
        QVERIFY(QString::fromUtf8(fake.arg(4)).startsWith(QStringLiteral("var $params = {};JSON.stringify((function() {") + expected));
    }

    // The scripts themselves, run by a JavaScript engine against an application that fails: a
    // refusal leaves the script, any other failure reads as no page.
    void browser_script_lets_only_refusals_through_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<bool>("escapes");
        // The refusal is carried in errorNumber alone, as its text lacks the number. The next row
        // is the reverse, a plain Error with the number only in its text, so the script's catch
        // clause has to look at both.
        QTest::newRow("safari, refusal by number") << "safari" << "Object.assign(new Error('Not authorized'), {errorNumber: -1743})" << true;
        QTest::newRow("chrome, refusal in the text")
            << "google chrome" << "new Error('Error: Not authorized to send Apple events to Google Chrome. (-1743)')" << true;
        QTest::newRow("brave, refusal by number") << "brave browser" << "Object.assign(new Error('x'), {errorNumber: -1743})" << true;
        QTest::newRow("brave, no such object") << "brave browser" << "Object.assign(new Error('Can\\'t get object.'), {errorNumber: -1728})"
                                              << false;
        QTest::newRow("safari, not running") << "safari" << "Object.assign(new Error('Application isn\\'t running.'), {errorNumber: -600})"
                                             << false;
        QTest::newRow("chrome, longer number") << "google chrome" << "new Error('error (-17430)')" << false;
    }
    void browser_script_lets_only_refusals_through()
    {
        QFETCH(QString, app);
        QFETCH(QString, thrown);
        QFETCH(bool, escapes);
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("no JavaScript engine (node) on this machine: make bootstrap installs one on Linux");
        QProcess js;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The script travels in an environment variable and is read back with eval, so its quotes
        // and line breaks need no escaping inside the -e argument.
        env.insert(QStringLiteral("PROGRAM"), jxa_program(*browser_script(app)));
        js.setProcessEnvironment(env);
        // %1 becomes the row's JavaScript expression, so Application() throws that error at its
        // first call, which lies inside the script's try block. An error thrown again by the catch
        // clause reaches the outer catch and prints "escaped".
        js.start(node, { QStringLiteral("-e"), QStringLiteral("function Application() { throw %1; }\n"
                                                              "try { console.log(eval(process.env.PROGRAM)); } catch (e) { console.log('escaped'); }")
                                                  .arg(thrown) });
        QVERIFY(js.waitForFinished(60'000));
        const QString out = QString::fromUtf8(js.readAllStandardOutput()).trimmed();
        // A swallowed failure makes the script return an empty string, which JSON.stringify turns
        // into two quote characters. That pair of quotes is the expected output, and not an empty
        // line.
        QCOMPARE(out, escapes ? QStringLiteral("escaped") : QStringLiteral("\"\""));
    }

    // A browser that is not running is asked nothing more: no window, no document, no event that
    // would start it.
    void browser_script_leaves_a_closed_browser_alone()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("no JavaScript engine (node) on this machine: make bootstrap installs one on Linux");
        for (const char* app : { "safari", "google chrome", "brave browser", "firefox" }) {
            QProcess js;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PROGRAM"), jxa_program(*browser_script(QString::fromLatin1(app))));
            js.setProcessEnvironment(env);
            // windows and documents are getters, so merely reading one sets the flag, even if its
            // value goes unused. The flag is examined after eval has returned, since the left
            // operand is evaluated first, and any access adds " asked" to the output and fails the
            // comparison.
            js.start(node, { QStringLiteral("-e"),
                             QStringLiteral("let asked = false;\n"
                                            "function Application() { return { running: () => false, get windows() { asked = true; return []; }, "
                                            "get documents() { asked = true; return []; } }; }\n"
                                            "try { console.log(eval(process.env.PROGRAM) + (asked ? ' asked' : '')); } catch (e) { console.log('escaped'); }") });
            QVERIFY(js.waitForFinished(60'000));
            QCOMPARE(QString::fromUtf8(js.readAllStandardOutput()).trimmed(), QStringLiteral("\"\""));
        }
    }

    // A browser that refuses is named in its own notice and its permission reads "refused"; any
    // other failure says nothing; an answer reads "allowed".
    void browser_refusal_is_told_per_browser_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<int>("permission");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("state");
        const QByteArray refusal = "execution error: Error: Not authorized to send Apple events to it. (-1743)";
        const int refused = int(platform::State::Refused);
        QTest::newRow("safari refuses") << "safari" << int(platform::Permission::Safari) << refusal << 1 << "Safari" << refused;
        QTest::newRow("chrome refuses") << "google chrome" << int(platform::Permission::Chrome) << refusal << 1 << "Google Chrome" << refused;
        QTest::newRow("brave refuses") << "brave browser" << int(platform::Permission::Brave) << refusal << 1 << "Brave Browser" << refused;
        QTest::newRow("firefox refuses") << "firefox" << int(platform::Permission::Firefox) << refusal << 1 << "Firefox" << refused;
        // Any other failure tells nothing about the permission, so the state stays NotAsked and no
        // browser is named in a notice.
        QTest::newRow("safari fails otherwise") << "safari" << int(platform::Permission::Safari)
                                                << QByteArray("execution error: Error: boom (-1728)") << 1 << "" << int(platform::State::NotAsked);
        QTest::newRow("chrome answers") << "google chrome" << int(platform::Permission::Chrome) << QByteArray() << 0 << ""
                                        << int(platform::State::Allowed);
    }
    void browser_refusal_is_told_per_browser()
    {
        QFETCH(QString, app);
        QFETCH(int, permission);
        QFETCH(QByteArray, err);
        QFETCH(int, status);
        QFETCH(QString, named);
        QFETCH(int, state);
        OutputCapture out;
        // Both resets are needed before the run: notices and permission states outlive a test, and
        // the earlier rows and browser tests have used the same browsers.
        utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
        FakeOsascript fake;
        fake.answer(status == 0 ? "\"https://a.example/\"" : "", status, err);
        // Asked twice so that a repeated notice would show up in the counts below, which expect
        // one raised notice and one printed line. The returned URL does not matter here.
        for (int i = 0; i < 2; ++i)
            (void)get_browser_url(app);
        const auto raised = utils::notices::all_raised();
        if (named.isEmpty()) {
            QVERIFY(raised.empty());
        } else {
            QCOMPARE(raised.size(), std::size_t(1));
            // A raised notice is compared together with the browser's name, so the same kind of
            // notice for the wrong browser would fail.
            QCOMPARE(raised[0], (utils::notices::Raised { utils::notices::Notice::AutomationRefused, named }));
            QCOMPARE(out.out().filter(QStringLiteral("Automation Not Allowed: ")).size(), 1);
            QVERIFY(out.out().filter(QStringLiteral("Automation Not Allowed: "))[0].contains(named + QStringLiteral(" shows")));
        }
        // Kept for the Permissions section; a system that asks no permission for it says so, unless refused.
        const platform::PermissionInfo* info = platform::info(platform::Permission(permission));
        // info() may give a null pointer, which is treated like a permission the system does not
        // ask for.
        const bool asked = info && info->asked;
        // The expected state depends on the platform. For "chrome answers" it is Allowed where the
        // permission is asked for and NotNeeded elsewhere, while a refusal reads Refused in both
        // cases, because an actual refusal outweighs what the platform is known to ask.
        QCOMPARE(int(platform::state(platform::Permission(permission))),
                 asked || state == int(platform::State::Refused) ? state : int(platform::State::NotNeeded));
        QVERIFY(out.err().isEmpty());
        utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
    }

    void browser_url_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QByteArray>("stdout_bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("url");
        QTest::newRow("chrome tab") << "google chrome" << QByteArray("\" https://a.example/x \"") << 0 << true << "https://a.example/x";
        // An empty string is the script's way of saying that there is no page, so it becomes no
        // value at all.
        QTest::newRow("no window") << "safari" << QByteArray("\"\"") << 0 << false << "";
        // Differs from the row above: the answer is not empty until it is trimmed, so there is a
        // value and it is an empty string. The test for emptiness therefore comes before the
        // trimming.
        QTest::newRow("white space only") << "firefox" << QByteArray("\"   \"") << 0 << true << "";
        // A failed run looks the same to the caller as a missing page: no value and no reason.
        QTest::newRow("script failed") << "safari" << QByteArray() << 1 << false << "";
        QTest::newRow("null") << "safari" << QByteArray("null") << 0 << false << "";
    }
    void browser_url()
    {
        QFETCH(QString, app);
        QFETCH(QByteArray, stdout_bytes);
        QFETCH(int, status);
        QFETCH(bool, present);
        QFETCH(QString, url);
        FakeOsascript fake;
        fake.answer(stdout_bytes, status);
        auto r = get_browser_url(app);
        QCOMPARE(r.has_value(), present);
        if (present)
            QCOMPARE(*r, url);
    }

    // A restart: the helper waits for the ending process, then starts the program again with its
    // arguments as they are.
    void restart_waits_for_the_process_to_end()
    {
        QTemporaryDir dir;
        const QString fake = dir.filePath(QStringLiteral("again"));
        // Writes each argument on a line of its own into a file beside the script, so an argument
        // that was split, expanded or dropped on the way changes the file.
        write_file(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/started\"\n");
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess ending;
        ending.start(QStringLiteral("sleep"), { QStringLiteral("600") });
        QVERIFY(ending.waitForStarted());
        // A shell would split the first argument at its space, and would expand $HOME and end the
        // command at the semicolon in the second. Both have to arrive literally.
        const platform::Launch helper = platform::after_exit(ending.processId(), { fake, { QStringLiteral("two words"), QStringLiteral("$HOME;x") } });
        QProcess waiting;
        waiting.start(helper.program, helper.arguments);
        QVERIFY(waiting.waitForStarted());
        // While the old process lives, the helper must keep running and must not have started
        // anything. Both are checked, since a helper that had simply given up would leave no file
        // either.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("started"))));
        QCOMPARE(waiting.state(), QProcess::Running);
        ending.kill();
        // This also reaps the killed child. Until then its process id still exists, and the helper
        // could go on taking it for a living process.
        QVERIFY(ending.waitForFinished());
        QVERIFY(waiting.waitForFinished(60'000));
        QCOMPARE(read_file(dir.filePath(QStringLiteral("started"))), QByteArray("two words\n$HOME;x\n"));
    }

    // A key handed over in a file for the new start: kept when the command starts it, removed when
    // the command fails or is killed (nobody will take it then).
    void a_failed_restart_leaves_no_key_file_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("kept");
        QTest::newRow("started") << "exit 0" << true;
        QTest::newRow("failed") << "exit 3" << false;
        // $$ is the shell's own process id, so the script kills itself and ends by a signal,
        // without an exit status.
        QTest::newRow("killed") << "kill -9 $$" << false;
        QTest::newRow("no such program") << "" << false;
    }
    void a_failed_restart_leaves_no_key_file()
    {
        QFETCH(QString, command);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString key_file = dir.filePath(QStringLiteral("attentivore-key.test"));
        write_file(key_file, "GROQ_API_KEY=gsk_x\n");
        // The row with an empty command keeps this path, where no file exists, so the start itself
        // fails.
        QString program = dir.filePath(QStringLiteral("missing"));
        if (!command.isEmpty()) {
            program = dir.filePath(QStringLiteral("launcher"));
            write_file(program, "#!/bin/sh\n" + command.toUtf8() + "\n");
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // A process that has ended already: the helper goes on at once.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        // Read while the process object still has it: QProcess reports 0 once the process has
        // finished.
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const platform::Launch helper = platform::after_exit(pid, { program, {} });
        QProcess waiting;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The path of the key file reaches the helper through its environment, not through its
        // arguments.
        env.insert(QStringLiteral("ATTENTIVORE_KEY_FILE"), key_file);
        waiting.setProcessEnvironment(env);
        waiting.start(helper.program, helper.arguments);
        QVERIFY(waiting.waitForFinished(60'000));
        QCOMPARE(QFileInfo::exists(key_file), kept);
    }

    // Started by the macOS launcher, the program starts again through it, with its variables and
    // its output where it went; otherwise the system's own way. A launcher named by anything but
    // an absolute path to a program is not used.
    void how_the_program_starts_again_data()
    {
        QTest::addColumn<QString>("launcher"); // "program": an executable file of the test's
        QTest::addColumn<bool>("through");
        QTest::newRow("not launched") << "" << false;
        QTest::newRow("by the launcher") << "program" << true;
        QTest::newRow("a relative path") << "launch" << false;
        QTest::newRow("not a program") << "file" << false;
        QTest::newRow("gone") << "missing" << false;
        QTest::newRow("a folder") << "folder" << false;
    }
    void how_the_program_starts_again()
    {
        QFETCH(QString, launcher);
        QFETCH(bool, through);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("launch"));
        write_file(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write_file(dir.filePath(QStringLiteral("file")), "not a program\n");
        // Turns the row's word into the value of the variable. "launch" stays a bare name although
        // a file so called exists in the folder, so only "program" yields an absolute path to
        // something executable. An empty word leaves both launcher variables unset.
        const QString named = launcher == QLatin1String("program") ? program
            : launcher == QLatin1String("launch")                 ? QStringLiteral("launch")
            : launcher == QLatin1String("file")                   ? dir.filePath(QStringLiteral("file"))
            : launcher == QLatin1String("missing")                ? dir.filePath(QStringLiteral("missing"))
            : launcher == QLatin1String("folder")                 ? dir.path()
                                                                  : QString();
        // Starts out empty and not as a copy of the system's environment, so the test machine's
        // own variables cannot influence the result.
        QProcessEnvironment env;
        env.insert(QStringLiteral("ATTENTIVORE_STUDY_GOAL"), QStringLiteral("organic chemistry"));
        // An old value is planted on purpose: a start through the launcher has to replace it with
        // the current output, while the other rows must hand the environment back unchanged.
        env.insert(QStringLiteral("ATTENTIVORE_LAUNCH_OUT"), QStringLiteral("/stale/out"));
        if (!named.isEmpty()) {
            env.insert(QStringLiteral("ATTENTIVORE_LAUNCHER"), named);
            env.insert(QStringLiteral("ATTENTIVORE_LAUNCHER_OUT"), QStringLiteral("/dev/ttys003"));
        }
        const platform::Restart again = platform::restart_of(env);
        QCOMPARE(again.through_launcher, through);
        QCOMPARE(again.environment.value(QStringLiteral("ATTENTIVORE_STUDY_GOAL")), QStringLiteral("organic chemistry"));
        if (!through) {
            QCOMPARE(again.launch.program, platform::this_program_again().program);
            QCOMPARE(again.environment, env);
            return;
        }
        QCOMPARE(again.launch.program, program);
        // The launcher is told which program to start as its first argument, followed by this
        // run's arguments. mid(1) drops the program name that Qt keeps at the front of the list.
        QCOMPARE(again.launch.arguments, QStringList { QCoreApplication::applicationFilePath() } + QCoreApplication::arguments().mid(1));
        // The single output named by the launcher serves for both standard output and standard
        // error of the new instance.
        QCOMPARE(again.environment.value(QStringLiteral("ATTENTIVORE_LAUNCH_OUT")), QStringLiteral("/dev/ttys003"));
        QCOMPARE(again.environment.value(QStringLiteral("ATTENTIVORE_LAUNCH_ERR")), QStringLiteral("/dev/ttys003"));
        // The launcher names itself again to the new instance.
        QVERIFY(!again.environment.contains(QStringLiteral("ATTENTIVORE_LAUNCHER")));
        QVERIFY(!again.environment.contains(QStringLiteral("ATTENTIVORE_LAUNCHER_OUT")));
    }

    // Whether the restart's notice must say that variables don't carry over: only where the
    // system's own way starts the new instance without them (macOS), and some are set.
    void what_a_restart_loses_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("again_keeps");
        QTest::addColumn<bool>("loses");
        // Variables that any ordinary start has. They must not count as lost, or the notice would
        // appear after a start from the Finder.
        const QStringList none { QStringLiteral("HOME=/Users/student"), QStringLiteral("PATH=/usr/bin") };
        QTest::newRow("started from the Finder") << none << false << false;
        QTest::newRow("a study goal") << (none + QStringList { QStringLiteral("ATTENTIVORE_STUDY_GOAL=x") }) << false << true;
        QTest::newRow("a key") << (none + QStringList { QStringLiteral("GROQ_API_KEY=gsk_x") }) << false << true;
        QTest::newRow("a Qt variable") << (none + QStringList { QStringLiteral("QT_SCALE_FACTOR=2") }) << false << true;
        // This name also begins with ATTENTIVORE_, like the study goal, and yet must not count: a
        // test's own variable is nothing the user has set.
        QTest::newRow("a test's variable only") << (none + QStringList { QStringLiteral("ATTENTIVORE_TEST_RELAUNCH=x") }) << false << false;
        QTest::newRow("kept by the system's way") << (none + QStringList { QStringLiteral("ATTENTIVORE_STUDY_GOAL=x") }) << true << false;
        // The launcher hands the variables on, so nothing is lost even though again_keeps is
        // false. The value is an absolute path to an executable, as how_the_program_starts_again
        // requires.
        QTest::newRow("through the launcher")
            << (none + QStringList { QStringLiteral("ATTENTIVORE_STUDY_GOAL=x"), QStringLiteral("ATTENTIVORE_LAUNCHER=/bin/sh") }) << false
            << false;
    }
    void what_a_restart_loses()
    {
        QFETCH(QStringList, variables);
        QFETCH(bool, again_keeps);
        QFETCH(bool, loses);
        QProcessEnvironment env;
        // Splits at the first equals sign only: section 0 is the name, and everything from section
        // 1 on is the value, further equals signs included.
        for (const QString& v : variables)
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        QCOMPARE(platform::restart_loses_variables(env, again_keeps), loses);
    }

#ifdef Q_OS_LINUX
    // The helper "Restart Attentivore" starts holds no key, and runs no program found on PATH (a
    // planted `sleep` stays unused): it waits with the system's own.
    void the_restart_helper_holds_no_key()
    {
        QTemporaryDir dir;
        const QString planted = dir.filePath(QStringLiteral("sleep"));
        // The planted script leaves a mark and then becomes the real sleep, so a helper that
        // picked it up would work as usual and only the mark would give it away.
        write_file(planted, "#!/bin/sh\ntouch \"$(dirname \"$0\")/planted-ran\"\nexec /bin/sleep \"$@\"\n");
        QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("GROQ_API_KEY", "gsk_helper_must_not_hold_this");
        qputenv("ATTENTIVORE_TEST_RELAUNCH", dir.filePath(QStringLiteral("never-started")).toUtf8());
        const QByteArray path = qgetenv("PATH");
        // The planted folder goes first, so any lookup of sleep through PATH finds the planted one
        // before the system's.
        qputenv("PATH", dir.path().toUtf8() + ":" + path);
        qint64 pid = 0;
        // The key is still set in this process at this moment, so its absence from the helper has
        // to come from the environment built here.
        const bool started = platform::relaunch_after_exit(platform::restart_of(utils::system::child_environment()), &pid);
        qputenv("PATH", path);
        qunsetenv("GROQ_API_KEY");
        qunsetenv("ATTENTIVORE_TEST_RELAUNCH");
        QVERIFY(started && pid > 0);
        const auto read = [](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The helper's own waits: a child of it that is running `sleep`.
        const auto sleeper = [&]() -> QString {
            for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                // The command name in this file stands in parentheses and may itself contain
                // spaces or parentheses, so the fields are counted from the last closing one. For
                // "12 (sh) S 34 ..." the text from close + 2 is "S 34 ...", and field 1 is 34, the
                // parent's process id. Entries without such a line give an index of -1 and are
                // passed over.
                const QByteArray stat = read(QStringLiteral("/proc/%1/stat").arg(entry));
                const qsizetype close = stat.lastIndexOf(')');
                if (close > 0 && stat.mid(close + 2).split(' ').value(1).toLongLong() == pid)
                    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
            }
            return {};
        };
        // The helper needs a moment to get as far as its first sleep, so its child is polled for
        // with a generous limit.
        QTRY_VERIFY_WITH_TIMEOUT(!sleeper().isEmpty(), 60'000);
        const QString waited_with = sleeper();
        // Read while the helper is alive, because its entry under /proc goes away with the
        // process.
        const QByteArray environment = read(QStringLiteral("/proc/%1/environ").arg(pid));
        ::kill(pid_t(pid), SIGKILL);
        // An unreadable file would come back empty and make the two checks below pass without
        // showing anything.
        QVERIFY(!environment.isEmpty());
        QVERIFY(!environment.contains("GROQ_API_KEY"));
        QVERIFY(!environment.contains("gsk_helper_must_not_hold_this"));
        QVERIFY2(waited_with.endsWith(QStringLiteral("/sleep")) && !waited_with.startsWith(dir.path()), qPrintable(waited_with));
        // Needed beside the check on the running binary: the planted script ends by replacing
        // itself with /bin/sleep, so by then only this mark tells that it ran.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("planted-ran"))));
    }
#endif

    // The setting chooses how the front application is read: through osascript, or in-process
    // (the default), which starts nothing and says why it failed.
    void the_probe_setting_chooses_the_path()
    {
        FakeOsascript fake;
        fake.answer("\" Visual Studio Code \"");
        qputenv("ATTENTIVORE_PROBE", "osascript");
        const auto through = get_front_app();
        QVERIFY(through);
        QCOMPARE(through->name, QStringLiteral("visual studio code"));
        QCOMPARE(fake.calls(), 1);
#ifndef Q_OS_MACOS
        const QByteArray display = qgetenv("DISPLAY");
        // Without a display the in-process read has to fail on this platform, also on a
        // developer's desktop, so the outcome does not depend on where the test runs.
        qunsetenv("DISPLAY");
        // An empty setting has to behave like "auto", the in-process way.
        for (const char* value : { "auto", "" }) {
            qputenv("ATTENTIVORE_PROBE", value);
            const auto in_process = get_front_app();
            QVERIFY(!in_process);
            QVERIFY2(in_process.error().message.contains(QStringLiteral("X server")), qPrintable(in_process.error().message));
        }
        // Still the one call from the osascript run above: a failed in-process read does not fall
        // back to starting osascript.
        QCOMPARE(fake.calls(), 1);
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
#endif
        qunsetenv("ATTENTIVORE_PROBE");
    }

    // The names of a Mac application: the bundle's own name is printed; every name is matched.
    void app_names_data()
    {
        QTest::addColumn<QStringList>("given"); // executable, CFBundleName, localized name, bundle path
        QTest::addColumn<QStringList>("names");
        // The bundle's own name comes first, then the executable, the localized name and the
        // bundle's folder name without .app, with repeats dropped: Electron, Code, Code and the
        // path give Code, Electron, Visual Studio Code.
        QTest::newRow("visual studio code, old executable") << QStringList { "Electron", "Code", "Code", "/Applications/Visual Studio Code.app" }
                                                            << QStringList { "Code", "Electron", "Visual Studio Code" };
        QTest::newRow("visual studio code, new executable") << QStringList { "Code", "Code", "Code", "/Applications/Visual Studio Code.app" }
                                                            << QStringList { "Code", "Visual Studio Code" };
        QTest::newRow("wezterm") << QStringList { "wezterm-gui", "WezTerm", "WezTerm", "/Applications/WezTerm.app" }
                                 << QStringList { "WezTerm", "wezterm-gui" };
        // Empty names are left out, so the remaining two, which are equal, give a single entry.
        QTest::newRow("no bundle name") << QStringList { "python3.12", "", "python3.12", "" } << QStringList { "python3.12" };
        // The list is never left empty here, which lets a caller take the first name without
        // checking. The fallback is the same word the osascript path uses.
        QTest::newRow("nothing known") << QStringList { "", "", "", "" } << QStringList { "Unknown" };
    }
    void app_names()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, names);
        const platform::FrontApp app = platform::app_names(given[0], given[1], given[2], given[3]);
        QCOMPARE(app.name, names.first());
        QCOMPARE(app.names, names);
    }

    void unknown_browser_starts_nothing()
    {
        FakeOsascript fake;
        fake.answer("\"https://x\"");
        // Names are matched exactly in lower case, the form get_active_app_name() returns, so even
        // a supported browser is unknown when capitalised.
        QVERIFY(!get_browser_url(QStringLiteral("Safari")));
        QVERIFY(!get_browser_url(QStringLiteral("opera")));
        // The fake would have answered with a URL, so the count shows that the name was turned
        // down before any process was started.
        QCOMPARE(fake.calls(), 0);
    }
};

// Provides a main with a QCoreApplication, which QProcess and the application path used above rely
// on, and needs no display. The generated moc file has to be included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSystem)
#include "test_system.moc"
