#include "history/session_request.h"
#include "app/monitor.h"
#include "utils/notices.h"
#include "app/plan.h"

#include "config/constants.h"
#include "config/page_key.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "utils/ai.h"
#include "utils/output.h"
#include "utils/private_folder.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace app::monitor {

using gui::models::Notification;
using gui::models::NotificationType;
using utils::output::bool_text;
using utils::output::print_line;

// ---------------------------------------------------------------------------------------------
// Ctrl+C

namespace {

int g_sigint_pipe[2] { -1, -1 };

// A pipe whose ends close on exec; `nonblocking` for the end a signal handler writes to.
bool make_pipe(int fds[2], bool nonblocking)
{
    if (::pipe(fds) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
        if (nonblocking)
            ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void on_sigint(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_sigint_pipe[1], &byte, 1);
    errno = saved;
}

bool install_sigint_handler()
{
    static const bool installed = [] {
        if (!make_pipe(g_sigint_pipe, true))
            return false;
        struct sigaction action {};
        action.sa_handler = on_sigint;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return ::sigaction(SIGINT, &action, nullptr) == 0;
    }();
    return installed;
}

} // namespace

void SigintSource::start(const std::shared_ptr<channel::Notifier>& notifier)
{
    if (!install_sigint_handler() || !make_pipe(m_stop_pipe, false)) {
        // Without a handler the interrupt branch completes at once.
        m_triggered = true;
        notifier->notify();
        return;
    }
    try {
        m_watcher = std::thread([this, notifier] { watch(notifier); });
    } catch (const std::system_error&) {
        // No thread for the watcher: as good as no handler.
        m_triggered = true;
        notifier->notify();
    }
}

void SigintSource::watch(const std::shared_ptr<channel::Notifier>& notifier)
{
    pollfd fds[2] { { g_sigint_pipe[0], POLLIN, 0 }, { m_stop_pipe[0], POLLIN, 0 } };
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (::read(g_sigint_pipe[0], buf, sizeof buf) > 0) { }
            m_triggered = true;
            notifier->notify();
        }
    }
}

SigintSource::~SigintSource()
{
    if (m_stop_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_stop_pipe[1], &byte, 1);
    }
    if (m_watcher.joinable())
        m_watcher.join();
    for (int fd : m_stop_pipe)
        if (fd >= 0)
            ::close(fd);
}

QString screenshot_path(const QString& standard, const QString& private_folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(standard).constData(), &st) != 0 || st.st_uid == ::geteuid())
        return standard;
    const QString folder = private_folder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/attentivore")
        : private_folder;
    // Should even that fail, the capture says why at its write.
    (void)utils::make_private_folder(folder);
    return folder + QLatin1Char('/') + QFileInfo(standard).fileName();
}

// ---------------------------------------------------------------------------------------------
// The loop

MonitorLoop::MonitorLoop(MonitorChannels channels, Probes& probes, InterruptSource& interrupt, utils::StopToken stop,
                         std::function<history::Store*()> open_history)
    : m_ch(std::move(channels))
    , m_probes(probes)
    , m_interrupt(interrupt)
    , m_stop(std::move(stop))
    , m_notifier(std::make_shared<channel::Notifier>())
    , m_open_history(std::move(open_history))
{
    m_ch.monitoring.attach(m_notifier);
    m_ch.shutdown.attach(m_notifier);
}

