// The monitor's loop: waiting and stopping, away and breaks, what a cycle prints and the order
// of its status and relay command.

#include "support/monitor_harness.h"

#include <QTest>

class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    // Away for want of input: the threshold's stretch since the last input is re-marked as away in
    // the history, and the dashboard is told how long it has been; a lock starts away at once.
    void away_for_want_of_input_takes_its_stretch()
    {
        OutputCapture out;
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        Harness h(store->get());
        FakePresence presence;
        h.probes.presence_source = &presence;
        h.probes.apps = { QStringLiteral("xcode") };
        qputenv("ATTENTIVORE_AWAY_SECONDS", "20");
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QDateTime now = start;
        h.loop->wall = [&] { return now; };
        std::vector<app::Status> statuses;
        for (int second = 0; second <= 40; ++second) {
            now = start.addSecs(second);
            presence.reading.idle = std::chrono::seconds(std::max(0, second - 10)); // the last input at 10 s
            h.loop->run_cycle();
            std::ranges::move(h.status_list(), std::back_inserter(statuses));
        }
        qunsetenv("ATTENTIVORE_AWAY_SECONDS");
        QCOMPARE(out.out().filter("Away").join('|'), QStringLiteral("Away: no input for 20 s"));
        const auto away = std::ranges::find_if(statuses, [](const app::Status& st) { return st.away; });
        QVERIFY(away != statuses.end());
        QCOMPARE(away->away_for_secs, 20);
        QStringList seen;
        for (const history::Interval& i : (*store)->intervals(start, now))
            seen << QStringLiteral("%1 %2-%3").arg(i.away ? "away" : i.app).arg(start.secsTo(i.start)).arg(start.secsTo(i.end));
        QCOMPARE(seen, (QStringList { "xcode 0-10", "away 10-30", "away 30-40" }));
        // Back: the time away said from the last input, as the Overview and the history count it.
        presence.reading.idle = std::chrono::seconds(0);
        now = start.addSecs(45);
        h.loop->run_cycle();
        QCOMPARE(out.out().filter("Back").join('|'), QStringLiteral("Back after 35s"));
    }

    // The idle time is looked at again only when it could reach the threshold; away by an
    // estimate (the threshold lowered meanwhile) is looked at again before it counts.
    void the_idle_time_is_looked_at_when_it_matters()
    {
        OutputCapture out;
        Harness h;
        FakePresence presence;
        h.probes.presence_source = &presence;
        h.probes.apps = { QStringLiteral("xcode") };
        qputenv("ATTENTIVORE_AWAY_SECONDS", "300");
        const auto restore = qScopeGuard([] { qunsetenv("ATTENTIVORE_AWAY_SECONDS"); });
        presence.reading.idle = std::chrono::seconds(100);
        h.loop->run_cycle();
        QCOMPARE(presence.unneeded_ms, std::vector<qint64> { 198000 });
        presence.reading.idle = std::chrono::seconds(299); // too near to wait
        h.loop->run_cycle();
        QCOMPARE(presence.unneeded_ms.size(), 1u);
        // An estimate past the threshold, while the student typed a moment ago.
        presence.reading.idle = std::chrono::seconds(400);
        presence.reading.idle_estimated = true;
        presence.looked = platform::presence::Reading { std::chrono::seconds(3) };
        h.loop->run_cycle();
        QVERIFY(out.out().filter("Away").isEmpty());
        QCOMPARE(presence.unneeded_ms, (std::vector<qint64> { 198000, 0, 295000 }));
    }

    // Nobody there: said once, the light OFF, the dashboard told once, no probe until they are
    // back; then the time away is said and the cycle runs as before.
    void away_until_back()
    {
        OutputCapture out;
        Harness h;
        FakePresence presence;
        h.probes.presence_source = &presence;
        h.probes.apps = { QStringLiteral("spotify") };
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        h.loop->wall = [&] { return now; };
        h.loop->run_cycle();
        QCOMPARE(h.probes.relay, QStringList { "ON" });
        (void)h.statuses();

        presence.reading.locked = true;
        for (int i = 0; i < 3; ++i) {
            now = now.addSecs(1);
            h.loop->run_cycle();
        }
        QCOMPARE(out.out().filter("Away").join('|'), QStringLiteral("Away: screen locked"));
        QCOMPARE(h.probes.app_calls, 1);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF" }));
        auto away = h.status_rx.try_recv();
        QVERIFY(away && (*away).away);
        QVERIFY(h.statuses().empty());

        presence.reading.locked = false;
        now = now.addSecs(123); // away from the first locked cycle on: 125 s
        h.loop->run_cycle();
        QCOMPARE(out.out().filter("Back").join('|'), QStringLiteral("Back after 2m 5s"));
        QCOMPARE(h.probes.app_calls, 2);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF", "ON" }));
        QCOMPARE(h.statuses(), std::vector<bool> { true });
    }

    // A planned break: no probe, screenshot or AI check, the light OFF, the dashboard told once,
    // and the time kept apart in the history; afterwards the cycle runs as before.
    void a_break_suppresses_verdicts_and_the_light()
    {
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        OutputCapture out;
        Harness h(store->get());
        h.probes.apps = { QStringLiteral("spotify") };
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        h.loop->wall = [&] { return now; };
        h.loop->run_cycle();
        (void)h.statuses();
        app::plan::set_on_break(true);
        for (int i = 0; i < 3; ++i) {
            now = now.addSecs(1);
            h.loop->run_cycle();
        }
        app::plan::set_on_break(false);
        QCOMPARE(h.probes.app_calls, 1);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF" }));
        auto rest = h.status_rx.try_recv();
        QVERIFY(rest && (*rest).on_break && !(*rest).distracted);
        QVERIFY(h.statuses().empty());
        QCOMPARE(out.out().filter("break", Qt::CaseInsensitive), QStringList { "On a break: nothing is checked until it ends" });
        now = now.addSecs(1);
        h.loop->run_cycle();
        QCOMPARE(h.probes.app_calls, 2);
        QCOMPARE(h.probes.relay, (QStringList { "ON", "OFF", "ON" }));
        QVERIFY(out.out().contains("Break over: monitoring again"));
        QStringList seen;
        for (const auto& i : (*store)->intervals(now.addSecs(-10), now.addSecs(1)))
            seen << QStringLiteral("%1 %2 %3").arg(i.app, i.on_break ? "break" : i.distracted ? "distracted" : "focused").arg(i.start.secsTo(i.end));
        QCOMPARE(seen, QStringList({ "spotify distracted 1", " break 3", "spotify distracted 0" }));
    }

    // Without a relay light: said once when monitoring starts, then nothing is sent, ever.
    void no_relay_light()
    {
        qputenv("ATTENTIVORE_RELAY", "none");
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("spotify") };
        std::thread loop([&] { h.loop->run(); });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().count("Active app: spotify") >= 2, 20000);
        h.monitoring_tx.send(false);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Monitoring set to: false"), 20000);
        h.shut_down();
        loop.join();
        qunsetenv("ATTENTIVORE_RELAY");
        QCOMPARE(out.out().filter("relay light").size(), 1);
        QVERIFY(out.out().contains("No relay light: none is looked for, and the light is not switched (Settings: Relay light)"));
        QCOMPARE(h.probes.relay_calls.load(), 0);
    }

    // What the monitor prints never holds the key, even from a service that echoes the request
    // back, and no byte of outside text (an application's name, a service's answer) reaches the
    // terminal raw.
    void printed_lines_hold_no_key_and_no_control_bytes()
    {
        HttpServer server;
        CannedReply echo { 401, "Unauthorized", "text/plain", "invalid key \x1b[2J" };
        echo.echo = true;
        server.set_reply(echo);
        qputenv("ATTENTIVORE_LLM_BASE_URL", server.base_url().toUtf8());
        qputenv("GROQ_API_KEY", "gsk_monitor_secret_42");
        QTemporaryDir dir;
        const QString jpeg = dir.filePath("shot.jpg");
        write_file(jpeg, "\xff\xd8\xff\xd9");
        OutputCapture out;
        Harness h;
        h.probes.apps = { QString::fromUtf8("evil\x1b]0;owned\x07"), "safari" };
        h.probes.urls = { "https://example.com/" };
        h.probes.ai_answer = [jpeg] { return utils::ai::query_ai_for_schoolwork(jpeg); };
        h.loop->run_cycle();
        h.loop->run_cycle();
        qunsetenv("GROQ_API_KEY");
        qunsetenv("ATTENTIVORE_LLM_BASE_URL");
        QCOMPARE(server.requests().size(), 1);
        const QStringList lines = out.out() + out.err();
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY(!all.contains("gsk_monitor_secret_42"));
        QVERIFY(all.contains("Bearer [key]"));
        QVERIFY(all.contains("Active app: evil\\x1b]0;owned\\x07"));
        for (const QString& line : lines)
            QVERIFY2(std::none_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }),
                     qPrintable(line));
    }

    void first_cycle_without_application_changed()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("visual studio code"), QStringLiteral("terminal") };
        h.loop->run_cycle();
        QVERIFY(h.notifications().empty());
        QCOMPARE(out.out(), QStringList({ "Active app: visual studio code",
                                          "No distraction detected: visual studio code. Turning light OFF." }));
        QCOMPARE(h.statuses(), std::vector<bool>({ false }));
        QCOMPARE(h.probes.relay, QStringList({ "OFF" }));

        h.loop->run_cycle();
        QCOMPARE(titles(h.notifications()),
                 QStringList({ "Application Changed | Switched from visual studio code to terminal | Info" }));
    }

    void error_reading_the_front_application_ends_the_cycle()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { std::unexpected(err("JavaScript error: osascript exited with status 1: denied")) };
        h.loop->run_cycle();
        QCOMPARE(out.err(), QStringList({ "Error getting active application: JavaScript error: osascript exited with status 1: denied" }));
        QVERIFY(out.out().isEmpty());
        QVERIFY(h.statuses().empty());
        QVERIFY(h.probes.relay.isEmpty());
    }

    // A printed address never carries its user information, and a huge one is cut; the page is
    // judged by its whole address all the same.
    // Text from outside is printed cut to a bound: a window named with a megabyte is a line of a
    // few kilobytes, not a megabyte a cycle.
    void printed_outside_text_is_bounded()
    {
        OutputCapture out;
        Harness h;
        const QString huge(1'000'000, QLatin1Char('n'));
        h.probes.apps = { huge, QStringLiteral("terminal") };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QVERIFY(out.out().size() >= 4);
        for (const QString& line : out.out())
            QVERIFY2(line.size() < utils::output::PRINTED_TEXT_LIMIT + 100, qPrintable(line.left(80)));
        QVERIFY(out.out().contains(QStringLiteral("Active app: ") + huge.left(2048) + QStringLiteral("… (cut at 2048 characters)")));
    }

    // The monitor says when Attentivore's own window is the one in front.
    void our_own_window_is_told()
    {
        OutputCapture quiet;
        Harness h;
        h.probes.apps = { QStringLiteral("attentivore"), QStringLiteral("xcode") };
        h.loop->run_cycle();
        h.loop->run_cycle();
        std::vector<bool> own;
        while (auto s = h.status_rx.try_recv())
            own.push_back((*s).own_window);
        QCOMPARE(own, (std::vector<bool> { true, false }));
    }

    void printed_addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("printed");
        QTest::newRow("a name and password") << "https://alice:Hunter2pw@mail.example.com/reset?token=1"
                                            << "https://mail.example.com/reset?token=1";
        QTest::newRow("a name") << "https://alice@mail.example.com/" << "https://mail.example.com/";
        QTest::newRow("an @ in the password") << "https://a:b@c@mail.example.com:8443/x" << "https://mail.example.com:8443/x";
        QTest::newRow("an @ in the path") << "https://mail.example.com/@alice?q=a@b" << "https://mail.example.com/@alice?q=a@b";
        QTest::newRow("an @ in the query") << "https://example.com?to=a@b.c" << "https://example.com?to=a@b.c";
        QTest::newRow("no user") << "https://www.example.com/page#top" << "https://www.example.com/page#top";
        QTest::newRow("no scheme's slashes") << "mailto:blank@x" << "mailto:blank@x";
        // A special scheme's authority is read after any slashes, or none, as browsers read it.
        QTest::newRow("no slashes") << "https:alice:pw@mail.example.com/x" << "https:mail.example.com/x";
        QTest::newRow("one slash") << "https:/alice:pw@mail.example.com/x" << "https:/mail.example.com/x";
        QTest::newRow("backslashes") << "https:\\\\alice:pw@mail.example.com/x" << "https:\\\\mail.example.com/x";
        QTest::newRow("three slashes") << "https:///alice:pw@mail.example.com/x" << "https:///mail.example.com/x";
        const QString huge = QStringLiteral("https://example.com/?q=") + QString(1'100'000, QLatin1Char('a'));
        QTest::newRow("1.1 MB") << huge << huge.left(2048) + QStringLiteral("… (cut at 2048 characters)");
    }

    void printed_addresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, printed);
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { url };
        h.probes.verdicts = { true };
        h.loop->run_cycle();
        QCOMPARE(out.out().filter(QStringLiteral("Browser URL: ")), QStringList { QStringLiteral("Browser URL: ") + printed });
        QCOMPARE(h.loop->state().last_url, std::optional<QString>(url));
    }

    // While the system's question about a browser is open, its page cannot be read: the cycle
    // changes nothing (no verdict, no light, no history) and says what it waits for; the answer
    // in, the page is judged again.
    void a_cycle_waiting_for_consent_changes_nothing()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("xcode"), QStringLiteral("safari") };
        h.probes.urls = { std::nullopt, std::nullopt, QStringLiteral("https://www.youtube.com/watch?v=1") };
        h.probes.consent_pending = { true, true, false };
        h.probes.verdicts = { false }; // not schoolwork
        h.loop->run_cycle(); // xcode: focused
        QCOMPARE(h.probes.relay, QStringList { "OFF" });
        h.loop->run_cycle(); // safari, the question open
        h.loop->run_cycle();
        QCOMPARE(h.probes.relay, QStringList { "OFF" });
        auto seen = h.status_list();
        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[1].waiting_for, QStringLiteral("Safari"));
        QCOMPARE(seen[2].waiting_for, QStringLiteral("Safari"));
        QVERIFY(out.out().contains(QStringLiteral("Waiting for your answer about Safari's pages; nothing changes meanwhile")));
        h.loop->run_cycle(); // answered: the page is read and judged
        seen = h.status_list();
        QCOMPARE(seen.size(), size_t(1));
        QVERIFY(seen[0].waiting_for.isEmpty());
        QVERIFY(seen[0].distracted);
        QCOMPARE(h.probes.relay, (QStringList { "OFF", "ON" }));
    }

    void brave_goes_to_the_url_step_with_a_warning()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("notes"), QStringLiteral("brave browser") };
        h.probes.urls = { std::nullopt };
        h.loop->run_cycle();
        h.loop->run_cycle();
        QCOMPARE(h.probes.url_requests, QStringList({ "brave browser" }));
        QCOMPARE(titles(h.notifications()), QStringList({ "Application Changed | Switched from notes to brave browser | Warning" }));
    }

    void unparsable_url_publishes_no_site_change()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://a.example/"), QStringLiteral("not a url") };
        h.probes.verdicts = { true };
        h.loop->run_cycle();
        h.notifications();
        h.loop->run_cycle();
        QVERIFY(h.notifications().empty());
    }

    // The verdict reaches the dashboard before the relay is switched.
    void status_is_sent_before_the_relay_command()
    {
        Harness h;
        h.probes.apps = { QStringLiteral("spotify") };
        std::vector<bool> status_at_relay;
        h.probes.relay_hook = [&](const QString&) {
            for (bool s : h.statuses())
                status_at_relay.push_back(s);
        };
        h.loop->run_cycle();
        QCOMPARE(status_at_relay, std::vector<bool>({ true }));
    }

    // Switching off stops the cycles at once; switching on again compares with the application
    // seen before the switch-off.
    void monitoring_off_and_on()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("notes") };
        std::thread t([&] { h.loop->run(); });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(h.probes.relay_calls.load() >= 1, 10000);
        h.monitoring_tx.send(false);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Monitoring set to: false"), 10000);
        const int relay_after_off = h.probes.relay_calls.load();
        const int cycles_after_off = int(out.out().count("Active app: notes"));
        QTest::qWait(1500); // more than one timer period: no cycle may run
        QCOMPARE(h.probes.relay_calls.load(), relay_after_off);
        QCOMPARE(int(out.out().count("Active app: notes")), cycles_after_off);
        h.notifications();

        h.probes.apps = { QStringLiteral("terminal") };
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Active app: terminal"), 10000);
        h.shut_down();
        t.join();
        QVERIFY(titles(h.notifications()).contains("Application Changed | Switched from notes to terminal | Info"));
    }

    // The waits: monitoring requests, the timer, the interrupt and the shutdown signal.
    void loop_waits_and_stops()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("notes") };
        std::thread t([&] { h.loop->run(); });
        QTest::qWait(1300);
        // Monitoring is off: timer ticks run no cycle.
        QCOMPARE(h.probes.relay_calls.load(), 0);
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(h.probes.relay_calls.load() >= 1, 5000);
        h.monitoring_tx.send(false);
        QTRY_VERIFY_WITH_TIMEOUT(out.out().contains("Monitoring set to: false"), 5000);
        h.shutdown_tx.send(channel::Signal {});
        t.join();
        QCOMPARE(out.out().first(), QStringLiteral("Monitoring set to: true"));
        QCOMPARE(out.out().last(), QStringLiteral("Monitoring thread stopped"));
        const QStringList ts = titles(h.notifications());
        QCOMPARE(ts.first(), QStringLiteral("Monitoring Started | Attentivore is now monitoring your activities. | Info"));
        QCOMPARE(ts.last(), QStringLiteral("Monitoring Stopped | Attentivore has stopped monitoring your activities. | Info"));
    }

    void interrupt_ends_the_loop()
    {
        OutputCapture out;
        Harness h;
        std::thread t([&] { h.loop->run(); });
        QTest::qWait(100);
        h.interrupt.fire();
        t.join();
        QCOMPARE(out.out(), QStringList({ "Received Ctrl+C, shutting down...", "Monitoring thread stopped" }));
    }

    void closed_shutdown_channel_ends_the_loop()
    {
        OutputCapture out;
        Harness h;
        std::thread t([&] { h.loop->run(); });
        { auto gone = std::move(h.shutdown_tx); }
        t.join();
        QCOMPARE(out.out(), QStringList({ "Monitoring thread stopped" }));
        QCOMPARE(h.probes.releases, 1);
    }

    // A relay that never answers: the close cuts the wait short, prints nothing more and sends no
    // further command; the loop ends at once.
    void shutdown_cuts_a_relay_wait_short_data()
    {
        QTest::addColumn<bool>("hang_connect");
        QTest::addColumn<QString>("waiting_at");
        QTest::newRow("connect never answered") << true << "connect relay";
        QTest::newRow("write never answered") << false << "write relay OFF";
    }

    void shutdown_cuts_a_relay_wait_short()
    {
        QFETCH(bool, hang_connect);
        QFETCH(QString, waiting_at);
        OutputCapture out;
        Harness h;
        fake::Central central;
        central.set_waits(app::ble::WaitPolicy { std::chrono::minutes(5), h.stop.get_token() });
        app::ble::BleClientCache cache;
        auto relay = central.add("relay", QStringLiteral("attentivore"));
        relay->hang_connect = hang_connect;
        relay->hang_write = !hang_connect;
        h.probes.relay_hook = [&](const QString& c) { (void)app::ble::send_ble_command(central, c, cache); };
        h.probes.release_hook = [&] { app::ble::switch_off_and_release(central, cache); };
        h.probes.apps = { QStringLiteral("notes") };

        std::atomic<bool> ended = false;
        std::thread t([&] {
            h.loop->run();
            ended = true;
        });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(central.log.all().contains(waiting_at), 10000);
        h.shut_down();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
        t.join();
        QCOMPARE(out.out(), QStringList({ "Monitoring set to: true", "Active app: notes",
                                          "No distraction detected: notes. Turning light OFF.", "Scanning for attentivore...",
                                          "Found device: attentivore", "Monitoring thread stopped" }));
        QVERIFY(relay->written.isEmpty());
        QCOMPARE(h.probes.relay_calls.load(), 1);
    }

    // The close abandons a cycle whose outside call was under way: no verdict, no relay command.
    void cycle_cut_short_by_shutdown_sends_no_verdict()
    {
        OutputCapture out;
        Harness h;
        h.probes.apps = { QStringLiteral("safari") };
        h.probes.urls = { QStringLiteral("https://example.com/") };
        h.probes.verdicts = { std::unexpected(err("error sending request: stopped by shutdown")) };
        h.probes.during_ai = [&] { h.stop.request_stop(); };
        h.loop->run_cycle();
        QVERIFY(h.statuses().empty());
        QVERIFY(h.probes.relay.isEmpty());
        QCOMPARE(out.out(), QStringList({ "Active app: safari", "Browser URL: https://example.com/",
                                          "Screenshot captured for AI analysis at /tmp/schoolwork_check.jpg" }));
    }

    // A light left ON is switched OFF once when the loop ends, before its last line.
    void light_left_on_goes_off_at_the_end()
    {
        OutputCapture out;
        Harness h;
        fake::Central central;
        app::ble::BleClientCache cache;
        auto relay = central.add("relay", QStringLiteral("attentivore"));
        h.probes.relay_hook = [&](const QString& c) { (void)app::ble::send_ble_command(central, c, cache); };
        h.probes.release_hook = [&] { app::ble::switch_off_and_release(central, cache); };
        h.probes.apps = { QStringLiteral("spotify") };
        std::thread t([&] { h.loop->run(); });
        h.monitoring_tx.send(true);
        QTRY_VERIFY_WITH_TIMEOUT(h.probes.relay_calls.load() >= 1, 10000);
        h.shut_down();
        t.join();
        QCOMPARE(relay->written.first(), QByteArray("ON"));
        QCOMPARE(relay->written.last(), QByteArray("OFF"));
        QCOMPARE(relay->written.count("OFF"), 1);
        QCOMPARE(out.out().mid(out.out().size() - 2), QStringList({ "Relay turned OFF", "Monitoring thread stopped" }));
        QVERIFY(!cache.handle);
    }
};

QTEST_GUILESS_MAIN(TestMonitor)
#include "test_monitor.moc"
