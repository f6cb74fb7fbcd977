#include "app/monitor.h"

#include "app/classify.h"
#include "app/plan.h"
#include "config/constants.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "utils/notices.h"
#include "utils/output.h"

namespace app::monitor {

using gui::models::Notification;
using gui::models::NotificationType;
using utils::output::bool_text;
using utils::output::cut;
using utils::output::print_line;

MonitorLoop::MonitorLoop(MonitorChannels channels, Probes& probes, InterruptSource& interrupt, utils::StopToken stop,
                         std::function<history::Store*()> open_history)
    : m_ch(std::move(channels))
    , m_probes(probes)
    , m_interrupt(interrupt)
    , m_stop(std::move(stop))
    , m_notifier(std::make_shared<channel::Notifier>())
    , m_history(std::move(open_history))
    , m_content(m_probes, m_stop, clock, [this](QString title, QString message, NotificationType type) {
        publish(std::move(title), std::move(message), type);
    })
{
    m_ch.monitoring.attach(m_notifier);
    m_ch.shutdown.attach(m_notifier);
}

void MonitorLoop::run()
{
    m_interrupt.start(m_notifier);
    while (wait_once() == WaitOutcome::Continue) { }
    m_history.close_session();
    m_probes.release_relay();
    print_line(QStringLiteral("Monitoring thread stopped"));
}

MonitorLoop::WaitOutcome MonitorLoop::wait_once()
{
    // The first of: a monitoring request, the one-second timer (started afresh at each wait),
    // the interrupt, the shutdown signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        const std::uint64_t seen = m_notifier->generation();

        // Any value or error on the shutdown channel (including its closing) ends the loop.
        if (auto s = m_ch.shutdown.try_recv(); s || s.error().kind != channel::RecvError::Kind::Empty)
            return WaitOutcome::Leave;

        if (m_interrupt.triggered()) {
            print_line(QStringLiteral("Received Ctrl+C, shutting down..."));
            return WaitOutcome::Leave;
        }

        if (auto m = m_ch.monitoring.try_recv()) {
            const bool on = *m;
            m_state.monitoring_enabled = on;
            m_state.distracted_since.reset();
            m_state.away_since.reset();
            m_state.on_break = false;
            m_state.last_cycle_end.reset();
            m_state.last_cycle_end_steady.reset();
            print_line(QStringLiteral("Monitoring set to: ") + bool_text(on));
            if (on && !config::settings::relay_wanted())
                print_line(QStringLiteral("No relay light: none is looked for, and the light is not switched (Settings: Relay light)"));
            if (!on)
                m_history.close_session();
            if (on)
                publish(QStringLiteral("Monitoring Started"), QStringLiteral("Attentivore is now monitoring your activities."),
                        NotificationType::Info);
            else
                publish(QStringLiteral("Monitoring Stopped"),
                        QStringLiteral("Attentivore has stopped monitoring your activities."), NotificationType::Info);
            return WaitOutcome::Continue;
        } else if (m.error().kind == channel::RecvError::Kind::Lagged) {
            // Values were missed: ignored; the wait starts again.
            return WaitOutcome::Continue;
        }
        // A closed monitoring channel is never ready again; waiting on it would only spin.

        if (std::chrono::steady_clock::now() >= deadline) {
            if (m_state.monitoring_enabled)
                run_cycle();
            return WaitOutcome::Continue;
        }
        m_notifier->wait_until(seen, deadline);
    }
}

void MonitorLoop::relay(const QString& command)
{
    if (config::settings::relay_wanted())
        m_probes.send_ble_command(command);
}

void MonitorLoop::publish(QString title, QString message, NotificationType type)
{
    m_ch.notifications.send(Notification::make(std::move(title), std::move(message), type));
}

