#pragma once

#include "app/ble.h"
#include "app/channel.h"
#include "app/plan.h"
#include "app/single_instance.h"
#include "app/status.h"
#include "gui/messages.h"
#include "gui/models/app_usage.h"
#include "gui/models/notification.h"
#include "gui/models/session_stats.h"
#include "gui/models/settings_form.h"
#include "gui/nudge.h"
#include "utils/notices.h"
#include "gui/widgets.h"
#include "platform/autostart.h"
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

using models::SessionFigures;
using models::SessionStats;
using models::session_figures;

// The form a planned session is started from: its goal (the study goal to begin with), its
// length and break in minutes as typed, and why it could not start.
struct SessionForm {
    bool open = false;
    QString goal;
    QString minutes = QStringLiteral("25");
    QString break_minutes = QStringLiteral("5");
    QString problem;
};

// Whether the dashboard's window is the one in front: shown, on screen and active, as the window
// itself says (the application's state stays active after its status item's menu closes, with the
// window behind another or hidden).
bool window_in_front_now();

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
    // The message a key nothing in the window took stands for: the usual shortcuts.
    std::optional<Message> shortcut(const QKeyCombination& key) const;
    void add_notification(Notification n);

    // The model.
    // The seeded usage rows and focus history: kept as the dashboard's model has them (the
    // history follows every status change), though no view reads them.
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
    // What the Overview said back after its correction of the verdict shown, and which verdict
    // (subject and page) it was: said in place of the buttons while that verdict stays.
    QString overview_said;
    std::pair<QString, QString> overview_said_for;
    // The browser whose page waits for the student's answer to the system's question; empty: none.
    QString waiting_for;
    // Whether corrections from the Inspect tab re-mark the range's history too.
    bool remark_history = false;
    // The history views: the range shown, the last report, whether one is being made, and
    // whether the user is being asked to confirm erasing.
    history::Range inspect_range = history::Range::Today;
    std::shared_ptr<const history::Report> report;
    QString report_error;
    bool report_loading = false;
    bool confirm_erase = false;
    bool exporting = false; // an export runs: its button waits for it
    // What the last export or erase came to, shown beside their buttons.
    QString inspect_outcome;
    bool inspect_outcome_failed = false;
    // Where the history is read from, and where exports go (tests point them elsewhere).
    QString history_path = history::Store::default_path();
    QString export_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The Settings view: whether it is shown (in place of the tabs), and its form.
    bool settings_open = false;
    models::SettingsForm settings;
    // Starting at login, as the system said when Settings opened or it was last changed, and what
    // that change came to.
    platform::autostart::Reading start_at_login;
    QString start_at_login_note;
    bool start_at_login_failed = false;
    // The settings' environment variables that are set, and so win over the view (read at start).
    QStringList overridden_settings;
    // The planned session, and the form one is started from.
    ::app::plan::Planner planner;
    SessionForm session_form;
    // Whether the Overview's figures cover the whole of the session under way.
    bool plan_counted = false;
    // When the history views' report was last asked for by the heartbeat, and when the system's
    // time zone was last looked at.
    QDateTime report_asked_at;
    std::chrono::steady_clock::time_point zone_looked_at {};

    // The clock a status change reads (tests set a fixed one).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // The nudge (gui/nudge.h): at most one per distraction and one every nudge::EVERY_SECS, none
    // while this window is in front (tests set their own of both).
    std::optional<QDateTime> last_nudge;
    std::function<bool()> window_in_front = window_in_front_now;
    std::function<void(const QString& summary, const QString& body)> send_nudge = &nudge::send;

