#pragma once

// Cooperative cancellation: a stop source, the tokens it hands out, callbacks that run when a
// stop is requested, a stoppable wait on a condition variable, and a thread that asks its body to
// stop and joins it when it goes out of scope. The same shape as the standard library's, which
// not every C++ library we build with offers yet.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace utils {

namespace detail {

struct StopState {
    std::mutex mutex;
    std::condition_variable callback_done;
    bool stopped = false;
    std::uint64_t next_id = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    std::uint64_t running_id = 0; // the callback being run by request_stop, 0 for none
    std::thread::id running_thread;
};

} // namespace detail

class StopSource;

// Observes one stop source. A default token can never be stopped.
class StopToken {
public:
    StopToken() = default;

    bool stop_requested() const
    {
        if (!m_state)
            return false;
        std::lock_guard guard(m_state->mutex);
        return m_state->stopped;
    }

    bool stop_possible() const { return m_state != nullptr; }

private:
    friend class StopSource;
    friend class StopCallback;
    explicit StopToken(std::shared_ptr<detail::StopState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::StopState> m_state;
};

class StopSource {
public:
    StopSource() : m_state(std::make_shared<detail::StopState>()) {}

    StopToken get_token() const { return StopToken(m_state); }

    bool stop_requested() const { return get_token().stop_requested(); }

    // Marks the source stopped and runs every registered callback on this thread, once.
    // Returns false when a stop had already been requested.
    bool request_stop()
    {
        auto& s = *m_state;
        std::unique_lock lock(s.mutex);
        if (s.stopped)
            return false;
        s.stopped = true;
        s.running_thread = std::this_thread::get_id();
        while (!s.callbacks.empty()) {
            auto [id, callback] = std::move(s.callbacks.front());
            s.callbacks.erase(s.callbacks.begin());
            s.running_id = id;
            lock.unlock();
            callback();
            lock.lock();
            s.running_id = 0;
            s.callback_done.notify_all();
        }
        return true;
    }

private:
    std::shared_ptr<detail::StopState> m_state;
};

// Runs `callback` when the token's source is stopped: at once, on this thread, if it already is;
// otherwise on the thread that requests the stop. Once the destructor has returned the callback
// is neither running nor will it run.
class StopCallback {
public:
    StopCallback(const StopToken& token, std::function<void()> callback) : m_state(token.m_state)
    {
        if (!m_state)
            return;
        std::unique_lock lock(m_state->mutex);
        if (m_state->stopped) {
            lock.unlock();
            callback();
            m_state.reset();
            return;
        }
        m_id = m_state->next_id++;
        m_state->callbacks.emplace_back(m_id, std::move(callback));
    }

    ~StopCallback()
    {
        if (!m_state)
            return;
        std::unique_lock lock(m_state->mutex);
        auto& cbs = m_state->callbacks;
        for (auto it = cbs.begin(); it != cbs.end(); ++it) {
            if (it->first == m_id) {
                cbs.erase(it);
                return;
            }
        }
        // Already taken by request_stop: wait until it has run, unless it is running on this very
        // thread (the callback destroying its own registration).
        if (m_state->running_thread != std::this_thread::get_id())
            m_state->callback_done.wait(lock, [&] { return m_state->running_id != m_id; });
    }

    StopCallback(const StopCallback&) = delete;
    StopCallback& operator=(const StopCallback&) = delete;

private:
    std::shared_ptr<detail::StopState> m_state;
    std::uint64_t m_id = 0;
};

namespace detail {

// Registers a wake-up of `cv` for a stop, runs `body` with `lock` held, and removes the wake-up
// again without the lock held (the callback takes the same mutex).
template<class Body>
void with_stop_wakeup(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, const StopToken& stop, Body body)
{
    std::mutex* mutex = lock.mutex();
    {
        lock.unlock();
        StopCallback wake(stop, [&] {
            { std::lock_guard guard(*mutex); }
            cv.notify_all();
        });
        lock.lock();
        body();
        lock.unlock();
    }
    lock.lock();
}

} // namespace detail

// Waits on `cv` until `pred` holds or a stop is requested; returns `pred()`. The caller holds
// `lock` on the mutex that guards what `pred` reads.
template<class Pred>
bool wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, const StopToken& stop, Pred pred)
{
    detail::with_stop_wakeup(cv, lock, stop, [&] {
        while (!pred() && !stop.stop_requested())
            cv.wait(lock);
    });
    return pred();
}

// As `wait`, giving up at `deadline` as well.
template<class Clock, class Duration, class Pred>
bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, const StopToken& stop,
                std::chrono::time_point<Clock, Duration> deadline, Pred pred)
{
    detail::with_stop_wakeup(cv, lock, stop, [&] {
        while (!pred() && !stop.stop_requested())
            if (cv.wait_until(lock, deadline) == std::cv_status::timeout)
                break;
    });
    return pred();
}

// A thread that, when destroyed, requests a stop and joins. A body that takes a StopToken as its
// first parameter gets the thread's token.
class JoiningThread {
public:
    JoiningThread() = default;

    template<class F, class... Args>
    explicit JoiningThread(F&& f, Args&&... args)
    {
        if constexpr (std::is_invocable_v<std::decay_t<F>, StopToken, std::decay_t<Args>...>)
            m_thread = std::thread(std::forward<F>(f), m_source.get_token(), std::forward<Args>(args)...);
        else
            m_thread = std::thread(std::forward<F>(f), std::forward<Args>(args)...);
    }

    JoiningThread(JoiningThread&&) noexcept = default;
    JoiningThread& operator=(JoiningThread&& other) noexcept
    {
        if (this != &other) {
            stop_and_join();
            m_thread = std::move(other.m_thread);
            m_source = std::move(other.m_source);
        }
        return *this;
    }
    ~JoiningThread() { stop_and_join(); }

    bool joinable() const { return m_thread.joinable(); }
    void join() { m_thread.join(); }
    bool request_stop() { return m_source.request_stop(); }

private:
    void stop_and_join()
    {
        if (m_thread.joinable()) {
            m_source.request_stop();
            m_thread.join();
        }
    }

    StopSource m_source;
    std::thread m_thread;
};

} // namespace utils
