#pragma once

#include "app/channel.h"
#include "app/status.h"
#include "app/verdicts.h"
#include "history/store.h"
#include "platform/presence.h"

#include <functional>
#include "gui/models/notification.h"
#include "utils/error.h"
#include "utils/system.h"
#include "utils/stop.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <thread>

namespace app::monitor {

// The file the screenshot step writes and the AI check reads.
inline const QString SCREENSHOT_PATH = QStringLiteral("/tmp/schoolwork_check.jpg");

// Where a cycle's screenshot goes: `standard` (SCREENSHOT_PATH), unless a file there belongs to
// another account (the shared temporary folder is sticky: it could never be replaced, and every
// check would fail). Then the same file name in `private_folder` (by default this user's cache
// folder), made for this account alone (0700).
QString screenshot_path(const QString& standard = SCREENSHOT_PATH, const QString& private_folder = {});

// What one monitor cycle asks of the outside world. The program wires the real probes,
// screenshot, AI check and relay; tests wire fakes.
class Probes {
public:
    virtual ~Probes() = default;
    virtual std::expected<utils::system::FrontApp, utils::Error> active_app_name() = 0;
    virtual std::optional<QString> browser_url(const QString& app) = 0;
    virtual std::expected<void, utils::Error> capture_screenshot(const QString& path) = 0;
    virtual std::expected<bool, utils::Error> query_ai_for_schoolwork(const QString& path) = 0;
    // Sends "ON" or "OFF" to the relay and waits for it; the outcome is not needed.
    virtual void send_ble_command(const QString& command) = 0;
    // When monitoring ends: a light left ON goes OFF, and the relay link is let go.
    virtual void release_relay() = 0;
    // Whether anybody is there (asked at the start of each cycle); none: always there.
    virtual platform::presence::Source* presence() { return nullptr; }
};

// The source of the interrupt request (Ctrl+C).
class InterruptSource {
public:
    virtual ~InterruptSource() = default;
    // Starts listening; `notifier` is woken when the interrupt arrives.
    virtual void start(const std::shared_ptr<channel::Notifier>& notifier) = 0;
    virtual bool triggered() const = 0;
};

// Ctrl+C through SIGINT. Once started, SIGINT no longer ends the process.
class SigintSource final : public InterruptSource {
public:
    SigintSource() = default;
    ~SigintSource() override;
    void start(const std::shared_ptr<channel::Notifier>& notifier) override;
    bool triggered() const override { return m_triggered.load(); }

private:
    void watch(const std::shared_ptr<channel::Notifier>& notifier);

    std::atomic<bool> m_triggered { false };
    std::thread m_watcher;
    int m_stop_pipe[2] { -1, -1 };
};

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

// The rest given to a failing AI service: the first, doubled at each further failure up to the longest.
inline constexpr std::chrono::seconds AI_REST_FIRST { 30 };
inline constexpr std::chrono::seconds AI_REST_LONGEST { 600 };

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
    void content_step(bool& is_distracted, history::Reason& reason, const QString& url);
    // The page's verdict becomes the kept one; a change is told as a "Content Analysis".
    void take_verdict(bool schoolwork);
    // The cycle's probes, verdict, status and relay.
    void observe(const QDateTime& at);
    // Whether nobody is there; says when that begins and ends. True: the cycle stops here.
    bool away(const QDateTime& at);
    // Whether a planned break is under way; says when it begins and ends. True: the cycle stops
    // here (no probe, screenshot or AI check, and the light OFF).
    bool resting(const QDateTime& at);
    // Writes to the history; a failed write turns the history off for this run, once said.
    void remember(const history::Observation& seen);
    // Ends the history's session at `at` (now when not given).
    void close_history_session(const QDateTime& at = {});

    bool stopping() const { return m_stop.stop_requested(); }

    MonitorChannels m_ch;
    Probes& m_probes;
    InterruptSource& m_interrupt;
    utils::StopToken m_stop;
    std::shared_ptr<channel::Notifier> m_notifier;
    MonitorState m_state;
    std::function<history::Store*()> m_open_history;
    history::Store* m_history = nullptr;
    std::uint64_t m_settings_seen = 0;
    bool m_screenshot_elsewhere_said = false;
    // The AI's verdicts of this run by page (none kept when the memory is off).
    verdicts::Memory m_verdicts;
    bool m_remembering = verdicts::memory_wanted();
    // With the memory: after a failed check, pages not judged before wait this long (doubling
    // while the service keeps failing, or as long as it asks) before the service is asked again.
    std::chrono::seconds m_ai_wait { 0 };
    std::optional<std::chrono::steady_clock::time_point> m_ai_resume;
};

// The real probes: osascript, screen capture, the AI service and the relay; each wait ends when
// `stop` is requested.
std::unique_ptr<Probes> make_system_probes(utils::StopToken stop);

// The monitor thread's body.
void monitor_thread_main(MonitorChannels channels, utils::StopToken stop);

} // namespace app::monitor
