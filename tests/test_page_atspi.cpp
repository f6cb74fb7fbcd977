// The rules of the Linux page reader: which pages are the browser's own, which document belongs
// to the window in front, and when a page read a moment ago is still the page; and the reader
// against a stand-in browser that answers with wrong types. (The reader itself runs against real
// browsers in test_browsers.)
#include "platform/linux/page_atspi.h"
#include "platform/script_runner.h"

#include <QProcess>
#include <QTest>

#include <atomic>
#include <thread>

using namespace platform::atspi;

namespace {

// Starts the stand-in browser in `mode` (tests/a11y/standin_browser.py); true once its names are
// taken on the bus.
bool start_standin(QProcess& browser, const QString& mode)
{
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(ATTENTIVORE_STANDIN_BROWSER), mode });
    if (!browser.waitForStarted())
        return false;
    QByteArray said;
    while (!said.contains("ready") && browser.state() == QProcess::Running)
        if (browser.waitForReadyRead(30'000))
            said += browser.readAll();
    return said.contains("ready");
}

// A read of the stand-in's window, as the front window names it.
platform::PageRequest standin_window(const QProcess& browser, const QString& title)
{
    platform::PageRequest request;
    request.window.id = 7;
    request.window.pid = browser.processId();
    request.window.title = title;
    return request;
}

} // namespace
using std::chrono::milliseconds;

