// The focus history against real SQLite files in a temporary folder.

#include "history/csv_export.h"
#include "history/report.h"
#include "history/store.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <ctime>
#include <thread>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

using namespace history;

namespace {

// A fixed day in a fixed zone (set in initTestCase): 2026-03-28 10:00 local.
QDateTime t0() { return QDateTime(QDate(2026, 3, 28), QTime(10, 0)); }

// For tests in which opening has to succeed. The Qt Test checks return void and cannot be used in
// a function with a result, so a failure ends the whole run with its message.
std::unique_ptr<Store> open_at(const QString& path)
{
    auto s = Store::open(path);
    if (!s)
        qFatal("%s", qPrintable(s.error().message));
    return std::move(*s);
}

// "<app or -> <host or -> <f|d|a>" at a second (a: away), or "close", "gap" or "away <since>" at a
// second.
void play(Store& store, const QStringList& steps)
{
    // Steps are applied in the order given. The first word is in seconds from `t0()` and may be
    // negative: -86400 is the same time a day earlier. Words are split at single spaces, so names
    // in a step cannot contain any.
    for (const QString& step : steps) {
        const QStringList w = step.split(QLatin1Char(' '));
        const QDateTime at = t0().addSecs(w[0].toInt());
        if (w[1] == QLatin1String("close")) {
            // Closing passes its time on, and the open stretch is carried up to it: after a record
            // at 1, "3 close" makes the stretch end at 3.
            QVERIFY(store.close_session(at));
            continue;
        }
        if (w[1] == QLatin1String("gap")) {
            // A gap passes no time, so the number in front of it only keeps the step readable. The
            // stretch stays where its last record left it.
            QVERIFY(store.break_stretch());
            continue;
        }
        if (w[1] == QLatin1String("away")) { // "<at> away <since>": nobody there since then
            // Two times go in: since when nobody was there, and the moment at which that was
            // noticed.
            QVERIFY(store.mark_away_since(t0().addSecs(w[2].toInt()), at));
            continue;
        }
        // A fourth verdict word, `b`, stands for a planned break. Away and break are separate
        // flags from the distracted one, which only `d` sets.
        const bool away = w[3] == QLatin1String("a"), rest = w[3] == QLatin1String("b");
        // A lone "-" becomes an empty string, because splitting needs a word in each place.
        const auto text = [](const QString& word) { return word == QLatin1String("-") ? QString() : word; };
        // Focused and distracted steps both carry `Reason::Unlisted`. Tests that look at the
        // reason after `play` therefore see a change only where something else wrote it.
        Observation o { at, text(w[1]), text(w[2]), w[3] == QLatin1String("d"), away ? Reason::Away : rest ? Reason::Break : Reason::Unlisted, away,
                        rest };
        QVERIFY(store.record(o));
    }
}

unsigned mode_of(const QString& path)
{
    // The mask keeps the permission bits together with set-id and sticky. A failed `stat` gives
    // 0xFFFF, which no masked mode can equal since 07777 is 0xFFF, so a missing file fails the
    // comparison instead of passing by chance.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFu;
}


// Turns the stored stretches into short strings such as "Xcode - f 0-2 s1": application, host,
// verdict, start and end in seconds from `t0()`, session number. The window is one day to either
// side of `t0()`, so steps outside it would be cut or left out. Break is tested before away, and
// away before distracted.
QStringList described(const Store& store)
{
    QStringList out;
    for (const Interval& i : store.intervals(t0().addDays(-1), t0().addDays(1)))
        out << QStringLiteral("%1 %2 %3 %4-%5 s%6")
                   .arg(i.app.isEmpty() ? QStringLiteral("-") : i.app, i.host.isEmpty() ? QStringLiteral("-") : i.host,
                        i.on_break ? QStringLiteral("b") : i.away ? QStringLiteral("a") : i.distracted ? QStringLiteral("d") : QStringLiteral("f"))
                   .arg(t0().secsTo(i.start))
                   .arg(t0().secsTo(i.end))
                   .arg(i.session);
    return out;
}

} // namespace

// The tests share the temporary folder and the counter that numbers the paths in it, plus the time
// zone set at the start. A test that needs a store opens one on a path of its own, so the order of
// tests does not matter.
class TestHistory : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    // Gives h1/history.sqlite, then h2/history.sqlite and so on. The numbered folder is not
    // created here: `Store::open` makes it, and a test that puts a file there beforehand has to
    // call `mkpath` itself.
    QString fresh_path() { return m_dir.filePath(QStringLiteral("h%1/history.sqlite").arg(++m_n)); }

