// The relay link through the real Qt Bluetooth central, against BlueZ emulated on a private
// D-Bus (tests/ble). One process runs one scenario, named by ATTENTIVORE_BLE_SCENARIO, because
// Qt keeps its system-bus connection for the life of the process.
#include "app/ble.h"
#include "support/capture.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace app::ble;

namespace {

constexpr std::chrono::milliseconds LIMIT { 2000 };
const QString RELAY_PATH = QStringLiteral("/org/bluez/hci0/dev_C0_FF_EE_00_00_01");

} // namespace

class TestBleBluez : public QObject {
    Q_OBJECT
    QString m_scenario;
    QTemporaryDir m_dir;
    qint64 m_daemon = 0, m_mock = 0;

    QStringList calls() const
    {
        QFile f(m_dir.filePath("relay.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }

private slots:
    void initTestCase()
    {
        m_scenario = qEnvironmentVariable("ATTENTIVORE_BLE_SCENARIO", QStringLiteral("ok"));
        QProcess rig;
        rig.start(QFINDTESTDATA("ble/start_rig"), { m_scenario, m_dir.filePath("relay.log") });
        QVERIFY(rig.waitForFinished(30000));
        QVERIFY2(rig.exitCode() == 0, rig.readAllStandardError().constData());
        const QStringList lines = QString::fromUtf8(rig.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        m_daemon = lines[1].toLongLong();
        m_mock = lines[2].toLongLong();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", lines[0].toUtf8());
    }

    void cleanupTestCase()
    {
        for (qint64 pid : { m_mock, m_daemon })
            if (pid > 0)
                ::kill(pid_t(pid), SIGTERM);
    }

    void relay()
    {
        OutputCapture out;
        auto central = make_qt_central(WaitPolicy { LIMIT, {} });
        BleClientCache cache;
        const QStringList found { "Scanning for attentivore...", "Found device: Attentivore Relay" };
        auto on = send_ble_command(*central, "ON", cache);

        if (m_scenario == "ok" || m_scenario == "read_fail" || m_scenario == "read_hang") {
            QVERIFY(on);
            QCOMPARE(out.out(), found + QStringList({ "Relay turned ON" }));
            // Details are found without reading any value.
            QVERIFY(!calls().contains("ReadValue"));
            // The cached link is used without a new look.
            out.clear();
            QVERIFY(send_ble_command(*central, "off", cache));
            QCOMPARE(out.out(), QStringList({ "Relay turned OFF" }));
            QCOMPARE(calls().count("StartDiscovery"), 1);
            QCOMPARE(calls().filter("WriteValue"), QStringList({ "WriteValue ON", "WriteValue OFF" }));
            if (m_scenario != "ok")
                return;
            // A link that dropped is looked for afresh and replaced.
            QDBusInterface device(QStringLiteral("org.bluez"), RELAY_PATH, QStringLiteral("org.bluez.Device1"),
                                  QDBusConnection::systemBus());
            QVERIFY(device.call(QStringLiteral("Disconnect")).type() != QDBusMessage::ErrorMessage);
            QTRY_VERIFY_WITH_TIMEOUT(!*(*cache.handle)->is_connected(), 5000);
            out.clear();
            QVERIFY(send_ble_command(*central, "ON", cache));
            QCOMPARE(out.out(), found + QStringList({ "Relay turned ON" }));
            QCOMPARE(calls().count("StartDiscovery"), 2);
            // At the end a light left ON goes OFF, and the link is let go.
            out.clear();
            switch_off_and_release(*central, cache);
            QCOMPARE(out.out(), QStringList({ "Relay turned OFF" }));
            QVERIFY(!cache.handle);
            QCOMPARE(calls().filter("WriteValue").last(), QStringLiteral("WriteValue OFF"));
            // The relay gone, a miss sees only what its own look found: not found, after the look.
            QDBusInterface adapter(QStringLiteral("org.bluez"), QStringLiteral("/org/bluez/hci0"), QStringLiteral("org.bluez.Adapter1"),
                                   QDBusConnection::systemBus());
            QVERIFY(adapter.call(QStringLiteral("RemoveDevice"), QVariant::fromValue(QDBusObjectPath(RELAY_PATH))).type()
                    != QDBusMessage::ErrorMessage);
            out.clear();
            QVERIFY(send_ble_command(*central, "ON", cache));
            QCOMPARE(out.out(), QStringList({ "Scanning for attentivore...", "Device attentivore not found" }));
        } else if (m_scenario == "absent") {
            QVERIFY(on);
            QCOMPARE(out.out(), QStringList({ "Scanning for attentivore...", "Device attentivore not found" }));
            // Each miss is a fresh look of its own.
            out.clear();
            QVERIFY(send_ble_command(*central, "ON", cache));
            QCOMPARE(out.out(), QStringList({ "Scanning for attentivore...", "Device attentivore not found" }));
            QCOMPARE(calls().count("StartDiscovery"), 2);
            QTRY_COMPARE_WITH_TIMEOUT(calls().count("StopDiscovery"), 2, 5000); // the stop is sent without waiting
            QVERIFY(!cache.handle);
        } else if (m_scenario == "drop") {
            // Whether the drop is seen while the services are looked at or at the write, the
            // light is not reported switched and the next call looks for the relay again.
            QCOMPARE(out.out(), found);
            QTRY_VERIFY_WITH_TIMEOUT(!cache.handle || !*(*cache.handle)->is_connected(), 5000);
            out.clear();
            (void)send_ble_command(*central, "ON", cache);
            QCOMPARE(out.out().value(0), QStringLiteral("Scanning for attentivore..."));
        } else if (m_scenario == "connect_error" || m_scenario == "connect_hang" || m_scenario == "unresolved") {
            // No working link: nothing written, nothing cached, the next call tries again.
            QVERIFY(on);
            QCOMPARE(out.out(), found);
            QVERIFY(!cache.handle);
            QVERIFY(calls().filter("WriteValue").isEmpty());
        } else if (m_scenario == "no_characteristic") {
            QVERIFY(on);
            QCOMPARE(out.out(), found);
            QVERIFY(cache.handle.has_value());
            QVERIFY(calls().filter("WriteValue").isEmpty());
        } else if (m_scenario == "write_fail") {
            QVERIFY(!on);
            QCOMPARE(out.out(), found);
            QVERIFY(cache.handle.has_value());
            QCOMPARE(calls().filter("WriteValue"), QStringList({ "WriteValue ON" }));
        } else {
            QFAIL(qPrintable("unknown scenario " + m_scenario));
        }
    }
};

QTEST_GUILESS_MAIN(TestBleBluez)
#include "test_ble_bluez.moc"
