#include "app/run_with_gui.h"

#include "app/ble.h"
#include "app/monitor.h"
#include "utils/notices.h"
#include "utils/event_wait.h"
#include "gui/app.h"
#include "utils/ai.h"
#include "utils/output.h"
#include "utils/screenshot.h"
#include "utils/system.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace app::monitor {

using utils::output::print_line;

namespace {

// The real outside world of a monitor cycle.
class SystemProbes final : public Probes {
public:
    explicit SystemProbes(utils::StopToken stop) : m_stop(std::move(stop)) {}

    // The browser's page is read from the window the same cycle found in front.
    std::expected<utils::system::FrontApp, utils::Error> active_app_name() override
    {
        auto app = utils::system::get_front_app(m_stop);
        m_window = app ? app->window : platform::FrontWindow {};
        return app;
    }
    std::optional<QString> browser_url(const QString& app) override { return utils::system::get_browser_url(app, m_window, m_stop); }
    std::expected<void, utils::Error> capture_screenshot(const QString& path) override
    {
        return utils::screenshot::capture_screenshot(path);
    }
    std::expected<bool, utils::Error> query_ai_for_schoolwork(const QString& path) override
    {
        return utils::ai::query_ai_for_schoolwork(path, utils::ai::REQUEST_TIME_LIMIT, m_stop);
    }
    void send_ble_command(const QString& command) override
    {
        if (!m_central)
            m_central = ble::make_qt_central(ble::WaitPolicy { ble::WaitPolicy {}.limit, m_stop });
        (void)ble::send_ble_command(*m_central, command);
    }
    void release_relay() override
    {
        if (m_central)
            ble::switch_off_and_release(*m_central);
        m_central.reset();
    }
    // Made at the first cycle, when the toolkit (which the system bus needs) has started.
    platform::presence::Source* presence() override
    {
        if (!m_presence) {
            m_presence = platform::presence::system_source();
            platform::presence::remember_in_use(m_presence->in_use());
        }
        return m_presence.get();
    }

private:
    utils::StopToken m_stop;
    platform::FrontWindow m_window;
    std::shared_ptr<ble::Central> m_central;
    std::unique_ptr<platform::presence::Source> m_presence;
};

} // namespace

std::unique_ptr<Probes> make_system_probes(utils::StopToken stop) { return std::make_unique<SystemProbes>(std::move(stop)); }

void monitor_thread_main(MonitorChannels channels, utils::StopToken stop)
{
    // Everything the cycle makes (processes, network replies, Bluetooth objects) is served by
    // local event loops on this thread.
    utils::ensure_event_dispatcher();
    std::unique_ptr<Probes> probes = make_system_probes(stop);
    SigintSource interrupt;
    // The history is opened on this thread, which writes it, when the first cycle runs: by then
    // the toolkit has started (loading the database driver while a toolkit fails to start would
    // wait on Qt's plugin lock for ever). Without it monitoring goes on.
    std::unique_ptr<history::Store> store;
    auto open_history = [&store]() -> history::Store* {
        QString moved_to;
        if (auto opened = history::Store::open(history::Store::default_path(), &moved_to))
            store = std::move(*opened);
        else
            utils::notices::raise(utils::notices::Notice::HistoryUnavailable, opened.error().message);
        if (!moved_to.isEmpty())
            utils::notices::raise(utils::notices::Notice::HistoryMovedAside, moved_to);
        return store.get();
    };
    MonitorLoop loop(std::move(channels), *probes, interrupt, stop, open_history);
    loop.run();
}

std::expected<void, utils::Error> run_with_gui()
{
    print_line(QStringLiteral("Starting Attentivore with new UI..."));

    auto [shutdown_tx, shutdown_rx] = channel::make_channel<channel::Signal>(channel::CAPACITY);
    auto [monitoring_tx, monitoring_rx] = channel::make_channel<bool>(channel::CAPACITY);
    auto [status_tx, status_rx] = channel::make_channel<Status>(channel::CAPACITY);
    auto notification_channel = channel::make_channel<gui::models::Notification>(channel::CAPACITY);
    channel::Sender<gui::models::Notification> notification_tx = std::move(notification_channel.first);
    { auto discarded = std::move(notification_channel.second); }

    const channel::Sender<channel::Signal> kept_shutdown_tx = shutdown_tx;
    channel::Sender<Status> monitor_status_tx = status_tx;
    channel::Sender<gui::models::Notification> monitor_notification_tx = notification_tx;

    // Shutdown: the signal on the channel, with the stop request that ends any wait of a cycle
    // under way. It runs while the GUI application still lives (the monitor thread's waits need
    // its event machinery), and once more after it, for a GUI that never started.
    utils::StopSource stop;
    // Qt takes the first thread that asks for its thread object as the main thread; it must be
    // this one, not the monitor thread, which makes its event dispatcher as it starts.
    (void)QThread::currentThread();
    std::thread monitor;
    try {
        monitor = std::thread(monitor_thread_main,
                              MonitorChannels { std::move(monitoring_rx), std::move(monitor_notification_tx),
                                                std::move(monitor_status_tx), std::move(shutdown_rx) },
                              stop.get_token());
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "failed to spawn the monitor thread: %s\n", e.what());
        std::abort();
    }
    auto stop_monitor = [&] {
        if (!monitor.joinable())
            return;
        stop.request_stop();
        kept_shutdown_tx.send(channel::Signal {});
        monitor.join();
    };
    // The end of every run: no fatal hook any more, the monitor stopped, the last line.
    auto finish = [&] {
        utils::output::set_fatal_hook({});
        stop_monitor();
        print_line(QStringLiteral("Attentivore shut down gracefully"));
    };

    // A fatal toolkit failure (one not detected before Qt is asked to start) would abort the
    // process: on the main thread it ends the run in order instead, with the error line and status 1.
    const std::thread::id main_thread = std::this_thread::get_id();
    utils::output::set_fatal_hook([&](const QString& text) {
        if (std::this_thread::get_id() != main_thread)
            return;
        finish();
        utils::output::print_failure_line(QStringLiteral("GUI error: Fatal(%1)").arg(utils::output::quoted(text)));
        std::_Exit(1);
    });

    print_line(QStringLiteral("Starting GUI on main thread..."));
    auto gui_result = gui::app::run_gui(gui::app::Flags { std::move(shutdown_tx), std::move(monitoring_tx), std::move(status_rx) },
                                        stop_monitor);
    finish();
    if (!gui_result)
        return std::unexpected(utils::Error(QStringLiteral("GUI error: ") + gui_result.error().debug));
    return {};
}

} // namespace app::monitor
