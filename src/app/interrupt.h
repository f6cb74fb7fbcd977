#pragma once

// The interrupt request (Ctrl+C) that ends the monitor's loop.

#include "app/channel.h"

#include <atomic>
#include <memory>
#include <thread>

namespace app::monitor {

// The source of the interrupt request.
class InterruptSource {
public:
    virtual ~InterruptSource() = default;
    // Starts listening; `notifier` is woken when the interrupt arrives.
    virtual void start(const std::shared_ptr<channel::Notifier>& notifier) = 0;
    virtual bool triggered() const = 0;
};

// SIGTERM and SIGHUP (logout, shutdown, kill): from the first call on they no longer end the
// process at once; each writes a byte to the pipe whose reading end this returns (-1 when the
// handlers could not be installed), so that the program ends as a closed window does.
int termination_fd();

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

} // namespace app::monitor