private slots:
    void initTestCase()
    {
        // A zone with clock changes: 2026-03-29 02:00 → 03:00 and 2026-10-25 03:00 → 02:00.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read the changed TZ. The offsets expected in the CSV tests and the
        // three-hour check in the clock-change test hold only in this zone.
        tzset();
        QVERIFY(m_dir.isValid());
    }

    void interval_rules_data()
    {
        // One row gives the steps for `play` and the exact list that `described` must return
        // afterwards.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("intervals");
        // Equal observations do not add rows. The first opens a stretch and the later ones move
        // its end: 0, 1, 2 become a single 0-2.
        QTest::newRow("unchanged extends") << QStringList { "0 Xcode - f", "1 Xcode - f", "2 Xcode - f" } << QStringList { "Xcode - f 0-2 s1" };
        // The old stretch runs up to the moment the new one is seen, so no second is lost: last
        // seen at 1, it still ends at 2. The new one starts there with no length, as nothing
        // follows it.
        QTest::newRow("application change")
            << QStringList { "0 Xcode - f", "1 Xcode - f", "2 Slack - f" } << QStringList { "Xcode - f 0-2 s1", "Slack - f 2-2 s1" };
        QTest::newRow("page change") << QStringList { "0 Safari a.org f", "1 Safari b.org f", "3 Safari b.org f" }
                                     << QStringList { "Safari a.org f 0-1 s1", "Safari b.org f 1-3 s1" };
        // Application and page are the same, yet the verdict alone starts a new stretch. Otherwise
        // one row would have to hold two verdicts.
        QTest::newRow("verdict change") << QStringList { "0 Safari a.org f", "4 Safari a.org d" }
                                        << QStringList { "Safari a.org f 0-4 s1", "Safari a.org d 4-4 s1" };
        // The time between closing at 3 and the next record at 10 belongs to no stretch, and that
        // record opens session 2.
        QTest::newRow("monitoring off, then on") << QStringList { "0 Xcode - f", "1 Xcode - f", "3 close", "10 Xcode - f", "11 Xcode - f" }
                                                 << QStringList { "Xcode - f 0-3 s1", "Xcode - f 10-11 s2" };
        // Closing and recording in the same second leaves two stretches that touch at 5 and are
        // not joined, because they belong to different sessions.
        QTest::newRow("reset starts a session and keeps the history")
            << QStringList { "0 Xcode - f", "5 close", "5 Xcode - f", "6 Xcode - f" } << QStringList { "Xcode - f 0-5 s1", "Xcode - f 5-6 s2" };
        // Going away ends the stretch but not the session: all three rows stay in s1.
        QTest::newRow("away is its own stretch") << QStringList { "0 Xcode - f", "2 Xcode - f", "3 - - a", "60 - - a", "61 Xcode - f", "62 Xcode - f" }
                                                 << QStringList { "Xcode - f 0-3 s1", "- - a 3-61 s1", "Xcode - f 61-62 s1" };
        // The stretch ends at 2, its last record, and not at 600. Unlike closing, a gap keeps the
        // session, so the next row is still s1.
        QTest::newRow("a gap ends the stretch where it was") << QStringList { "0 Xcode - f", "2 Xcode - f", "600 gap", "600 Xcode - f", "601 Xcode - f" }
                                                             << QStringList { "Xcode - f 0-2 s1", "Xcode - f 600-601 s1" };
        // Away for want of input: the threshold's stretch before is nobody's too.
        QTest::newRow("away re-marks the stretch since the last input")
            << QStringList { "0 Xcode - f", "100 Xcode - f", "101 away 81", "101 - - a", "130 - - a" }
            << QStringList { "Xcode - f 0-81 s1", "- - a 81-101 s1", "- - a 101-130 s1" };
        // The stretch 0-50 is split at 40 and its tail becomes away. The distracted one, 50 to 71,
        // turns away as a whole. The pieces are kept as separate rows and are not merged with one
        // another or with the record at 71.
        QTest::newRow("away across a change of verdict")
            << QStringList { "0 Xcode - f", "50 Safari yt.com d", "70 Safari yt.com d", "71 away 40", "71 - - a" }
            << QStringList { "Xcode - f 0-40 s1", "- - a 40-50 s1", "- - a 50-71 s1", "- - a 71-71 s1" };
        // The time falls exactly on a boundary: the stretch that ends at 50 stays whole, and no
        // empty away piece from 50 to 50 appears.
        QTest::newRow("a stretch that starts where nobody was there any more")
            << QStringList { "0 Xcode - f", "50 Safari yt.com d", "70 Safari yt.com d", "71 away 50", "71 - - a" }
            << QStringList { "Xcode - f 0-50 s1", "- - a 50-71 s1", "- - a 71-71 s1" };
        // Second 5 lies in session 1, which was closed at 10. Only the open session is re-marked,
        // so the change starts at 20 and not at 5.
        QTest::newRow("away leaves an earlier session alone")
            << QStringList { "0 Xcode - f", "10 close", "20 Xcode - f", "30 Xcode - f", "31 away 5", "31 - - a" }
            << QStringList { "Xcode - f 0-10 s1", "- - a 20-31 s2", "- - a 31-31 s2" };
    }
    void interval_rules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, intervals);
        auto store = open_at(fresh_path());
        play(*store, steps);
        QCOMPARE(described(*store), intervals);
    }

    // A run that ends without closing (a crash, a kill): its stretch ends at its last
    // recorded second, and the next run starts a new session.
    void restart_after_a_kill()
    {
        const QString path = fresh_path();
        {
            // The inner scope destroys the store without `close_session`. Nothing is added at that
            // point, so the end must come from what the records had already written.
            auto store = open_at(path);
            play(*store, { "0 Xcode - f", "1 Xcode - f", "2 Xcode - f" });
        } // never closed
        auto again = open_at(path);
        play(*again, { "20 Xcode - f", "21 Xcode - f" });
        QCOMPARE(described(*again), QStringList({ "Xcode - f 0-2 s1", "Xcode - f 20-21 s2" }));
        // Sessions come newest first. Index 1 is the run that was never closed, with 2 seconds;
        // the second run has only 1, so the value checked below also tells the two apart.
        const auto sessions = again->sessions(t0(), t0().addSecs(60));
        QCOMPARE(sessions.size(), 2u);
        QCOMPARE(sessions[1].focused_ms, 2000);
    }

    // Processes that open one new file at the same moment all open it: the in-process turn-taking
    // does not reach across processes, the write lock does. Each opener is this test again, run
    // with the file's path (the slot below).
    void a_new_file_opened_by_several_processes_at_once()
    {
        // Whether the openers really collide depends on timing, so the race is run several times,
        // on a new file each time.
        for (int round = 0; round < 3; ++round) {
            const QString path = fresh_path();
            constexpr int processes = 6;
            std::vector<std::unique_ptr<QProcess>> openers;
            for (int i = 0; i < processes; ++i) {
                auto p = std::make_unique<QProcess>();
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                // The path travels in the environment, because the arguments of a Qt Test program
                // are taken as names of tests to run.
                env.insert(QStringLiteral("ATTENTIVORE_TEST_OPEN_HISTORY"), path);
                p->setProcessEnvironment(env);
                // Both output channels go into one, so that `readAll` below can show the opener's
                // own failure text.
                p->setProcessChannelMode(QProcess::MergedChannels);
                p->start(QCoreApplication::applicationFilePath(), { QStringLiteral("open_history_as_one_of_several") });
                openers.push_back(std::move(p));
            }
            // Waiting starts only after the last opener was launched. Waiting inside the first
            // loop would run them one after another.
            for (auto& p : openers) {
                QVERIFY(p->waitForFinished(60'000));
                // A Qt Test program exits with its number of failures, so 0 means that the
                // opener's checks held. The exit status is asked as well, as a crash has no
                // meaningful code.
                QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAll().constData());
            }
            // After the race the file has to be usable too: one record must give exactly one
            // stretch.
            auto store = open_at(path);
            QVERIFY(store->record({ t0(), "Xcode", {}, false, Reason::AllowedApp }));
            QCOMPARE(store->interval_count(), 1);
        }
    }
    // One of the processes above (nothing to do when run on its own).
    void open_history_as_one_of_several()
    {
        const QString path = qEnvironmentVariable("ATTENTIVORE_TEST_OPEN_HISTORY");
        // Without the variable this slot is running as part of the normal list of tests and has no
        // file to open.
        if (path.isEmpty())
            QSKIP("an opener for a_new_file_opened_by_several_processes_at_once");
        // Opened directly and not through `open_at`, so a failure is reported as a failed check
        // whose text the parent process can print.
        auto store = Store::open(path);
        QVERIFY2(store, store ? "" : qPrintable(store.error().message));
    }

    // Threads that open one new file at the same moment all open it, and its tables are made
    // once: opening and bringing the file up to date is one transaction under the write lock.
    void a_new_file_opened_by_several_threads_at_once()
    {
        for (int round = 0; round < 10; ++round) {
            const QString path = fresh_path();
            constexpr int threads = 6;
            // `ready` and `go` form a starting gate: the threads report in and spin, and are let
            // go together once all of them exist. Without it the first could be done before the
            // last was started.
            std::atomic<int> ready = 0;
            std::atomic<bool> go = false;
            // Sized before the threads start, with one element for each, so they write without a
            // lock. The checks are made after the join on the test's own thread, since a failed
            // check inside a thread would only return from its lambda.
            std::vector<QString> errors(threads);
            std::vector<std::thread> openers;
            for (int i = 0; i < threads; ++i)
                openers.emplace_back([&, i] {
                    ++ready;
                    while (!go)
                        std::this_thread::yield();
                    // The store lives and ends inside the lambda, so it is opened and closed on
                    // the same thread.
                    auto store = Store::open(path);
                    if (!store)
                        errors[size_t(i)] = store.error().message;
                });
            while (ready < threads)
                std::this_thread::yield();
            // From here the threads go for the file at once; the main thread does nothing but join
            // them.
            go = true;
            for (auto& t : openers)
                t.join();
            for (const QString& e : errors)
                QVERIFY2(e.isEmpty(), qPrintable(e));
            auto store = open_at(path);
            QVERIFY(store->record({ t0(), "Xcode", {}, false, Reason::AllowedApp }));
            QCOMPARE(store->interval_count(), 1);
        }
    }

    void aggregates_cut_to_the_range()
    {
        auto store = open_at(fresh_path());
        // A boundary is given twice, once for the old activity and once for the new: 0-600
        // focused, 600-900 distracted, 900-1000 focused.
        play(*store, { "0 Xcode - f", "600 Xcode - f", "600 YouTube - d", "900 YouTube - d", "900 Safari a.org f", "1000 Safari a.org f" });
        // The pair is focused, then distracted, in milliseconds: 600 s and 100 s make 700000, and
        // 300 s make 300000.
        QCOMPARE(store->totals(t0(), t0().addSecs(1000)), std::make_pair(std::int64_t(700000), std::int64_t(300000)));
        // Half of the YouTube stretch lies in this range.
        QCOMPARE(store->totals(t0().addSecs(750), t0().addSecs(2000)), std::make_pair(std::int64_t(100000), std::int64_t(150000)));
        // The limit of 2 drops the third entry, which has only 100 s. Rows come with the most time
        // first.
        const auto usage = store->usage(t0(), t0().addSecs(1000), 2);
        QCOMPARE(usage.size(), 2u);
        QCOMPARE(usage[0].app, QStringLiteral("Xcode"));
        QCOMPARE(usage[0].focused_ms, 600000);
        QCOMPARE(usage[1].app, QStringLiteral("YouTube"));
        QCOMPARE(usage[1].distracted_ms, 300000);
    }

    // Away time is neither focused nor distracted: kept apart in every figure and in the CSV,
    // and no part of the focus share.
    void away_in_the_figures()
    {
        auto store = open_at(fresh_path());
        // Three stretches: 600 s focused, 600 s away, 300 s distracted. The equal lengths of the
        // first two make the fields below worth checking one by one.
        play(*store, { "0 Xcode - f", "600 Xcode - f", "600 - - a", "1200 - - a", "1200 YouTube - d", "1500 YouTube - d" });
        const QDateTime end = t0().addSecs(1500);
        QCOMPARE(store->totals(t0(), end), std::make_pair(std::int64_t(600000), std::int64_t(300000)));
        const auto usage = store->usage(t0(), end, 10);
        // The limit is 10 but only two rows come back: away time has no entry in the usage list.
        QCOMPARE(usage.size(), 2u);
        const auto sessions = store->sessions(t0(), end);
        QCOMPARE(sessions.size(), 1u);
        QCOMPARE(sessions[0].away_ms, 600000);
        QCOMPARE(sessions[0].focused_ms + sessions[0].distracted_ms, 900000);
        const Report r = make_report(*store, Range::Week, end);
        // The order in `Split` is focused, distracted, away.
        QCOMPARE(r.today_total, (Split { 600000, 300000, 600000 }));
        QCOMPARE(r.range_total, r.today_total);
        // The steps start at 10:00 and last 25 minutes, so everything falls into the entry for
        // hour 10.
        QCOMPARE(r.today[10], r.today_total);
        QCOMPARE(r.days.back().split, r.today_total);
        // The share is worked out over focused and distracted time only: 600000 of 900000 is 66.67
        // percent. It is compared as a rounded 6667 to keep floating point out of the check; with
        // away time counted it would be 40.
        QCOMPARE(qRound(history::figures(r.today_total).focus_pct * 100), 6667);
        const QList<QByteArray> csv = to_csv(store->intervals(t0(), end)).split('\n');
        QCOMPARE(csv.size(), 5); // the header, three stretches, the empty end
        QVERIFY(csv[2].contains(",away,,,presence"));
    }

    // Days in a row that reached the daily target: today counts once reached, and until then
    // does not break the run up to yesterday; a missed day does.
    void streaks_data()
    {
        QTest::addColumn<QList<int>>("focused"); // minutes a day, oldest first, the last today
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("best");
        QTest::newRow("every day") << QList<int> { 60, 60, 60 } << 3 << 3;
        // The unfinished last day is passed over, so the run of two up to yesterday still stands.
        QTest::newRow("today not yet") << QList<int> { 60, 60, 10 } << 2 << 2;
        QTest::newRow("a missed day") << QList<int> { 60, 0, 60, 60 } << 2 << 2;
        // Today's grace does not reach further back: yesterday was missed, so the current run is 0
        // while the best remains 2.
        QTest::newRow("missed yesterday, today not yet") << QList<int> { 60, 60, 0, 10 } << 0 << 2;
        // Current and best are separate figures: the run of three lies before the missed day, and
        // only today counts after it.
        QTest::newRow("the best one earlier") << QList<int> { 60, 60, 60, 0, 61 } << 1 << 3;
        QTest::newRow("no days") << QList<int> {} << 0 << 0;
    }
    void streaks()
    {
        QFETCH(QList<int>, focused);
        QFETCH(int, current);
        QFETCH(int, best);
        std::vector<Day> days;
        // The days are built one after the other from a fixed date, with no date left out, so a
        // missed day is an entry with too little time and not a hole.
        for (int i = 0; i < focused.size(); ++i)
            days.push_back(Day { QDate(2026, 3, 1).addDays(i), Split { focused[i] * 60'000LL, 0 } });
        // The target is 60 minutes, and a day with exactly 60 has reached it.
        QCOMPARE(history::streaks(days, 60 * 60'000), (Streak { current, best }));
    }

    // The report works the streak out from the history, over local days.
    void streak_in_the_report()
    {
        auto store = open_at(fresh_path());
        // Yesterday an hour, today half of one.
        play(*store, { "-86400 Xcode - f", "-82800 Xcode - f", "-82800 close", "0 Xcode - f", "1800 Xcode - f" });
        // The target is 30 minutes. Yesterday has 60 and today exactly 30, so both count and the
        // streak is 2. The argument before it, 8, limits the usage list.
        const Report r = make_report(*store, Range::Week, t0().addSecs(1800), 8, 30 * 60'000);
        QCOMPARE(r.target_ms, 30 * 60'000);
        QCOMPARE(r.streak, (Streak { 2, 2 }));
        // Called without a target, the report leaves the streak empty even though the same history
        // would give one.
        QCOMPARE(make_report(*store, Range::Week, t0().addSecs(1800)).streak, Streak {});
    }

    // A file of the first version keeps every stretch; its verdicts read as they were.
    void a_first_version_file_is_brought_up_to_date()
    {
        const QString path = fresh_path();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // A named connection keeps this apart from other connections in the process. The
            // database and query objects must be gone before `removeDatabase`, hence the scope.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The tables are written out by hand, because the store itself would make current
            // ones. Here `intervals` has a distracted column but none for away or break, and
            // `user_version` is what marks the file as version 1.
            for (const char* sql : {
                     "CREATE TABLE sessions (id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL, open INTEGER NOT NULL)",
                     "CREATE TABLE intervals (id INTEGER PRIMARY KEY, session INTEGER NOT NULL, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL,"
                     " distracted INTEGER NOT NULL, app TEXT NOT NULL, host TEXT NOT NULL, reason INTEGER NOT NULL, open INTEGER NOT NULL)",
                     "CREATE INDEX intervals_by_start ON intervals(start_ms)", "CREATE INDEX intervals_by_session ON intervals(session)",
                     "CREATE TABLE counter (version INTEGER NOT NULL)", "INSERT INTO counter VALUES (0)", "PRAGMA user_version = 1" })
                QVERIFY2(q.exec(QLatin1String(sql)), qPrintable(q.lastError().text()));
            const qint64 s = t0().toMSecsSinceEpoch();
            QVERIFY(q.exec(QStringLiteral("INSERT INTO sessions VALUES (1, %1, %2, 0)").arg(s).arg(s + 20000)));
            // Values follow the column order above: id, session, start, end, distracted,
            // application, host, reason, open. Both stretches and the session are stored as
            // closed.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO intervals VALUES (1, 1, %1, %2, 0, 'Xcode', '', 0, 0)").arg(s).arg(s + 10000)));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO intervals VALUES (2, 1, %1, %2, 1, 'YouTube', '', 5, 0)").arg(s + 10000).arg(s + 20000)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
        auto store = open_at(path);
        // Opening does the upgrade. The old rows have to come out with their times and session,
        // and as neither away nor on a break.
        QCOMPARE(described(*store), QStringList({ "Xcode - f 0-10 s1", "YouTube - d 10-20 s1" }));
        // The upgraded file must also take what the old tables could not hold. The session in the
        // file was closed, so this goes into s2.
        play(*store, { "30 - - a", "40 - - a" });
        QCOMPARE(described(*store).last(), QStringLiteral("- - a 30-40 s2"));
    }

    // Hours and days by the local clock, across midnight and the clock changes: an hour is as
    // long as the clock says, and both of a repeated hour count for it.
    void report_by_local_hour_and_day_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QList<qint64>>("hours");     // focused ms in today's hours 0 to 3
        QTest::addColumn<QList<qint64>>("last_days"); // focused ms on the range's last two days
        // 2026-03-28 23:30 to 2026-03-29 03:30: at 02:00 the clock jumps to 03:00, so three real
        // hours: 30 minutes on the 28th, then 00–01, 01–02 and 03–03:30.
        QTest::newRow("spring, from the day before") << QDateTime(QDate(2026, 3, 28), QTime(23, 30)) << QDateTime(QDate(2026, 3, 29), QTime(3, 30))
                                                     << QList<qint64> { 3600000, 3600000, 0, 1800000 } << QList<qint64> { 1800000, 9000000 };
        // 2026-10-25 01:30 CEST to 03:30 CET: three real hours, two of them in hour 2.
        QTest::newRow("autumn") << QDateTime(QDate(2026, 10, 25), QTime(1, 30)) << QDateTime(QDate(2026, 10, 25), QTime(3, 30))
                                << QList<qint64> { 0, 1800000, 7200000, 1800000 } << QList<qint64> { 0, 3 * 3600000 };
    }
    void report_by_local_hour_and_day()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QList<qint64>, hours);
        QFETCH(QList<qint64>, last_days);
        // Confirms that the clock changes are in force before anything is measured. In a zone
        // without them the rows would span four and two hours, and the later figures would be
        // wrong for a reason hard to see.
        QCOMPARE(from.secsTo(to), 3 * 3600);
        auto store = open_at(fresh_path());
        // Two equal observations three hours apart make one stretch: `record` sets no limit on the
        // time between them, and only a gap or a close would split it.
        QVERIFY(store->record({ from, "Xcode", {}, false, Reason::AllowedApp }));
        QVERIFY(store->record({ to, "Xcode", {}, false, Reason::AllowedApp }));
        const Report r = make_report(*store, Range::Week, to);
        for (int h = 0; h < 4; ++h)
            QCOMPARE(r.today[size_t(h)].focused_ms, hours[h]);
        // The four hours checked are the whole of today, so their sum must be the day's total.
        QCOMPARE(r.today_total.focused_ms, std::accumulate(hours.begin(), hours.end(), qint64(0)));
        // A week is seven local days with today as the last: index 6 is today and index 5
        // yesterday.
        QCOMPARE(r.days.size(), 7u);
        QCOMPARE(r.days[6].date, to.date());
        QCOMPARE(r.days[5].split.focused_ms, last_days[0]);
        QCOMPARE(r.days[6].split.focused_ms, last_days[1]);
        // Neither midnight nor a clock change cuts the focused run, although the hour and day
        // figures are split there.
        QCOMPARE(r.longest_focus_ms, 3 * 3600000);
        QCOMPARE(r.range_total.focused_ms, 3 * 3600000);
    }

    // The report reads the stretches once, as far back as the streaks look: what it shows is what
    // the store's own queries over each range give, a stretch across the range's start included.
    void report_agrees_with_the_queries_data()
    {
        // The range travels as an int and is cast back in the test.
        QTest::addColumn<int>("range");
        QTest::addColumn<qint64>("target_ms");
        // Three ranges with two targets make six rows. A target of 0 stands for no streak and
        // skips that comparison at the end.
        for (Range r : { Range::Today, Range::Week, Range::Month })
            for (qint64 target : { qint64(0), qint64(20 * 60'000) })
                QTest::addRow("%s, target %lld", qPrintable(to_string(r)), target) << int(r) << target;
    }
    void report_agrees_with_the_queries()
    {
        QFETCH(int, range);
        QFETCH(qint64, target_ms);
        const Range r = Range(range);
        const QDateTime now = QDateTime(QDate(2026, 5, 20), QTime(15, 0));
        auto store = open_at(fresh_path());
        // Every 53 minutes over 70 days, in turn focused, distracted, away and on a break, in
        // several applications and sites; a long stretch over each range's start.
        const char* apps[] = { "Xcode", "Safari", "Slack", "Terminal", "Safari" };
        const char* hosts[] = { "", "a.org", "", "", "b.org" };
        int i = 0;
        // The application changes with each step, so each record starts a new stretch and ends the
        // one before. Steps of 53 minutes drift through the hours, so that boundaries do not
        // settle on the same minute of the hour.
        for (QDateTime t = now.addDays(-70); t < now; t = t.addSecs(53 * 60), ++i) {
            // On these dates the away and break flags are held back, so what lies there is focused
            // or distracted. 19 May is the day before `now`, and its last stretch runs over
            // midnight into today.
            const bool stretch_over_start = t.date() == QDate(2026, 5, 13) || t.date() == QDate(2026, 4, 21) || t.date() == QDate(2026, 5, 19);
            // The divisors 3, 5, 7, 11 and 13 share no factor, so verdict, application, reason,
            // away and break drift against one another and meet in many combinations.
            QVERIFY(store->record({ t, apps[i % 5], hosts[i % 5], i % 3 == 1, Reason(i % 7), !stretch_over_start && i % 11 == 4,
                                    !stretch_over_start && i % 13 == 6 }));
            // A gap right after a record leaves that stretch without length and a hole up to the
            // next record, so the totals also have to cope with unrecorded time.
            if (i % 17 == 0)
                QVERIFY(store->break_stretch());
        }
        // The loop stops short of `now`; this record carries its last stretch up to it.
        QVERIFY(store->record({ now, "Xcode", {}, false, Reason::AllowedApp }));
        const Report report = make_report(*store, r, now, 3, target_ms);
        const QDateTime from = range_start(r, now);
        // The same limit of 3 as in the report call, or the two lists could not be compared.
        const auto usage = store->usage(from, now, 3);
        QCOMPARE(report.usage.size(), usage.size());
        for (size_t u = 0; u < usage.size(); ++u) {
            QCOMPARE(report.usage[u].app, usage[u].app);
            QCOMPARE(report.usage[u].host, usage[u].host);
            QCOMPARE(report.usage[u].focused_ms, usage[u].focused_ms);
            QCOMPARE(report.usage[u].distracted_ms, usage[u].distracted_ms);
            QCOMPARE(report.usage[u].reason, usage[u].reason);
        }
        const auto spans = store->spans(from, now);
        const auto days = split_by_day(spans, from, now);
        QCOMPARE(report.days.size(), days.size());
        for (size_t d = 0; d < days.size(); ++d)
            QCOMPARE(report.days[d].split, days[d].split);
        // Adds up the spans one by one, as a second way to the total that does not go through the
        // report.
        Split total;
        for (const auto& sp : spans)
            total.add(sp, sp.end - sp.start);
        QCOMPARE(report.range_total, total);
        // `longest_focus` returns a pair, and its first part is the length.
        QCOMPARE(report.longest_focus_ms, longest_focus(spans).first);
        Split today, by_hours;
        for (const Interval& in : store->intervals(range_start(Range::Today, now), now))
            today.add(in, in.start.msecsTo(in.end));
        // Goes through the four parts by member pointer, so the sum over the hours is checked for
        // focused, distracted, away and break time. Time lost or counted twice at an hour's edge
        // would show here.
        for (const Split& h : report.today)
            for (auto part : { &Split::focused_ms, &Split::distracted_ms, &Split::away_ms, &Split::break_ms })
                by_hours.*part += h.*part;
        QCOMPARE(report.today_total, today);
        QCOMPARE(by_hours, today);
        if (target_ms > 0) {
            // The window is `STREAK_DAYS` days long with today included, hence the 1 in the
            // offset, and it begins at local midnight.
            const QDateTime streak_from = now.date().addDays(1 - STREAK_DAYS).startOfDay();
            QCOMPARE(report.streak, history::streaks(split_by_day(store->spans(streak_from, now), streak_from, now), target_ms));
            // Keeps the comparison above from passing with two empty streaks.
            QVERIFY(report.streak.best > 0);
        }
    }

    // Focused stretches join when no more than the joining gap lies between them.
    void longest_focused_stretch_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("longest_s");
        QTest::addColumn<int>("from_s");
        // 0-100 and 100-200 touch and make 200, though the application changes. The distracted
        // minute from 200 to 260 ends the run, and the 40 seconds after it are a shorter one.
        QTest::newRow("neighbours join") << QStringList { "0 Xcode - f", "100 Slack - f", "200 YouTube - d", "260 Xcode - f", "300 Xcode - f" }
                                         << 200 << 0;
        // The hole from 100 to 102 is bridged, and counts: the run is 150 from end to end, not the
        // 148 recorded. The change of session does not matter.
        QTest::newRow("a gap of the joining length joins")
            << QStringList { "0 Xcode - f", "100 Xcode - f", "100 close", "102 Xcode - f", "150 Xcode - f" } << 150 << 0;
        // With three seconds between them the runs stay apart, 100 and 47, and the first is the
        // longest.
        QTest::newRow("a longer gap does not")
            << QStringList { "0 Xcode - f", "100 Xcode - f", "100 close", "103 Xcode - f", "150 Xcode - f" } << 100 << 0;
        // The start has to come from the run that won: 40 seconds from 0 lose to 100 seconds from
        // 100.
        QTest::newRow("the later run is longer")
            << QStringList { "0 Xcode - f", "40 Xcode - f", "40 close", "100 Xcode - f", "150 Slack - f", "200 Slack - f" } << 100 << 100;
    }
    void longest_focused_stretch()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, longest_s);
        QFETCH(int, from_s);
        auto store = open_at(fresh_path());
        play(*store, steps);
        // The report is made 100 seconds or more after the last step; time after the last record
        // adds nothing to the run.
        const Report r = make_report(*store, Range::Today, t0().addSecs(400));
        QCOMPARE(r.longest_focus_ms, std::int64_t(longest_s) * 1000);
        QCOMPARE(r.longest_focus_start, t0().addSecs(from_s));
    }

    // A planned session's row: written as it starts and as it ends, in either order; read back by
    // range and as the one left running; the report's figures for it, and break time apart.
    void planned_sessions()
    {
        auto store = open_at(fresh_path());
        // Start, focus minutes, break minutes and subject. With 25 minutes the planned end is at
        // second 1500.
        Plan a { t0(), 25, 5, QStringLiteral("Organic chemistry") };
        QVERIFY(store->save_plan(a));
        QCOMPARE(store->running_plan(), a);
        Plan ended = a;
        ended.outcome = Plan::Outcome::Completed;
        ended.end = a.planned_end();
        // Saved with the same start, so it takes the place of the running row instead of adding a
        // second one. The list compared below has one entry for it.
        QVERIFY(store->save_plan(ended));
        QVERIFY(store->save_plan(a)); // a start arriving late changes nothing
        QCOMPARE(store->running_plan(), std::nullopt);
        Plan b { t0().addSecs(3600), 50, 10, {} };
        Plan b_early = b;
        b_early.outcome = Plan::Outcome::EndedEarly;
        b_early.end = b.start.addSecs(600);
        // The other order: the end is saved first and the start after it. The ended row has to
        // survive that.
        QVERIFY(store->save_plan(b_early));
        QVERIFY(store->save_plan(b));
        // Plans come newest first, so `b_early` stands before `ended`.
        QCOMPARE(store->plans(t0(), t0().addSecs(7200)), (std::vector<Plan> { b_early, ended }));
        // Both edges are open: the first plan is over at 1500, and the second starts exactly at
        // 3600, where the range ends.
        QCOMPARE(store->plans(t0().addSecs(1600), t0().addSecs(3600)), std::vector<Plan> {}); // between the two
        // 25 minutes: 20 focused in two stretches, 5 distracted; then the break.
        play(*store, { "0 Xcode - f", "600 Xcode - f", "600 Safari youtube.com d", "900 Safari youtube.com d", "900 Xcode - f", "1500 Xcode - f",
                       "1500 close", "1500 - - b", "1800 - - b", "1800 Xcode - f", "1900 Xcode - f" });
        // Over seconds 0 to 1500 this gives 600 + 600 focused and 300 distracted. The longest run
        // is 600 and not 1200, since the distraction lies between the two.
        const auto f = plan_figures(*store, a.start, ended.end);
        QCOMPARE(f.split, (Split { 1200000, 300000 }));
        QCOMPARE(f.longest_focus_ms, 600000);
        // A distraction with a page is named by its host and not by the browser.
        QCOMPARE(f.top_distraction, QStringLiteral("youtube.com"));
        QCOMPARE(f.top_distraction_ms, 300000);
        const Report r = make_report(*store, Range::Today, t0().addSecs(7200));
        QCOMPARE(r.today_total.break_ms, 300000);
        // 1200 s focused, 300 s distracted and the 100 s after the break make 1600 s. The 300 s of
        // break show only in `break_ms`.
        QCOMPARE(r.today_total.total(), 1600000); // the break is neither
        QCOMPARE(r.days.back().split.break_ms, 300000);
        QCOMPARE(r.plans.size(), 2u);
        // Newest first again: index 1 is the plan that started at `t0()`.
        QCOMPARE(r.plans[1].plan, ended);
        QCOMPARE(r.plans[1].split, f.split);
        QVERIFY(to_csv(store->intervals(t0(), t0().addSecs(7200))).contains(",break,,,planned break"));
        // A summary waits while the writer's open stretch has yet to reach the end it is made for.
        QVERIFY(store->recording_toward(t0().addSecs(1905)));
        // The open stretch has been recorded up to 1900, so an end at 1900 is reached and there is
        // nothing to wait for; 1905 still lies ahead.
        QVERIFY(!store->recording_toward(t0().addSecs(1900)));
        QVERIFY(!store->recording_toward(t0().addSecs(3600))); // one left open long before: not waited for
        QVERIFY(store->close_session(t0().addSecs(1902)));
        // The same question as before the close, with the other answer: without an open stretch
        // nothing will come any nearer to that end.
        QVERIFY(!store->recording_toward(t0().addSecs(1905)));
        // A session under way that started before the range is in it until its planned end.
        const Plan c { t0().addSecs(14400), 50, 10, {} };
        QVERIFY(store->save_plan(c));
        // The plan runs from 14400 for 50 minutes, to 17400. A range that begins at 15000 still
        // meets it.
        QCOMPARE(store->plans(t0().addSecs(14400 + 600), t0().addSecs(18000)), std::vector<Plan> { c });
        // This range begins at 17400, the planned end itself, and no longer includes the plan.
        QCOMPARE(store->plans(t0().addSecs(14400 + 3000), t0().addSecs(18000)), std::vector<Plan> {});
        // Erasing takes the plans along with the stretches.
        QVERIFY(store->erase_all());
        QVERIFY(store->plans(t0(), t0().addSecs(7200)).empty());
    }

    // A correction applied to the history: the site's stretches (and those of hosts below it) or
    // the application's (with no page) within the range become what the student says, judged by
    // their lists; away time, other hosts and what lies outside the range stay.
    void remarking_the_history()
    {
        auto store = open_at(fresh_path());
        // In the first hour: 300 + 300 + 100 + 200 = 900 s distracted, 200 s focused and 100 s
        // away. The last stretch, two hours in, lies outside the range that is re-marked.
        play(*store, { "0 Safari m.youtube.com d", "300 Safari m.youtube.com d", "300 Safari www.youtube.com d", "600 Safari www.youtube.com d",
                       "600 Safari notyoutube.com d", "700 Safari notyoutube.com d", "700 Steam - f", "900 Steam - f", "900 - - a", "1000 - - a",
                       "1000 Safari youtube.com d", "1200 Safari youtube.com d", "1200 close", "7200 Safari youtube.com d", "7300 Safari youtube.com d" });
        const QDateTime from = t0(), to = t0().addSecs(3600);
        QCOMPARE(store->totals(from, to), std::make_pair(std::int64_t(200000), std::int64_t(900000)));
        const std::int64_t version = store->version();
        QCOMPARE(store->remark(from, to, {}, QStringLiteral("YouTube.com"), false), 3);
        // The views' reports made before are out of date.
        QVERIFY(store->version() > version);
        // An application is given with an empty host, a site with an empty application. The last
        // argument is the new verdict, true for distracted.
        QCOMPARE(store->remark(from, to, QStringLiteral("Steam"), {}, true), 1);
        // Stretches that already read this way are not counted as changed.
        QCOMPARE(store->remark(from, to, {}, QStringLiteral("youtube.com"), false), 0); // done already
        // The three site stretches, 800 s, become focused and the 200 s of the application become
        // distracted: 200 + 800 - 200 = 800 and 900 - 800 + 200 = 300.
        QCOMPARE(store->totals(from, to), std::make_pair(std::int64_t(800000), std::int64_t(300000)));
        QStringList seen;
        // Read over a longer range than the one re-marked, so the untouched stretch at 7200 is in
        // the list too. Changed rows also carry a new reason, "your lists".
        for (const Interval& i : store->intervals(t0(), t0().addSecs(8000)))
            seen << QStringLiteral("%1 %2 %3").arg(i.host.isEmpty() ? i.app : i.host, i.away ? "a" : i.distracted ? "d" : "f", to_string(i.reason));
        QCOMPARE(seen, QStringList({ "m.youtube.com f your lists", "www.youtube.com f your lists", "notyoutube.com d not a focus application",
                                     "Steam d your lists", " a presence", "youtube.com f your lists", "youtube.com d not a focus application" }));
    }

    // A folder of local files is re-marked with the folders in it, its path compared as written.
    void remarking_a_folder()
    {
        auto store = open_at(fresh_path());
        play(*store, { "0 Firefox file:///home/me/games/ f", "100 Firefox file:///home/me/games/x/ f", "200 Firefox file:///home/me/gamesx/ f",
                       "300 Firefox file:///home/me/Games/ f", "400 Firefox file:///home/me/lectures/ f", "500 close" });
        // Two match: the folder and the one inside it. The closing slash keeps gamesx out, and
        // Games stays because, unlike in host names, case counts in a path.
        QCOMPARE(store->remark(t0(), t0().addSecs(3600), {}, QStringLiteral("file:///home/me/games/"), true), 2);
        QStringList seen;
        for (const Interval& i : store->intervals(t0(), t0().addSecs(3600)))
            seen << QStringLiteral("%1 %2").arg(i.host, i.distracted ? "d" : "f");
        QCOMPARE(seen, QStringList({ "file:///home/me/games/ d", "file:///home/me/games/x/ d", "file:///home/me/gamesx/ f", "file:///home/me/Games/ f",
                                     "file:///home/me/lectures/ f" }));
    }

    void sessions_in_the_report()
    {
        auto store = open_at(fresh_path());
        // Changes of application and verdict do not start a session, so the report has one, with
        // the 60 seconds from 200 to 260 as its distracted time.
        play(*store, { "0 Xcode - f", "100 Slack - f", "200 YouTube - d", "260 Xcode - f", "300 Xcode - f" });
        const Report r = make_report(*store, Range::Today, t0().addSecs(400));
        QCOMPARE(r.sessions.size(), 1u);
        QCOMPARE(r.sessions[0].distracted_ms, 60000);
    }

    void a_broken_file_is_moved_aside()
    {
        const QString path = fresh_path();
        // The folder has to exist for the broken file to be placed there before the store is
        // opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These bytes are not a SQLite header, so the content cannot be taken for a database.
        f.write(QByteArray(4096, 'x'));
        f.close();
        QString moved;
        // Opening still succeeds, with a new file at the same path. The second argument receives
        // the name under which the old one was kept.
        auto store = Store::open(path, &moved);
        QVERIFY(store);
        QVERIFY(moved.startsWith(path + ".broken-"));
        QFile kept(moved);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The old file is renamed as it was: its bytes are compared in full, so nothing was
        // repaired or shortened.
        QCOMPARE(kept.readAll(), QByteArray(4096, 'x'));
        QVERIFY((*store)->record({ t0(), "Xcode", {}, false, Reason::AllowedApp }));
    }

    void a_folder_that_cannot_be_made_is_a_problem()
    {
        // Below a plain file no folder can be made, even for root.
        QFile plain(m_dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // The folder to be made has a plain file as its parent. The call returns an error, and its
        // text tells the folder from a fault in the database.
        auto store = Store::open(m_dir.filePath("plain/sub/history.sqlite"));
        QVERIFY(!store);
        QVERIFY(store.error().message.contains("cannot be created"));
    }

    void a_file_held_by_another_program_is_a_problem_and_kept()
    {
        const QString path = fresh_path();
        // The store is a temporary that ends with this statement, so the file exists with one
        // stretch and this process no longer holds it.
        open_at(path)->record({ t0(), "Xcode", {}, false, Reason::AllowedApp });
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery q(other);
            // With exclusive locking and an open exclusive transaction, no other connection can
            // read or write the file until this one lets go.
            QVERIFY(q.exec("PRAGMA locking_mode = EXCLUSIVE"));
            QVERIFY(q.exec("BEGIN EXCLUSIVE"));
            QVERIFY(q.exec("UPDATE counter SET version = version + 1"));
            QString moved;
            auto store = Store::open(path, &moved);
            QVERIFY(!store);
            // A locked file is not a broken one. Had it been moved aside, the user's history would
            // have seemed empty.
            QVERIFY(moved.isEmpty());
            QVERIFY(store.error().message.contains("locked"));
            // Undoes the change to the counter and ends the transaction, so the file is as it was
            // when it is opened again below.
            q.exec("ROLLBACK");
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        QCOMPARE(open_at(path)->interval_count(), 1);
    }

    // A write that cannot be made (another program holds the file) is a problem, not a crash.
    void a_write_that_fails_is_a_problem()
    {
        const QString path = fresh_path();
        auto store = open_at(path);
        // A first write that succeeds shows that the later failure comes from the lock and not
        // from the file.
        QVERIFY(store->record({ t0(), "xcode", {}, false, Reason::AllowedApp }));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "writer");
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec("BEGIN EXCLUSIVE"));
            // An observation equal to the last one would only lengthen the open stretch, but that
            // is a write as well and has to report its failure.
            const auto written = store->record({ t0().addSecs(1), "xcode", {}, false, Reason::AllowedApp });
            QVERIFY(!written);
            // Only the opening words are compared; the rest comes from the database.
            QVERIFY(written.error().message.startsWith("The history file could not be written: "));
            q.exec("ROLLBACK");
            other.close();
        }
        QSqlDatabase::removeDatabase("writer");
    }

    void csv_fields_data()
    {
        // `value` is the raw text and `field` the exact bytes expected in the file.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("plain") << "Xcode" << QByteArray("Xcode");
        QTest::newRow("empty") << "" << QByteArray("");
        QTest::newRow("comma") << "Notes, Pages" << QByteArray("\"Notes, Pages\"");
        // A quote inside is doubled and the whole field is put in quotes.
        QTest::newRow("quote") << "The \"App\"" << QByteArray("\"The \"\"App\"\"\"");
        QTest::newRow("line break") << "a\nb" << QByteArray("\"a\nb\"");
        QTest::newRow("carriage return") << "a\rb" << QByteArray("\"a\rb\"");
        // An apostrophe goes in front so that a spreadsheet takes the field as text. Quoting comes
        // after that, so the apostrophe stands inside the quotes.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"y\")" << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
        // The apostrophe alone does not call for quotes.
        QTest::newRow("plus") << "+1" << QByteArray("'+1");
        QTest::newRow("minus") << "-2+3" << QByteArray("'-2+3");
        QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
        QTest::newRow("tab first") << "\tcmd" << QByteArray("'\tcmd");
        // Both rules at once: a carriage return in front calls for the apostrophe and, as a line
        // break, for quotes.
        QTest::newRow("carriage return first") << "\rcmd" << QByteArray("\"'\rcmd\"");
        // A sign counts only at the start of the field.
        QTest::newRow("sign inside") << "a=b" << QByteArray("a=b");
        // The semicolon calls for quotes, as some spreadsheets split fields at it. The sign behind
        // it is not at the start, so no apostrophe is added.
        QTest::newRow("semicolon") << "x;=1+1" << QByteArray("\"x;=1+1\"");
        // Leading spaces are skipped when looking for a sign but are kept in the output.
        QTest::newRow("space before a formula") << " =1+1" << QByteArray("' =1+1");
        // The no-break space counts as a space too. In UTF-8 it is the two bytes C2 A0.
        QTest::newRow("no-break space before a formula") << QString::fromUtf8("\u00a0=1+1") << QByteArray("'\xc2\xa0=1+1");
        QTest::newRow("spaces before a minus") << "  -2" << QByteArray("'  -2");
        // Nothing follows the spaces, so there is no sign to guard against.
        QTest::newRow("spaces only") << "   " << QByteArray("   ");
        QTest::newRow("space before a word") << " Notes" << QByteArray(" Notes");
        QTest::newRow("non-ASCII") << QString::fromUtf8("Préparation") << QByteArray("Pr\xc3\xa9paration");
    }
    void csv_fields()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, field);
        QCOMPARE(csv_field(value), field);
        // Id, session, start, end, distracted, application, host and reason. The same value is
        // sent through a whole row, to show that `to_csv` escapes the application like
        // `csv_field`.
        const Interval i { 1, 1, t0(), t0().addSecs(90), true, value, "x.org", Reason::Ai };
        // Lines end in CR LF, the last one too. 90 seconds are written with three decimals, and 28
        // March still has the winter offset.
        QCOMPARE(to_csv({ i }), "start,end,seconds,verdict,application,host,judged by\r\n"
                                "2026-03-28T10:00:00+01:00,2026-03-28T10:01:30+01:00,90.000,distracted,"
                                    + field + ",x.org,AI check\r\n");
    }

    // Times carry their offset, so the repeated hour of the autumn change stays unambiguous.
    void csv_times_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QByteArray>("line");
        // 00:30 UTC is the first of the two 02:30 of that night. It is built from UTC because the
        // local time alone would not say which one is meant.
        const QDateTime first_0230 = QDateTime::fromSecsSinceEpoch(QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toSecsSinceEpoch());
        QTest::newRow("winter time") << t0() << qint64(90) << QByteArray("2026-03-28T10:00:00+01:00,2026-03-28T10:01:30+01:00,90.000");
        QTest::newRow("summer time") << QDateTime(QDate(2026, 7, 1), QTime(9, 0)) << qint64(1)
                                     << QByteArray("2026-07-01T09:00:00+02:00,2026-07-01T09:00:01+02:00,1.000");
        // One real hour moves the clock by two: 01:30 at +01:00 is followed by 03:30 at +02:00.
        QTest::newRow("across the spring change") << QDateTime(QDate(2026, 3, 29), QTime(1, 30)) << qint64(3600)
                                                  << QByteArray("2026-03-29T01:30:00+01:00,2026-03-29T03:30:00+02:00,3600.000");
        // Start and end show the same clock time and differ only in the offset, while the seconds
        // column gives the real hour.
        QTest::newRow("the repeated 02:30") << first_0230 << qint64(3600)
                                            << QByteArray("2026-10-25T02:30:00+02:00,2026-10-25T02:30:00+01:00,3600.000");
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << qint64(2)
                                  << QByteArray("2026-12-31T23:59:59+01:00,2027-01-01T00:00:01+01:00,2.000");
    }
    void csv_times()
    {
        QFETCH(QDateTime, start);
        QFETCH(qint64, seconds);
        QFETCH(QByteArray, line);
        const Interval i { 1, 1, start, start.addSecs(seconds), false, "Xcode", {}, Reason::AllowedApp };
        QCOMPARE(to_csv({ i }).split('\n').at(1), line + ",focused,Xcode,,focus application\r");
    }

    // Made private whatever the umask: the folder 0700, the file and its journal 0600, the export
    // 0600 in folders made 0700.
    void files_are_private_data()
    {
        QTest::addColumn<int>("mask");
        // Octal: this mask only takes write access from group and others, and a mask of 0 takes
        // nothing. In neither case does the mask itself hide the files, so the modes must be set
        // by the code.
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
    }
    void files_are_private()
    {
        QFETCH(int, mask);
        // The umask holds for the whole process, so the old one is kept and put back before the
        // checks on the export.
        const mode_t old = ::umask(mode_t(mask));
        const QString path = fresh_path();
        {
            auto store = open_at(path);
            QVERIFY(store->record({ t0(), "Xcode", {}, false, Reason::AllowedApp }));
            QCOMPARE(mode_of(QFileInfo(path).absolutePath()), 0700u);
            // The write-ahead log and its shared memory file are looked at while the store is
            // still open, since SQLite normally removes them when the last connection closes.
            for (const char* suffix : { "", "-wal", "-shm" })
                QCOMPARE(mode_of(path + suffix), 0600u);
        }
        // Two folders are missing here, the numbered one and `made` inside it; both are checked at
        // the end.
        const QString folder = m_dir.filePath(QStringLiteral("export-%1/made").arg(mask));
        const auto csv = write_new_file(folder, "history", "x");
        ::umask(old);
        QVERIFY(csv);
        QCOMPARE(mode_of(*csv), 0600u);
        QCOMPARE(mode_of(folder), 0700u);
        QCOMPARE(mode_of(QFileInfo(folder).absolutePath()), 0700u);
    }

    // A folder reached through a link is used when it is this account's own (and made private);
    // one that belongs to another account is not used.
    void a_linked_history_folder()
    {
        const QString target = m_dir.filePath("real-folder");
        QVERIFY(QDir().mkpath(target));
        const QString link = m_dir.filePath("linked-folder");
        // The link stands for the folder and not for the file, so the store's path runs through
        // it.
        QVERIFY(QFile::link(target, link));
        QVERIFY(Store::open(link + "/history.sqlite"));
        QCOMPARE(mode_of(target), 0700u);
        // What comes before this has been checked for any account. The rest needs `chown`, which
        // an ordinary account may not use to give files away.
        if (::geteuid() != 0)
            QSKIP("giving the folder to another account needs root");
        const QString theirs = m_dir.filePath("their-folder");
        QVERIFY(QDir().mkpath(theirs));
        // Any owner other than the running account would do; this part runs as root, whose id is
        // 0.
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        QVERIFY(QFile::link(theirs, m_dir.filePath("linked-to-theirs")));
        const auto refused = Store::open(m_dir.filePath("linked-to-theirs/history.sqlite"));
        QVERIFY(!refused);
        QVERIFY(refused.error().message.contains("belongs to another account"));
        // The refusal has to come before anything is written: no file may be left in the other
        // account's folder.
        QVERIFY(!QFile::exists(theirs + "/history.sqlite"));
    }

    // After "Erase history…" the erased sites are in none of the files, the write-ahead log
    // included, while the program still runs.
    void erased_means_gone_from_the_files()
    {
        const QString path = fresh_path();
        auto store = open_at(path);
        // The host alternates, so each record makes a row of its own and both names are written
        // many times.
        for (int i = 0; i < 40; ++i)
            QVERIFY(store->record({ t0().addSecs(i), "safari", i % 2 ? "erased-host.example" : "other-erased.example", true, Reason::Ai }));
        // Shows that the name can be found as plain bytes before the erasure, in the file or still
        // in the log. Without this the search below could succeed on files that never held it.
        QVERIFY(read_file(path).contains("erased-host.example") || read_file(path + "-wal").contains("erased-host.example"));
        QVERIFY(store->erase_all());
        // The store is still open, so the log and the shared memory file are searched as they are
        // during use.
        for (const char* suffix : { "", "-wal", "-shm" }) {
            const QByteArray bytes = read_file(path + suffix);
            QVERIFY2(!bytes.contains("erased-host.example") && !bytes.contains("other-erased.example"), suffix);
        }
        QCOMPARE(store->interval_count(), 0);
        // Erasing leaves the store usable for further records.
        QVERIFY(store->record({ t0().addSecs(100), "xcode", {}, false, Reason::AllowedApp }));
    }

    void export_never_replaces_a_file()
    {
        const QString folder = m_dir.filePath("docs");
        auto first = write_new_file(folder, "history", "one");
        auto second = write_new_file(folder, "history", "two");
        QVERIFY(first && second);
        // The first export gets the plain name, and the second finds it taken and gets a number,
        // starting at 2.
        QCOMPARE(*first, folder + "/history.csv");
        QCOMPARE(*second, folder + "/history-2.csv");
        // The first file is read again after the second export, to show that its content was left
        // alone.
        QFile f(*first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("one"));
    }

    // The export streams the range a batch at a time into the same bytes the whole list makes;
    // asked to stop between batches it removes what it wrote; an empty range makes no file.
    void export_streams_in_batches_data()
    {
        QTest::addColumn<int>("stretches");
        QTest::addColumn<int>("stop_after"); // batches handed over before the stop; -1: never
        // Built from the batch size, so the rows still cover whole batches and a part if that
        // constant changes.
        QTest::newRow("several batches and a part") << int(2 * EXPORT_BATCH_ROWS + 5) << -1;
        // The edge at which a full batch is also the last, with no rows left for another.
        QTest::newRow("exactly one batch") << int(EXPORT_BATCH_ROWS) << -1;
        QTest::newRow("two stretches") << 2 << -1;
        QTest::newRow("stopped after the first batch") << int(2 * EXPORT_BATCH_ROWS + 5) << 1;
        // Five rows are left when the stop comes. A stop before the last, short batch must count
        // as well and not be passed over as nearly done.
        QTest::newRow("stopped with only the last part left") << int(EXPORT_BATCH_ROWS + 5) << 1;
        QTest::newRow("nothing in the range") << 0 << -1;
    }
    void export_streams_in_batches()
    {
        QFETCH(int, stretches);
        QFETCH(int, stop_after);
        auto store = open_at(fresh_path());
        // Application and host alternate, so each record is a stretch of its own. The host starts
        // with "=", which takes the streamed rows through the escaping too.
        for (int i = 0; i < stretches; ++i)
            QVERIFY(store->record({ t0().addSecs(i), i % 2 ? "safari" : "Xcode", i % 2 ? "=cmd|x" : "", i % 2 == 1, Reason::Ai }));
        // One second past the last record, so that the last stretch, which has no length, is still
        // inside the range.
        const QDateTime end = t0().addSecs(stretches + 1);
        const QString folder = m_dir.filePath(QStringLiteral("streamed-%1-%2").arg(stretches).arg(stop_after));
        int asked = 0;
        // The callback says whether to stop. With `stop_after` at 1 the first question is answered
        // yes; with -1 the test short-circuits and the answer stays no.
        const auto done = export_csv(*store, t0(), end, folder, "history", [&] { return stop_after >= 0 && ++asked >= stop_after; });
        const QStringList left = QDir(folder).entryList(QDir::Files);
        if (stop_after >= 0 || stretches == 0) {
            QVERIFY(!done);
            // Neither a finished nor a half-written file may be left in the folder.
            QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
            // The two refusals are told apart by their text: stopped on request, or nothing to
            // write.
            QVERIFY(done.error().message.contains(stretches ? "stopped" : "nothing is recorded"));
            return;
        }
        QVERIFY2(done, done ? "" : qPrintable(done.error().message));
        QCOMPARE(done->rows, std::size_t(stretches));
        // Exactly one file, under its final name, with no working file beside it.
        QCOMPARE(left, QStringList { "history.csv" });
        QFile f(done->path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // `to_csv` over the whole list is the reference. A header repeated at a batch's start or a
        // row lost between two batches would show here.
        QCOMPARE(f.readAll(), to_csv(store->intervals(t0(), end)));
    }
};

// Makes a core application object without a GUI. The test on several processes needs it, as it
// asks the application for the path of its own executable.
QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
