#pragma once

#include "app/ble.h"
#include "app/channel.h"
#include "utils/notices.h"
#include "app/plan.h"
#include "app/status.h"
#include "gui/messages.h"
#include "gui/models/app_usage.h"
#include "gui/models/notification.h"
#include "gui/models/settings_form.h"
#include "gui/widgets.h"
#include "ui/command.h"
#include "ui/element.h"
#include "ui/runtime.h"
#include "ui/subscription.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QStandardPaths>

#include <functional>

#include <chrono>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace gui::app {

using Command = ui::Command<Message>;
using Subscription = ui::Subscription<Message>;
using models::Notification;

// The words of a nudge: "www.youtube.com — back to organic chemistry?".
QString nudge_text(const QString& subject, const QString& goal);

} // namespace gui::app

namespace gui::tray {
// Shows a nudge: through the menu-bar item where the system wants that, else the system's service.
void send_nudge(const QString& summary, const QString& body);
} // namespace gui::tray

namespace gui::app {

// The session's figures.
struct SessionStats {
    QDateTime period_start;
    std::chrono::nanoseconds focused_time { 0 };
    std::chrono::nanoseconds distracted_time { 0 };
    bool is_distracted = false;
    // Nobody is there (since `away_since`), or a planned break is under way: the time counts as
    // neither.
    bool is_away = false;
    bool on_break = false;
    QDateTime away_since;
    // The last moment the dashboard saw (a tick or a status): what lies after a gap since it is
    // never counted.
    QDateTime last_seen;

    // Starts now, both durations zero, focused.
    static SessionStats fresh();
    // Adds the running period up to `until` (never less than nothing) to its state's time, and
    // starts the next period at `next`.
    void close_period(const QDateTime& until, const QDateTime& next);
    // Notes the moment `now`; after a gap (more than GAP_SECS since the last moment seen, or a
    // clock set back) the running period ends at the last moment seen and resumes now.
    void note_time(const QDateTime& now);
    static constexpr qint64 GAP_SECS = 5;
    // Nobody was there since `since` (the last input, before `now`): the running period counts up
    // to then only, the last period closed gives back what it counted after then, and the next
    // period starts at `now`.
    void count_away_since(const QDateTime& since, const QDateTime& now);
    // The last period whose time was counted, so that time found to be nobody's can be taken back.
    struct Closed {
        QDateTime start, end;
        bool distracted = false;
    };
    std::optional<Closed> last_closed;
};

// The form a planned session is started from: its goal (the study goal to begin with), its
// length and break in minutes as typed, and why it could not start.
struct SessionForm {
    bool open = false;
    QString goal;
    QString minutes = QStringLiteral("25");
    QString break_minutes = QStringLiteral("5");
    QString problem;
};

// The start values: a shutdown sender, the monitoring sender, the status receiver.
struct Flags {
    std::optional<::app::channel::Sender<::app::channel::Signal>> shutdown_sender;
    std::optional<::app::channel::Sender<bool>> monitoring_sender;
    std::optional<::app::channel::Receiver<::app::Status>> status_receiver;
};

// The footer's settings, read once at start.
struct FooterLinks {
    QString website_url, repository_url, donation_url, credit_name;
    static FooterLinks from_settings();
};

// The icon table: name and relative path, by index.
struct IconEntry {
    const char* name;
    const char* path;
};
inline constexpr IconEntry ICONS[] = {
    { "arrow-left", "images/icons/arrow-left-solid.svg" }, { "home", "images/icons/home-solid.svg" },
    { "cog", "images/icons/cog-solid.svg" },               { "chart", "images/icons/chart-line-solid.svg" },
    { "bell", "images/icons/bell-solid.svg" },             { "heart", "images/icons/heart-solid.svg" },
    { "globe", "images/icons/globe-solid.svg" },           { "github", "images/icons/github.svg" },
};
inline const QString REGULAR_FONT_PATH = QStringLiteral("fonts/sarasa-mono-sc-regular.ttf");
inline const QString BOLD_FONT_PATH = QStringLiteral("fonts/sarasa-mono-sc-bold.ttf");

inline constexpr std::size_t NOTIFICATION_LIMIT = 50;
inline constexpr std::size_t HISTORY_LIMIT = 120;
// How often the history views look for new history while shown.
inline constexpr int REPORT_EVERY_SECS = 5;

// The one-time font initialisation; prints its line on the first run only.
extern std::once_flag FONT_INIT;

// The dashboard application.
class AttentivoreGUI {
public:
    using Message = gui::Message;
    using Flags = gui::app::Flags;

    // The start-up operation (`new`; a reserved word in C++).
    static std::pair<AttentivoreGUI, Command> make(Flags flags);

    QString title() const;
    Command update(Message message);
    ui::Element view() const;
    ui::Element view_at(const QDateTime& now) const;
    Subscription subscription() const;
    void add_notification(Notification n);

