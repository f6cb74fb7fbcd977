// Whether anybody is there: the rule over injected readings, then the Linux sources for real —
// the idle time of an X server of the test's own, reset by input sent through XTest, and logind
// emulated on a private system bus.
#include "platform/presence.h"
#include "support/xvfb.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QTest>

using namespace std::chrono_literals;
using platform::presence::Reading;

namespace {

// A private bus with logind's stand-in on it, holding one session "c1".
struct LogindRig {
    QProcess daemon;
    QProcess mock;
    QString address;
    // The bus comes first because the mock needs its address. If the daemon doesn't start, the
    // address stays empty and the mock is not started, which the test checks before anything else.
    LogindRig()
    {
        daemon.start(QStringLiteral("dbus-daemon"), { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!daemon.waitForStarted())
            return;
        // The daemon prints its address as one line, so this waits for a whole line. It also stops
        // when the daemon ends or stays silent for a minute; the address may then be empty.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(60'000)) {
        }
        address = QString::fromLatin1(daemon.readLine()).trimmed();
        // Only the mock's environment is changed here; the test process is pointed at this bus
        // later, just before it makes its source.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        mock.setProcessEnvironment(env);
        mock.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                                                         QStringLiteral("--template"), QStringLiteral("logind") });
        // A started process has not necessarily taken its name on the bus yet, hence the polling
        // of up().
        mock.waitForStarted();
    }
    // The mock goes before the bus it is connected to, and each is waited for so that no process
    // outlives the rig.
    ~LogindRig()
    {
        mock.kill();
        mock.waitForFinished();
        daemon.kill();
        daemon.waitForFinished();
    }
    // Qt hands back the existing connection for a name already in use, so repeated calls share one
    // connection instead of opening a new one each time.
    QDBusConnection bus() const { return QDBusConnection::connectToBus(address, QStringLiteral("rig")); }
    // Blocks for up to 10 s. A failure comes back as a message of error type, not as an exception,
    // so a caller that cares must look at type().
    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& args = {}) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), path, interface, method);
        m.setArguments(args);
        return bus().call(m, QDBus::Block, 10'000);
    }
    bool up() const
    {
        return call(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")).type()
            == QDBusMessage::ReplyMessage;
    }
};

const QString MANAGER_PATH = QStringLiteral("/org/freedesktop/login1");
// The mock's own control interface, used to do what the real logind would do by itself: add a
// session, change a property, send a signal.
const QString MOCK = QStringLiteral("org.freedesktop.DBus.Mock");

} // namespace

