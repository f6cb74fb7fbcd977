/*
 * Drives the dashboard's model through its messages, without a window, and checks the state,
 * notices, console lines and history that come out. A test makes an app, sends a message to
 * update(), and gets back a command; run_tasks() runs that command's tasks on the calling thread
 * and the test feeds the resulting messages back itself, so nothing happens between two steps
 * unasked. Time comes from a replaceable clock, which lets hours pass in no time and makes second
 * counts exact. Environment variables, the settings file, the raised notices and the break flag
 * belong to the process, not to an app, so tests that change them put them back for those that
 * follow.
 */
#include "platform/activity.h"
#include "utils/notices.h"
#include "support/files.h"
#include "config/settings_file.h"
#include "config/settings.h"
#include "gui/app.h"
#include "gui/tray.h"
#include "support/capture.h"
#include "support/settings.h"
#include "support/tree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace gui;
using namespace gui::app;
using namespace gui::messages::msg;
using models::NotificationType;

namespace {

// The start command is dropped, so loading, the welcome and the restored plan never reach the app:
// it begins with no notifications, not initialized and not monitoring. Tests can therefore count
// notifications from zero.
AttentivoreGUI fresh_app()
{
    auto [app, cmd] = AttentivoreGUI::make(Flags {});
    // A structured binding names a part of a hidden object, so a plain return would copy the app;
    // std::move is what moves it out.
    return std::move(app);
}

// Keeps the order of the app's list, newest first, so callers can check order as well as content.
// Each entry reads "title: message", which lets a test filter by title with a plain text search.
QStringList notification_texts(const AttentivoreGUI& app)
{
    QStringList out;
    for (const auto& n : app.notifications)
        out << n.title + QStringLiteral(": ") + n.message;
    return out;
}

// The messages a command's tasks yield, run on this thread.
std::vector<Message> run_tasks(const Command& c)
{
    // The results are only collected, in the order of the tasks. A caller that wants their effect
    // must pass them to update(), and may hold them back to act out messages still in the queue.
    std::vector<Message> out;
    for (const auto& t : c.tasks())
        out.push_back(t.run());
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Where a slot has a partner of the
// same name plus _data, the partner fills a table first and the slot then runs once per row, with
// QFETCH reading the columns by name. A failed QVERIFY or QCOMPARE returns from the slot at once,
// so clean-up placed after it is skipped.
class TestDashboard : public QObject {
    Q_OBJECT
private slots:
    // Must stay the first slot that makes an app: the font line is printed once per process, and
    // if an earlier slot had used it up, the count here would be 0 instead of 1.
    void make_returns_the_start_batch()
    {
        OutputCapture out;
        OwnSettings settled(config::settings_file::Values {}); // not a first run
        auto [app, cmd] = AttentivoreGUI::make(Flags {});
        // The second app is made only to show that a repeat does not print the font line again;
        // with a line per make the count would be 2.
        auto [app2, cmd2] = AttentivoreGUI::make(Flags {});
        // The font line comes once per process: these are the first two makes of the run.
        QCOMPARE(out.out().count("Initializing fonts - this should happen only once"), 1);
        QCOMPARE(app.title(), QStringLiteral("Attentivore"));
        QVERIFY(app.notifications.empty());
        QVERIFY(!app.initialized && !app.monitoring);
        QCOMPARE(app.loading_progress, 0.0f);
        QCOMPARE(app.active_tab, Tab::Overview);
        QCOMPARE(app.data_representation, DataRepresentation::Time);
        const auto msgs = run_tasks(cmd);
        // Loading, the welcome, and a look for a session left running (none here).
        QCOMPARE(msgs.size(), 3u);
        QVERIFY(std::holds_alternative<StartLoading>(msgs[0]));
        // The look for a left session sends its message even when it finds nothing, with an empty
        // plan, so the batch has the same length either way.
        QCOMPARE(std::get<PlanRestored>(msgs[2]).plan, std::nullopt);
        const auto& welcome = std::get<AddNotification>(msgs[1]).notification;
        QCOMPARE(welcome.title, QStringLiteral("Welcome to Attentivore"));
        QCOMPARE(welcome.message, QStringLiteral("Ready to help you stay focused on what matters."));
        QCOMPARE(welcome.notification_type, NotificationType::Info);
    }

    // The first run (no settings file yet) adds, after the welcome, a card that offers the short
    // set-up; a run with a settings file does not.
    void the_first_run_offers_a_set_up()
    {
        OutputCapture out;
        OwnSettings none;
        const auto msgs = run_tasks(AttentivoreGUI::make(Flags {}).second);
        QCOMPARE(msgs.size(), 4u);
        QCOMPARE(std::get<AddNotification>(msgs[1]).notification.title, QStringLiteral("Welcome to Attentivore"));
        const auto& setup = std::get<AddNotification>(msgs[2]).notification;
        QCOMPARE(setup.title, QStringLiteral("Set up Attentivore"));
        QCOMPARE(setup.action, models::notification::NotificationAction::SetUp);
        // Takes over from `none` while that is still in scope; being declared later it is
        // destroyed first, so the two settings are undone in reverse order. The count drops from 4
        // to 3 because the set-up card is left out.
        OwnSettings some(config::settings_file::Values {});
        QCOMPARE(run_tasks(AttentivoreGUI::make(Flags {}).second).size(), 3u);
    }

    void seeded_data()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const auto history = widgets::init_focus_history(now);
        QCOMPARE(history.size(), 60u);
        QCOMPARE(history.front().first.secsTo(now), 3600);
        QCOMPARE(history.back().first.secsTo(now), 60);
        QString flags;
        for (size_t i = 0; i < history.size(); ++i) {
            flags += history[i].second ? 'T' : 'f';
            if (i)
                QCOMPARE(history[i - 1].first.secsTo(history[i].first), 60);
        }
        QCOMPARE(flags, QString(16, 'f') + QString(9, 'T') + QString(21, 'f') + QString(14, 'T'));
        const auto usage = widgets::init_sample_data();
        QCOMPARE(usage.size(), 5u);
        QCOMPARE(usage[0].name, QStringLiteral("VS Code"));
        QCOMPARE(usage[4].category, QStringLiteral("Entertainment"));
        std::chrono::nanoseconds total { 0 };
        for (const auto& u : usage)
            total += u.time_spent;
        QCOMPARE(std::chrono::duration_cast<std::chrono::seconds>(total).count(), 18000);
        QVERIFY(usage[3].is_distracting && !usage[3].is_productive);
        QVERIFY(!usage[2].is_distracting && !usage[2].is_productive);
    }

    void status_change_in_order()
    {
        OutputCapture out;
        auto app = fresh_app();
        const QDateTime now = QDateTime::currentDateTime();
        // A frozen clock makes the elapsed time exact: the period start set below lies 3600 s
        // before this very instant, so the line printed must say 3600 and not 3601 on a slow
        // machine.
        app.clock = [now] { return now; };
        out.clear();
        // Moving the start of the running period back is how the test makes an hour pass. The
        // change to distracted closes that period, adds its 3600 s to the focused total, and the
        // total then reaches the one-hour achievement.
        app.session.period_start = now.addSecs(-3600);
        app.update(DistractionStatusChanged { true });
        QCOMPARE(out.out(), QStringList({ "Updated focused time: 3600 seconds", "Distraction state changed: false -> true" }));
        // The achievement is made first, the status change second; the later one comes first,
        // even when both carry the same millisecond.
        QCOMPARE(app.notifications.size(), 2u);
        const QString achievement = "Focus Achievement: You've been focused for 1 hour(s)! Great job!";
        const QString change = "Status Change: You've switched to a distracting activity.";
        QCOMPARE(notification_texts(app), QStringList({ change, achievement }));
        QVERIFY(app.session.is_distracted);
        // The app starts with 60 points of sample history, and a status change appends one: 60 + 1
        // = 61, with the new verdict last.
        QCOMPARE(app.focus_history.size(), 61u);
        QVERIFY(app.focus_history.back().second);

        out.clear();
        // The period now running is a distracted one, so its 125 s are added to the distracted
        // time when the change back to focused closes it. That is far below the 900 s at which a
        // distraction reminder is raised.
        app.session.period_start = now.addSecs(-125);
        app.update(DistractionStatusChanged { false });
        QCOMPARE(out.out(), QStringList({ "Updated distracted time: 125 seconds", "Distraction state changed: true -> false" }));
        QVERIFY(notification_texts(app).contains("Status Change: You're back to focused work. Good job!"));
    }

    // A notice is raised when the total lies within the first 60 s after a full step, not at every
    // change past it. Focused steps are 3600 s: 7259 is 59 s past two hours and counts, 3660 is 60
    // s past one hour and does not. Distracted steps are 900 s: 1800 is exactly two steps, while
    // 2000 is 200 s past and stays silent. The rows sit on both edges of that window.
    void thresholds_data()
    {
        QTest::addColumn<bool>("distracted_period");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("raised");
        QTest::newRow("focused 3599") << false << 3599 << "";
        QTest::newRow("focused 3600") << false << 3600 << "You've been focused for 1 hour(s)! Great job!";
        QTest::newRow("focused 3659") << false << 3659 << "You've been focused for 1 hour(s)! Great job!";
        QTest::newRow("focused 3660") << false << 3660 << "";
        QTest::newRow("focused 7259") << false << 7259 << "You've been focused for 2 hour(s)! Great job!";
        QTest::newRow("distracted 899") << true << 899 << "";
        QTest::newRow("distracted 900") << true << 900 << "You've been distracted for 15 minutes. Time to refocus?";
        QTest::newRow("distracted 959") << true << 959 << "You've been distracted for 15 minutes. Time to refocus?";
        QTest::newRow("distracted 960") << true << 960 << "";
        QTest::newRow("distracted 1800") << true << 1800 << "You've been distracted for 30 minutes. Time to refocus?";
        QTest::newRow("distracted 2000") << true << 2000 << "";
    }
    void thresholds()
    {
        QFETCH(bool, distracted_period);
        QFETCH(int, total);
        QFETCH(QString, raised);
        OutputCapture out;
        auto app = fresh_app();
        // The total is written straight into the side the row is about, and the verdict is set to
        // match, so that the change sent below closes a period of that side.
        app.session.is_distracted = distracted_period;
        (distracted_period ? app.session.distracted_time : app.session.focused_time) = std::chrono::seconds(total);
        const QDateTime now = QDateTime::currentDateTime();
        app.clock = [now] { return now; };
        // The running period starts at the frozen clock's now, so closing it adds 0 s and the
        // total that is judged is exactly the row's number. One extra second would push 3659 out
        // of its window.
        app.session.period_start = now;
        app.update(DistractionStatusChanged { !distracted_period });
        QStringList messages;
        // The change itself raises a "Status Change" notice too, whatever the total; leaving it
        // out keeps only what the threshold raised.
        for (const auto& n : app.notifications)
            if (n.title != QStringLiteral("Status Change"))
                messages << n.message;
        QCOMPARE(messages, raised.isEmpty() ? QStringList() : QStringList({ raised }));
    }

    // Only time somebody was there counts: not the time across a gap between the dashboard's
    // ticks (sleep, a stopped process, a clock jump either way), nor time away. Each step is
    // "<second> <event>": tick, focused, distracted, away, or view (figures read, no message).
    void counted_time_data()
    {
        // The rows bracket the longest step that still counts: steps of 5 s are counted, one of 57
        // s is dropped whole. In "a gap", ticks 1 to 3 give 3 s, 3 to 60 gives nothing, and 60 to
        // 61 and 61 to 62 give one each, which makes 5. In "clock set back", 3 s are counted, the
        // jump to -50 gives nothing, and -50 to -49 adds the fourth.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("distracted");
        QTest::newRow("ticks") << QStringList { "1 tick", "2 tick", "3 tick", "5 view" } << 5 << 0;
        QTest::newRow("a gap") << QStringList { "1 tick", "2 tick", "3 tick", "60 tick", "61 tick", "62 view" } << 5 << 0;
        // Here the figures are read before the tick that would notice the gap, so
        // session_figures() has to leave the gap out by itself; otherwise the screen would show 60
        // s for a moment after a sleep.
        QTest::newRow("seen before the tick") << QStringList { "1 tick", "2 tick", "3 tick", "60 view" } << 3 << 0;
        QTest::newRow("a gap, then a change") << QStringList { "1 tick", "2 tick", "600 distracted", "601 tick", "602 view" } << 2 << 2;
        QTest::newRow("clock set back") << QStringList { "1 tick", "2 tick", "3 tick", "-50 tick", "-49 view" } << 4 << 0;
        QTest::newRow("away") << QStringList { "1 tick", "2 tick", "3 away", "4 tick", "5 tick", "100 tick", "101 focused", "103 view" } << 5 << 0;
        // Time before and after the absence adds up on the side of the verdict: 0 to 4 gives 4 s
        // and 91 to 95 gives 4 more, while the 87 s in between go to neither side.
        QTest::newRow("away from a distraction") << QStringList { "0 distracted", "4 away", "90 tick", "91 distracted", "95 view" } << 0 << 8;
        QTest::newRow("away, back to a change") << QStringList { "5 away", "50 tick", "51 distracted", "53 view" } << 5 << 2;
    }
    void counted_time()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, focused);
        QFETCH(int, distracted);
        OutputCapture out;
        auto app = fresh_app();
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        QDateTime now = base;
        app.clock = [&now] { return now; };
        app.monitoring = true;
        // Both marks have to start at the test clock's base. Left where make() put them, the first
        // step would be measured from a time unrelated to this clock and could look like a gap or
        // a jump back.
        app.session.period_start = app.session.last_seen = base;
        SessionFigures f;
        for (const QString& step : steps) {
            now = base.addSecs(step.section(' ', 0, 0).toInt());
            const QString event = step.section(' ', 1);
            if (event == QLatin1String("tick")) {
                app.update(Tick {});
            } else if (event == QLatin1String("view")) {
                f = session_figures(app.session, app.monitoring, now);
            } else {
                // A verdict that differs from the present one does not change the state at once:
                // the command yields a DistractionStatusChanged, and only passing that to update()
                // closes the old period and opens the new one. A verdict that is the same yields
                // nothing to pass on.
                for (const Message& m : run_tasks(app.update(StatusReceived { event == QLatin1String("distracted"), {}, false,
                                                                              event == QLatin1String("away") })))
                    app.update(m);
            }
        }
        QCOMPARE(f.focused_secs, focused);
        QCOMPARE(f.distracted_secs, distracted);
        // The clock steps backwards in one row, and a period closed across that jump must not be
        // printed with a negative length. The "Updated ... time" lines hold a minus sign only in
        // that case.
        QVERIFY(out.out().filter("Updated").filter("-").isEmpty());
    }

    // Back after at least the away threshold: welcomed, with how long it was.
    void welcome_back_data()
    {
        QTest::addColumn<QByteArray>("threshold"); // ATTENTIVORE_AWAY_SECONDS; empty: not set
        QTest::addColumn<int>("away");
        QTest::addColumn<QString>("welcome");
        // 299 and 300 lie on either side of the default threshold, and at the threshold itself the
        // welcome is given. With "0" the default applies again, so 120 s stay silent; were 0 taken
        // as a threshold, this row would get a welcome.
        QTest::newRow("short") << QByteArray() << 299 << "";
        QTest::newRow("the default threshold") << QByteArray() << 300 << "Welcome back: You were away for 5m 0s.";
        QTest::newRow("seconds") << QByteArray("3") << 4 << "Welcome back: You were away for 4s.";
        QTest::newRow("rule off: the default") << QByteArray("0") << 120 << "";
    }
    void welcome_back()
    {
        QFETCH(QByteArray, threshold);
        QFETCH(int, away);
        QFETCH(QString, welcome);
        if (!threshold.isEmpty())
            qputenv("ATTENTIVORE_AWAY_SECONDS", threshold);
        auto app = fresh_app();
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        app.clock = [&now] { return now; };
        app.monitoring = true;
        app.update(StatusReceived { false, {}, false, true });
        QVERIFY(app.session.is_away);
        // No ticks are sent while away: the length in the welcome is the difference between the
        // two status messages on the clock, 300 s giving "5m 0s".
        now = now.addSecs(away);
        app.update(StatusReceived { false });
        qunsetenv("ATTENTIVORE_AWAY_SECONDS");
        QVERIFY(!app.session.is_away);
        QCOMPARE(notification_texts(app).filter("Welcome back").join('|'), welcome);
    }

    // Away for want of input: the threshold's stretch since the last input counts as neither,
    // taken back from the running period and, when the verdict changed within it, from the one
    // before. Each step is "<second> focused|distracted|away <for secs>".
    void the_threshold_before_away_counts_as_away_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("distracted");
        QTest::addColumn<int>("away_for"); // in the welcome back
        // The third number is how long input had been missing when the away status came. In "into
        // the period before", focused runs from 0 to 90 and distracted from 90 to 100; the last 20
        // s are taken back, 10 from the distracted period and 10 from the focused one, which
        // leaves 0 and 80. The welcome adds those 20 s to the 300 s spent away: 320.
        QTest::newRow("all of the running period") << QStringList { "0 focused", "20 away 20" } << 0 << 0 << 320;
        QTest::newRow("part of it") << QStringList { "0 focused", "100 away 20" } << 80 << 0 << 320;
        QTest::newRow("into the period before") << QStringList { "0 focused", "90 distracted", "100 away 20" } << 80 << 0 << 320;
        QTest::newRow("a lock: from now") << QStringList { "0 focused", "100 away 0" } << 100 << 0 << 300;
    }
    void the_threshold_before_away_counts_as_away()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, focused);
        QFETCH(int, distracted);
        QFETCH(int, away_for);
        OutputCapture out;
        auto app = fresh_app();
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        app.clock = [&now] { return now; };
        app.monitoring = true;
        app.session.period_start = app.session.last_seen = now;
        const QDateTime start = now;
        for (const QString& step : steps) {
            const QStringList w = step.split(' ');
            // The dashboard's clock ticks each second up to the step.
            while (now < start.addSecs(w[0].toInt())) {
                // Without a tick per second a step from 0 to 90 would be taken for a sleep and
                // none of it counted, so the rows would measure the gap rule and not the one about
                // away.
                now = now.addSecs(1);
                app.update(Tick {});
            }
            if (w[1] == QLatin1String("away")) {
                StatusReceived gone { false, {}, false, true };
                // Set only for want of input; 0, as for a locked screen, takes nothing back, and
                // the time away starts with the message itself.
                gone.away_for_secs = w[2].toInt();
                app.update(gone);
            } else {
                const bool d = w[1] == QLatin1String("distracted");
                for (Message& next : run_tasks(app.update(StatusReceived { d, QStringLiteral("notes") })))
                    app.update(std::move(next));
            }
        }
        // Five minutes pass away from the screen. The figures are read while still away and must
        // equal those at the moment of leaving; the status after them is what ends the absence and
        // brings the welcome.
        now = now.addSecs(300);
        const SessionFigures f = session_figures(app.session, true, now);
        QCOMPARE(f.focused_secs, focused);
        QCOMPARE(f.distracted_secs, distracted);
        app.update(StatusReceived { false, QStringLiteral("notes") });
        QCOMPARE(notification_texts(app).filter("Welcome back"),
                 QStringList { QStringLiteral("Welcome back: You were away for %1.").arg(widgets::format_duration(away_for)) });
    }

    // The nudge's words, and the setting that turns it off; none while monitoring is off.
    void nudge_rules_data()
    {
        QTest::addColumn<QByteArray>("setting"); // ATTENTIVORE_NUDGES; empty: not set
        QTest::addColumn<QString>("goal");
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<QString>("sent");
        // The expected text is the summary and the body joined with a bar, as the replaced sender
        // records them. With no goal the words fall back to "your work"; an empty text means that
        // no nudge was sent.
        QTest::newRow("with a goal") << QByteArray() << "organic chemistry" << true << "Attentivore|www.youtube.com — back to organic chemistry?";
        QTest::newRow("without a goal") << QByteArray("on") << "" << true << "Attentivore|www.youtube.com — back to your work?";
        QTest::newRow("turned off") << QByteArray("off") << "organic chemistry" << true << "";
        QTest::newRow("monitoring off") << QByteArray() << "" << false << "";
    }
    void nudge_rules()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QString, goal);
        QFETCH(bool, monitoring);
        QFETCH(QString, sent);
        if (!setting.isEmpty())
            qputenv("ATTENTIVORE_NUDGES", setting);
        OutputCapture out;
        auto app = fresh_app();
        app.monitoring = monitoring;
        app.study_goal = goal;
        app.window_in_front = [] { return false; };
        QStringList nudges;
        // Takes the place of the real sender, so the nudge ends up in the list and nothing appears
        // on the desktop.
        app.send_nudge = [&nudges](const QString& summary, const QString& body) { nudges << summary + '|' + body; };
        app.update(DistractionStatusChanged { true, QStringLiteral("www.youtube.com"), true });
        // Unset before the check, since a failing check returns from the slot and the value would
        // then still hold for the rows and slots that follow.
        qunsetenv("ATTENTIVORE_NUDGES");
        QCOMPARE(nudges.join('\n'), sent);
    }

    // A cycle waiting for the student's answer to the system's question changes neither the
    // state nor the subject, and the Overview says what it waits for until the next verdict.
    void a_waiting_cycle_changes_nothing_and_says_why()
    {
        OutputCapture out;
        auto app = fresh_app();
        app.initialized = true;
        app.monitoring = true;
        for (const Message& m : run_tasks(app.update(StatusReceived { false, QStringLiteral("xcode") })))
            app.update(m);
        // The message says distracted while the app is focused, so without the waiting mark it
        // would yield a change. That the command is empty shows the mark comes before the verdict.
        StatusReceived waiting { true };
        waiting.waiting_for = QStringLiteral("Safari");
        QVERIFY(app.update(waiting).is_none());
        QVERIFY(!app.session.is_distracted);
        QCOMPARE(app.status_subject, QStringLiteral("xcode"));
        const QString line = QStringLiteral("Waiting for your answer to the system: may Attentivore read Safari's pages? Until you answer, nothing changes here.");
        QVERIFY(tree::text(app.view(), line));
        // The verdict is the one already in force, so no change follows from it, yet it still
        // clears the waiting line: the line goes with the next verdict, not with the next change.
        app.update(StatusReceived { false, QStringLiteral("xcode") });
        QVERIFY(!tree::text(app.view(), line));
    }

    void status_received_only_while_monitoring_and_on_difference()
    {
        OutputCapture out;
        auto app = fresh_app();
        // Monitoring is off, so even a verdict that differs from the state is dropped; after it is
        // switched on, one equal to the state yields nothing either.
        QVERIFY(app.update(StatusReceived { true }).is_none());
        app.monitoring = true;
        QVERIFY(app.update(StatusReceived { false }).is_none());
        // Twice before the first change is applied: two changes to true.
        const auto first = run_tasks(app.update(StatusReceived { true }));
        const auto second = run_tasks(app.update(StatusReceived { true }));
        QCOMPARE(std::get<DistractionStatusChanged>(first.at(0)).distracted, true);
        QCOMPARE(std::get<DistractionStatusChanged>(second.at(0)).distracted, true);
        app.update(first[0]);
        const size_t notes = app.notifications.size();
        const size_t history = app.focus_history.size();
        out.clear();
        // The second change finds the state already distracted. It closes a period of 0 s and adds
        // a point to the history, but raises no second notice: a notice goes with a real switch,
        // not with each message.
        app.update(second[0]);
        QCOMPARE(app.notifications.size(), notes);
        QCOMPARE(app.focus_history.size(), history + 1);
        QCOMPARE(out.out(), QStringList({ "Updated distracted time: 0 seconds", "Distraction state changed: true -> true" }));
    }

    // After a reset the app is focused again with no time counted, while monitoring goes on and
    // the notifications stay. The same distracted verdict is therefore a fresh change: it yields a
    // message and a second "Status Change" notice next to the one from before.
    void reset_then_distraction()
    {
        OutputCapture out;
        auto app = fresh_app();
        app.monitoring = true;
        app.update(DistractionStatusChanged { true });
        app.update(Reset {});
        QVERIFY(!app.session.is_distracted);
        QCOMPARE(app.session.focused_time.count(), 0);
        QVERIFY(app.monitoring);
        const auto again = run_tasks(app.update(StatusReceived { true }));
        const size_t before = app.notifications.size();
        app.update(again.at(0));
        QCOMPARE(app.notifications.size(), before + 1);
        QCOMPARE(notification_texts(app).count("Status Change: You've switched to a distracting activity."), 2);
    }

    void toggle_monitoring()
    {
        // While monitoring runs the system may not slow the program down.
        {
            auto held = fresh_app();
            held.update(ToggleMonitoring { true });
            QVERIFY(platform::monitoring_activity_held());
            held.update(ToggleMonitoring { false });
            QVERIFY(!platform::monitoring_activity_held());
        }
        auto [tx, rx] = ::app::channel::make_channel<bool>(16);
        auto [app, cmd] = AttentivoreGUI::make(Flags { std::nullopt, tx, std::nullopt });
        app.session.focused_time = std::chrono::seconds(30);
        // Monitoring is already off, yet the switch still sends false to the monitor, and the
        // focused time is kept. Switching on is what sets the figures back to zero, so the last
        // session can be read until the next one starts.
        app.update(ToggleMonitoring { false });
        QCOMPARE(app.session.focused_time, std::chrono::nanoseconds(std::chrono::seconds(30)));
        QCOMPARE(*rx.try_recv(), false);
        app.update(ToggleMonitoring { true });
        QCOMPARE(app.session.focused_time.count(), 0);
        QCOMPARE(*rx.try_recv(), true);
        QVERIFY(app.monitoring);
        // Without a sender the switch still changes the model.
        auto plain = fresh_app();
        plain.update(ToggleMonitoring { true });
        QVERIFY(plain.monitoring);
    }

    // The form takes every length from its least to its most, the bounds themselves included.
    void session_form_bounds_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("break_minutes");
        QTest::addColumn<bool>("started");
        // A session may last 1 to 480 minutes and a break 0 to 120. The break's least value is 0,
        // meaning none, whereas a session of 0 is refused. The refused rows each break one bound
        // only and keep the other field valid.
        QTest::newRow("the longest session and break") << "480" << "120" << true;
        QTest::newRow("the shortest session, no break") << "1" << "0" << true;
        QTest::newRow("a session too long") << "481" << "5" << false;
        QTest::newRow("no length") << "0" << "5" << false;
        QTest::newRow("a break too long") << "25" << "121" << false;
    }
    void session_form_bounds()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, break_minutes);
        QFETCH(bool, started);
        // Declared before the app, and so destroyed after it: the folder with the history file is
        // still there for as long as the app lives.
        QTemporaryDir dir;
        OutputCapture out;
        auto [app, cmd] = AttentivoreGUI::make(Flags {});
        app.history_path = dir.filePath("history.sqlite");
        // Follows a message two rounds deep: its tasks run, their messages go to update(), and the
        // tasks of those run too, but what these last ones yield is dropped. That is enough for
        // the form, whose effects are all in place by then.
        const auto run = [&](Message m) {
            for (Message& next : run_tasks(app.update(std::move(m))))
                run_tasks(app.update(std::move(next)));
        };
        run(ShowSessionForm { true });
        run(EditSessionForm { SessionField::Minutes, minutes });
        run(EditSessionForm { SessionField::BreakMinutes, break_minutes });
        run(StartSession {});
        QCOMPARE(app.monitoring, started);
        // A refused form gives its reason and an accepted one leaves none, so the reason is empty
        // exactly when the session has started.
        QCOMPARE(app.session_form.problem.isEmpty(), started);
    }

    // A session planned from the form: it turns monitoring on, its goal is the active task and the
    // check's, it ends at its planned end with its line and summary, then the break counts as
    // neither and ignores the monitor until it is ended; the history keeps it with its outcome.
    void a_planned_session_from_start_to_break()
    {
        QTemporaryDir dir;
        qputenv("ATTENTIVORE_STUDY_GOAL", "the setting's goal");
        OutputCapture out;
        auto [tx, rx] = ::app::channel::make_channel<bool>(16);
        auto [app, cmd] = AttentivoreGUI::make(Flags { std::nullopt, tx, std::nullopt });
        app.history_path = dir.filePath("history.sqlite");
        QDateTime now = QDateTime::currentDateTime();
        app.clock = [&] { return now; };
        app.window_in_front = [] { return false; };
        QStringList nudges;
        app.send_nudge = [&](const QString& summary, const QString& body) { nudges << summary + QStringLiteral(": ") + body; };
        const auto run = [&](Message m) {
            for (Message& next : run_tasks(app.update(std::move(m))))
                run_tasks(app.update(std::move(next)));
        };
        run(ShowSessionForm { true });
        // Opening the form fills in the goal from the setting, so the student only has to change
        // it. The edit below replaces it for this session alone.
        QCOMPARE(app.session_form.goal, QStringLiteral("the setting's goal"));
        run(EditSessionForm { SessionField::Goal, QStringLiteral("Organic chemistry") });
        run(EditSessionForm { SessionField::Minutes, QStringLiteral("0") });
        run(StartSession {});
        QCOMPARE(app.session_form.problem, QStringLiteral("The length is a number of minutes from 1 to 480."));
        QVERIFY(!app.monitoring);
        run(EditSessionForm { SessionField::Minutes, QStringLiteral("2") });
        run(EditSessionForm { SessionField::BreakMinutes, QStringLiteral("10") });
        run(StartSession {});
        QVERIFY(app.monitoring && !app.session_form.open);
        QCOMPARE(*rx.try_recv(), true);
        QVERIFY(out.out().contains("Session started: Organic chemistry (2 min)"));
        QCOMPARE(app.study_goal, QStringLiteral("Organic chemistry"));
        // The session's goal takes the place of the environment's value for the settings too, not
        // only in the app, so code that asks the settings for the goal gets the session's while it
        // runs.
        QCOMPARE(config::settings::study_goal(), QStringLiteral("Organic chemistry"));

        // 90 s focused, 30 s distracted by youtube, as the monitor records it.
        const QDateTime start = now;
        {
            auto store = history::Store::open(app.history_path);
            QVERIFY(store);
            // Two records per stretch, one at its start and one at its end. At 90 s both appear:
            // one closes the focused stretch, the next opens the one on the site. This gives 90 s
            // without a site and 30 s on it, the same split that the ticks below act out.
            for (const auto& [secs, site] : { std::pair(0, ""), std::pair(90, ""), std::pair(90, "www.youtube.com"), std::pair(120, "www.youtube.com") })
                QVERIFY((*store)->record({ start.addSecs(secs), QStringLiteral("firefox"), QString::fromLatin1(site), *site != 0,
                                           history::Reason::Yours }));
        }
        // The dashboard's clock ticks each second.
        const auto pass = [&](int secs) {
            for (int i = 0; i < secs; ++i) {
                now = now.addSecs(1);
                run(Tick {});
            }
        };
        app.session.period_start = now;
        // The plan lasts 2 minutes, so after 90 ticks it must still be running, and the tick at
        // 120 s is the one that ends it and starts the break.
        pass(90);
        run(StatusReceived { true, QStringLiteral("www.youtube.com"), true });
        QCOMPARE(app.planner.phase(), ::app::plan::Planner::Phase::Running);
        pass(30);
        QCOMPARE(app.planner.phase(), ::app::plan::Planner::Phase::Break);
        // 90 s focused out of 90 + 30 s present is 75.0%. The planned length is shown beside it
        // and has no part in the percentage.
        QVERIFY2(out.out().contains("Session ended: 1m 30s focused, 30s distracted (2 min planned): focused 75.0% of the time you were there"), qPrintable(out.out().join("\n")));
        QCOMPARE(notification_texts(app).filter("Session Complete"),
                 QStringList { "Session Complete: Organic chemistry: 1m 30s focused, 30s distracted (2 min planned): focused 75.0% of the time you were there. Longest focused stretch: 1m 30s. "
                               "Top distraction: www.youtube.com (30s). Break: 10 min." });
        // With the session over, the goal falls back to the value from the environment, since the
        // session only covered it and did not write over it.
        QCOMPARE(app.study_goal, QStringLiteral("the setting's goal"));
        // The nudge channel: the distraction asks back to the session's goal; the end is told too.
        QCOMPARE(nudges, QStringList({ "Attentivore: www.youtube.com — back to Organic chemistry?",
                                       "Attentivore: Session Complete: 1m 30s focused, 30s distracted (2 min planned): focused 75.0% of the time you were there. Longest focused stretch: 1m 30s. "
                                       "Top distraction: www.youtube.com (30s). Break: 10 min." }));
        // Two places hold the break: one belongs to the process and can be asked without an app,
        // the other is in the app's session. Both must be set, and ending the break has to clear
        // the first or it would carry over into later tests.
        QVERIFY(::app::plan::on_break());
        QVERIFY(app.session.on_break);

        // The status item shows the break as time away, not the last verdict.
        QCOMPARE(tray::state_of(app), tray::State::Away);
        QCOMPARE(tray::tooltip(app, now), QStringLiteral("Attentivore: on a break — break: 10m 0s left"));

        // On the break nothing counts, not even across a sleep, and the monitor's word is not taken.
        const auto before = app.session;
        const int focused_before = session_figures(before, true, now).focused_secs;
        // The break lasts 600 s, and the steps here use 30 + 30 + 60 + 5 = 125 of them, so it is
        // still on when the figures are compared. The jump of 60 s stands for the sleep.
        pass(30);
        run(StatusReceived { false, QStringLiteral("xcode") });
        pass(30);
        now = now.addSecs(60);
        run(Tick {});
        pass(5);
        QCOMPARE(session_figures(app.session, true, now).focused_secs, focused_before);
        QCOMPARE(session_figures(app.session, true, now).distracted_secs, 30);
        run(EndSession {});
        QVERIFY(!::app::plan::on_break());
        QCOMPARE(app.planner.phase(), ::app::plan::Planner::Phase::Idle);
        // After the break the count starts afresh: the break's minutes go to neither side.
        pass(5);
        run(StatusReceived { false, QStringLiteral("xcode") });
        pass(5);
        // 30 s before the break plus 5 after it. These five go to the distracted side because the
        // verdict sent during the break was not taken, so the one from before it still holds until
        // the new status arrives; the next five then count as focused.
        QCOMPARE(session_figures(app.session, true, now).distracted_secs, 35);
        QCOMPARE(session_figures(app.session, true, now).focused_secs, focused_before + 5);

        auto store = history::Store::open_for_reading(app.history_path);
        QVERIFY(store);
        const auto plans = (*store)->plans(now.addDays(-1), now.addDays(1));
        QCOMPARE(plans.size(), 1u);
        QCOMPARE(plans[0].goal, QStringLiteral("Organic chemistry"));
        QCOMPARE(plans[0].outcome, history::Plan::Outcome::Completed);
        QCOMPARE(plans[0].end, plans[0].planned_end());
        qunsetenv("ATTENTIVORE_STUDY_GOAL");
    }

    // The program ended while a session ran: monitoring starts off and the session waits; on
    // again, it goes on if time is left, else it ended at its planned end.
    void a_session_left_running_waits_for_monitoring_data()
    {
        QTest::addColumn<int>("started_secs_ago");
        QTest::addColumn<QString>("phase_after");
        // The plan is 25 minutes, 1500 s. Started 600 s ago it has 900 s left, the "15m 0s"
        // checked below. Started 1520 s ago it ended 20 s back; it is settled at its planned end
        // and the app is left idle, with no break begun.
        QTest::newRow("time left") << 600 << "running";
        QTest::newRow("over, break time too") << 1520 << "idle";
    }
    void a_session_left_running_waits_for_monitoring()
    {
        QFETCH(int, started_secs_ago);
        QFETCH(QString, phase_after);
        QTemporaryDir dir;
        OutputCapture out;
        auto app = fresh_app();
        app.history_path = dir.filePath("history.sqlite");
        const QDateTime now = QDateTime::currentDateTime();
        app.clock = [&] { return now; };
        const auto run = [&](Message m) {
            for (Message& next : run_tasks(app.update(std::move(m))))
                run_tasks(app.update(std::move(next)));
        };
        const history::Plan left { now.addSecs(-started_secs_ago), 25, 5, QStringLiteral("Essay") };
        // The plan is stored first, as the earlier run would have left it. Restoring and settling
        // must then update that entry: the check for exactly one plan at the end would fail if a
        // second were added.
        QVERIFY((*history::Store::open(app.history_path))->save_plan(left));
        run(PlanRestored { left });
        QVERIFY(!app.monitoring);
        // One with time left waits; one over is settled at once (as it would be when monitoring
        // goes on: ended at its planned end).
        QCOMPARE(out.out().filter("Session waiting").size(), phase_after == QLatin1String("running") ? 1 : 0);
        if (phase_after == QLatin1String("running")) {
            QCOMPARE(app.planner.phase(), ::app::plan::Planner::Phase::Waiting);
            QVERIFY(notification_texts(app).contains("Session Waiting: Essay: 15m 0s left. Switch monitoring on to go on."));
        }
        run(ToggleMonitoring { true });
        const auto phase = app.planner.phase();
        QCOMPARE(phase == ::app::plan::Planner::Phase::Running ? QStringLiteral("running")
                     : phase == ::app::plan::Planner::Phase::Idle  ? QStringLiteral("idle")
                                                                   : QStringLiteral("other"),
                 phase_after);
        const auto plans = (*history::Store::open_for_reading(app.history_path))->plans(now.addDays(-1), now.addDays(1));
        QCOMPARE(plans.size(), 1u);
        if (phase_after == QLatin1String("idle")) {
            QCOMPARE(plans[0].outcome, history::Plan::Outcome::Completed);
            QCOMPARE(plans[0].end, left.planned_end());
            QVERIFY(!app.session.on_break);
        } else {
            QCOMPARE(plans[0].outcome, history::Plan::Outcome::Running);
        }
    }

    // A settings file that cannot be read is said once at start, with where it was kept.
    void broken_settings_are_announced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        write_file(path, "not json");
        config::settings_file::reset_for_tests(path);
        OutputCapture quiet;
        auto [app, start] = AttentivoreGUI::make(Flags {});
        QStringList titles;
        // The batch also holds messages that are not notifications, so only those of that kind are
        // picked out. Two are expected, the welcome and this one: a broken file still counts as a
        // settings file, and the first-run card is not offered.
        for (Message& m : run_tasks(start))
            if (auto* add = std::get_if<AddNotification>(&m))
                titles << add->notification.title + ": " + add->notification.message;
        // Points the settings away from the broken file before the checks, because a failing check
        // would leave them on a file in a folder that is about to be removed.
        config::settings_file::reset_for_tests({});
        QCOMPARE(titles.size(), 2);
        QVERIFY(titles[1].startsWith("Settings Not Read: Some settings were not read: the settings file is not valid JSON"));
        QVERIFY(titles[1].contains("The file was kept as " + path + ".broken-"));
    }

    // Export writes the range as CSV into the documents folder and says where; erasing asks
    // first, then empties the history.
    void export_and_erase_the_history()
    {
        QTemporaryDir dir;
        // Neither the data folder nor the Documents folder exists yet; opening the store and
        // exporting must each create their own.
        const QString path = dir.filePath("data/history.sqlite");
        {
            auto store = history::Store::open(path);
            QVERIFY(store);
            const QDateTime t = QDateTime::currentDateTime().addSecs(-120);
            QVERIFY((*store)->record({ t, "xcode", {}, false, history::Reason::AllowedApp }));
            // The site name holds a comma on purpose: in the CSV it has to be put in quotes, or it
            // would split into two columns.
            QVERIFY((*store)->record({ t.addSecs(60), "safari", "a,b.org", true, history::Reason::Ai }));
        }
        auto app = fresh_app();
        app.history_path = path;
        app.export_folder = dir.filePath("Documents");
        app.notifications.clear();
        app.initialized = true;
        app.update(ChangeTab { Tab::Inspect });
        // Looks the button up in a newly built view on each call, so it shows the present state.
        // No message on it means that a click does nothing.
        const auto export_button = [&] { return tree::as<ui::widgets::Button>(*tree::buttons_with_text(app.view(), "Export CSV").at(0).element); };
        const Command asked = app.update(ExportHistory {});
        // One at a time: while it runs the button sends nothing, and a click already queued is dropped.
        QVERIFY(!export_button().message.has_value());
        QVERIFY(app.update(ExportHistory {}).is_none());
        // Running the task is what writes the file. Until its result message has gone to update(),
        // the export counts as running and the button stays dead; that message brings both the
        // notice and the button back.
        auto exported = run_tasks(asked);
        QCOMPARE(exported.size(), 1u);
        app.update(std::move(exported[0]));
        QVERIFY(export_button().message.has_value());
        QCOMPARE(app.notifications.size(), 1u);
        QCOMPARE(app.notifications[0].title, QStringLiteral("History Exported"));
        const QStringList files = QDir(dir.filePath("Documents")).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].startsWith("attentivore-history-today-"));
        QVERIFY(app.notifications[0].message.endsWith(dir.filePath("Documents/") + files[0]));
        QFile csv(dir.filePath("Documents/") + files[0]);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two stretches, the end of the last line
        QVERIFY(lines[2].contains(",\"a,b.org\",AI check"));

        // Erasing: asked, cancelled, asked again and confirmed.
        app.update(EraseHistory {});
        QVERIFY(app.confirm_erase);
        QVERIFY(app.update(ConfirmEraseHistory { false }).is_none());
        QVERIFY(!app.confirm_erase);
        // Asking and cancelling leave both stretches in place. Only the confirmed command carries
        // a task that empties the store, and the notice comes with the message this task yields.
        QCOMPARE(history::Store::open_for_reading(path).value()->interval_count(), 2);
        app.update(EraseHistory {});
        auto erased = run_tasks(app.update(ConfirmEraseHistory { true }));
        QCOMPARE(erased.size(), 1u);
        app.update(std::move(erased[0]));
        QCOMPARE(app.notifications.front().title, QStringLiteral("History Erased"));
        QCOMPARE(history::Store::open_for_reading(path).value()->interval_count(), 0);
    }

    // The student comes to Attentivore's window to correct what was judged: the subject of the
    // corrections stays what was judged before its own window came to the front.
    void the_subject_outlives_our_own_window()
    {
        auto app = fresh_app();
        app.update(ToggleMonitoring { true });
        app.update(StatusReceived { false, "wiki.example.org", true, false, false, history::Reason::Ai, "wiki.example.org/games?id=7" });
        StatusReceived own { false, "attentivore", false, false, false, history::Reason::AllowedApp };
        // This mark is what keeps the subject, not the verdict or the reason: the status for xcode
        // further down has the same reason without the mark and does replace it. Subject, page and
        // the site flag stay together, so a correction hits the page that was judged.
        own.own_window = true;
        app.update(own);
        QCOMPARE(app.status_subject, QStringLiteral("wiki.example.org"));
        QCOMPARE(app.status_page, QStringLiteral("wiki.example.org/games?id=7"));
        QVERIFY(app.status_site);
        // Another application after it is judged as usual.
        app.update(StatusReceived { false, "xcode", false, false, false, history::Reason::AllowedApp });
        QCOMPARE(app.status_subject, QStringLiteral("xcode"));
    }

    void notification_list_rules()
    {
        auto app = fresh_app();
        app.update(AddNotification { models::Notification::make("Welcome", "first", NotificationType::Info) });
        // The list holds at most 50, and this makes 51 with the welcome. Each notice is dated one
        // second later than the one before, so the order is certain; the oldest, the welcome,
        // drops out and number 0 becomes the last.
        for (int i = 0; i < 50; ++i) {
            auto n = models::Notification::make("N", QString::number(i), NotificationType::Tip);
            n.timestamp = n.timestamp.addSecs(i + 1);
            app.update(AddNotification { n });
        }
        QCOMPARE(app.notifications.size(), 50u);
        QCOMPARE(app.notifications.front().message, QStringLiteral("49"));
        QCOMPARE(app.notifications.back().message, QStringLiteral("0"));

        // Equal timestamps: the one made later comes first, whatever the order of arrival.
        auto b = fresh_app();
        auto n1 = models::Notification::make("A", "1", NotificationType::Info);
        auto n2 = models::Notification::make("B", "2", NotificationType::Info);
        n2.timestamp = n1.timestamp;
        // Added in the reverse of the order they were made, so arrival order alone would put A on
        // top. B has to win the tie because it was made later.
        b.add_notification(n2);
        b.add_notification(n1);
        QCOMPARE(b.notifications[0].title, QStringLiteral("B"));
        QCOMPARE(b.notifications[1].title, QStringLiteral("A"));
        // Records are the same notification when their ids are: a copy read or re-timed is still it.
        auto copy = n1;
        copy.read = true;
        copy.timestamp = copy.timestamp.addSecs(5);
        QVERIFY(copy == n1);
        QVERIFY(!(n1 == n2));

        // Dismiss and mark by id; an unknown id changes nothing.
        const QUuid id = app.notifications[3].id;
        app.update(MarkNotificationAsRead { id });
        QVERIFY(app.notifications[3].read);
        QCOMPARE(std::count_if(app.notifications.begin(), app.notifications.end(), [](auto& n) { return n.read; }), 1);
        app.update(DismissNotification { id });
        QCOMPARE(app.notifications.size(), 49u);
        const auto before = app.notifications;
        app.update(DismissNotification { QUuid::createUuid() });
        app.update(MarkNotificationAsRead { QUuid::createUuid() });
        // Notifications compare by id, so this says that the same ones are still there in the same
        // order after the two messages with unknown ids.
        QVERIFY(app.notifications == before);
        app.update(MarkAllNotificationsAsRead {});
        QVERIFY(std::all_of(app.notifications.begin(), app.notifications.end(), [](auto& n) { return n.read; }));
        app.update(DismissAllNotifications {});
        QVERIFY(app.notifications.empty());
    }

    // A permission refusal is shown once, whichever side found it and however often.
    void permission_notices_are_shown_once()
    {
        namespace notices = ::utils::notices;
        OutputCapture out;
        // Which notices were raised is remembered for the whole process; without this, one raised
        // by an earlier test would make the first raise here return false.
        notices::reset_for_tests();
        auto gui = fresh_app();
        const auto before = gui.notifications.size();
        gui.update(Tick {});
        QCOMPARE(gui.notifications.size(), before);

        // raise() returns true only the first time a notice comes with a given application name,
        // and a tick is what moves raised notices into the app's list. The second tick each time
        // shows that a notice moved once is not moved again.
        QVERIFY(notices::raise(notices::Notice::AutomationRefused, QStringLiteral("System Events")));
        QVERIFY(!notices::raise(notices::Notice::AutomationRefused, QStringLiteral("System Events")));
        gui.update(Tick {});
        gui.update(Tick {});
        QVERIFY(notices::raise(notices::Notice::BluetoothRefused));
        gui.update(Tick {});
        gui.update(Tick {});
        // Another app's refusal is news of its own.
        QVERIFY(notices::raise(notices::Notice::AutomationRefused, QStringLiteral("Safari")));
        QVERIFY(!notices::raise(notices::Notice::AutomationRefused, QStringLiteral("Safari")));
        gui.update(Tick {});
        QCOMPARE(gui.notifications.size(), before + 3);
        QStringList titles { gui.notifications[0].title, gui.notifications[1].title, gui.notifications[2].title };
        // Sorted, so the check rests on which three notices came and not on the order in which
        // they are listed.
        titles.sort();
        QCOMPARE(titles, QStringList({ "Automation Not Allowed", "Automation Not Allowed", "Bluetooth Not Allowed" }));
        QCOMPARE(gui.notifications[0].notification_type, NotificationType::Warning);
        // One line each on standard output; standard error keeps only the two error lines.
        QCOMPARE(out.out().filter(QStringLiteral(" Not Allowed: ")).size(), 3);
        QCOMPARE(out.out().filter(QStringLiteral("cannot read which page Safari shows")).size(), 1);
        QVERIFY(out.out().filter(QStringLiteral(" Not Allowed: "))[0].startsWith(QStringLiteral("Automation Not Allowed: ")));
        QVERIFY(out.err().isEmpty());
        notices::reset_for_tests();
    }

    void history_is_trimmed_at_120()
    {
        OutputCapture out;
        auto app = fresh_app();
        const QDateTime oldest = app.focus_history.front().first;
        // 60 sample points and 61 changes make 121, one over the limit of 120, so exactly one
        // point must go, and it has to be the oldest. The changes alternate, starting with
        // distracted.
        for (int i = 0; i < 61; ++i)
            app.update(DistractionStatusChanged { i % 2 == 0 });
        QCOMPARE(app.focus_history.size(), 120u);
        QVERIFY(app.focus_history.front().first > oldest);
    }

    void simple_messages()
    {
        auto app = fresh_app();
        app.update(ChangeTab { Tab::Notifications });
        QCOMPARE(app.active_tab, Tab::Notifications);
        app.update(ChangeDataRepresentation { DataRepresentation::Percentage });
        QCOMPARE(app.data_representation, DataRepresentation::Percentage);
        const auto before = app.session.period_start;
        QVERIFY(app.update(StarApp { "x", true }).is_none());
        // With monitoring off a tick leaves the running period alone and asks for nothing.
        QVERIFY(app.update(Tick {}).is_none());
        QCOMPARE(app.session.period_start, before);
    }

    void open_url_passes_one_argument()
    {
        // The stand-in takes the place of the opener of either system (`open` on macOS), so no
        // browser ever starts.
        QTemporaryDir dir;
        for (const char* name : { "xdg-open", "open" }) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
        OutputCapture out;
        auto app = fresh_app();
        out.clear();
        app.update(OpenUrl { "https://example.com/a b?c=d" });
        qputenv("PATH", path);
        QCOMPARE(out.out(), QStringList({ "Opening URL: https://example.com/a b?c=d" }));
        QFile args(dir.filePath("args"));
        // The opener runs as a process of its own, so its file has to be waited for. Existing is
        // not enough: the shell creates the file empty before printf writes to it.
        QTRY_VERIFY_WITH_TIMEOUT(args.exists() && args.size() > 0, 5000);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("1|https://example.com/a b?c=d|"));
    }

    // The status source: a receiver of its own from the moment it starts, a one-second pause
    // after a receive error, then the oldest values the channel still holds.
    void status_source()
    {
        auto [tx, rx] = ::app::channel::make_channel<::app::Status>(16);
        auto [app, cmd] = AttentivoreGUI::make(Flags { std::nullopt, std::nullopt, std::move(rx) });
        app.monitoring = true;
        // The status source comes second, after the tick, and is there only because monitoring is
        // on.
        const auto recipe = app.subscription().recipes()[1];
        tx.send(true); // before the source starts: never delivered

        // What the worker and the test share is declared outside the inner block, so it outlives
        // the worker, which is joined when that block ends.
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<bool> got;
        std::vector<qint64> at;
        bool hold = true;
        QElapsedTimer clock;
        clock.start();
        // Notes each value with its time of arrival, then blocks while `hold` is set. This keeps
        // the source stuck on its first value so the channel can be overfilled behind it. The lock
        // is let go before handled() is called, so that the call runs without the mutex.
        ui::Emitter<Message> emitter(100, [&](Message m, std::function<void()> handled) {
            std::unique_lock lock(mutex);
            got.push_back(std::get<StatusReceived>(m).distracted);
            at.push_back(clock.elapsed());
            cv.notify_all();
            cv.wait(lock, [&] { return !hold; });
            lock.unlock();
            handled();
        });
        auto size = [&] {
            std::lock_guard guard(mutex);
            return got.size();
        };
        {
            utils::JoiningThread worker([&](utils::StopToken stop) { recipe.body(stop, emitter); });
            // Two receivers are the app's own and the one the source takes when it starts. Sending
            // before the second exists would lose the value, like the one sent above.
            QTRY_COMPARE_WITH_TIMEOUT(tx.receiver_count(), std::size_t(2), 10000);
            tx.send(false);
            QTRY_COMPARE_WITH_TIMEOUT(size(), std::size_t(1), 10000);
            // The source is busy with the first value: 20 more overflow the 16 places.
            for (int i = 0; i < 20; ++i)
                tx.send(i % 2 == 0);
            {
                // Changed under the mutex, so the waiting callback cannot check the old value and
                // then miss the wake-up.
                std::lock_guard guard(mutex);
                hold = false;
            }
            cv.notify_all();
            QTRY_COMPARE_WITH_TIMEOUT(size(), std::size_t(17), 10000);
        }
        std::vector<bool> expected { false };
        // Of the 20 values the 16 places keep the newest, numbers 4 to 19; 0 to 3 are overwritten,
        // and that loss is the receive error. With the first false this makes 17 values. The list
        // is read without the lock below, as the worker has ended.
        for (int i = 4; i < 20; ++i)
            expected.push_back(i % 2 == 0);
        QCOMPARE(got, expected);
        // The second value arrives only after the pause of one second; 900 ms leaves some room for
        // timer inaccuracy.
        QVERIFY2(at[1] - at[0] >= 900, "a receive error pauses the source for a second");
    }

    void subscriptions()
    {
        auto [tx, rx] = ::app::channel::make_channel<::app::Status>(16);
        auto [app, cmd] = AttentivoreGUI::make(Flags { std::nullopt, std::nullopt, std::move(rx) });
        // Monitoring off and nothing counting down: nothing ticks.
        QCOMPARE(app.subscription().recipes().size(), 0u);
        app.monitoring = true;
        const auto recipes = app.subscription().recipes();
        QCOMPARE(recipes.size(), 2u);
        // The monitor's status beats for the tick, which fills in only when a status is late.
        QCOMPARE(recipes[0].identity, QStringLiteral("every-unless:1200"));
        // A status holds the tick off, but a tick does not hold off the next one, so the clock
        // keeps going when the monitor falls silent.
        QVERIFY(recipes[0].held_off_by(Message(StatusReceived { false })));
        QVERIFY(!recipes[0].held_off_by(Message(Tick {})));
        QCOMPARE(recipes[1].identity, QStringLiteral("run:0"));
        QCOMPARE(recipes[1].buffer, 100u);
        // The recipes are asked for again and the source must carry the same identity as before,
        // since the identity is what tells that it is the same one.
        QCOMPARE(app.subscription().recipes()[1].identity, recipes[1].identity);
        // A planned session counts down; waiting for monitoring, it shows the time it had left.
        app.monitoring = false;
        // Started on the planner directly, with monitoring off, so the only reason left to tick is
        // the countdown. Pausing stops the time left from changing and with it the need for any
        // tick.
        app.planner.start(history::Plan { QDateTime::currentDateTime(), 25, 5, {} }, QDateTime::currentDateTime());
        QCOMPARE(app.subscription().recipes().size(), 1u);
        QCOMPARE(app.subscription().recipes()[0].identity, QStringLiteral("every:1000"));
        app.planner.pause();
        QCOMPARE(app.subscription().recipes().size(), 0u);
    }
};

// Makes a main() with a core application only, so the tests run without a display. The include
// after it is needed because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDashboard)
#include "test_dashboard.moc"
