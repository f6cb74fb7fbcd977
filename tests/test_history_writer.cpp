// What the monitor writes to the history as it goes: each cycle, gaps, and sessions.

#include "support/monitor_harness.h"

#include <QTest>

class TestHistoryWriter : public QObject {
    Q_OBJECT
private slots:
    // The time between two cycles is counted in the history only when they follow one another:
    // a gap (sleep, a stopped process, a clock jump either way) ends the stretch at the last
    // cycle before it; a long cycle (a slow AI answer) is no gap.
    void gaps_in_the_history_data()
    {
        QTest::addColumn<bool>("slow_first"); // the first cycle waits 40 s for the AI's answer
        QTest::addColumn<QList<int>>("starts"); // each cycle's start, in seconds
        QTest::addColumn<QStringList>("stretches");
        QTest::newRow("one after another") << false << QList<int> { 0, 1, 2, 3 } << QStringList { "0-3" };
        QTest::newRow("asleep in between") << false << QList<int> { 0, 1, 2, 600, 601 } << QStringList { "0-2", "600-601" };
        QTest::newRow("clock set back") << false << QList<int> { 100, 101, 102, 50, 51 } << QStringList { "50-51", "100-102" };
        QTest::newRow("a slow answer") << true << QList<int> { 0, 41, 42 } << QStringList { "40-42" };
    }

    void gaps_in_the_history()
    {
        QFETCH(bool, slow_first);
        QFETCH(QList<int>, starts);
        QFETCH(QStringList, stretches);
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        auto h = std::make_unique<Harness>(store->get());
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QDateTime now = base;
        h->loop->wall = [&] { return now; };
        if (slow_first) {
            // A page on no list, judged schoolwork after 40 s; its verdict is kept afterwards.
            h->probes.apps = { QStringLiteral("safari") };
            h->probes.urls = { QStringLiteral("https://www.example.com/") };
            h->probes.verdicts = { true };
            h->probes.during_ai = [&] { now = now.addSecs(40); };
        } else {
            h->probes.apps = { QStringLiteral("notes") };
        }
        for (int start : starts) {
            now = base.addSecs(start);
            h->loop->run_cycle();
        }
        QCOMPARE(h->probes.ai_calls, slow_first ? 1 : 0);
        h.reset(); // the monitor ends: what its writer had waiting is written
        QStringList seen;
        for (const auto& i : (*store)->intervals(base.addSecs(-10), base.addSecs(1000)))
            seen << QStringLiteral("%1-%2").arg(base.secsTo(i.start)).arg(base.secsTo(i.end));
        QCOMPARE(seen, stretches);
    }

    // While a stretch runs its end is written every few seconds, not every cycle; a change is
    // written at once, and what waits is written when the writer goes.
    void the_running_stretch_is_written_every_few_seconds()
    {
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        OutputCapture quiet;
        auto h = std::make_unique<Harness>(store->get());
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QDateTime now = base;
        h->loop->wall = [&] { return now; };
        h->probes.apps = { "notes", "notes", "notes", "notes", "notes", "notes", "notes", "spotify", "spotify" };
        QStringList ends;
        for (int second = 0; second < 9; ++second) {
            now = base.addSecs(second);
            h->loop->run_cycle();
            QStringList written;
            for (const auto& i : (*store)->intervals(base.addSecs(-10), base.addSecs(100)))
                written << QStringLiteral("%1-%2").arg(base.secsTo(i.start)).arg(base.secsTo(i.end));
            ends << written.join(QLatin1Char(' '));
        }
        QCOMPARE(ends, QStringList({ "0-0", "0-0", "0-0", "0-0", "0-0", "0-5", "0-5", "0-7 7-7", "0-7 7-7" }));
        h.reset();
        QCOMPARE((*store)->intervals(base, base.addSecs(100)).back().end, base.addSecs(8));
    }