class TestPageAtspi : public QObject {
    Q_OBJECT
private slots:
    void a_document_belongs_to_its_window_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("chromium") << "https://a.example/" << "Lecture 3" << "Lecture 3 - Chromium" << true;
        QTest::newRow("firefox") << "https://a.example/" << "Lecture 3" << "Lecture 3 — Mozilla Firefox" << true;
        QTest::newRow("no title yet") << "https://a.example/" << "" << "a.example - Chromium" << true;
        QTest::newRow("another tab's document") << "https://b.example/" << "Cats" << "Lecture 3 - Chromium" << false;
        QTest::newRow("still loading: no address") << "" << "Lecture 3" << "Lecture 3 - Chromium" << false;
        QTest::newRow("an address of spaces") << "  " << "" << "Lecture 3 - Chromium" << false;
        QTest::newRow("the title's case differs") << "https://a.example/" << "lecture 3" << "Lecture 3 - Chromium" << false;
        QTest::newRow("the title further on in the window's") << "https://a.example/" << "Lecture 3" << "Notes on Lecture 3 - Chromium" << false;
        const QString long_title = QStringLiteral("Lecture 3: ") + QString(300, QLatin1Char('x'));
        QTest::newRow("a long title cut, with an ellipsis") << "https://a.example/" << long_title << long_title.left(120) + "… — Mozilla Firefox" << true;
        QTest::newRow("a long title cut, then the browser") << "https://a.example/" << long_title << long_title.left(120) + " — Mozilla Firefox" << true;
        QTest::newRow("a long title cut to the window's end") << "https://a.example/" << long_title << long_title.left(200) << true;
        QTest::newRow("too little of it shown") << "https://a.example/" << long_title << "Lecture 3: xxx… — Mozilla Firefox" << false;
        QTest::newRow("a long start shared, then another title") << "https://a.example/" << long_title << long_title.left(100) + "y - Chromium" << false;
        QTest::newRow("firefox's new tab, no address yet") << "" << "New Tab" << "Mozilla Firefox" << true;
        QTest::newRow("a new tab named in the window") << "about:newtab" << "New Tab" << "New Tab — Mozilla Firefox" << true;
        QTest::newRow("a new tab, another page's window") << "" << "New Tab" << "Lecture 3 — Mozilla Firefox" << false;
    }
    void a_document_belongs_to_its_window()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, window);
        QFETCH(bool, belongs);
        QCOMPARE(belongs_to_window(url, title, window), belongs);
    }

    // Where each browser puts the document's address.
    void the_document_address_data()
    {
        QTest::addColumn<QStringList>("attributes"); // name, value, name, value, …
        QTest::addColumn<QString>("address");
        QTest::newRow("chromium") << QStringList { "URI", "https://a.example/", "tag", "#document" } << "https://a.example/";
        QTest::newRow("firefox") << QStringList { "DocURL", "https://b.example/", "tag", "document" } << "https://b.example/";
        QTest::newRow("both: chromium's first") << QStringList { "DocURL", "https://b.example/", "URI", "https://a.example/" } << "https://a.example/";
        QTest::newRow("blanks around it") << QStringList { "URI", "  https://a.example/\n" } << "https://a.example/";
        QTest::newRow("neither") << QStringList { "tag", "document" } << "";
    }
    void the_document_address()
    {
        QFETCH(QStringList, attributes);
        QFETCH(QString, address);
        QMap<QString, QString> map;
        for (qsizetype i = 0; i + 1 < attributes.size(); i += 2)
            map.insert(attributes[i], attributes[i + 1]);
        QCOMPARE(document_address(map), address);
    }

    // The reader's calls together never hold the monitor past its cycle's second.
    void the_read_fits_in_a_cycle()
    {
        QVERIFY(platform::page_engine_limit() > std::chrono::milliseconds(CALL_LIMIT_MS));
        QVERIFY(platform::page_engine_limit() < std::chrono::seconds(1));
    }

    // A page read is given again without asking while the window and its title stay, for a while.
    void a_recent_read_is_kept_data()
    {
        QTest::addColumn<quint32>("window");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("after_ms");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the same, at once") << 7u << "Lecture" << 0 << true;
        QTest::newRow("the same, a moment before the reread") << 7u << "Lecture" << int(REREAD.count()) - 1 << true;
        QTest::newRow("the same, at the reread") << 7u << "Lecture" << int(REREAD.count()) << false;
        QTest::newRow("another title") << 7u << "Cats" << 0 << false;
        QTest::newRow("another window") << 8u << "Lecture" << 0 << false;
        QTest::newRow("no window") << 0u << "Lecture" << 0 << false;
    }
    void a_recent_read_is_kept()
    {
        QFETCH(quint32, window);
        QFETCH(QString, title);
        QFETCH(int, after_ms);
        QFETCH(bool, kept);
        const auto at = std::chrono::steady_clock::time_point(std::chrono::hours(1));
        const Remembered last { 7, QStringLiteral("Lecture"), QStringLiteral("https://a.example/"), at };
        const auto got = still_current(last, window, title, at + milliseconds(after_ms));
        QCOMPARE(got.has_value(), kept);
        if (kept)
            QCOMPARE(*got, QStringLiteral("https://a.example/"));
        // Nothing was read yet: always asked.
        QVERIFY(!still_current(Remembered {}, 0, QString(), at));
    }

    // Without a session bus there is nothing to ask or switch on, and it says so; with one that
    // has the accessibility bus (a private one), switching on is seen at once.
    void the_switch()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") == QLatin1StringView("standin"))
            QSKIP("the stand-in browser owns the accessibility bus here");
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") == QLatin1StringView("present")) {
            QCOMPARE(accessibility_enabled(), std::optional<bool>(false));
            const auto error = enable_accessibility();
            QVERIFY2(!error, qPrintable(error.value_or(QString())));
            QCOMPARE(accessibility_enabled(), std::optional<bool>(true));
            return;
        }
        QString why;
        QVERIFY(!accessibility_enabled(&why));
        QVERIFY(!why.isEmpty());
        const auto error = enable_accessibility();
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
    }

    // Where the X server names no window in front, the watcher of activations starts without
    // holding its caller, however slowly a browser with hundreds of frames answers.
    void the_activation_watcher_starts_without_waiting()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") != QLatin1StringView("standin"))
            QSKIP("needs a private session bus for the stand-in browser (test_page_atspi_standin)");
        QProcess browser;
        QVERIFY(start_standin(browser, QStringLiteral("frames")));
        std::atomic<bool> answered = false;
        std::thread asker([&answered] {
            (void)last_activated();
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10'000);
        asker.join();
        browser.kill();
        browser.waitForFinished();
    }

    // Whatever answers on the bus may answer with any type: a reply of the wrong type for any call
    // reads as no answer (a page that can't be read), never as a crash. Against a stand-in browser
    // on a private bus (tests/a11y/standin_browser.py), one wrong call per row.
    void wrong_reply_types_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("answer");
        const QString lecture = QStringLiteral("Lecture - Browser");
        const QString page = QStringLiteral("\"https://example.org/lecture\"");
        const QString none = QStringLiteral("\"\"");
        const int answered = int(platform::ScriptOutcome::Kind::Answered);
        const int not_on_bus = int(platform::ScriptOutcome::Kind::NotOnBus);
        const int access_off = int(platform::ScriptOutcome::Kind::AccessOff);
        QTest::newRow("every answer right") << "good" << lecture << answered << page;
        QTest::newRow("the bus's address as a number") << "address-u" << lecture << access_off << QString();
        for (const char* wrong : { "a(ss)", "aas", "empty-aas", "s" }) {
            const QString w = QString::fromLatin1(wrong);
            QTest::addRow("the registry's applications as %s", wrong) << "registry-children-" + w << lecture << not_on_bus << QString();
            QTest::addRow("the application's frames as %s", wrong) << "app-children-" + w << lecture << answered << none;
            QTest::addRow("the frame's relations as %s", wrong) << "relations-" + w << lecture << answered << none;
            QTest::addRow("the document's attributes as %s", wrong) << "attributes-" + w << lecture << answered << none;
            // The frame is then found by its state, as for a window whose title differs.
            QTest::addRow("the frame's state as %s", wrong) << "state-" + w << "Another window" << answered << none;
        }
        QTest::newRow("the frame's relations' targets as a(ss)") << "relations-a(ua(ss))" << lecture << answered << none;
        QTest::newRow("the document's attributes as a{sv}") << "attributes-a{sv}" << lecture << answered << none;
        QTest::newRow("the frame's state as u") << "state-u" << "Another window" << answered << none;
        // A name that is no text is no name: the frame is found by its state instead.
        QTest::newRow("the frame's name not in a variant") << "name-frame-s" << lecture << answered << page;
        QTest::newRow("the frame's name as a list") << "name-frame-variant-as" << lecture << answered << page;
        // A document's title that can't be read is no match for the window's.
        QTest::newRow("the document's name not in a variant") << "name-document-s" << lecture << answered << none;
        QTest::newRow("the document's name as a list") << "name-document-variant-as" << lecture << answered << none;
    }
    void wrong_reply_types()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") != QLatin1StringView("standin"))
            QSKIP("needs a private session bus for the stand-in browser (test_page_atspi_standin)");
        QFETCH(QString, mode);
        QFETCH(QString, window);
        QFETCH(int, kind);
        QFETCH(QString, answer);
        QProcess browser;
        QVERIFY(start_standin(browser, mode));

        const auto engine = platform::page_engine()();
        const platform::ScriptOutcome outcome = engine->run(standin_window(browser, window));
        QCOMPARE(int(outcome.kind), kind);
        if (!answer.isNull())
            QCOMPARE(outcome.text, answer);
        QCOMPARE(browser.state(), QProcess::Running);
        browser.kill();
        browser.waitForFinished();
    }

    // A browser that ends in the middle of any call is a page that can't be read, never a wait
    // past the read's limit or a crash.
    void a_browser_that_leaves_mid_call_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("window");
        const QString lecture = QStringLiteral("Lecture - Browser");
        for (const char* call : { "app-children", "relations", "attributes", "name-frame", "name-document" })
            QTest::addRow("in %s", call) << QStringLiteral("leave-") + QLatin1String(call) << lecture;
        // The state is asked only of a frame whose title is not the window's.
        QTest::newRow("in state") << "leave-state" << "Another window";
    }
    void a_browser_that_leaves_mid_call()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") != QLatin1StringView("standin"))
            QSKIP("needs a private session bus for the stand-in browser (test_page_atspi_standin)");
        QFETCH(QString, mode);
        QFETCH(QString, window);
        QProcess browser;
        QVERIFY(start_standin(browser, mode));
        platform::ScriptRunner runner(platform::page_engine());
        const platform::ScriptOutcome out = runner.run(standin_window(browser, window), platform::page_engine_limit(), [] { return false; });
        QVERIFY2(out.text != QStringLiteral("\"https://example.org/lecture\""), qPrintable(out.text));
        QVERIFY(browser.waitForFinished(10'000));
    }

    // A navigation that keeps the title (a history push, back and forward) is seen at the next
    // read: the document kept is asked for its address every time.
    void a_navigation_that_keeps_the_title()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") != QLatin1StringView("standin"))
            QSKIP("needs a private session bus for the stand-in browser (test_page_atspi_standin)");
        QProcess browser;
        QVERIFY(start_standin(browser, QStringLiteral("navigate")));
        const auto engine = platform::page_engine()();
        const platform::PageRequest request = standin_window(browser, QStringLiteral("Lecture - Browser"));
        QCOMPARE(engine->run(request).text, QStringLiteral("\"https://example.org/lecture\""));
        QCOMPARE(engine->run(request).text, QStringLiteral("\"https://example.org/lecture?id=42\""));
        browser.kill();
        browser.waitForFinished();
    }

    // A flood of activations costs the watcher no calls: its memory stays flat, and the window
    // that said so last is the one in front.
    void an_activation_flood()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") != QLatin1StringView("standin"))
            QSKIP("needs a private session bus for the stand-in browser (test_page_atspi_standin)");
        (void)last_activated(); // the watcher runs before the flood begins
        const auto resident_kb = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            return qint64(-1);
        };
        const qint64 before = resident_kb();
        QProcess browser;
        QVERIFY(start_standin(browser, QStringLiteral("flood")));
        QByteArray said;
        while (!said.contains("flooded") && browser.state() == QProcess::Running)
            if (browser.waitForReadyRead(30'000))
                said += browser.readAll();
        QVERIFY(said.contains("flooded"));
        QTRY_VERIFY_WITH_TIMEOUT(last_activated() && last_activated()->pid == browser.processId(), 30'000);
        QCOMPARE(last_activated()->title, QStringLiteral("Lecture - Browser"));
        const qint64 after = resident_kb();
        QVERIFY2(after - before < 32 * 1024, qPrintable(QStringLiteral("%1 kB, then %2 kB").arg(before).arg(after)));
        browser.kill();
        browser.waitForFinished();
    }

    // A browser that answers slowly, never, or with hundreds of frames holds one worker at a
    // time, and that worker ends with the read's wait: the next reads find it gone.
    void a_slow_browser_holds_one_worker_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("250 ms a call") << "slow";
        QTest::newRow("no answer") << "hang";
        QTest::newRow("400 frames, 250 ms a call") << "frames";
    }
    void a_slow_browser_holds_one_worker()
    {
        if (qEnvironmentVariable("ATTENTIVORE_TEST_A11Y") != QLatin1StringView("standin"))
            QSKIP("needs a private session bus for the stand-in browser (test_page_atspi_standin)");
        QFETCH(QString, mode);
        QProcess browser;
        QVERIFY(start_standin(browser, mode));

        platform::ScriptRunner runner(platform::page_engine());
        const platform::PageRequest request = standin_window(browser, QStringLiteral("Lecture - Browser"));
        const auto read = [&] { return runner.run(request, platform::page_engine_limit(), [] { return false; }); };
        for (int i = 0; i < 5; ++i) {
            const platform::ScriptOutcome out = read();
            QVERIFY2(out.kind == platform::ScriptOutcome::Kind::TimedOut || out.kind == platform::ScriptOutcome::Kind::Answered,
                     qPrintable(out.text));
        }
        QVERIFY(runner.workers_started() <= 2);
        // The worker left waiting ends with its read's wait, not with the browser's answers.
        // (Each read has effects: once one finds the worker gone, it is not read again.)
        bool ended = false;
        QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = read().text != QStringLiteral("the last read is still waiting for the browser")), 10'000);
        QCOMPARE(browser.state(), QProcess::Running);
        browser.kill();
        browser.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestPageAtspi)
#include "test_page_atspi.moc"