private:
    // One handler per message, by family; `update` hands each message to its own.

    // Start-up loading (loading_update.cpp).
    Command on(messages::msg::StartLoading);
    Command on(messages::msg::ImageLoaded m);
    Command on(messages::msg::IconLoaded m);
    Command on(messages::msg::FontLoaded);
    Command on(messages::msg::InitializeComplete);
    // Monitoring, the monitor's status and the tick (monitoring_update.cpp).
    Command on(messages::msg::ToggleMonitoring m);
    Command on(messages::msg::DistractionStatusChanged m);
    Command on(messages::msg::Tick);
    Command on(messages::msg::Reset);
    Command on(messages::msg::StatusReceived m);
    // The tabs and the notifications list (app.cpp).
    Command on(messages::msg::ChangeTab m);
    Command on(messages::msg::ChangeDataRepresentation m);
    Command on(messages::msg::StarApp);
    Command on(messages::msg::AddNotification m);
    Command on(messages::msg::DismissNotification m);
    Command on(messages::msg::MarkNotificationAsRead m);
    Command on(messages::msg::DismissAllNotifications);
    Command on(messages::msg::MarkAllNotificationsAsRead);
    // The system: a link, a restart (run_gui.cpp).
    Command on(messages::msg::OpenUrl m);
    Command on(messages::msg::RestartAttentivore);
    // The history views (history_update.cpp).
    Command on(messages::msg::ChangeInspectRange m);
    Command on(messages::msg::HistoryLoaded m);
    Command on(messages::msg::ExportHistory);
    Command on(messages::msg::HistoryExported m);
    Command on(messages::msg::EraseHistory);
    Command on(messages::msg::ConfirmEraseHistory m);
    Command on(messages::msg::HistoryErased m);
    // Corrections (correction_update.cpp).
    Command on(messages::msg::CountAsStudy m);
    Command on(messages::msg::Correct m);
    Command on(messages::msg::RemarkHistory m);
    Command on(messages::msg::HistoryRemarked m);
    // The Settings view and the first run's set-up (settings_update.cpp).
    Command on(messages::msg::ShowSettings m);
    Command on(messages::msg::ShowSetup m);
    Command on(messages::msg::EndSetup m);
    Command on(messages::msg::SetStartAtLogin m);
    Command on(messages::msg::OpenLoginItems);
    Command on(messages::msg::CloseWindow);
    Command on(messages::msg::Quit);
    Command on(messages::msg::LeaveSettings m);
    Command on(messages::msg::EditSetting m);
    Command on(messages::msg::SaveSettings);
    Command on(messages::msg::AddListItem m);
    Command on(messages::msg::RemoveListItem m);
    Command on(messages::msg::SaveKey);
    Command on(messages::msg::RemoveKey);
    Command on(messages::msg::KeyChecked m);
    Command on(messages::msg::TestService);
    Command on(messages::msg::ServiceTested m);
    Command on(messages::msg::SwitchOn m);
    Command on(messages::msg::SwitchedOn m);
    // Planned sessions (session_update.cpp).
    Command on(messages::msg::ShowSessionForm m);
    Command on(messages::msg::EditSessionForm m);
    Command on(messages::msg::StartSession);
    Command on(messages::msg::EndSession);
    Command on(messages::msg::PlanRestored m);
    Command on(messages::msg::PlanSaved m);
    Command on(messages::msg::SessionSummarised m);

    // What each second brings (the session's time, the plan's, notices, the relay's state, the
    // history views' report): on the tick, or on the monitor's status, whichever beats.
    Command heartbeat();
    // The monitor's status, once the heartbeat it brings is done.
    Command status(messages::msg::StatusReceived m);
    // Whether anything shown changes with time alone while monitoring is off.
    bool ticking_without_monitor() const;

    // Whether a nudge may go out now: the student wants them and is not looking at this window.
    bool may_nudge() const;
    // A distraction's nudge, paced (nudge.cpp).
    void nudge(const QString& subject, const QDateTime& now);
    void status_change(bool distracted, const QString& subject = {}, bool site = false, const QString& page = {});
    // Lists a correction in the settings; false (with a notification) when it cannot be saved.
    bool apply_correction(bool study, Scope scope, const QString& subject, const QString& page);
    // The monitor says nobody is there, or that somebody is again.
    // Nobody there, for `for_secs` already (the input threshold's stretch), or from now.
    void went_away(std::int64_t for_secs = 0);
    void came_back();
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
    void read_start_at_login();
    // The Overview's figures start again (a reset, or a session that starts).
    void restart_figures();
    // Saves `values` as the student's settings; false (with the problem shown) when it cannot.
    bool save_settings(const config::settings_file::Values& values);
    Command check_key();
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
// How this run began: at login (the window stays out of the way), and the single-instance guard
// that a later start knocks on (none: nobody is answered).
struct Start {
    bool at_login = false;
    ::app::single_instance::Guard* instance = nullptr;
};
// Asks the system for Bluetooth when the relay light is wanted (the system prompts the first time
// only) and records the answer, on the main thread: at start after the set-up, when settings are
// saved, and when the student comes back to Attentivore (a grant given in System Settings since).
void ask_for_bluetooth();

// The dashboard's window: its size, its text size and the theme's focus ring.
ui::WindowSettings window_settings();

std::expected<void, ui::Error> run_gui(Flags flags, std::function<void()> on_close = {}, const Start& start = {});

} // namespace gui::app
