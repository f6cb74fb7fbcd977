#pragma once

// Subscriptions: message sources that run while the application's subscription() lists them.
// After every update the runtime starts the sources whose identity is new and stops those that
// are gone; a source that stays keeps running untouched.

#include "utils/stop.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ui {

// Hands a source's messages to the main thread with a bounded number in flight: push waits
// while `capacity` messages are not yet handled.
template<class Msg>
class Emitter {
public:
    Emitter(std::size_t capacity, std::function<void(Msg, std::function<void()>)> post)
        : m_state(std::make_shared<State>()), m_capacity(capacity), m_post(std::move(post))
    {
    }

    // Returns false when the source was stopped while waiting.
    bool push(Msg m, utils::StopToken stop)
    {
        {
            std::unique_lock lock(m_state->mutex);
            if (!utils::wait(m_state->cv, lock, stop, [&] { return m_state->in_flight < m_capacity; }))
                return false;
            ++m_state->in_flight;
        }
        std::weak_ptr<State> weak = m_state;
        m_post(std::move(m), [weak] {
            if (auto s = weak.lock()) {
                {
                    std::lock_guard guard(s->mutex);
                    --s->in_flight;
                }
                s->cv.notify_all();
            }
        });
        return true;
    }

    // Waits, stoppably; returns false when stopped.
    bool sleep(std::chrono::milliseconds d, utils::StopToken stop)
    {
        std::unique_lock lock(m_state->mutex);
        utils::wait_until(m_state->cv, lock, stop, std::chrono::steady_clock::now() + d, [] { return false; });
        return !stop.stop_requested();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::size_t in_flight = 0;
    };
    std::shared_ptr<State> m_state;
    std::size_t m_capacity;
    std::function<void(Msg, std::function<void()>)> m_post;
};

template<class Msg>
class Subscription {
public:
    enum class Kind { Timer, Worker };
    struct Recipe {
        QString identity;
        Kind kind;
        std::chrono::milliseconds period {};                          // timer
        std::function<Msg()> tick;                                    // timer
        // A timer starts its period again at each message this says yes to: while they come
        // more often than the period, it never fires.
        std::function<bool(const Msg&)> held_off_by;                  // timer
        std::size_t buffer = 0;                                       // worker
        std::function<void(utils::StopToken, Emitter<Msg>&)> body;     // worker, runs on its own thread
    };

    static Subscription none() { return {}; }

    // Emits the message every period.
    static Subscription every(std::chrono::milliseconds period, Msg m)
    {
        Subscription s;
        s.m_recipes.push_back({ QStringLiteral("every:%1").arg(period.count()), Kind::Timer, period,
                                [m = std::move(m)] { return m; }, {}, 0, {} });
        return s;
    }
    // Emits the message once a period has gone by without a message that `held_off` says yes
    // to: a heartbeat that stays quiet while another source beats for it.
    static Subscription every_unless(std::chrono::milliseconds period, Msg m, std::function<bool(const Msg&)> held_off)
    {
        Subscription s;
        s.m_recipes.push_back({ QStringLiteral("every-unless:%1").arg(period.count()), Kind::Timer, period,
                                [m = std::move(m)] { return m; }, std::move(held_off), 0, {} });
        return s;
    }

    // A source with a fixed identity that runs `body` on a thread of its own until it is removed.
    static Subscription run(QString identity, std::size_t buffer, std::function<void(utils::StopToken, Emitter<Msg>&)> body)
    {
        Subscription s;
        s.m_recipes.push_back({ QStringLiteral("run:") + identity, Kind::Worker, {}, {}, {}, buffer, std::move(body) });
        return s;
    }

    static Subscription batch(std::vector<Subscription> parts)
    {
        Subscription s;
        for (auto& p : parts)
            for (auto& r : p.m_recipes)
                s.m_recipes.push_back(std::move(r));
        return s;
    }

    const std::vector<Recipe>& recipes() const { return m_recipes; }

private:
    std::vector<Recipe> m_recipes;
};

} // namespace ui
