#pragma once

// The monitor's loop: it waits for the first of a monitoring request, the one-second timer, the
// interrupt and the shutdown signal, and runs a cycle each second while monitoring is on. The
// cycle's steps have rooms of their own: the probes (probes.h), the lists and the grace period
// (classify.h), the AI check (content_check.h) and the history (history_writer.h).

#include "app/channel.h"
#include "app/content_check.h"
#include "app/history_writer.h"
#include "app/interrupt.h"
#include "app/probes.h"
#include "app/status.h"
#include "gui/models/notification.h"
#include "history/store.h"
#include "utils/stop.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app::monitor {

// The channel ends the monitor thread owns.
struct MonitorChannels {
    channel::Receiver<bool> monitoring;
    channel::Sender<gui::models::Notification> notifications;
    channel::Sender<Status> status;
    channel::Receiver<channel::Signal> shutdown;
};

// The loop's own state; it lives as long as the loop and is never reset.
struct MonitorState {
    bool monitoring_enabled = false;
    std::optional<QString> last_app;
    std::optional<QString> last_url;
    std::optional<bool> last_verdict;
    // When the distraction under way began (none while focused): a distraction counts once
    // it has lasted the grace period.
    std::optional<std::chrono::steady_clock::time_point> distracted_since;
    // Since when nobody is there (none: somebody is).
    std::optional<QDateTime> away_since;
    // Whether the last cycle found a planned break under way.
    bool on_break = false;
    // When the last cycle ended, by both clocks (none before the first cycle of a session).
    std::optional<QDateTime> last_cycle_end;
    std::optional<std::chrono::steady_clock::time_point> last_cycle_end_steady;
};

// More than this between the end of one cycle and the start of the next is a gap (the machine
// slept, the process was stopped or the clock jumped), which is never counted.
inline constexpr std::chrono::seconds GAP { 5 };

class MonitorLoop {
public:
    // `stop` is requested together with the shutdown signal: a cycle under way is then abandoned
    // at its next step, without a verdict.
    // `open_history`, where given, is called on this loop's thread when the first cycle has
    // something to remember, and gives the history that receives what each cycle saw (none:
    // monitoring goes on without). Opened then, it never races the toolkit's start.
    MonitorLoop(MonitorChannels channels, Probes& probes, InterruptSource& interrupt, utils::StopToken stop = {},
                std::function<history::Store*()> open_history = {});
    // Its AI check keeps references to the loop's clock and stop token: it stays where it is made.
    MonitorLoop(const MonitorLoop&) = delete;
    MonitorLoop& operator=(const MonitorLoop&) = delete;

    // Waits and cycles until the interrupt or the shutdown signal; then prints
    // "Monitoring thread stopped".
    void run();

    // One monitor cycle, as the timer runs it while monitoring is on.
    void run_cycle();

    const MonitorState& state() const { return m_state; }

    // The clock the grace period is measured by (tests set their own).
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    // The wall clock the history and gaps are told by (tests set their own).
    std::function<QDateTime()> wall = [] { return QDateTime::currentDateTime(); };

private:
    enum class WaitOutcome { Continue, Leave };
    WaitOutcome wait_once();
    void publish(QString title, QString message, gui::models::NotificationType type);
    // Switches the light, unless the student has none.
    void relay(const QString& command);
    // The cycle's probes, verdict, status and relay.
    void observe(const QDateTime& at);
    // Whether nobody is there; says when that begins and ends. True: the cycle stops here.
    bool away(const QDateTime& at);
    // Whether a planned break is under way; says when it begins and ends. True: the cycle stops
    // here (no probe, screenshot or AI check, and the light OFF).
    bool resting(const QDateTime& at);

    bool stopping() const { return m_stop.stop_requested(); }

    MonitorChannels m_ch;
    Probes& m_probes;
    InterruptSource& m_interrupt;
    utils::StopToken m_stop;
    std::shared_ptr<channel::Notifier> m_notifier;
    MonitorState m_state;
    HistoryWriter m_history;
    std::uint64_t m_settings_seen = 0;
    QString m_goal_seen;
    ContentCheck m_content;
};

// The monitor thread's body.
void monitor_thread_main(MonitorChannels channels, utils::StopToken stop);

} // namespace app::monitor
