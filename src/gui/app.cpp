#include "gui/app.h"
#include "gui/tray.h"
#include "history/store.h"

#include "utils/notices.h"
#include "platform/activity.h"
#include "platform/front_app.h"
#include "platform/notify.h"
#include "platform/permissions.h"
#include "platform/programs.h"
#include "utils/system.h"

#include "config/key_handover.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "gui/resources.h"
#include "gui/styles.h"
#include "utils/output.h"
#include "utils/screenshot.h"
#include "utils/key_store.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>

namespace gui::app {

using namespace messages::msg;
using ::utils::output::bool_text;
using ::utils::output::print_line;
using ::utils::output::quoted;
using models::NotificationType;

std::once_flag FONT_INIT;

SessionStats SessionStats::fresh()
{
    const QDateTime now = QDateTime::currentDateTime();
    SessionStats s;
    s.period_start = now;
    s.last_seen = now;
    return s;
}

void SessionStats::close_period(const QDateTime& until, const QDateTime& next)
{
    if (!is_away && !on_break) {
        const std::chrono::nanoseconds elapsed = std::chrono::milliseconds(std::max<qint64>(0, period_start.msecsTo(until)));
        (is_distracted ? distracted_time : focused_time) += elapsed;
        last_closed = Closed { period_start, until, is_distracted };
    }
    period_start = next;
}

void SessionStats::count_away_since(const QDateTime& since, const QDateTime& now)
{
    const QDateTime start = period_start;
    const std::optional<Closed> before = last_closed;
    // The running period up to `since` only.
    close_period(std::clamp(since, start, std::max(start, now)), now);
    // An earlier period that ran past `since` gives back what it counted after it.
    if (before && since < before->end) {
        const qint64 back = before->start.msecsTo(before->end) - std::max<qint64>(0, before->start.msecsTo(since));
        auto& total = before->distracted ? distracted_time : focused_time;
        total = std::max(std::chrono::nanoseconds(0), total - std::chrono::milliseconds(std::max<qint64>(0, back)));
        last_closed.reset();
    }
}

void SessionStats::note_time(const QDateTime& now)
{
    if (last_seen.isValid()) {
        const qint64 since = last_seen.msecsTo(now);
        if (since < 0 || since > GAP_SECS * 1000)
            close_period(last_seen, now);
    }
    last_seen = now;
}

FooterLinks FooterLinks::from_settings()
{
    return { config::settings::website_url(), config::settings::repository_url(), config::settings::donation_url(),
             config::settings::credit_name() };
}

std::pair<AttentivoreGUI, Command> AttentivoreGUI::make(Flags flags)
{
    std::call_once(FONT_INIT, [] { print_line(QStringLiteral("Initializing fonts - this should happen only once")); });

    AttentivoreGUI app;
    app.app_usage = widgets::init_sample_data();
    app.focus_history = widgets::init_focus_history();
    app.session = SessionStats::fresh();
    app.shutdown_sender = std::move(flags.shutdown_sender);
    app.monitoring_sender = std::move(flags.monitoring_sender);
    app.status_receiver = std::move(flags.status_receiver);
    app.links = FooterLinks::from_settings();
    app.study_goal = config::settings::study_goal();
    app.relay_wanted = config::settings::relay_wanted();
    app.settings = models::SettingsForm::from(config::settings_file::current());
    for (const QString& variable : config::settings_file::override_variables())
        if (config::settings::overridden(qPrintable(variable)))
            app.overridden_settings << variable;

    Notification welcome = Notification::make(QStringLiteral("Welcome to Attentivore"),
                                              QStringLiteral("Ready to help you stay focused on what matters."),
                                              NotificationType::Info);
    std::vector<Command> start_parts { Command::done(StartLoading {}), Command::done(AddNotification { std::move(welcome) }) };
    // The first run (no settings file yet): a card that offers a short set-up.
    if (config::settings_file::current_load_report().first_run) {
        Notification setup = Notification::make(QStringLiteral("Set up Attentivore"),
                                                QStringLiteral("Three questions: what you study, whether you have a relay light, and which AI "
                                                               "service checks the pages Attentivore doesn't know. A minute, or skip it."),
                                                NotificationType::Tip);
        setup.action = models::notification::NotificationAction::SetUp;
        start_parts.push_back(Command::done(AddNotification { std::move(setup) }));
    }
    // A session that was under way when the program ended waits for monitoring to be on again.
    start_parts.push_back(Command::perform([path = app.history_path] {
        auto store = history::Store::open_for_reading(path);
        return Message(PlanRestored { store ? (*store)->running_plan() : std::nullopt });
    }));
    // A settings file that could not be used as it is: said once, with what was kept where.
    if (const auto report = config::settings_file::current_load_report(); !report.problems.isEmpty()) {
        QString message = QStringLiteral("Some settings were not read: ") + report.problems.join(QStringLiteral("; ")) + QStringLiteral(".");
        if (!report.moved_to.isEmpty())
            message += QStringLiteral(" The file was kept as ") + report.moved_to + QStringLiteral("; defaults are used.");
        start_parts.push_back(Command::done(AddNotification { Notification::make(QStringLiteral("Settings Not Read"), message, NotificationType::Warning) }));
    }
    Command start = Command::batch(std::move(start_parts));
    return { std::move(app), std::move(start) };
}

QString AttentivoreGUI::title() const { return QStringLiteral("Attentivore"); }

void AttentivoreGUI::add_notification(Notification n)
{
    notifications.push_back(std::move(n));
    if (notifications.size() >= 2)
        std::stable_sort(notifications.begin(), notifications.end(), &Notification::newer);
    if (notifications.size() > NOTIFICATION_LIMIT)
        notifications.resize(NOTIFICATION_LIMIT);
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
            text += QLatin1Char('\n') + widgets::shown(subject);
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

QString nudge_text(const QString& subject, const QString& goal)
{
    const QString what = subject.isEmpty() ? QStringLiteral("A distraction") : widgets::shown(subject);
    return goal.isEmpty() ? what + QStringLiteral(" — back to your work?") : what + QStringLiteral(" — back to ") + widgets::shown(goal) + QStringLiteral("?");
}

void AttentivoreGUI::nudge(const QString& subject, const QDateTime& now)
{
    if (!monitoring || !config::settings::nudges_wanted())
        return;
    if (window_in_front())
        return;
    if (last_nudge && last_nudge->secsTo(now) < NUDGE_EVERY_SECS && last_nudge->secsTo(now) >= 0)
        return;
    last_nudge = now;
    send_nudge(QStringLiteral("Attentivore"), nudge_text(subject, study_goal));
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

Command AttentivoreGUI::restart()
{
    // The helper waits for this process to end, which ends as a closed window does.
    return Command::on_main([]() -> Message {
        platform::Restart again = platform::restart_of(utils::system::child_environment());
        if (again.through_launcher) {
            // The key goes to the launcher in a file of its own, never through the waiting helper.
            const auto key_file = config::key_handover::hand_over(QDir::tempPath());
            if (!key_file)
                print_line(QStringLiteral("The key was not handed to the new start: ") + key_file.error());
            else if (!key_file->isEmpty())
                again.environment.insert(QString::fromLatin1(config::key_handover::VARIABLE), *key_file);
        }
        if (platform::relaunch_after_exit(again))
            QGuiApplication::quit();
        else
            print_line(QStringLiteral("Attentivore could not be restarted: start it again yourself"));
        return Tick {};
    });
}

void open_url(const QString& url)
{
    QProcess opener;
    opener.setProgram(platform::url_opener_program());
    opener.setArguments({ url });
    opener.setProcessEnvironment(utils::system::child_environment());
    opener.startDetached();
}

Command AttentivoreGUI::font_command(QString path)
{
    return Command::on_main([path = std::move(path)]() -> Message {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0) {
            // A stand-in face registered under another family name still serves the theme's family.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty() && !families.contains(styles::THEME_FONT_FAMILY))
                QFont::insertSubstitution(styles::THEME_FONT_FAMILY, families.first());
        }
        return FontLoaded { messages::FontOutcome { id >= 0 } };
    });
}

// The font-loading command for one face, or nothing (and the error line) when its file cannot
// be opened.
std::optional<Command> AttentivoreGUI::load_font(const QString& relative, const char* face)
{
    const QString path = resources::resolve_resource_path(relative);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // The toolkit reads the face from the file itself: handed over as bytes, the whole file
        // would stay on the heap for as long as the face is registered, where the file's pages
        // are only read in as glyphs are drawn and are shared with every other reader.
        return font_command(path);
    }
    print_line(QStringLiteral("Error loading %1 font from ").arg(QLatin1StringView(face)) + quoted(path) + QStringLiteral(": ")
               + file.errorString());
    return std::nullopt;
}

Command AttentivoreGUI::bold_step()
{
    if (auto command = load_font(BOLD_FONT_PATH, "bold"))
        return std::move(*command);
    loading_progress = 100;
    return Command::done(InitializeComplete {});
}

Command AttentivoreGUI::fonts_step()
{
    loading_progress = 50;
    print_line(QStringLiteral("All icons loaded, proceeding to fonts"));
    if (auto command = load_font(REGULAR_FONT_PATH, "regular"))
        return std::move(*command);
    loading_progress = 75;
    return bold_step();
}

Command AttentivoreGUI::update(Message message)
{
    return std::visit(
        [this](auto& m) -> Command {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ToggleMonitoring>) {
                set_monitoring(m.on);
                // A planned session waits while monitoring is off, and goes on (or has ended)
                // when it is on again.
                return plan_changed(m.on ? planner.resume(clock()) : planner.pause(), clock());
            } else if constexpr (std::is_same_v<T, DistractionStatusChanged>) {
                status_change(m.distracted, m.subject, m.site, m.page);
                return Command::none();
            } else if constexpr (std::is_same_v<T, Tick>) {
                if (monitoring)
                    session.note_time(clock());
                relay_state = ::app::ble::BLE_CLIENT().state.load();
                relay_wanted = config::settings::relay_wanted();
                Command planned = plan_changed(planner.tick(clock()), clock());
                // Permission refusals found since the last tick, each shown once.
                const auto raised = ::utils::notices::all_raised();
                for (; notices_shown < raised.size(); ++notices_shown)
                    add_notification(notice_notification(raised[notices_shown]));
                // The history views follow the history while they are shown (every few
                // seconds; a report is only made again when the history changed).
                // So does the Overview's progress towards a daily target.
                const bool shown = active_tab == Tab::Inspect || (active_tab == Tab::Overview && daily_target_set());
                if (shown && initialized && clock().toSecsSinceEpoch() % REPORT_EVERY_SECS == 0)
                    return Command::batch({ std::move(planned), load_report() });
                return planned;
            } else if constexpr (std::is_same_v<T, Reset>) {
                restart_figures();
                return Command::none();
            } else if constexpr (std::is_same_v<T, StatusReceived>) {
                // On a break the planner, not the monitor, tells the state.
                if (!monitoring || session.on_break || m.on_break)
                    return Command::none();
                if (!m.away) {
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
            } else if constexpr (std::is_same_v<T, StartLoading>) {
                loading_progress = 10;
                return Command::perform([] { return Message(ImageLoaded { resources::load_logo() }); });
            } else if constexpr (std::is_same_v<T, ImageLoaded>) {
                if (!m.result.is_ok()) {
                    print_line(QStringLiteral("Failed to load logo: ") + m.result.debug());
                } else {
                    logo = m.result.handle();
                    print_line(QStringLiteral("Logo loaded successfully"));
                }
                loading_progress = 33;
                constexpr std::size_t count = std::size(ICONS);
                print_line(QStringLiteral("Starting to load %1 icons").arg(count));
                std::vector<Command> tasks;
                for (std::size_t i = 0; i < count; ++i) {
                    const QString name = QString::fromLatin1(ICONS[i].name);
                    const QString path = QString::fromLatin1(ICONS[i].path);
                    print_line(QStringLiteral("Scheduling icon load #%1: %2 from path: %3").arg(i).arg(name, path));
                    icons.insert_or_assign(name, std::nullopt);
                    tasks.push_back(Command::perform([path, i] { return Message(resources::load_svg_icon(path, i)); }));
                }
                return Command::batch(std::move(tasks));
            } else if constexpr (std::is_same_v<T, IconLoaded>) {
                const QString name = m.index < std::size(ICONS) ? QString::fromLatin1(ICONS[m.index].name) : QString();
                if (!m.result.is_ok()) {
                    print_line(QStringLiteral("Failed to load icon #%1 (%2): %3").arg(m.index).arg(name, m.result.debug()));
                } else {
                    print_line(QStringLiteral("Icon #%1 (%2) loaded successfully").arg(m.index).arg(name));
                    if (!name.isEmpty())
                        icons.insert_or_assign(name, m.result.handle());
                }
                if (m.index == 7)
                    return fonts_step();
                loading_progress = float(m.index) * 17.0f * 0.125f + 33.0f;
                return Command::none();
            } else if constexpr (std::is_same_v<T, FontLoaded>) {
                if (loading_progress >= 75) {
                    loading_progress = 100;
                    return Command::done(InitializeComplete {});
                }
                loading_progress = 75;
                return bold_step();
            } else if constexpr (std::is_same_v<T, InitializeComplete>) {
                initialized = true;
                print_line(QStringLiteral("Application fully loaded!"));
                return daily_target_set() ? load_report() : Command::none();
            } else if constexpr (std::is_same_v<T, ChangeTab>) {
                active_tab = m.tab;
                return active_tab == Tab::Inspect || (active_tab == Tab::Overview && daily_target_set()) ? load_report() : Command::none();
            } else if constexpr (std::is_same_v<T, ChangeInspectRange>) {
                inspect_range = m.range;
                inspect_outcome.clear();
                report.reset();
                return load_report();
            } else if constexpr (std::is_same_v<T, HistoryLoaded>) {
                report_loading = false;
                if (m.report) {
                    report = m.report;
                    report_error.clear();
                } else if (!m.error.isEmpty()) {
                    report.reset();
                    report_error = m.error;
                }
                return Command::none();
            } else if constexpr (std::is_same_v<T, ExportHistory>) {
                const history::Range range = inspect_range;
                return Command::perform([path = history_path, folder = export_folder, range] {
                    auto store = history::Store::open_for_reading(path);
                    if (!store)
                        return Message(HistoryExported { {}, store.error().message, 0 });
                    const QDateTime now = QDateTime::currentDateTime();
                    const auto rows = (*store)->intervals(history::range_start(range, now), now);
                    if (rows.empty())
                        return Message(HistoryExported { {}, QStringLiteral("nothing is recorded in this range, so no file was written"), 0 });
                    const QString stem = QStringLiteral("attentivore-history-%1-%2")
                                             .arg(history::to_string(range).replace(QLatin1Char(' '), QLatin1Char('-')),
                                                  now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
                    auto written = history::write_new_file(folder, stem, history::to_csv(rows));
                    if (!written)
                        return Message(HistoryExported { {}, written.error().message, 0 });
                    return Message(HistoryExported { *written, {}, rows.size() });
                });
            } else if constexpr (std::is_same_v<T, HistoryExported>) {
                // Said beside the button, and kept as a notification.
                inspect_outcome_failed = !m.error.isEmpty();
                if (!inspect_outcome_failed) {
                    inspect_outcome = QStringLiteral("%1 stretches saved to %2").arg(m.rows).arg(m.path);
                    add_notification(Notification::make(QStringLiteral("History Exported"), inspect_outcome, NotificationType::Info));
                } else {
                    inspect_outcome = QStringLiteral("Export failed: ") + m.error;
                    add_notification(Notification::make(QStringLiteral("Export Failed"), m.error, NotificationType::Warning));
                }
                return Command::none();
            } else if constexpr (std::is_same_v<T, EraseHistory>) {
                confirm_erase = true;
                return Command::none();
            } else if constexpr (std::is_same_v<T, ConfirmEraseHistory>) {
                confirm_erase = false;
                if (!m.erase)
                    return Command::none();
                // The monitor starts a new session at its next cycle: nothing it writes refers to
                // what is erased.
                history::request_new_session();
                return Command::perform([path = history_path] {
                    auto store = history::Store::open_for_reading(path);
                    if (!store)
                        return Message(HistoryErased { store.error().message });
                    auto erased = (*store)->erase_all();
                    return Message(HistoryErased { erased ? QString() : erased.error().message });
                });
            } else if constexpr (std::is_same_v<T, HistoryErased>) {
                inspect_outcome_failed = !m.error.isEmpty();
                inspect_outcome = inspect_outcome_failed ? QStringLiteral("Not erased: ") + m.error : QStringLiteral("The history was erased.");
                if (m.error.isEmpty())
                    add_notification(Notification::make(QStringLiteral("History Erased"), QStringLiteral("Every recorded session has been deleted."),
                                                        NotificationType::Info));
                else
                    add_notification(Notification::make(QStringLiteral("History Not Erased"), m.error, NotificationType::Warning));
                report.reset();
                return load_report();
            } else if constexpr (std::is_same_v<T, ChangeDataRepresentation>) {
                data_representation = m.representation;
                return Command::none();
            } else if constexpr (std::is_same_v<T, StarApp>) {
                return Command::none();
            } else if constexpr (std::is_same_v<T, OpenUrl>) {
                print_line(QStringLiteral("Opening URL: ") + m.url);
                open_url(m.url);
                return Command::none();
            } else if constexpr (std::is_same_v<T, RestartAttentivore>) {
                return restart();
            } else if constexpr (std::is_same_v<T, AddNotification>) {
                add_notification(std::move(m.notification));
                return Command::none();
            } else if constexpr (std::is_same_v<T, DismissNotification>) {
                std::erase_if(notifications, [&](const Notification& n) { return n.id == m.id; });
                return Command::none();
            } else if constexpr (std::is_same_v<T, MarkNotificationAsRead>) {
                auto it = std::find_if(notifications.begin(), notifications.end(), [&](const Notification& n) { return n.id == m.id; });
                if (it != notifications.end())
                    it->read = true;
                return Command::none();
            } else if constexpr (std::is_same_v<T, DismissAllNotifications>) {
                notifications.clear();
                return Command::none();
            } else if constexpr (std::is_same_v<T, CountAsStudy> || std::is_same_v<T, ShowSettings> || std::is_same_v<T, EditSetting>
                                 || std::is_same_v<T, SaveSettings> || std::is_same_v<T, AddListItem>
                                 || std::is_same_v<T, RemoveListItem> || std::is_same_v<T, SaveKey> || std::is_same_v<T, RemoveKey>
                                 || std::is_same_v<T, KeyChecked> || std::is_same_v<T, TestService>
                                 || std::is_same_v<T, ServiceTested> || std::is_same_v<T, Correct> || std::is_same_v<T, HistoryRemarked>
                                 || std::is_same_v<T, RemarkHistory> || std::is_same_v<T, SwitchOn> || std::is_same_v<T, SwitchedOn>
                                 || std::is_same_v<T, LeaveSettings> || std::is_same_v<T, ShowSetup> || std::is_same_v<T, EndSetup>) {
                return settings_step(Message(std::move(m)));
            } else if constexpr (std::is_same_v<T, ShowSessionForm> || std::is_same_v<T, EditSessionForm> || std::is_same_v<T, StartSession>
                                 || std::is_same_v<T, EndSession> || std::is_same_v<T, PlanRestored> || std::is_same_v<T, PlanSaved>
                                 || std::is_same_v<T, SessionSummarised>) {
                return session_step(Message(std::move(m)));
            } else {
                static_assert(std::is_same_v<T, MarkAllNotificationsAsRead>);
                for (Notification& n : notifications)
                    n.read = true;
                return Command::none();
            }
        },
        message);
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

bool AttentivoreGUI::daily_target_set() const { return config::settings::number(config::settings_file::DAILY_TARGET_MINUTES) > 0; }

Command AttentivoreGUI::load_report()
{
    if (report_loading)
        return Command::none();
    report_loading = true;
    const std::int64_t known = report && report->range == inspect_range ? report->version : -1;
    const std::int64_t target_ms = std::int64_t(config::settings::number(config::settings_file::DAILY_TARGET_MINUTES)) * 60'000;
    const std::int64_t known_target = report ? report->target_ms : -1;
    return Command::perform([path = history_path, range = inspect_range, known = known_target == target_ms ? known : -1, target_ms] {
        auto store = history::Store::open_for_reading(path);
        if (!store)
            return Message(HistoryLoaded { nullptr, store.error().message });
        if ((*store)->version() == known)
            return Message(HistoryLoaded { nullptr, {} });
        return Message(HistoryLoaded {
            std::make_shared<const history::Report>(history::make_report(**store, range, QDateTime::currentDateTime(), 8, target_ms)), {} });
    });
}

Subscription AttentivoreGUI::subscription() const
{
    using namespace std::chrono_literals;
    std::vector<Subscription> parts;
    parts.push_back(Subscription::every(1s, Tick {}));
    if (monitoring && status_receiver) {
        auto subscriber = status_receiver->subscriber();
        parts.push_back(Subscription::run(QStringLiteral("0"), 100, [subscriber](::utils::StopToken stop, ui::Emitter<Message>& out) {
            // A fresh receiver: only values sent from now on.
            auto receiver = subscriber.subscribe();
            while (!stop.stop_requested()) {
                auto value = receiver.recv(stop);
                if (value) {
                    const ::app::Status& st = *value;
                    if (!out.push(StatusReceived { st.distracted, st.subject, st.site, st.away, st.on_break, st.reason, st.page, st.away_for_secs }, stop))
                        return;
                } else if (value.error().kind == ::app::channel::RecvError::Kind::Cancelled) {
                    return;
                } else if (!out.sleep(1s, stop)) {
                    return;
                }
            }
        }));
    }
    return Subscription::batch(std::move(parts));
}

std::expected<void, ui::Error> run_gui(Flags flags, std::function<void()> on_close)
{
    ui::WindowSettings settings;
    settings.size = QSize(1024, 768);
    settings.resizable = true;
    settings.decorations = true;
    settings.antialiasing = false;
    settings.default_text_size = 16;
    ui::RunHooks hooks;
    hooks.started = [] {
        ::utils::screenshot::set_gui_thread_serving(true);
        // Where the system tells of a new front application, it does so on this thread.
        platform::watch_front_app();
        // Asked once, before the monitor needs the radio (never without a relay light); the
        // system answers on this thread.
        if (config::settings::relay_wanted())
            platform::request_bluetooth_access([](platform::Access access) {
            platform::record(platform::Permission::Bluetooth,
                             access == platform::Access::Granted ? platform::State::Allowed : platform::State::Refused);
            if (access == platform::Access::Denied)
                ::utils::notices::raise(::utils::notices::Notice::BluetoothRefused);
        });
    };
    hooks.stopped = [on_close = std::move(on_close)] {
        platform::hold_monitoring_activity(false);
        ::utils::screenshot::set_gui_thread_serving(false);
        // A keychain prompt left open does not hold the closing program.
        ::utils::key_store::cancel_waits();
        if (on_close)
            on_close();
    };
    // The status item's menu is made of widgets: the application is a QApplication.
    hooks.application = [](int& argc, char** argv) -> std::unique_ptr<QGuiApplication> {
        auto application = std::make_unique<QApplication>(argc, argv);
        // Without a screen (the offscreen and minimal platforms) no tray is asked for.
        if (const QString name = QGuiApplication::platformName(); name != QLatin1String("offscreen") && name != QLatin1String("minimal"))
            platform::prepare_status_item();
        return application;
    };
    return ui::run<AttentivoreGUI>(settings, std::move(flags), hooks, &tray::make);
}

} // namespace gui::app
