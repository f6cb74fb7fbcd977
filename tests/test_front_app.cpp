// The front application read in-process from a real X server (Xvfb), which a window manager
// would tell; here `xfront` plays that part.
#include "platform/front_app.h"
#include "support/xvfb.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Runs the helper program against one display and waits for its end, so what it set on the server
// is there when the caller reads next. A failed check in here marks the test failed but returns
// only from this function.
void xfront(const QString& display, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child gets this value. The test's own process learns the display from a separate
    // `qputenv`, which is why callers do both.
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ATTENTIVORE_XFRONT), args);
    QVERIFY(p.waitForFinished(60'000));
    QCOMPARE(p.exitCode(), 0);
}

} // namespace

class TestFrontApp : public QObject {
    Q_OBJECT
private slots:
    // Under Wayland a window's word is checked against its process: a stand-in that says it is
    // Chromium is its own program.
    void an_activated_window_is_named_by_its_process_data()
    {
        // `claimed` is what the window says of itself, `program` and `comm` are what is known of
        // its process, and `name` is what should come out.
        QTest::addColumn<QString>("claimed");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("comm");
        QTest::addColumn<QString>("name");
        QTest::newRow("chromium") << "Chromium" << "chromium" << "chromium" << "Chromium";
        // A program name that is longer than the claim still bears it out, and the window's own
        // spelling is the one shown.
        QTest::newRow("firefox esr") << "Firefox" << "firefox-esr" << "firefox-esr" << "Firefox";
        // Case and spaces do not count in the comparison: "Text Editor" agrees with `texteditor`.
        QTest::newRow("a name of two words") << "Text Editor" << "texteditor" << "texteditor" << "Text Editor";
        // When claim and process disagree the program's name wins, and not `comm`: the result is
        // `python3.11`, not `python3`.
        QTest::newRow("a stand-in that says it is chromium") << "Chromium" << "python3.11" << "python3" << "python3.11";
        QTest::newRow("a stand-in that says it is code") << "code" << "python3.11" << "python3" << "python3.11";
        // With an empty `program` the claim is checked against `comm` instead, and `firefox-esr`
        // bears "Firefox" out.
        QTest::newRow("a program that can't be read: its own name") << "Firefox" << "" << "firefox-esr" << "Firefox";
        // With neither to check against, the claim is not taken on trust.
        QTest::newRow("nothing to go by") << "Chromium" << "" << "" << "Unknown";
    }
    void an_activated_window_is_named_by_its_process()
    {
        QFETCH(QString, claimed);
        QFETCH(QString, program);
        QFETCH(QString, comm);
        QFETCH(QString, name);
        QCOMPARE(platform::activated_app_name(claimed, program, comm), name);
    }

    void names_the_active_windows_application_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        QTest::newRow("its class") << QStringList { "Zotero" } << "Zotero";
        // The process is this test itself, so the expected name is that of the test executable and
        // has to follow if the target is renamed.
        QTest::newRow("no class: its process") << QStringList { "", QString::number(::getpid()) } << "test_front_app";
        QTest::newRow("no active window") << QStringList { "none" } << "Unknown";
    }
    void names_the_active_windows_application()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        Xvfb x;
        QVERIFY(!x.display.isEmpty());
        // `read_front_app` takes no display argument, so the variable must be set before the read.
        qputenv("DISPLAY", x.display.toLatin1());
        xfront(x.display, arguments);
        const auto read = platform::read_front_app();
        QVERIFY2(read, qPrintable(read.error()));
        QCOMPARE(read->name, name);
        QCOMPARE(read->names, QStringList { name });
    }

    // The window itself, for the page reader: its process and its title as the window manager
    // shows it (UTF-8).
    void tells_the_window_its_process_and_title()
    {
        Xvfb x;
        QVERIFY(!x.display.isEmpty());
        qputenv("DISPLAY", x.display.toLatin1());
        // The long dash is outside ASCII, so a title read in the wrong encoding would not compare
        // equal.
        const QString title = QStringLiteral("Lecture 3 — Mozilla Firefox");
        xfront(x.display, { QStringLiteral("firefox-esr"), QString::number(::getpid()), title });
        const auto read = platform::read_front_app();
        QVERIFY2(read, qPrintable(read.error()));
        QCOMPARE(read->name, QStringLiteral("firefox-esr"));
        QCOMPARE(read->window.pid, qint64(::getpid()));
        QCOMPARE(read->window.title, title);
        QCOMPARE(read->window.app, QStringLiteral("firefox-esr"));
        QVERIFY(read->window.id != 0);
        // No geometry was passed to the helper above, so these are the bounds its window has by
        // default.
        QCOMPARE(platform::front_window_bounds(), std::optional<QRect>(QRect(0, 0, 10, 10)));
        // Where it is: what chooses the screen to capture.
        xfront(x.display, { QStringLiteral("Lecture"), QString::number(::getpid()), title, QStringLiteral("400x300+840+100") });
        // The geometry reads width x height + x + y, while `QRect` takes x, y, width, height:
        // "400x300+840+100" becomes (840, 100, 400, 300).
        QCOMPARE(platform::front_window_bounds(), std::optional<QRect>(QRect(840, 100, 400, 300)));
        xfront(x.display, { QStringLiteral("none") });
        QCOMPARE(platform::front_window_bounds(), std::nullopt);
    }

    // The X server going away is an error, not the end of the program; the next one is found.
    void a_lost_server_is_reported_and_a_new_one_used()
    {
        {
            // The inner scope ends this server while DISPLAY still names it, so the read after the
            // scope meets a server that has gone.
            Xvfb x;
            qputenv("DISPLAY", x.display.toLatin1());
            xfront(x.display, { QStringLiteral("First") });
            // One read has to succeed first; otherwise the next would only show a display that
            // never answered.
            QCOMPARE(platform::read_front_app()->name, QStringLiteral("First"));
        }
        const auto lost = platform::read_front_app();
        QVERIFY(!lost);
        QVERIFY2(lost.error().contains(QStringLiteral("X server")), qPrintable(lost.error()));
        Xvfb again;
        qputenv("DISPLAY", again.display.toLatin1());
        xfront(again.display, { QStringLiteral("Second") });
        const auto read = platform::read_front_app();
        QVERIFY2(read, qPrintable(read.error()));
        QCOMPARE(read->name, QStringLiteral("Second"));
    }
};

// No GUI application object is made, so the test program needs no display of its own before it
// starts a server.
QTEST_GUILESS_MAIN(TestFrontApp)
#include "test_front_app.moc"