void MonitorLoop::run()
{
    m_interrupt.start(m_notifier);
    while (wait_once() == WaitOutcome::Continue) { }
    close_history_session();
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
                close_history_session();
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

void MonitorLoop::remember(const history::Observation& seen)
{
    if (m_open_history)
        m_history = std::exchange(m_open_history, nullptr)();
    if (!m_history)
        return;
    // A reset in the dashboard ends the session at this cycle (a planned session at its end, when
    // that is earlier); what was recorded stays.
    if (const auto ends = history::take_new_session_request())
        close_history_session(ends->isValid() ? std::min(*ends, seen.at) : seen.at);
    if (!m_history)
        return;
    if (auto written = m_history->record(seen); !written) {
        utils::notices::raise(utils::notices::Notice::HistoryUnavailable, written.error().message);
        m_history = nullptr;
    }
}

void MonitorLoop::close_history_session(const QDateTime& at)
{
    if (!m_history)
        return;
    if (auto closed = m_history->close_session(at.isValid() ? at : QDateTime::currentDateTime()); !closed) {
        utils::notices::raise(utils::notices::Notice::HistoryUnavailable, closed.error().message);
        m_history = nullptr;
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

// The host of a URL, the empty text where it has none; nothing when the text is no URL.
std::optional<QString> url_host(const QString& text)
{
    const QUrl url(config::inner_address(text), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url.host();
}

// An address as printed: without its user information (a name and password before "@" are always
// a secret), and cut at PRINTED_ADDRESS_LIMIT characters with a marker. Nothing else is changed.
constexpr qsizetype PRINTED_ADDRESS_LIMIT = 2048;
QString printable_address(const QString& url)
{
    QString out = url;
    if (const qsizetype scheme_end = out.indexOf(QStringLiteral("://")); scheme_end > 0) {
        const qsizetype start = scheme_end + 3;
        qsizetype end = start;
        while (end < out.size() && out[end] != QLatin1Char('/') && out[end] != QLatin1Char('?') && out[end] != QLatin1Char('#')
               && out[end] != QLatin1Char('\\'))
            ++end;
        if (const qsizetype at = out.lastIndexOf(QLatin1Char('@'), end - 1); at >= start)
            out.remove(start, at + 1 - start);
    }
    if (out.size() > PRINTED_ADDRESS_LIMIT)
        out = out.left(PRINTED_ADDRESS_LIMIT) + QStringLiteral("… (cut at %1 characters)").arg(PRINTED_ADDRESS_LIMIT);
    return out;
}

// Whether a page's host is one of the sites or below one of them ("www.moodle.org" is below
// "moodle.org"), both in the one form hosts are compared in, however they were written.
bool on_sites(const std::optional<QString>& host, const QStringList& sites)
{
    if (!host)
        return false;
    for (const QString& site : sites)
        if (const auto entry = config::entry_host(site); entry && config::on_site(*host, *entry))
            return true;
    return false;
}

// Whether the application is one of the built-in focus applications (Linux has a few of its own).
bool built_in_focus(const utils::system::FrontApp& app)
{
    return app.in(config::constants::ALLOWED_APPS)
        || (platform::name_system() == platform::NameSystem::Linux && app.in(config::constants::LINUX_FOCUS_APPS));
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
            if (m_history)
                if (auto broken = m_history->break_stretch(); !broken) {
                    utils::notices::raise(utils::notices::Notice::HistoryUnavailable, broken.error().message);
                    m_history = nullptr;
                }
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
    remember(rest);
    return true;
}

bool MonitorLoop::away(const QDateTime& at)
{
    platform::presence::Source* source = m_probes.presence();
    if (!source)
        return false;
    const platform::presence::Reading reading = source->read();
    const std::chrono::seconds threshold = config::settings::away_threshold();
    const auto reason = platform::presence::away_reason(reading, threshold, [source] { return source->playback(); });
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
        m_state.away_since = at;
        m_state.distracted_since.reset();
        print_line(QStringLiteral("Away: ") + *reason);
        m_ch.status.send(Status::nobody_there(for_secs));
        relay(QStringLiteral("OFF"));
        if (for_secs > 0 && m_history)
            if (auto marked = m_history->mark_away_since(at.addSecs(-for_secs), at); !marked) {
                utils::notices::raise(utils::notices::Notice::HistoryUnavailable, marked.error().message);
                m_history = nullptr;
            }
    }
    remember(history::Observation { at, {}, {}, false, history::Reason::Away, true });
    return true;
}

void MonitorLoop::observe(const QDateTime&)
{
    using config::constants::BROWSER_APPS;
    using config::constants::is_educational_url;

    // 1. The front application.
    auto name = m_probes.active_app_name();
    if (stopping())
        return;
    if (!name) {
        utils::output::print_error_line(QStringLiteral("Error getting active application: ") + name.error().message);
        return;
    }
    const QString app = name->name;
    print_line(QStringLiteral("Active app: ") + app);
    // The lists hold the names students see, which are not always the process's: each of the
    // application's names is looked up. A browser is asked by the name its script knows it by.
    QString browser_name;
    for (const QString& n : name->names)
        if (BROWSER_APPS.contains(QStringView(n))) {
            browser_name = n;
            break;
        }

    // Changed lists, goal or service may turn a kept verdict around: it is asked again, and no
    // remembered one is used.
    if (const auto g = config::settings_file::generation(); g != m_settings_seen) {
        m_settings_seen = g;
        m_state.last_verdict.reset();
        m_verdicts.clear();
    }

    // 3. Application change.
    if (!m_state.last_app) {
        m_state.last_app = app;
    } else if (*m_state.last_app != app) {
        publish(QStringLiteral("Application Changed"), QStringLiteral("Switched from ") + *m_state.last_app + QStringLiteral(" to ") + app,
                built_in_focus(*name) ? NotificationType::Info : NotificationType::Warning);
        m_state.last_app = app;
    }

    // 4. Classification. The student's own lists come first.
    const auto mine = config::settings_file::current();
    bool is_distracted = true;
    history::Reason reason = history::Reason::Unlisted;
    QString host, page;
    if (!browser_name.isEmpty()) {
        reason = history::Reason::Failure; // no page could be read
        // 5. The URL step.
        const std::optional<QString> url = m_probes.browser_url(browser_name);
        if (stopping())
            return;
        if (!url && browser_name == QLatin1StringView("firefox") && !utils::system::firefox_pages_readable())
            utils::notices::raise(utils::notices::Notice::FirefoxUnreadable);
        if (url) {
            print_line(QStringLiteral("Browser URL: ") + printable_address(*url));
            if (m_state.last_url && *m_state.last_url != *url) {
                const auto old_host = url_host(*m_state.last_url);
                const auto new_host = url_host(*url);
                if (old_host && new_host && *old_host != *new_host)
                    publish(QStringLiteral("Website Changed"), QStringLiteral("Browsing: ") + *new_host,
                            is_educational_url(*url) ? NotificationType::Info : NotificationType::Warning);
            }
            host = url_host(*url).value_or(QString());
            const std::optional<QString> site = config::address_host(*url);
            page = config::page_key(*url).value_or(QString());
            const bool listed_page = !page.isEmpty() && mine.distracting_pages.contains(page);
            const bool study_page = !page.isEmpty() && mine.study_pages.contains(page);
            // Pages that always distract, sites that always distract, study pages, study sites,
            // sites never to capture; then the built-in list and the AI.
            if (listed_page || on_sites(site, mine.distracting_sites)) {
                reason = history::Reason::Yours;
            } else if (study_page || on_sites(site, mine.study_sites)) {
                is_distracted = false;
                reason = history::Reason::Yours;
            } else if (on_sites(site, mine.never_screenshot)) {
                print_line(QStringLiteral("Not captured: ") + host + QStringLiteral(" is a site never to screenshot; counted as a distraction"));
                reason = history::Reason::Yours;
            } else if (is_educational_url(*url)) {
                is_distracted = false;
                reason = history::Reason::EducationalList;
            } else {
                content_step(is_distracted, reason, *url);
                if (stopping())
                    return;
                if (!m_state.last_url || *m_state.last_url != *url)
                    m_state.last_url = *url;
            }
        }
    } else if (name->in(mine.distracting_apps)) {
        reason = history::Reason::Yours;
    } else if (built_in_focus(*name)) {
        is_distracted = false;
        reason = history::Reason::AllowedApp;
    } else if (name->in(mine.focus_apps)) {
        is_distracted = false;
        reason = history::Reason::Yours;
    }
    // A distraction shorter than the grace period does not count yet.
    const auto now = clock();
    if (!is_distracted)
        m_state.distracted_since.reset();
    else if (!m_state.distracted_since)
        m_state.distracted_since = now;
    const std::chrono::seconds grace(config::settings::grace_seconds());
    const bool in_grace = is_distracted && grace.count() > 0 && now - *m_state.distracted_since < grace;
    if (in_grace)
        is_distracted = false;
    remember(history::Observation { wall(), app, host, is_distracted, reason });

    // 8. Status, then 9. the relay. The status names what it is about: the page's host, or the
    // application when it is not a browser.
    const bool browser = !browser_name.isEmpty();
    Status status { is_distracted, browser ? host : app, browser };
    status.reason = reason;
    status.page = page;
    m_ch.status.send(status);
    if (in_grace) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(grace - (now - *m_state.distracted_since)).count();
        print_line(QStringLiteral("Distraction detected: ") + app + QStringLiteral(". Within the grace period (%1 s left); light stays OFF.").arg(left));
        relay(QStringLiteral("OFF"));
    } else if (is_distracted) {
        print_line(QStringLiteral("Distraction detected: ") + app + QStringLiteral(". Turning light ON."));
        relay(QStringLiteral("ON"));
    } else {
        print_line(QStringLiteral("No distraction detected: ") + app + QStringLiteral(". Turning light OFF."));
        relay(QStringLiteral("OFF"));
    }
}

void MonitorLoop::content_step(bool& is_distracted, history::Reason& reason, const QString& url)
{
    const bool new_page = !m_state.last_url || url != *m_state.last_url;
    if (!new_page && m_state.last_verdict) {
        is_distracted = !*m_state.last_verdict;
        reason = history::Reason::Kept;
        return;
    }
    reason = history::Reason::Failure;

    // A page judged earlier in this run is judged the same way again, without asking.
    std::optional<verdicts::Key> key;
    if (m_remembering)
        if (const auto page = config::page_key(url)) {
            const auto base = utils::ai::service_base_url();
            key = verdicts::Key { *page, config::settings::study_goal(),
                                  base.value_or(QString()) + QLatin1Char(' ') + utils::ai::service_model() };
            if (const auto known = m_verdicts.find(*key)) {
                print_line(QStringLiteral("Judged before: ") + url_host(url).value_or(*page)
                           + (*known ? QStringLiteral(" is schoolwork") : QStringLiteral(" is not schoolwork")));
                is_distracted = !*known;
                reason = history::Reason::Kept;
                take_verdict(*known);
                return;
            }
        }

    // After a failed check the service is given a rest: a page not judged before counts as a
    // failed check meanwhile, and is asked about once the rest is over.
    if (m_remembering && m_ai_resume) {
        const auto now = clock();
        if (now < *m_ai_resume) {
            if (new_page || m_state.last_verdict) {
                const auto left = std::chrono::ceil<std::chrono::seconds>(*m_ai_resume - now).count();
                print_line(QStringLiteral("Not asked: the AI service failed a moment ago; asking again in %1 s").arg(left));
            }
            m_state.last_verdict.reset();
            return;
        }
    }

    // 7. The AI check.
    const QString shot = screenshot_path();
    if (shot != SCREENSHOT_PATH && !std::exchange(m_screenshot_elsewhere_said, true))
        utils::notices::raise(utils::notices::Notice::ScreenshotElsewhere, shot);
    // The image is on disk only while the request is made: removed once it is done, however it
    // ended, so that no page's picture stays behind.
    const auto remove_shot = qScopeGuard([&shot] { QFile::remove(shot); });
    const auto captured = m_probes.capture_screenshot(shot);
    if (stopping())
        return;
    if (!captured) {
        // This page has no verdict of its own: it counts as a failed check, and is asked about
        // again at the next cycle (it never borrows the last page's verdict).
        print_line(QStringLiteral("Failed to capture screenshot"));
        m_state.last_verdict.reset();
        return;
    }
    print_line(QStringLiteral("Screenshot captured for AI analysis at ") + shot);
    auto verdict = m_probes.query_ai_for_schoolwork(shot);
    if (stopping())
        return;
    if (!verdict) {
        // A service may quote the request it refused, key and all.
        print_line(QStringLiteral("Error querying AI: ") + utils::ai::redact(verdict.error().full()));
        is_distracted = true;
        m_state.last_verdict = false;
        if (m_remembering) {
            m_ai_wait = m_ai_wait.count() == 0 ? AI_REST_FIRST : std::min(m_ai_wait * 2, AI_REST_LONGEST);
            const auto rest = verdict.error().retry_after.value_or(m_ai_wait);
            m_ai_resume = clock() + rest;
        }
        return;
    }
    m_ai_wait = std::chrono::seconds(0);
    m_ai_resume.reset();
    const bool b = *verdict;
    print_line(QStringLiteral("AI analysis result: is_schoolwork = ") + bool_text(b));
    is_distracted = !b;
    reason = history::Reason::Ai;
    if (key)
        m_verdicts.remember(*key, b);
    take_verdict(b);
}

void MonitorLoop::take_verdict(bool schoolwork)
{
    if (!m_state.last_verdict || *m_state.last_verdict != schoolwork)
        publish(QStringLiteral("Content Analysis"),
                schoolwork ? QStringLiteral("The current content appears to be educational.")
                           : QStringLiteral("The current content doesn't appear to be educational."),
                schoolwork ? NotificationType::Achievement : NotificationType::Warning);
    m_state.last_verdict = schoolwork;
}

} // namespace app::monitor
