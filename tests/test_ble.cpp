/*
 * Runs send_ble_command() against a scripted central that logs the calls made on it, then compares
 * the captured output, that log, the bytes written and the cache. A slot whose name ends in _data
 * fills the rows that the slot of the same name fetches. Central and cache are built anew inside
 * the test functions, so a link cached by one test is not seen by the next. Permission and notice
 * state lives outside those objects, so the test that changes it has to reset it. A search or
 * connection that fails still counts as success for the caller and shows up as absent output and
 * an empty cache, while a failed write comes back as an error.
 */
#include "app/ble.h"
#include "utils/notices.h"
#include "support/capture.h"
#include "support/fake_central.h"

#include <QBluetoothLocalDevice>
#include "platform/permissions.h"

#include <QTest>

using namespace app::ble;
using utils::Error;

using FakeCentral = fake::Central;

class TestBle : public QObject {
    Q_OBJECT
private slots:
    // The payload column holds what must reach the relay: "on" and "ON" both give the bytes ON, so
    // case is ignored on input and fixed on output. An empty payload stands for no write at all.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("ON") << "ON" << "Relay turned ON" << QByteArray("ON");
        QTest::newRow("on") << "on" << "Relay turned ON" << QByteArray("ON");
        QTest::newRow("Off") << "Off" << "Relay turned OFF" << QByteArray("OFF");
        // The command is not trimmed, so one leading blank is enough to miss both words.
        QTest::newRow("blank makes it invalid") << " ON" << "Invalid command. Use 'ON' or 'OFF'" << QByteArray();
        QTest::newRow("other word") << "blink" << "Invalid command. Use 'ON' or 'OFF'" << QByteArray();
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, printed);
        QFETCH(QByteArray, payload);
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        auto relay = central.add("relay", "Attentivore");
        QVERIFY(send_ble_command(central, command, cache));
        // The line about the command comes last, after the scan and the match, so a wrong word is
        // reported once the relay has been found.
        QCOMPARE(out.out(), QStringList({ "Scanning for attentivore...", "Found device: Attentivore", printed }));
        // An empty payload must become an empty list here; a list holding one empty array would
        // mean that a write of zero bytes took place.
        QCOMPARE(relay->written, payload.isEmpty() ? QList<QByteArray>() : QList<QByteArray>({ payload }));
        // Connected first, even for an invalid command.
        QVERIFY(central.log.all().contains("connect relay"));
        // The link is kept whatever the command was, so a valid command after a mistyped one needs
        // no scan.
        QVERIFY(cache.handle.has_value());
    }

    void search_order_and_settle_time()
    {
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        central.add("relay", "ATTENTIVORE-1");
        QVERIFY(send_ble_command(central, "ON", cache));
        // The log is compared as a whole, so an extra call fails as surely as a missing one. The
        // sleep has to sit between starting the scan and listing peripherals, and discovery has to
        // come before the write.
        QCOMPARE(central.log.all(), QStringList({ "create_manager", "adapters", "start_scan", "sleep 2000", "peripherals",
                                                  "properties relay", "connect relay", "discover relay", "write relay ON" }));
    }

    void name_matching_data()
    {
        // The column is optional because a peripheral may advertise no name, which is a different
        // case from a name that does not match.
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("capitals inside a longer name") << std::optional<QString>("My ATTENTIVORE Lamp") << true;
        QTest::newRow("exact") << std::optional<QString>("attentivore") << true;
        QTest::newRow("missing last letter") << std::optional<QString>("attentivor") << false;
        QTest::newRow("no local name") << std::optional<QString>() << false;
    }
    void name_matching()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(bool, matches);
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        central.add("p", name);
        QVERIFY(send_ble_command(central, "ON", cache));
        // Connecting succeeds here, so a filled cache is the sign that the name matched.
        QCOMPARE(cache.handle.has_value(), matches);
        if (!matches)
            QCOMPARE(out.out(), QStringList({ "Scanning for attentivore...", "Device attentivore not found" }));
    }

    void first_of_two_matches_is_connected_and_cached()
    {
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        // Listed first and without a name, this one must be passed over without ending the search.
        central.add("bare", std::nullopt);
        auto first = central.add("one", "attentivore A");
        auto second = central.add("two", "attentivore B");
        QVERIFY(send_ble_command(central, "ON", cache));
        QCOMPARE(first->written.size(), 1);
        QVERIFY(second->written.isEmpty());
        QVERIFY(!central.log.all().contains("connect two"));

        // A connected cached handle skips the scan.
        central.log.clear();
        // Both records are emptied so that the comparisons below cover the second command alone.
        out.clear();
        QVERIFY(send_ble_command(central, "off", cache));
        // The link is asked whether it is still up and then written to. Connect and discover are
        // absent, which is what the cache saves.
        QCOMPARE(central.log.all(), QStringList({ "is_connected one", "write one OFF" }));
        QCOMPARE(out.out(), QStringList({ "Relay turned OFF" }));

        // A dropped handle leads to a fresh search; it is replaced only on success.
        first->connected = false;
        // With both candidates refusing, no new link can be made. The output below stops at A,
        // which shows that B is not tried as a fallback when the first match fails to connect.
        second->fail_connect = true;
        first->fail_connect = true;
        out.clear();
        QVERIFY(send_ble_command(central, "ON", cache));
        QCOMPARE(out.out(), QStringList({ "Scanning for attentivore...", "Found device: attentivore A" }));
        // The pointers are compared: the dropped link is still the cached one, because the failed
        // search must not empty the cache.
        QCOMPARE(cache.handle->get(), first.get());
    }

    void failures_data()
    {
        // Each row names one stage to break. The printed lines tell how far the search got: stages
        // up to reading properties stop after the scanning line, while connect and discover come
        // after the match and so add the "Found device" line.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("printed");
        const QStringList scanning { "Scanning for attentivore..." };
        QTest::newRow("listing adapters") << "adapters" << scanning;
        QTest::newRow("starting the scan") << "scan" << scanning;
        QTest::newRow("listing peripherals") << "list" << scanning;
        QTest::newRow("properties") << "properties" << scanning;
        QTest::newRow("connect") << "connect" << QStringList({ "Scanning for attentivore...", "Found device: attentivore" });
        QTest::newRow("discover") << "discover" << QStringList({ "Scanning for attentivore...", "Found device: attentivore" });
    }
    void failures()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, printed);
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        auto p = central.add("p", "attentivore");
        // One row switches on one flag: "connect" makes the comparison true for p->fail_connect
        // and false for the other five.
        central.fail_adapters = failure == "adapters";
        central.adapter().fail_scan = failure == "scan";
        central.adapter().fail_list = failure == "list";
        p->fail_properties = failure == "properties";
        p->fail_connect = failure == "connect";
        p->fail_discover = failure == "discover";
        // The failure is not passed on to the caller; the command counts as handled though nothing
        // was switched.
        QVERIFY(send_ble_command(central, "ON", cache));
        QCOMPARE(out.out(), printed);
        // This holds for the discover row too: a link that connected but whose services could not
        // be read is not cached.
        QVERIFY(!cache.handle);
        QVERIFY(p->written.isEmpty());
        // The cache is still empty and the flag still set, so asking for the client directly runs
        // into the same failure, and here it does come back as an error.
        QVERIFY(!get_persistent_ble_client(central, cache));
    }

    // A properties error ends the whole search, even when a later peripheral would match.
    void properties_error_ends_the_search()
    {
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        // It is added first so that it is examined before the relay, and its name would not match
        // anyway, so the error alone is what stops the search.
        central.add("broken", "something")->fail_properties = true;
        auto relay = central.add("relay", "attentivore");
        QVERIFY(send_ble_command(central, "ON", cache));
        QVERIFY(!central.log.all().contains("properties relay"));
        QVERIFY(relay->written.isEmpty());
        QCOMPARE(out.out(), QStringList({ "Scanning for attentivore..." }));
    }

    // A cached link that cannot say whether it is connected is searched for again and replaced.
    void connection_query_error_leads_to_a_rescan()
    {
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        auto old_link = central.add("old", "attentivore");
        QVERIFY(send_ble_command(central, "ON", cache));
        QCOMPARE(cache.handle->get(), old_link.get());
        // The query itself fails, which differs from an answer of "not connected" but must lead to
        // the same rescan.
        old_link->fail_is_connected = true;
        // The old peripheral is taken off the list so that the rescan can find nothing but the new
        // one; otherwise the first match would be the old link again.
        central.adapter().peripherals_list.clear();
        auto fresh = central.add("fresh", "attentivore 2");
        out.clear();
        QVERIFY(send_ble_command(central, "OFF", cache));
        QCOMPARE(out.out(), QStringList({ "Scanning for attentivore...", "Found device: attentivore 2", "Relay turned OFF" }));
        QCOMPARE(cache.handle->get(), fresh.get());
        QCOMPARE(fresh->written, QList<QByteArray>({ "OFF" }));
    }

    // The relay's identifiers, spelled out: a typo in the constants fails here.
    void relay_identifiers()
    {
        QCOMPARE(SERVICE_UUID, QUuid(QStringLiteral("81dd7550-5f8f-4458-b324-266f4e61c676")));
        QCOMPARE(CHARACTERISTIC_UUID, QUuid(QStringLiteral("ecef5e62-85d4-4e47-988a-217aa259885d")));
        QCOMPARE(DEVICE_NAME, QStringLiteral("attentivore"));
        // The escapes spell the same two bytes as "ON" in commands_data(). The literal's closing
        // zero is not part of the array, so it is not sent.
        QCOMPARE(PAYLOAD_ON, QByteArray("\x4f\x4e"));
        QCOMPARE(PAYLOAD_OFF, QByteArray("\x4f\x46\x46"));
    }

    // While the system's answer is no, the relay is skipped: no scan, nothing printed but the
    // notice's one line. A grant given later (recorded when the student comes back) is used at
    // once, without a restart.
    void refused_radio_is_not_scanned_until_allowed()
    {
        OutputCapture out;
        // Cleared at the start so that an answer or notice left by other code cannot change the
        // count of lines, and again at the end so that the refusal does not stop later tests from
        // scanning.
        utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
        FakeCentral central;
        BleClientCache cache;
        central.add("relay", "attentivore");
        platform::record(platform::Permission::Bluetooth, platform::State::Refused);
        utils::notices::raise(utils::notices::Notice::BluetoothRefused);
        QVERIFY(send_ble_command(central, "ON", cache));
        QVERIFY(send_ble_command(central, "OFF", cache));
        QCOMPARE(cache.state, RelayState::Refused);
        // The log is empty altogether: the refusal is checked before even a manager is created.
        QVERIFY(central.log.all().isEmpty());
        // One line stands for the notice and both refused commands together, so repeated commands
        // add nothing.
        QCOMPARE(out.out().size(), 1);
        QVERIFY(out.out()[0].startsWith("Bluetooth Not Allowed: "));
        // Allowed in System Settings since: the light is looked for and switched.
        platform::record(platform::Permission::Bluetooth, platform::State::Allowed);
        // The cache is the one that was marked Refused, so that state must not block the search
        // once permission is recorded.
        QVERIFY(send_ble_command(central, "ON", cache));
        QVERIFY(!central.log.all().isEmpty());
        QVERIFY(out.out().contains(QStringLiteral("Relay turned ON")));
        utils::notices::reset_for_tests();
        platform::reset_states_for_tests();
    }

    // Looks in vain: the first three scan every time; from then on one look a minute (with its
    // lines) and one line when the waiting starts; a relay found starts the count again.
    // Each step is "<second> <found|none>".
    void looking_again_after_misses_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("scanned"); // the seconds that scanned
        QTest::addColumn<int>("waits");          // "Relay not found 3 times; ..." lines
        QTest::addColumn<RelayState>("state");   // what the dashboard is told at the end
        // The third miss, at 2, starts the waiting. Seconds 3, 30 and 61 are less than 60 s after
        // it and are skipped; 62 is due. From there 121 is 59 s on and skipped, and 122 is due.
        QTest::newRow("every second, never found")
            << QStringList { "0 none", "1 none", "2 none", "3 none", "30 none", "61 none", "62 none", "121 none", "122 none" }
            << QList<int> { 0, 1, 2, 62, 122 } << 1 << RelayState::NotFound;
        // Below three misses the state stays Unknown, so the relay is not yet declared missing.
        QTest::newRow("two misses: still looking") << QStringList { "0 none", "1 none" } << QList<int> { 0, 1 } << 0 << RelayState::Unknown;
        QTest::newRow("found on the third look") << QStringList { "0 none", "1 none", "2 found" } << QList<int> { 0, 1, 2 } << 0
                                                 << RelayState::Connected;
        // Finding the relay at 62 clears the count, so 63, 64 and 65 scan again. The third of
        // those misses starts a second wait, which skips 66 and prints the waiting line a second
        // time.
        QTest::newRow("found after waiting, then lost again")
            << QStringList { "0 none", "1 none", "2 none", "62 found", "63 none", "64 none", "65 none", "66 none" }
            << QList<int> { 0, 1, 2, 62, 63, 64, 65 } << 2 << RelayState::NotFound;
    }
    void looking_again_after_misses()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, scanned);
        QFETCH(int, waits);
        QFETCH(RelayState, state);
        OutputCapture out;
        BleClientCache cache;
        std::chrono::steady_clock::time_point now {};
        // The lambda holds a reference to now, so assigning now in the loop moves the cache's
        // clock and no real time has to pass.
        cache.clock = [&] { return now; };
        QList<int> seen;
        // The cache outlives the steps because the count of misses must carry over, while the
        // central is rebuilt so that its log shows this step alone.
        for (const QString& step : steps) {
            const int second = step.section(' ', 0, 0).toInt();
            now = std::chrono::steady_clock::time_point {} + std::chrono::seconds(second);
            // The relay is there or not; a link found before is dropped, so every step looks.
            cache.handle.reset();
            FakeCentral central;
            if (step.endsWith("found"))
                central.add("relay", "attentivore");
            else
                central.adapter(); // a radio that finds nothing
            (void)send_ble_command(central, "ON", cache);
            // A step that falls within the waiting time leaves no start_scan entry, so its second
            // is not recorded.
            if (central.log.all().contains("start_scan"))
                seen << second;
        }
        QCOMPARE(seen, scanned);
        QCOMPARE(int(out.out().count("Relay not found 3 times; looking again every 60 s")), waits);
        QCOMPARE(cache.state.load(), state);
    }

    void no_adapters_prints_only_the_scanning_line()
    {
        OutputCapture out;
        FakeCentral central;
        // Nothing is added and adapter() is not called, so the list of adapters is empty. Unlike
        // in failures(), listing them succeeds.
        BleClientCache cache;
        QVERIFY(send_ble_command(central, "ON", cache));
        QCOMPARE(out.out(), QStringList({ "Scanning for attentivore..." }));
        // Asking for the client directly brings out the reason that send_ble_command() does not
        // print or return.
        auto r = get_persistent_ble_client(central, cache);
        QCOMPARE(r.error().message, QStringLiteral("No Bluetooth adapters found"));
    }

    void absent_service_writes_nothing_and_write_error_is_returned()
    {
        OutputCapture out;
        FakeCentral central;
        BleClientCache cache;
        auto p = central.add("p", "attentivore");
        // Two near misses: the right characteristic under another service, and the right service
        // with another characteristic. Both identifiers have to match within one service before
        // anything is written.
        p->service_list = { { QUuid::createUuid(), { CHARACTERISTIC_UUID } }, { SERVICE_UUID, { QUuid::createUuid() } } };
        QVERIFY(send_ble_command(central, "ON", cache));
        QVERIFY(p->written.isEmpty());
        // Scanning and found, but no line claiming that the relay was switched.
        QCOMPARE(out.out().size(), 2);

        // The same cached link now offers the right pair, so the next command gets as far as the
        // write.
        p->service_list = { { SERVICE_UUID, { CHARACTERISTIC_UUID } } };
        p->fail_write = true;
        out.clear();
        auto r = send_ble_command(central, "ON", cache);
        QVERIFY(!r);
        QCOMPARE(r.error().message, QStringLiteral("write failed"));
        // Empty output shows two things: the cached link was used without a scan, and a failed
        // write is not announced as switched.
        QVERIFY(out.out().isEmpty());
    }

    // The real central on whatever this machine has: without an adapter it ends after the
    // scanning line, at once. (With one, the emulated-adapter tests cover it.)
    void real_central_without_adapter()
    {
        // QSKIP leaves the function, so no scan is started on a machine that has a radio.
        if (!QBluetoothLocalDevice::allDevices().isEmpty())
            QSKIP("this machine has a Bluetooth adapter");
        OutputCapture out;
        auto central = make_qt_central();
        BleClientCache cache;
        QVERIFY(send_ble_command(*central, "ON", cache));
        QCOMPARE(out.out(), QStringList({ "Scanning for attentivore..." }));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBle)
#include "test_ble.moc"
