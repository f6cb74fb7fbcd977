/*
 * Runs the session planner through scripted timelines and compares what it reports. Each data row
 * is a list of timed steps; the test turns a step into one planner call, puts the returned change
 * into words, adds the phase the planner is then in, and compares all the lines at the end. The
 * moment is passed into the calls as an offset from one fixed time, so no test waits on a clock. A
 * second test checks the seconds left in a session and in its break.
 */
#include "app/plan.h"

#include <QTest>

using app::plan::Change;
using app::plan::Planner;
using history::Plan;

namespace {

// A fixed start makes the expected offsets plain numbers: a 25-minute session begun here ends at
// +1500, its 5-minute break at +1800.
const QDateTime T0 = QDateTime(QDate(2026, 12, 14), QTime(10, 0));

// A change in words: "ended completed +1500", "ended early +300", "started", "break", "break over".
QStringList told(const Change& c)
{
    QStringList out;
    // The order of these checks is the order of words in the expected lines. The offset counts
    // from T0, not from the session's own start.
    if (c.ended)
        out << QStringLiteral("ended %1 +%2").arg(history::to_string(c.ended->outcome)).arg(T0.secsTo(c.ended->end));
    if (c.break_ended)
        out << QStringLiteral("break over");
    if (c.started)
        out << QStringLiteral("started");
    if (c.break_started)
        out << QStringLiteral("break");
    return out;
}

QString phase_name(Planner::Phase p)
{
    switch (p) {
    case Planner::Phase::Idle: return QStringLiteral("idle");
    case Planner::Phase::Running: return QStringLiteral("running");
    case Planner::Phase::Waiting: return QStringLiteral("waiting");
    case Planner::Phase::Break: return QStringLiteral("break");
    }
    // Reached only by a value outside the four phases. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new phase.
    return {};
}

} // namespace

class TestPlan : public QObject {
    Q_OBJECT
private slots:
    // Steps "<seconds> <what>" on a 25-minute session with a 5-minute break (what: start, tick,
    // end, pause, resume, restore, start0 for one without a break); after each, what changed and
    // the phase.
    void session_timing_data()
    {
        // The two lists run in parallel, one expected line per step: changes left of the bar,
        // phase right. A step that changes nothing leaves the left side empty, as in "| running".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("runs to its end, then the break")
            << QStringList { "0 start", "1499 tick", "1500 tick", "1799 tick", "1800 tick" }
            << QStringList { "started | running", "| running", "ended completed +1500, break | break", "| break", "break over | idle" };
        // The tick comes 60 s late, yet the end is told as +1500, and the break is over at 1500 +
        // 300 = 1800, not at 1560 + 300 = 1860.
        QTest::newRow("a late tick ends it at its planned end; the break keeps its own end")
            << QStringList { "0 start", "1560 tick", "1800 tick" } << QStringList { "started | running", "ended completed +1500, break | break", "break over | idle" };
        QTest::newRow("a tick after the break too: no break")
            << QStringList { "0 start", "1900 tick" } << QStringList { "started | running", "ended completed +1500 | idle" };
        QTest::newRow("no break planned") << QStringList { "0 start0", "1500 tick" } << QStringList { "started | running", "ended completed +1500 | idle" };
        QTest::newRow("ended early, in one step") << QStringList { "0 start", "300 end", "1500 tick" }
                                                  << QStringList { "started | running", "ended ended early +300 | idle", "| idle" };
        QTest::newRow("the break ended early") << QStringList { "0 start", "1500 tick", "1600 end" }
                                               << QStringList { "started | running", "ended completed +1500, break | break", "break over | idle" };
        QTest::newRow("the next session during the break")
            << QStringList { "0 start", "1500 tick", "1600 start" }
            << QStringList { "started | running", "ended completed +1500, break | break", "break over, started | running" };
        // One change carries both the old session's end and the new one's start.
        QTest::newRow("a new session ends the one under way early")
            << QStringList { "0 start", "100 start" } << QStringList { "started | running", "ended ended early +100, started | running" };
        // The clock steps back from 1600 to 200 on purpose: the tick past the planned end shows
        // that ticks don't end a waiting session, and the resume then finds time left. The wait
        // doesn't move the end, which stays at 1500.
        QTest::newRow("monitoring off waits; on again goes on")
            << QStringList { "0 start", "100 pause", "1600 tick", "200 resume", "1500 tick" }
            << QStringList { "started | running", "| waiting", "| waiting", "| running", "ended completed +1500, break | break" };
        QTest::newRow("monitoring off during the break ends it")
            << QStringList { "0 start", "1500 tick", "1550 pause" } << QStringList { "started | running", "ended completed +1500, break | break", "break over | idle" };
        QTest::newRow("restarted with time left: waits, then goes on")
            << QStringList { "0 restore", "600 resume", "1500 tick" } << QStringList { "| waiting", "| running", "ended completed +1500, break | break" };
        // At 1700 the break would have had 100 s left, but it is not begun.
        QTest::newRow("restarted after its end: ended at its planned end, no break")
            << QStringList { "0 restore", "1700 resume" } << QStringList { "| waiting", "ended completed +1500 | idle" };
        // Past the planned end, even an early-end request counts as completed, at +1500.
        QTest::newRow("ended while waiting, after its end") << QStringList { "0 restore", "2000 end" }
                                                            << QStringList { "| waiting", "ended completed +1500 | idle" };
    }
    void session_timing()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        Planner planner;
        QStringList seen;
        for (const QString& step : steps) {
            const QStringList w = step.split(QLatin1Char(' '));
            const QDateTime now = T0.addSecs(w[0].toInt());
            const QString what = w[1];
            // Stays empty for "restore", whose line then shows the phase alone; that step's time
            // is not used either.
            Change c;
            if (what == QLatin1String("start") || what == QLatin1String("start0"))
                c = planner.start(Plan { {}, 25, what == QLatin1String("start") ? 5 : 0, QStringLiteral("Organic chemistry") }, now);
            else if (what == QLatin1String("tick"))
                c = planner.tick(now);
            else if (what == QLatin1String("end"))
                c = planner.end_early(now);
            else if (what == QLatin1String("pause"))
                c = planner.pause();
            else if (what == QLatin1String("resume"))
                c = planner.resume(now);
            else if (what == QLatin1String("restore"))
                planner.restore(Plan { T0, 25, 5, QStringLiteral("Organic chemistry") });
            // The plan was handed over without a start time, so this shows that the planner filled
            // in the moment of the call.
            if (c.started)
                QCOMPARE(c.started->start, now);
            // Without a change the text begins with the space before the bar; trimming both this
            // and the expected line makes them comparable.
            seen << (told(c).join(QStringLiteral(", ")) + QStringLiteral(" | ") + phase_name(planner.phase())).trimmed();
        }
        QStringList want;
        for (const QString& e : expected)
            want << e.trimmed();
        QCOMPARE(seen, want);
    }

    void time_left()
    {
        Planner planner;
        planner.start(Plan { {}, 25, 5, {} }, T0);
        QCOMPARE(planner.secs_left(T0.addSecs(100)), 1400);
        planner.tick(T0.addSecs(1500));
        QCOMPARE(planner.secs_left(T0.addSecs(1620)), 180); // of the break
        // Long past the break's end at 1800 the answer stops at 0 instead of going negative,
        // though no tick has ended the break yet.
        QCOMPARE(planner.secs_left(T0.addSecs(9000)), 0);
    }
};

QTEST_GUILESS_MAIN(TestPlan)
#include "test_plan.moc"