namespace {

// The schemes browsers read an authority in even without "//" ("https:alice:pw@host" names the
// host "host" for the user "alice"): the URL standard's special schemes.
bool special_scheme(QStringView scheme)
{
    for (const char* special : { "http", "https", "ws", "wss", "ftp", "file" })
        if (scheme.compare(QLatin1StringView(special), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Removes the user information (a name and password before "@") of the authority that starts at
// `start`: up to the first "/", "?", "#" or "\\", which end it as they do in a browser.
void drop_user_information(QString& out, qsizetype start)
{
    qsizetype end = start;
    while (end < out.size() && out[end] != QLatin1Char('/') && out[end] != QLatin1Char('?') && out[end] != QLatin1Char('#')
           && out[end] != QLatin1Char('\\'))
        ++end;
    if (const qsizetype at = out.lastIndexOf(QLatin1Char('@'), end - 1); at >= start)
        out.remove(start, at + 1 - start);
}

// An address as printed: without its user information (a name and password before "@" are always
// a secret), and cut as every outside text printed is. Nothing else is changed.
QString printable_address(const QString& url)
{
    QString out = url;
    if (const qsizetype scheme_end = out.indexOf(QStringLiteral("://")); scheme_end > 0)
        drop_user_information(out, scheme_end + 3);
    // A special scheme followed by fewer or other slashes than "//" ("https:alice:pw@host",
    // "https:/alice:pw@host", "https:\\alice:pw@host"): browsers skip them all and read an
    // authority after them.
    if (const qsizetype colon = out.indexOf(QLatin1Char(':')); colon > 0 && special_scheme(QStringView(out).left(colon))) {
        qsizetype start = colon + 1;
        while (start < out.size() && (out[start] == QLatin1Char('/') || out[start] == QLatin1Char('\\')))
            ++start;
        drop_user_information(out, start);
    }
    return utils::output::cut(out);
}

} // namespace

void MonitorLoop::run_cycle()
{
    const QDateTime start = wall();
    const auto steady_start = clock();
    if (m_state.last_cycle_end && m_state.last_cycle_end_steady) {
        const qint64 wall_gap = m_state.last_cycle_end->msecsTo(start);
        if (wall_gap < 0 || wall_gap > std::chrono::milliseconds(GAP).count() || steady_start - *m_state.last_cycle_end_steady > GAP) {
            // Nothing between the two cycles counts: the open stretch ends at the last of them,
            // and a distraction under way starts its grace period again.
            m_history.break_stretch();
            m_state.distracted_since.reset();
        }
    }
    if (!resting(start) && !away(start) && !stopping())
        observe(start);
    m_state.last_cycle_end = wall();
    m_state.last_cycle_end_steady = clock();
}

bool MonitorLoop::resting(const QDateTime& at)
{
    if (!plan::on_break()) {
        if (std::exchange(m_state.on_break, false))
            print_line(QStringLiteral("Break over: monitoring again"));
        return false;
    }
    if (!std::exchange(m_state.on_break, true)) {
        print_line(QStringLiteral("On a break: nothing is checked until it ends"));
        m_state.distracted_since.reset();
        m_state.away_since.reset();
        m_ch.status.send(Status::taking_break());
        relay(QStringLiteral("OFF"));
    }
    history::Observation rest { at, {}, {}, false, history::Reason::Break };
    rest.on_break = true;
    m_history.record(rest);
    return true;
}

bool MonitorLoop::away(const QDateTime& at)
{
    platform::presence::Source* source = m_probes.presence();
    if (!source)
        return false;
    platform::presence::Reading reading = source->read();
    const std::chrono::seconds threshold = config::settings::away_threshold();
    auto reason = platform::presence::away_reason(reading, threshold, [source] { return source->playback(); });
    // Away by an estimate (the threshold was lowered meanwhile): the idle time itself decides.
    if (reason && reading.idle_estimated) {
        source->idle_unneeded_for(std::chrono::milliseconds(0));
        reading = source->read();
        reason = platform::presence::away_reason(reading, threshold, [source] { return source->playback(); });
    }
    // There, with the threshold this far off: the idle time need not be looked at again until
    // it could reach it (a second early, for the cycle's own length).
    if (!reason && reading.idle && threshold.count() > 0 && *reading.idle + std::chrono::seconds(2) < threshold)
        source->idle_unneeded_for(threshold - *reading.idle - std::chrono::seconds(2));
    if (!reason) {
        if (m_state.away_since) {
            print_line(QStringLiteral("Back after ") + utils::output::format_duration(std::max<qint64>(0, m_state.away_since->secsTo(at))));
            m_state.away_since.reset();
        }
        return false;
    }
    if (!m_state.away_since) {
        // Nobody to judge and nothing to capture: no probe, screenshot or AI check until they are back.
        // Away for want of input: the threshold's own stretch since the last input was nobody's
        // either, and is re-marked as away. No further back: input may have been missing longer
        // while a video played, which is presence.
        const std::int64_t for_secs = platform::presence::only_input_missing(reading) ? threshold.count() : 0;
        // Counted from where the away time begins, as the Overview counts it.
        m_state.away_since = at.addSecs(-for_secs);
        m_state.distracted_since.reset();
        print_line(QStringLiteral("Away: ") + *reason);
        m_ch.status.send(Status::nobody_there(for_secs));
        relay(QStringLiteral("OFF"));
        if (for_secs > 0)
            m_history.mark_away_since(at.addSecs(-for_secs), at);
    }
    m_history.record(history::Observation { at, {}, {}, false, history::Reason::Away, true });
    return true;
}

void MonitorLoop::observe(const QDateTime&)
{
    // 1. The front application.
    auto name = m_probes.active_app_name();
    if (stopping())
        return;
    if (!name) {
        utils::output::print_error_line(QStringLiteral("Error getting active application: ") + cut(name.error().message));
        return;
    }
    const QString app = name->name;
    // Names come from outside: each is printed cut to a bound.
    const QString shown_app = cut(app);
    print_line(QStringLiteral("Active app: ") + shown_app);
    const QString browser = browser_name(*name);

    // 2. Changed lists, goal or service may turn a kept verdict around: it is asked again, and no
    // remembered one is used. The goal in effect may change without the settings (a planned
    // session's own goal): the kept verdict was for the other goal, and remembered ones are kept
    // by goal.
    if (const auto g = config::settings_file::generation(); g != m_settings_seen) {
        m_settings_seen = g;
        m_state.last_verdict.reset();
        m_content.forget();
    }
    if (QString goal = config::settings::study_goal(); goal != m_goal_seen) {
        m_goal_seen = std::move(goal);
        m_state.last_verdict.reset();
    }

    // 3. Application change.
    if (!m_state.last_app) {
        m_state.last_app = app;
    } else if (*m_state.last_app != app) {
        publish(QStringLiteral("Application Changed"), QStringLiteral("Switched from ") + cut(*m_state.last_app) + QStringLiteral(" to ") + shown_app,
                built_in_focus(*name) ? NotificationType::Info : NotificationType::Warning);
        m_state.last_app = app;
    }

    // 4. The page, for a browser.
    std::optional<QString> url;
    if (!browser.isEmpty()) {
        url = m_probes.browser_url(browser);
        if (stopping())
            return;
        // The system's question about the browser is open: nothing can be judged, and nothing
        // changes (no verdict, no light, no nudge) until the student answers.
        if (!url && m_probes.page_consent_pending(browser)) {
            const QString shown_browser = utils::system::browser_display_name(browser);
            print_line(QStringLiteral("Waiting for your answer about ") + shown_browser + QStringLiteral("'s pages; nothing changes meanwhile"));
            Status waiting;
            waiting.waiting_for = shown_browser;
            m_ch.status.send(waiting);
            return;
        }
        if (!url && browser == QLatin1StringView("firefox") && !utils::system::firefox_pages_readable())
            utils::notices::raise(utils::notices::Notice::FirefoxUnreadable);
        if (url) {
            print_line(QStringLiteral("Browser URL: ") + printable_address(*url));
            if (m_state.last_url && *m_state.last_url != *url) {
                const auto old_host = url_host(*m_state.last_url);
                const auto new_host = url_host(*url);
                if (old_host && new_host && *old_host != *new_host)
                    publish(QStringLiteral("Website Changed"), QStringLiteral("Browsing: ") + cut(*new_host),
                            config::constants::is_educational_url(*url) ? NotificationType::Info : NotificationType::Warning);
            }
        }
    }

    // 5. Classification: the student's own lists come first.
    Classified verdict = classify(*name, browser, url, config::settings_file::current(), config::settings::local_files_private());
    if (verdict.rule == Rule::NeverScreenshot)
        print_line(QStringLiteral("Not captured: ") + cut(verdict.host) + QStringLiteral(" is a site never to screenshot; counted as a distraction"));
    else if (verdict.rule == Rule::PrivateFile)
        print_line(QStringLiteral("Not captured: a local file, private; counted as focus"));

    // 6. The AI check, for a page no list knows.
    if (verdict.rule == Rule::AskAi) {
        const bool new_page = !m_state.last_url || *url != *m_state.last_url;
        const ContentCheck::Judged judged = m_content.judge(*url, new_page, m_state.last_verdict);
        if (stopping())
            return;
        verdict.distracted = judged.distracted;
        verdict.reason = judged.reason;
        if (new_page)
            m_state.last_url = *url;
    }

    // 7. A distraction shorter than the grace period does not count yet.
    const Grace waiting = grace(verdict.distracted, m_state.distracted_since, clock(), std::chrono::seconds(config::settings::grace_seconds()));
    const bool is_distracted = verdict.distracted && !waiting.waiting;

    // 8. The history.
    m_history.record(history::Observation { wall(), app, verdict.host, is_distracted, verdict.reason });

    // 9. Status, then 10. the relay. The status names what it is about: the page's host, or the
    // application when it is not a browser.
    Status status { is_distracted, browser.isEmpty() ? app : verdict.host, !browser.isEmpty() };
    status.reason = verdict.reason;
    status.page = verdict.page;
    status.own_window = browser.isEmpty() && name->names.contains(QStringLiteral("attentivore"), Qt::CaseInsensitive);
    m_ch.status.send(status);
    if (waiting.waiting) {
        print_line(QStringLiteral("Distraction detected: ") + shown_app
                   + QStringLiteral(". Within the grace period (%1 s left); light stays OFF.").arg(waiting.left.count()));
        relay(QStringLiteral("OFF"));
    } else if (is_distracted) {
        print_line(QStringLiteral("Distraction detected: ") + shown_app + QStringLiteral(". Turning light ON."));
        relay(QStringLiteral("ON"));
    } else {
        print_line(QStringLiteral("No distraction detected: ") + shown_app + QStringLiteral(". Turning light OFF."));
        relay(QStringLiteral("OFF"));
    }
}

} // namespace app::monitor