// The slots run in order in one process and share its environment. A test that depends on DISPLAY
// or the bus address must therefore set or clear it before making its source.
class TestPresence : public QObject {
    Q_OBJECT
private slots:
    void away_or_not_data()
    {
        QTest::addColumn<int>("idle");      // seconds since the last input; -1: no source for it
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("asleep");
        QTest::addColumn<bool>("switched_out"); // another user's session is at the console
        QTest::addColumn<bool>("playback"); // a program keeps the display awake
        QTest::addColumn<int>("threshold"); // seconds; 0: input rule off
        QTest::addColumn<QString>("reason"); // empty: there
        QTest::addColumn<bool>("playback_asked");
        QTest::newRow("typing") << 2 << false << false << false << false << 300 << "" << false;
        QTest::newRow("idle just under") << 299 << false << false << false << false << 300 << "" << false;
        // The threshold is inclusive: 299 s of 300 is still there, 300 s is away. The reason gives
        // 300 s as 5 min, but 3 s in seconds.
        QTest::newRow("idle at the threshold") << 300 << false << false << false << false << 300 << "no input for 5 min" << true;
        // Playback is looked up only once the input rule would say away, and then overrules it.
        QTest::newRow("idle, a lecture playing") << 3600 << false << false << false << true << 300 << "" << true;
        QTest::newRow("idle, seconds threshold") << 3 << false << false << false << false << 3 << "no input for 3 s" << true;
        QTest::newRow("idle, rule off") << 3600 << false << false << false << false << 0 << "" << false;
        QTest::newRow("no idle source") << -1 << false << false << false << false << 300 << "" << false;
        QTest::newRow("locked while typing") << 0 << true << false << false << false << 300 << "screen locked" << false;
        QTest::newRow("locked, rule off") << 0 << true << false << false << false << 0 << "screen locked" << false;
        // Playback excuses missing input only; a lock counts regardless, so it isn't even asked
        // about.
        QTest::newRow("locked during playback") << 3600 << true << false << false << true << 300 << "screen locked" << false;
        QTest::newRow("asleep") << 0 << false << true << false << false << 300 << "asleep" << false;
        // When several causes hold, sleep is named before the lock, and the lock before another
        // user's session.
        QTest::newRow("asleep and locked") << 0 << true << true << false << false << 300 << "asleep" << false;
        QTest::newRow("another user at the console") << 0 << false << false << true << false << 300 << "another user is at the computer" << false;
        QTest::newRow("another user, idle here") << 3600 << false << false << true << false << 300 << "another user is at the computer" << false;
        QTest::newRow("locked, then switched away") << 0 << true << false << true << false << 300 << "screen locked" << false;
    }
    void away_or_not()
    {
        QFETCH(int, idle);
        QFETCH(bool, locked);
        QFETCH(bool, asleep);
        QFETCH(bool, switched_out);
        QFETCH(bool, playback);
        QFETCH(int, threshold);
        QFETCH(QString, reason);
        QFETCH(bool, playback_asked);
        Reading r;
        // A negative number leaves the idle time unset, which is how a reading says that it has no
        // source for it.
        if (idle >= 0)
            r.idle = std::chrono::seconds(idle);
        r.locked = locked;
        r.asleep = asleep;
        r.switched_out = switched_out;
        // Records whether the rule called back at all, since the rows also fix when playback may
        // be asked about.
        bool asked = false;
        const auto got = platform::presence::away_reason(r, std::chrono::seconds(threshold), [&] {
            asked = true;
            return playback;
        });
        QCOMPARE(got.value_or(QString()), reason);
        QCOMPARE(asked, playback_asked);
        // Only absence for want of input counts the threshold's stretch before it as away too.
        QCOMPARE(got && platform::presence::only_input_missing(r), got && got->startsWith("no input"));
    }

