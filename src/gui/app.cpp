// The dashboard application: its start, the one place every message is handed to its handler,
// the tabs and the notifications list. Each family of messages is handled in a file of its own
// (loading_, monitoring_, history_, correction_, settings_ and session_update.cpp; run_gui.cpp).

#include "gui/app.h"
#include "gui/history_tasks.h"

#include "config/settings.h"
#include "config/settings_file.h"
#include "utils/output.h"

namespace gui::app {

using namespace messages::msg;
using ::utils::output::print_line;
using models::NotificationType;

std::once_flag FONT_INIT;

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
    start_parts.push_back(Command::perform([path = app.history_path] { return history_tasks::running_plan(path); }));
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

Command AttentivoreGUI::update(Message message)
{
    return std::visit(
        [this](auto& m) -> Command {
            using T = std::decay_t<decltype(m)>;
            static_assert(std::is_same_v<decltype(on(std::declval<T>())), Command>, "every message has one handler, declared in app.h");
            return on(std::move(m));
        },
        message);
}

Command AttentivoreGUI::on(ChangeTab m)
{
    active_tab = m.tab;
    return active_tab == Tab::Inspect || (active_tab == Tab::Overview && daily_target_set()) ? load_report() : Command::none();
}

Command AttentivoreGUI::on(ChangeDataRepresentation m)
{
    data_representation = m.representation;
    return Command::none();
}

// Accepted and ignored: part of the dashboard's message set, though no widget sends it.
Command AttentivoreGUI::on(StarApp) { return Command::none(); }

Command AttentivoreGUI::on(AddNotification m)
{
    add_notification(std::move(m.notification));
    return Command::none();
}

Command AttentivoreGUI::on(DismissNotification m)
{
    std::erase_if(notifications, [&](const Notification& n) { return n.id == m.id; });
    return Command::none();
}

Command AttentivoreGUI::on(MarkNotificationAsRead m)
{
    auto it = std::find_if(notifications.begin(), notifications.end(), [&](const Notification& n) { return n.id == m.id; });
    if (it != notifications.end())
        it->read = true;
    return Command::none();
}

Command AttentivoreGUI::on(DismissAllNotifications)
{
    notifications.clear();
    return Command::none();
}

Command AttentivoreGUI::on(MarkAllNotificationsAsRead)
{
    for (Notification& n : notifications)
        n.read = true;
    return Command::none();
}

} // namespace gui::app
