#include "app/run_with_gui.h"

#include "app/monitor.h"
#include "utils/notices.h"
#include "utils/event_wait.h"
#include "gui/app.h"
#include "utils/output.h"

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace app::monitor {

using utils::output::print_line;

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

std::expected<void, utils::Error> run_with_gui(const gui::app::Start& start)
{
    print_line(QStringLiteral("Starting Attentivore with new UI..."));

    auto [shutdown_tx, shutdown_rx] = channel::make_channel<channel::Signal>(channel::CAPACITY);
    auto [monitoring_tx, monitoring_rx] = channel::make_channel<bool>(channel::CAPACITY);
    auto [status_tx, status_rx] = channel::make_channel<Status>(channel::CAPACITY);
    auto notification_channel = channel::make_channel<gui::models::Notification>(channel::CAPACITY);
    channel::Sender<gui::models::Notification> notification_tx = std::move(notification_channel.first);
    // The monitor's notifications have no receiver: the dashboard raises its own, and what the
    // monitor sends is dropped as the channel does with a value nobody receives.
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
                                        stop_monitor, start);
    finish();
    if (!gui_result)
        return std::unexpected(utils::Error(QStringLiteral("GUI error: ") + gui_result.error().debug));
    return {};
}

} // namespace app::monitor
