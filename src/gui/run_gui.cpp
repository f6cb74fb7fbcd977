// The dashboard's process: the window run until it closes, with what the system needs around it
// (the status item, the front application's watch, Bluetooth's permission), a link opened by
// the system, and Attentivore started again.

#include "config/key_handover.h"
#include "config/settings.h"
#include "gui/app.h"
#include "gui/styles.h"
#include "gui/history_tasks.h"
#include "gui/tray.h"
#include "platform/activity.h"
#include "platform/front_app.h"
#include "platform/notify.h"
#include "platform/permissions.h"
#include "platform/programs.h"
#include "utils/key_store.h"
#include "utils/notices.h"
#include "utils/output.h"
#include "utils/screenshot.h"
#include "utils/system.h"

#include "app/interrupt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>

#include <unistd.h>

namespace gui::app {

using namespace messages::msg;
using ::utils::output::print_line;

void open_url(const QString& url)
{
    QProcess opener;
    opener.setProgram(platform::url_opener_program());
    opener.setArguments({ url });
    opener.setProcessEnvironment(utils::system::child_environment());
    opener.startDetached();
}

Command AttentivoreGUI::on(OpenUrl m)
{
    print_line(QStringLiteral("Opening URL: ") + m.url);
    open_url(m.url);
    return Command::none();
}

Command AttentivoreGUI::on(RestartAttentivore)
{
    // The helper waits for this process to end, which ends as a closed window does.
    return Command::on_main([]() -> Message {
        platform::Restart again = platform::restart_of(utils::system::child_environment());
        // The new start waits for this one's lock rather than taking this one for another instance.
        again.environment.insert(QStringLiteral("ATTENTIVORE_RESTARTED"), QStringLiteral("1"));
        if (again.through_launcher) {
            // The key goes to the launcher in a file of its own, never through the waiting helper.
            const auto key_file = config::key_handover::hand_over(QDir::tempPath());
            if (!key_file)
                print_line(QStringLiteral("The key was not handed to the new start: ") + key_file.error());
            else if (!key_file->isEmpty())
                again.environment.insert(QString::fromLatin1(config::key_handover::VARIABLE), *key_file);
        }
        if (platform::relaunch_after_exit(again)) {
            QGuiApplication::quit();
        } else {
            // Nobody will take the key: its file goes now.
            if (const QString key_file = again.environment.value(QString::fromLatin1(config::key_handover::VARIABLE)); !key_file.isEmpty())
                QFile::remove(key_file);
            print_line(QStringLiteral("Attentivore could not be restarted: start it again yourself"));
        }
        return Tick {};
    });
}

namespace {

// A later start asked for the window; a click on the Dock icon for a window hidden to the menu bar.
void show_window()
{
    if (ui::HostWindow* host = ui::host_window())
        host->bring_to_front();
}
void show_hidden_window()
{
    if (ui::HostWindow* host = ui::host_window(); host && !host->isVisible())
        host->bring_to_front();
}

} // namespace

void ask_for_bluetooth()
{
    if (!config::settings::relay_wanted())
        return;
    platform::request_bluetooth_access([](platform::Access access) {
        const bool granted = access == platform::Access::Granted;
        const bool was_refused = platform::state(platform::Permission::Bluetooth) == platform::State::Refused;
        platform::record(platform::Permission::Bluetooth, granted ? platform::State::Allowed : platform::State::Refused);
        if (!granted && !was_refused)
            ::utils::notices::raise(::utils::notices::Notice::BluetoothRefused);
    });
}

ui::WindowSettings window_settings()
{
    ui::WindowSettings settings;
    settings.size = QSize(1024, 768);
    settings.resizable = true;
    settings.decorations = true;
    settings.antialiasing = false;
    settings.default_text_size = 16;
    settings.focus_ring = styles::THEME().focus_ring;
    return settings;
}

std::expected<void, ui::Error> run_gui(Flags flags, std::function<void()> on_close, const Start& start)
{
    const ui::WindowSettings settings = window_settings();
    ui::RunHooks hooks;
    // SIGTERM and SIGHUP end the run as closing the window does.
    std::shared_ptr<QSocketNotifier> termination;
    hooks.started = [&termination, instance = start.instance] {
        if (const int fd = ::app::monitor::termination_fd(); fd >= 0) {
            termination = std::make_shared<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(termination.get(), &QSocketNotifier::activated, termination.get(), [fd] {
                char buf[16];
                while (::read(fd, buf, sizeof buf) > 0) { }
                print_line(QStringLiteral("Asked to end by the system, closing..."));
                QCoreApplication::quit();
            });
        }
        if (instance)
            instance->serve(show_window);
        // A click on the Dock icon, or opening it again from the Finder, brings back a window
        // hidden to the menu bar.
        if (platform::activation_shows_window())
            QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp, [](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    show_hidden_window();
            });
        // Back from System Settings, a grant (or a refusal) given there is seen at once, where the
        // system asks for Bluetooth at all.
        if (const platform::PermissionInfo* bluetooth = platform::info(platform::Permission::Bluetooth); bluetooth && bluetooth->asked)
            QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp, [](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && platform::state(platform::Permission::Bluetooth) != platform::State::NotAsked)
                    ask_for_bluetooth();
            });
        ::utils::screenshot::set_gui_thread_serving(true);
        // Where the system tells of a new front application, it does so on this thread.
        platform::watch_front_app();
        // Before the monitor needs the radio, when the set-up is done with a relay light (its end
        // asks otherwise); the system answers on this thread.
        if (!config::settings_file::current_load_report().first_run)
            ask_for_bluetooth();
    };
    hooks.stopped = [on_close = std::move(on_close), &termination, instance = start.instance] {
        termination.reset();
        // A start after this one (a restart) may take the lock now.
        if (instance)
            instance->release();
        platform::hold_monitoring_activity(false);
        ::utils::screenshot::set_gui_thread_serving(false);
        // A keychain prompt left open does not hold the closing program, nor does an export.
        ::utils::key_store::cancel_waits();
        history_tasks::stop_exports();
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
    // Started at login: out of the way, never taking the focus: only the status item where there is
    // one, else a minimised window.
    if (start.at_login)
        hooks.show = [](ui::HostWindow& window) {
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                window.showMinimized();
        };
    return ui::run<AttentivoreGUI>(settings, std::move(flags), hooks, &tray::make);
}

} // namespace gui::app