    // Each cycle is remembered with its application, host, verdict and how it was reached.
    void cycles_are_remembered_in_the_history()
    {
        QTemporaryDir dir;
        auto store = history::Store::open(dir.filePath("history.sqlite"));
        QVERIFY(store);
        OutputCapture quiet;
        Harness h(store->get());
        h.probes.apps = { "xcode", "safari", "safari", "safari", "spotify", "safari" };
        h.probes.urls = { "https://www.khanacademy.org/math", "https://example.com/a", "https://example.com/a", "https://other.org/b" };
        h.probes.verdicts = { true };
        h.probes.screenshots_ok = { true, false };
        const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
        for (int i = 0; i < 6; ++i)
            h.loop->run_cycle();
        QStringList seen;
        for (const auto& i : (*store)->intervals(from, QDateTime::currentDateTime().addSecs(1)))
            seen << QStringLiteral("%1 %2 %3 %4").arg(i.app, i.host, i.distracted ? "distracted" : "focused", history::to_string(i.reason));
        QCOMPARE(seen, QStringList({ "xcode  focused focus application", "safari www.khanacademy.org focused educational site",
                                     "safari example.com focused AI check", "spotify  distracted not a focus application",
                                     "safari other.org distracted check failed" }));
    }

    // Monitoring switched off ends the session (the stretch does not run on across the pause), and
    // "Reset Stats" starts a new one: what the monitor writes to a real history file.
    void sessions_in_the_history_data()
    {
        QTest::addColumn<QStringList>("steps"); // "on", "off", "cycle" (wait for one), "reset"
        QTest::addColumn<QStringList>("stretches");
        QTest::newRow("off, then on") << QStringList { "on", "cycle", "cycle", "off", "on", "cycle", "cycle" }
                                      << QStringList { "notes s1", "notes s2" };
        QTest::newRow("reset") << QStringList { "on", "cycle", "cycle", "reset", "cycle", "cycle" } << QStringList { "notes s1", "notes s2" };
        QTest::newRow("on throughout") << QStringList { "on", "cycle", "cycle", "cycle" } << QStringList { "notes s1" };
    }

    void sessions_in_the_history()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, stretches);
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        std::unique_ptr<history::Store> written; // opened and used on the loop's thread
        OutputCapture out;
        Harness h(std::function<history::Store*()>([&] {
            written = std::move(history::Store::open(path).value());
            return written.get();
        }));
        h.probes.apps = { QStringLiteral("notes") };
        const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
        history::take_new_session_request(); // none left over from another test
        std::thread loop([&] {
            h.loop->run();
            written.reset(); // closed on the thread that opened it
        });
        int cycles = 0;
        auto switched = [&](bool on) {
            const QString line = QStringLiteral("Monitoring set to: ") + (on ? "true" : "false");
            const qsizetype before = out.out().count(line);
            h.monitoring_tx.send(on);
            QTRY_VERIFY_WITH_TIMEOUT(out.out().count(line) > before, 20000);
        };
        for (const QString& step : steps) {
            if (step == QLatin1String("cycle")) {
                ++cycles;
                QTRY_VERIFY_WITH_TIMEOUT(out.out().count("Active app: notes") >= cycles, 20000);
            } else if (step == QLatin1String("reset")) {
                history::request_new_session();
            } else {
                switched(step == QLatin1String("on"));
            }
        }
        switched(false);
        h.shut_down();
        loop.join();
        auto store = history::Store::open(path);
        QVERIFY(store);
        const QDateTime to = QDateTime::currentDateTime().addSecs(1);
        const auto intervals = (*store)->intervals(from, to);
        QStringList seen;
        for (const auto& i : intervals)
            seen << QStringLiteral("%1 s%2").arg(i.app).arg(i.session);
        QCOMPARE(seen, stretches);
        QCOMPARE((*store)->sessions(from, to).size(), size_t(stretches.size()));
        // No stretch runs across a pause: each ends before the next begins.
        for (size_t n = 1; n < intervals.size(); ++n)
            QVERIFY(intervals[n - 1].end <= intervals[n].start);
    }
};

QTEST_GUILESS_MAIN(TestHistoryWriter)
#include "test_history_writer.moc"