    // The model.
    std::vector<models::AppUsage> app_usage;
    std::vector<widgets::FocusEntry> focus_history;
    std::vector<Notification> notifications;
    std::size_t notices_shown = 0; // how many of the run's permission notices are in the list
    std::optional<ui::ImageHandle> logo;
    SessionStats session;
    // Looked up by name on every frame; the transparent comparator needs no QString per lookup.
    std::map<QString, std::optional<ui::ImageHandle>, std::less<>> icons;
    std::optional<::app::channel::Sender<::app::channel::Signal>> shutdown_sender;
    std::optional<::app::channel::Sender<bool>> monitoring_sender;
    std::optional<::app::channel::Receiver<::app::Status>> status_receiver;
    float loading_progress = 0;
    bool initialized = false;
    bool monitoring = false;
    // The relay light as last seen by the monitor, and whether one is wanted (followed each tick,
    // not read at every frame).
    ::app::ble::RelayState relay_state = ::app::ble::RelayState::Unknown;
    bool relay_wanted = true;
    DataRepresentation data_representation = DataRepresentation::Time;
    Tab active_tab = Tab::Overview;
    FooterLinks links;
    // What the student is working on (from the settings; empty: none), shown as the active task.
    QString study_goal;
    // What the last status was about (the host, or the application), how it was judged, and the
    // page's key when a page was read.
    QString status_subject;
    bool status_site = false;
    history::Reason status_reason = history::Reason::Unlisted;
    QString status_page;
    // Whether corrections from the Inspect tab re-mark the range's history too.
    bool remark_history = false;
    // The history views: the range shown, the last report, whether one is being made, and
    // whether the user is being asked to confirm erasing.
    history::Range inspect_range = history::Range::Today;
    std::shared_ptr<const history::Report> report;
    QString report_error;
    bool report_loading = false;
    bool confirm_erase = false;
    // What the last export or erase came to, shown beside their buttons.
    QString inspect_outcome;
    bool inspect_outcome_failed = false;
    // Where the history is read from, and where exports go (tests point them elsewhere).
    QString history_path = history::Store::default_path();
    QString export_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The Settings view: whether it is shown (in place of the tabs), and its form.
    bool settings_open = false;
    models::SettingsForm settings;
    // The settings' environment variables that are set, and so win over the view (read at start).
    QStringList overridden_settings;
    // The planned session, and the form one is started from.
    ::app::plan::Planner planner;
    SessionForm session_form;
    // Whether the Overview's figures cover the whole of the session under way.
    bool plan_counted = false;

    // The clock a status change reads (tests set a fixed one).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // The nudge: a system notification when a distraction counts, at most one per distraction and
    // one every NUDGE_EVERY, none while this window is in front (tests set their own of both).
    static constexpr qint64 NUDGE_EVERY_SECS = 300;
    std::optional<QDateTime> last_nudge;
    std::function<bool()> window_in_front = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    std::function<void(const QString& summary, const QString& body)> send_nudge = &tray::send_nudge;

private:
    void nudge(const QString& subject, const QDateTime& now);
    void status_change(bool distracted, const QString& subject = {}, bool site = false, const QString& page = {});
    // Lists a correction in the settings; false (with a notification) when it cannot be saved.
    bool apply_correction(bool study, Scope scope, const QString& subject, const QString& page);
    // The monitor says nobody is there, or that somebody is again.
    // Nobody there, for `for_secs` already (the input threshold's stretch), or from now.
    void went_away(std::int64_t for_secs = 0);
    void came_back();
    Command settings_step(Message message);
    Command session_step(Message message);
    // Records, tells and passes on what the planner did at `now`.
    Command plan_changed(const ::app::plan::Change& change, const QDateTime& now);
    // The goal of the session there is (else the setting's) as the study goal everywhere.
    void follow_plan_goal();
    // Monitoring on or off (the switch, the status item, or a session that starts).
    void set_monitoring(bool on);
    // The Settings view: a save refused (said beside the field it is about), and leaving it.
    void refuse(const QString& problem);
    // Saves what the form's fields give: the values saved, or nothing (refused, and said).
    std::optional<config::settings_file::Values> save_form();
    // What the AI check still needs before it can be tested, in words (the address, then the
    // key); empty when nothing is known to be missing.
    QString first_missing_step() const;
    void leave_settings();
    // The Overview's figures start again (a reset, or a session that starts).
    void restart_figures();
    // Saves `values` as the student's settings; false (with the problem shown) when it cannot.
    bool save_settings(const config::settings_file::Values& values);
    Command check_key();
    Command restart();
    Command load_report();
    bool daily_target_set() const;
    Command fonts_step();
    Command bold_step();
    std::optional<Command> load_font(const QString& relative, const char* face);
    Command font_command(QString path);
    std::optional<ui::ImageHandle> icon(const char* name) const;
    ui::Element main_window(const QDateTime& now) const;
    ui::Element loading_screen() const;
    ui::Element top_bar() const;
    ui::Element tab_area() const;
    ui::Element footer() const;
};

// The session figures of the view.
using SessionFigures = history::Figures;
SessionFigures session_figures(const SessionStats& session, bool monitoring, const QDateTime& now);

// The task in words: the goal, "Focus Training" without one (the Active Task, a planned
// session); the line written when a session ends, and the summary shown then.
QString task_text(const QString& goal);
QString session_ended_line(const history::Plan& plan, const history::Split& split);
QString session_summary(const history::Plan& plan, const history::PlanFigures& figures, int break_minutes);

// The dashboard notification of a notice, with the button it offers.
Notification notice_notification(const ::utils::notices::Raised& raised);

// Starts `open` (macOS) or `xdg-open` with the URL as its single argument; does not wait.
void open_url(const QString& url);

// Runs the dashboard window until it closes.
// `on_close` runs once the window has closed, while the GUI application still exists.
std::expected<void, ui::Error> run_gui(Flags flags, std::function<void()> on_close = {});

} // namespace gui::app
