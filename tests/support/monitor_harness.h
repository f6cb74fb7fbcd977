#pragma once

// The monitor's loop with stand-ins for the outside world, for driving cycles directly: scripted
// probes, presence as the test sets it, an interrupt fired by hand, and the loop's channels.

#include "app/ble.h"
#include "app/monitor.h"
#include "app/plan.h"
#include "config/settings_file.h"
#include "history/session_request.h"
#include "support/capture.h"
#include "support/fake_central.h"
#include "support/files.h"
#include "support/http_server.h"
#include "support/settings.h"
#include "utils/ai.h"
#include "utils/notices.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace app;
using namespace app::monitor;
namespace notices = utils::notices;
using gui::models::Notification;
using gui::models::NotificationType;

namespace monitor_harness {

// Scripted answers for the cycle's outside calls; records what it was asked.
class FakeProbes final : public Probes {
public:
    std::deque<std::expected<QString, utils::Error>> apps;
    QStringList names; // every name of the applications in `apps`, when they have more than one
    std::deque<std::optional<QString>> urls;
    std::deque<bool> screenshots_ok;
    std::deque<std::expected<bool, utils::Error>> verdicts;
    QStringList relay;
    QStringList url_requests;
    QStringList ai_paths;
    int screenshot_calls = 0, ai_calls = 0;

    std::expected<utils::system::FrontApp, utils::Error> active_app_name() override
    {
        ++app_calls;
        auto a = apps.front();
        if (apps.size() > 1)
            apps.pop_front();
        if (a && !names.isEmpty())
            return utils::system::FrontApp(*a, names);
        return a;
    }
    // Cycles for which the system's question about the browser is open, from the next one on.
    std::deque<bool> consent_pending;
    bool page_consent_pending(const QString&) override
    {
        if (consent_pending.empty())
            return false;
        const bool pending = consent_pending.front();
        if (consent_pending.size() > 1)
            consent_pending.pop_front();
        return pending;
    }
    std::optional<QString> browser_url(const QString& app) override
    {
        url_requests << app;
        auto u = urls.front();
        if (urls.size() > 1)
            urls.pop_front();
        return u;
    }
    std::expected<void, utils::Error> capture_screenshot(const QString& path) override
    {
        ++screenshot_calls;
        bool ok = screenshots_ok.empty() ? true : screenshots_ok.front();
        if (screenshots_ok.size() > 1)
            screenshots_ok.pop_front();
        if (path != SCREENSHOT_PATH || !ok)
            return std::unexpected(utils::Error("No screens found"));
        QFile image(path);
        if (!image.open(QIODevice::WriteOnly) || image.write("\xff\xd8 an image") < 0)
            return std::unexpected(utils::Error("could not write"));
        return {};
    }
    bool image_there_when_asked = false;
    // Whether the AI check is set up is asked of the real settings and key (else: it is).
    bool real_setup = false;
    std::optional<utils::Error> ai_not_ready() override { return real_setup ? utils::ai::setup_problem() : std::nullopt; }
    std::expected<bool, utils::Error> query_ai_for_schoolwork(const QString& path) override
    {
        ++ai_calls;
        ai_paths << path;
        image_there_when_asked = QFile::exists(path);
        if (during_ai)
            during_ai();
        if (ai_answer)
            return ai_answer();
        auto v = verdicts.front();
        if (verdicts.size() > 1)
            verdicts.pop_front();
        return v;
    }
    void send_ble_command(const QString& command) override
    {
        relay << command;
        if (relay_hook)
            relay_hook(command);
        ++relay_calls;
    }
    void release_relay() override
    {
        ++releases;
        if (release_hook)
            release_hook();
    }
    platform::presence::Source* presence() override { return presence_source; }
    platform::presence::Source* presence_source = nullptr;
    int app_calls = 0;
    std::atomic<int> relay_calls { 0 };
    int releases = 0;
    std::function<void(const QString&)> relay_hook;
    std::function<void()> release_hook;
    std::function<void()> during_ai;
    std::function<std::expected<bool, utils::Error>()> ai_answer; // instead of the scripted verdicts
};

// Presence as the test sets it.
class FakePresence final : public platform::presence::Source {
public:
    platform::presence::Reading reading;
    // What a look at the idle time itself finds, once the monitor asks for one (none: `reading`).
    std::optional<platform::presence::Reading> looked;
    std::vector<qint64> unneeded_ms; // what the monitor said of the idle time, cycle by cycle
    platform::presence::Reading read() override { return reading; }
    bool playback() override { return false; }
    QStringList in_use() const override { return { QStringLiteral("test") }; }
    void idle_unneeded_for(std::chrono::milliseconds d) override
    {
        unneeded_ms.push_back(d.count());
        if (d.count() == 0 && looked)
            reading = *std::exchange(looked, std::nullopt);
    }
};

class ManualInterrupt final : public InterruptSource {
public:
    void start(const std::shared_ptr<channel::Notifier>& n) override
    {
        std::lock_guard guard(m_mutex);
        m_notifier = n;
    }
    bool triggered() const override { return m_triggered; }
    void fire()
    {
        m_triggered = true;
        std::lock_guard guard(m_mutex);
        if (m_notifier)
            m_notifier->notify();
    }

private:
    std::atomic<bool> m_triggered { false };
    std::mutex m_mutex;
    std::shared_ptr<channel::Notifier> m_notifier;
};

// A loop with its channels, for driving cycles directly.
struct Harness {
    channel::Sender<bool> monitoring_tx;
    channel::Receiver<Notification> notifications_rx;
    channel::Receiver<app::Status> status_rx;
    channel::Sender<channel::Signal> shutdown_tx;
    FakeProbes probes;
    ManualInterrupt interrupt;
    utils::StopSource stop;
    std::unique_ptr<MonitorLoop> loop;

