// Monitoring on the dashboard's side: the switch, what the monitor says each cycle, the
// session's figures as they go, time away, and the one-second tick.

#include "history/session_request.h"
#include "app/ble.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "gui/app.h"
#include "platform/activity.h"
#include "utils/notices.h"
#include "utils/output.h"
#include "utils/time_zone.h"

namespace gui::app {

using namespace messages::msg;
using ::utils::output::bool_text;
using ::utils::output::print_line;
using models::NotificationType;

Notification notice_notification(const ::utils::notices::Raised& raised)
{
    using ::utils::notices::Action;
    const auto t = ::utils::notices::text(raised);
    Notification n = Notification::make(t.title, t.message, t.tip ? NotificationType::Tip : NotificationType::Warning);
    switch (t.action) {
    case Action::None: break;
    case Action::OpenPane:
        n.action = models::notification::NotificationAction::OpenUrl;
        n.action_url = t.pane;
        break;
    case Action::Restart: n.action = models::notification::NotificationAction::Restart; break;
    case Action::OpenSettings: n.action = models::notification::NotificationAction::OpenSettings; break;
    }
    return n;
}

Command AttentivoreGUI::on(ToggleMonitoring m)
{
    set_monitoring(m.on);
    // A planned session waits while monitoring is off, and goes on (or has ended) when it is on
    // again.
    return plan_changed(m.on ? planner.resume(clock()) : planner.pause(), clock());
}

Command AttentivoreGUI::on(DistractionStatusChanged m)
{
    status_change(m.distracted, m.subject, m.site, m.page);
    return Command::none();
}

Command AttentivoreGUI::on(Tick) { return heartbeat(); }

Command AttentivoreGUI::heartbeat()
{
    // A student who travels: the local time follows the system's zone, looked at once a minute.
    if (const auto now = std::chrono::steady_clock::now();
        zone_looked_at == std::chrono::steady_clock::time_point {} || now - zone_looked_at >= std::chrono::minutes(1)) {
        zone_looked_at = now;
        ::utils::time_zone::follow();
    }
    if (monitoring)
        session.note_time(clock());
    relay_state = ::app::ble::BLE_CLIENT().state.load();
    relay_wanted = config::settings::relay_wanted();
    Command planned = plan_changed(planner.tick(clock()), clock());
    // Permission refusals found since the last tick, each shown once.
    const auto raised = ::utils::notices::all_raised();
    for (; notices_shown < raised.size(); ++notices_shown)
        add_notification(notice_notification(raised[notices_shown]));
    // The history views follow the history while they are shown (every few seconds; a report is
    // only made again when the history changed). So does the Overview's progress towards a daily
    // target.
    const bool shown = active_tab == Tab::Inspect || (active_tab == Tab::Overview && daily_target_set());
    const QDateTime now = clock();
    if (shown && initialized && (!report_asked_at.isValid() || report_asked_at.secsTo(now) >= REPORT_EVERY_SECS || now < report_asked_at)) {
        report_asked_at = now;
        return Command::batch({ std::move(planned), load_report() });
    }
    return planned;
}

Command AttentivoreGUI::on(Reset)
{
    restart_figures();
    return Command::none();
}

Command AttentivoreGUI::on(StatusReceived m)
{
    // While monitoring, the monitor's status is the heartbeat: one update a cycle, not two.
    Command beat = heartbeat();
    return Command::batch({ std::move(beat), status(std::move(m)) });
}

Command AttentivoreGUI::status(StatusReceived m)
{
    // On a break the planner, not the monitor, tells the state.
    if (!monitoring || session.on_break || m.on_break)
        return Command::none();
    // A cycle that waits for the student's answer to the system's question changes nothing but
    // says what it waits for.
    waiting_for = m.waiting_for;
    if (!m.waiting_for.isEmpty())
        return Command::none();
    // Attentivore's own window in front (the student came to correct something): the subject
    // stays what was judged before it.
    if (!m.away && !m.own_window) {
        if (std::pair(m.subject, m.page) != overview_said_for)
            overview_said.clear();
        status_subject = m.subject;
        status_site = m.site;
        status_reason = m.reason;
        status_page = m.page;
    }
    if (m.away) {
        if (!session.is_away)
            went_away(m.away_for_secs);
        return Command::none();
    }
    if (session.is_away)
        came_back();
    if (m.distracted != session.is_distracted)
        return Command::done(DistractionStatusChanged { m.distracted, m.subject, m.site, m.page });
    return Command::none();
}

void AttentivoreGUI::status_change(bool d, const QString& subject, bool site, const QString& page)
{
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const QDateTime now = clock();
    session.note_time(now);
    const std::chrono::nanoseconds elapsed = std::chrono::milliseconds(std::max<qint64>(0, session.period_start.msecsTo(now)));

    if (!session.is_distracted) {
        session.focused_time += elapsed;
        const std::int64_t f = duration_cast<seconds>(session.focused_time).count();
        print_line(QStringLiteral("Updated focused time: %1 seconds").arg(f));
        if (f >= 3600 && (f / 60) % 60 == 0)
            add_notification(Notification::make(QStringLiteral("Focus Achievement"),
                                                QStringLiteral("You've been focused for %1 hour(s)! Great job!").arg(f / 3600),
                                                NotificationType::Achievement));
    } else {
        session.distracted_time += elapsed;
        const std::int64_t g = duration_cast<seconds>(session.distracted_time).count();
        print_line(QStringLiteral("Updated distracted time: %1 seconds").arg(g));
        if (g >= 900 && (g / 60) % 15 == 0)
            add_notification(Notification::make(QStringLiteral("Distraction Alert"),
                                                QStringLiteral("You've been distracted for %1 minutes. Time to refocus?").arg(g / 60),
                                                NotificationType::Warning));
    }

    if (d != session.is_distracted) {
        // The sentence, and what it is about on a line of its own.
        QString text = d ? QStringLiteral("You've switched to a distracting activity.") : QStringLiteral("You're back to focused work. Good job!");
        if (!subject.isEmpty())
            text += QLatin1Char('\n') + widgets::shown_place(subject);
        Notification n = Notification::make(QStringLiteral("Status Change"), text, NotificationType::Info);
        // A distraction the student may correct with one click.
        if (d) {
            n.correctable = subject;
            n.correctable_site = site;
            n.correctable_page = page;
            nudge(subject, now);
        }
        add_notification(std::move(n));
    }

    print_line(QStringLiteral("Distraction state changed: ") + bool_text(session.is_distracted) + QStringLiteral(" -> ") + bool_text(d));
    session.last_closed = SessionStats::Closed { session.period_start, now, session.is_distracted };
    session.is_distracted = d;
    session.period_start = now;
    focus_history.emplace_back(now, d);
    if (focus_history.size() > HISTORY_LIMIT)
        focus_history.erase(focus_history.begin());
}

void AttentivoreGUI::went_away(std::int64_t for_secs)
{
    const QDateTime now = clock();
    session.note_time(now);
    const QDateTime since = now.addSecs(-std::max<std::int64_t>(0, for_secs));
    session.count_away_since(since, now);
    session.is_away = true;
    session.away_since = since;
}

void AttentivoreGUI::came_back()
{
    const QDateTime now = clock();
    session.note_time(now);
    const qint64 away_secs = std::max<qint64>(0, session.away_since.secsTo(now));
    session.is_away = false;
    session.period_start = now;
    // Welcomed back after a real absence: at least the away threshold (its default when the
    // input rule is off).
    const auto threshold = config::settings::away_threshold();
    const qint64 worth_saying = threshold.count() > 0 ? threshold.count() : config::settings_file::DEFAULT_AWAY_MINUTES * 60;
    if (away_secs >= worth_saying)
        add_notification(Notification::make(QStringLiteral("Welcome back"),
                                             QStringLiteral("You were away for %1.").arg(::utils::output::format_duration(away_secs)),
                                             NotificationType::Info));
}

void AttentivoreGUI::restart_figures()
{
    // Still away (or on a break) after a reset: the new session starts with nobody there.
    const bool away = session.is_away, resting = session.on_break;
    session = SessionStats::fresh();
    session.is_away = away;
    session.on_break = resting;
    session.away_since = session.period_start;
    plan_counted = false;
    // The history's session ends too; what it holds stays.
    history::request_new_session();
}

void AttentivoreGUI::set_monitoring(bool on)
{
    monitoring = on;
    platform::hold_monitoring_activity(on);
    if (monitoring_sender)
        monitoring_sender->send(on);
    if (on) {
        session = SessionStats::fresh();
        plan_counted = false;
        // Nothing judged yet in this stretch of monitoring.
        status_subject.clear();
        status_page.clear();
    }
}

Subscription AttentivoreGUI::subscription() const
{
    using namespace std::chrono_literals;
    std::vector<Subscription> parts;
    if (monitoring && status_receiver) {
        // Each cycle's status beats for the tick, which fills in only for a slow cycle (an AI
        // request under way).
        parts.push_back(Subscription::every_unless(1200ms, Tick {}, [](const Message& m) { return std::holds_alternative<StatusReceived>(m); }));
        auto subscriber = status_receiver->subscriber();
        parts.push_back(Subscription::run(QStringLiteral("0"), 100, [subscriber](::utils::StopToken stop, ui::Emitter<Message>& out) {
            // A fresh receiver: only values sent from now on.
            auto receiver = subscriber.subscribe();
            while (!stop.stop_requested()) {
                auto value = receiver.recv(stop);
                if (value) {
                    const ::app::Status& st = *value;
                    if (!out.push(StatusReceived { st.distracted, st.subject, st.site, st.away, st.on_break, st.reason, st.page, st.away_for_secs,
                                                      st.own_window, st.waiting_for }, stop))
                        return;
                } else if (value.error().kind == ::app::channel::RecvError::Kind::Cancelled) {
                    return;
                } else if (!out.sleep(1s, stop)) {
                    return;
                }
            }
        }));
    } else if (ticking_without_monitor()) {
        parts.push_back(Subscription::every(1s, Tick {}));
    }
    return Subscription::batch(std::move(parts));
}

bool AttentivoreGUI::ticking_without_monitor() const
{
    // A planned session or its break counts down, or monitoring is on without a monitor to beat
    // (tests). Otherwise nothing shown changes with time alone (a plan waiting for monitoring
    // shows the time it had left): the notices and the relay's state wake the window when they
    // change (utils/wake.h).
    using Phase = ::app::plan::Planner::Phase;
    return monitoring || planner.phase() == Phase::Running || planner.phase() == Phase::Break;
}

} // namespace gui::app