    // The X server's idle time grows without input, and input sent through XTest resets it.
    void x11_idle_time()
    {
        Xvfb x;
        QVERIFY(!x.display.isEmpty());
        qputenv("DISPLAY", x.display.toLatin1());
        auto source = platform::presence::system_source();
        // Looks for X11 among the sources rather than for an exact list, as the machine running
        // the test may offer logind too.
        QVERIFY(source->in_use().join(',').contains("X11"));
        // The idle time has to build up to 2 s first, so that the drop after the key press can be
        // told from a value that was low all along.
        QTRY_VERIFY_WITH_TIMEOUT(source->read().idle.value_or(0s) >= 2s, 30'000);
        QProcess key;
        // Shift alone types nothing but counts as input. The tool inherits DISPLAY from this
        // process and so reaches the test's own server.
        key.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("shift") });
        QVERIFY(key.waitForFinished(30'000));
        QCOMPARE(key.exitCode(), 0);
        QVERIFY(source->read().idle.value() < 2s);
        qunsetenv("DISPLAY");
    }

    // Without an X server or logind there is simply no source, and nobody is ever away.
    void no_sources()
    {
        qunsetenv("DISPLAY");
        // Clearing the variable would fall back to the machine's real system bus; an address that
        // leads nowhere rules that out.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus");
        auto source = platform::presence::system_source();
        QCOMPARE(source->in_use(), QStringList {});
        const Reading r = source->read();
        // A missing source reads as not locked and not asleep, never as away.
        QVERIFY(!r.idle && !r.locked && !r.asleep);
        QVERIFY(!source->playback());
    }

    // logind: the session's LockedHint (not the Lock request), its Active (false while another
    // user's session has the seat), the manager's PrepareForSleep, and an inhibitor that blocks idle.
    void logind()
    {
        // Declared before the source, so the bus is still running when the source is destroyed.
        LogindRig rig;
        QVERIFY(!rig.address.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(rig.up(), 30'000);
        QCOMPARE(rig.call(MANAGER_PATH, MOCK, QStringLiteral("AddSession"),
                          { QStringLiteral("c1"), QStringLiteral("seat0"), uint(1000), QStringLiteral("student"), true })
                     .type(),
                 QDBusMessage::ReplyMessage);
        const QString session = QStringLiteral("/org/freedesktop/login1/session/c1");
        qunsetenv("DISPLAY");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", rig.address.toLatin1());
        // Names the mock's session as this process's own; like the bus address, it is set before
        // the source is made.
        qputenv("XDG_SESSION_ID", "c1");
        auto source = platform::presence::system_source();
        QCOMPARE(source->in_use(), QStringList { "screen lock, user switching and sleep (logind)" });
        QVERIFY(!source->read().locked && !source->read().asleep && !source->read().switched_out);

        // A lock request alone is not the lock: the hint is.
        rig.call(session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
        rig.call(session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"), { true });
        // A change made over the bus may take a moment to show in a reading, so it is polled, with
        // the event loop running between tries.
        QTRY_VERIFY_WITH_TIMEOUT(source->read().locked, 30'000);
        rig.call(session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"), { false });
        QTRY_VERIFY_WITH_TIMEOUT(!source->read().locked, 30'000);

        // Another user switched in, then back.
        const auto active = [&](bool on) {
            // Changes the property and announces it as changed, as logind does when the seat
            // passes to another session.
            rig.call(session, MOCK, QStringLiteral("UpdateProperties"),
                     { QStringLiteral("org.freedesktop.login1.Session"), QVariantMap { { QStringLiteral("Active"), on } } });
        };
        active(false);
        QTRY_VERIFY_WITH_TIMEOUT(source->read().switched_out, 30'000);
        // Being switched out must not read as a lock; the two are told apart in the reason given.
        QVERIFY(!source->read().locked);
        active(true);
        QTRY_VERIFY_WITH_TIMEOUT(!source->read().switched_out, 30'000);

        // The signal carries true before the machine sleeps and false after it wakes. The mock
        // takes the arguments as a list of variants matching the signature "b", so the one bool
        // travels inside a list.
        const auto sleep = [&](bool starting) {
            rig.call(MANAGER_PATH, MOCK, QStringLiteral("EmitSignal"),
                     { QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                       QVariant::fromValue(QVariantList { starting }) });
        };
        sleep(true);
        QTRY_VERIFY_WITH_TIMEOUT(source->read().asleep, 30'000);
        sleep(false);
        QTRY_VERIFY_WITH_TIMEOUT(!source->read().asleep, 30'000);

        // Shows that nothing holds the display awake beforehand, so the later yes comes from the
        // inhibitor.
        QVERIFY(!source->playback());
        // The first argument is a colon-separated list, so idle has to be found beside sleep.
        const QDBusMessage held = rig.call(MANAGER_PATH, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                                           { QStringLiteral("sleep:idle"), QStringLiteral("player"), QStringLiteral("a lecture"),
                                             QStringLiteral("block") });
        QCOMPARE(held.type(), QDBusMessage::ReplyMessage);
        // An inhibitor lasts as long as its descriptor is open, so the reply and this copy must
        // live until playback has been asked.
        const auto fd = held.arguments().first().value<QDBusUnixFileDescriptor>();
        QVERIFY(fd.isValid());
        QVERIFY(source->playback());
        qunsetenv("XDG_SESSION_ID");
        // The rig's bus ends with this function; nothing later in the process should look for it
        // or fall back to the real one.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus");
    }
};

// Needs no display to start, yet gives the tests the event loop that D-Bus signals are delivered
// through.
QTEST_GUILESS_MAIN(TestPresence)
#include "test_presence.moc"