    explicit Harness(history::Store* history = nullptr)
        : Harness([history] { return history; })
    {
    }
    // The history opened by the loop, on its own thread (a store is used where it was opened).
    explicit Harness(std::function<history::Store*()> open_history)
        : Harness(channel::make_channel<bool>(16), channel::make_channel<Notification>(16), channel::make_channel<app::Status>(16),
                  channel::make_channel<channel::Signal>(16), std::move(open_history))
    {
    }

    Harness(std::pair<channel::Sender<bool>, channel::Receiver<bool>> m,
            std::pair<channel::Sender<Notification>, channel::Receiver<Notification>> n,
            std::pair<channel::Sender<app::Status>, channel::Receiver<app::Status>> s,
            std::pair<channel::Sender<channel::Signal>, channel::Receiver<channel::Signal>> sh, std::function<history::Store*()> open_history)
        : monitoring_tx(std::move(m.first))
        , notifications_rx(std::move(n.second))
        , status_rx(std::move(s.second))
        , shutdown_tx(std::move(sh.first))
    {
        loop = std::make_unique<MonitorLoop>(
            MonitorChannels { std::move(m.second), std::move(n.first), std::move(s.first), std::move(sh.second) }, probes, interrupt,
            stop.get_token(), std::move(open_history));
    }

    std::vector<Notification> notifications()
    {
        std::vector<Notification> out;
        while (auto n = notifications_rx.try_recv())
            out.push_back(*n);
        return out;
    }
    // What the program's close does: the stop request with the shutdown signal.
    void shut_down()
    {
        stop.request_stop();
        shutdown_tx.send(channel::Signal {});
    }

    std::vector<app::Status> status_list()
    {
        std::vector<app::Status> out;
        while (auto s = status_rx.try_recv())
            out.push_back(*s);
        return out;
    }
    std::vector<bool> statuses()
    {
        std::vector<bool> out;
        while (auto s = status_rx.try_recv())
            out.push_back((*s).distracted);
        return out;
    }
};

inline QStringList titles(const std::vector<Notification>& ns)
{
    QStringList out;
    for (const auto& n : ns)
        out << n.title + QStringLiteral(" | ") + n.message + QStringLiteral(" | ") + gui::models::notification::to_string(n.notification_type);
    return out;
}

inline utils::Error err(const char* m) { return utils::Error(QString::fromUtf8(m)); }

} // namespace monitor_harness

using namespace monitor_harness;
