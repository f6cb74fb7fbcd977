#pragma once

// A bounded broadcast channel: any number of senders and receivers; every receiver sees every
// value sent after it subscribed. The channel keeps the newest `capacity` values; a receiver
// that falls further behind loses the oldest ones and is told how many on its next receive.
// A send with no receiver fails (the value is dropped). The channel is closed for its receivers
// once the last sender is gone.

#include "utils/stop.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace app::channel {

// Wakes one waiter that watches several sources at once (channels, signals).
class Notifier {
public:
    void notify()
    {
        {
            std::lock_guard guard(m_mutex);
            ++m_generation;
        }
        m_cv.notify_all();
    }

    std::uint64_t generation() const
    {
        std::lock_guard guard(m_mutex);
        return m_generation;
    }

    // Waits until something was notified after `seen` was read, or the deadline passes.
    // Returns true when woken by a notification.
    template<class Clock, class Duration>
    bool wait_until(std::uint64_t seen, std::chrono::time_point<Clock, Duration> deadline)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_until(lock, deadline, [&] { return m_generation != seen; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_generation = 0;
};

struct RecvError {
    enum class Kind { Lagged, Closed, Cancelled, Empty };
    Kind kind;
    std::uint64_t missed = 0; // for Lagged: how many values were lost

    bool operator==(const RecvError&) const = default;
};

template<class T>
class Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(RecvError error) : m_v(error) {}
    bool has_value() const { return m_v.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() { return std::get<0>(m_v); }
    T& operator*() { return value(); }
    const RecvError& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, RecvError> m_v;
};

namespace detail {

template<class T>
struct State {
    explicit State(std::size_t cap) : capacity(cap) {}

    std::mutex mutex;
    std::condition_variable cv;
    std::size_t capacity;
    std::deque<T> buffer;
    std::uint64_t head_seq = 0; // sequence number of buffer.front()
    std::uint64_t next_seq = 0; // sequence number of the next value sent
    std::size_t senders = 0;
    std::size_t receivers = 0;
    std::vector<std::weak_ptr<Notifier>> notifiers;

    // Called with the mutex held; returns the notifiers to wake once it is released.
    std::vector<std::shared_ptr<Notifier>> live_notifiers()
    {
        std::vector<std::shared_ptr<Notifier>> out;
        for (auto it = notifiers.begin(); it != notifiers.end();) {
            if (auto n = it->lock()) {
                out.push_back(std::move(n));
                ++it;
            } else {
                it = notifiers.erase(it);
            }
        }
        return out;
    }

    void wake(std::unique_lock<std::mutex>& lock)
    {
        auto ns = live_notifiers();
        lock.unlock();
        cv.notify_all();
        for (auto& n : ns)
            n->notify();
    }
};

} // namespace detail

template<class T>
class Receiver;

// Makes receivers of a channel later without being one itself.
template<class T>
class Subscriber {
public:
    Receiver<T> subscribe() const { return Receiver<T>(m_state); }

private:
    friend class Receiver<T>;
    explicit Subscriber(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::State<T>> m_state;
};

template<class T>
class Sender {
public:
    Sender(const Sender& other) : m_state(other.m_state) { add(); }
    Sender(Sender&& other) noexcept : m_state(std::move(other.m_state)) {}
    Sender& operator=(Sender other) noexcept
    {
        std::swap(m_state, other.m_state);
        return *this;
    }
    ~Sender() { release(); }

    // Sends a value to every current receiver. Returns false when there is none (the value is
    // dropped); callers in this program ignore that.
    bool send(T value) const
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->receivers == 0)
            return false;
        m_state->buffer.push_back(std::move(value));
        ++m_state->next_seq;
        if (m_state->buffer.size() > m_state->capacity) {
            m_state->buffer.pop_front();
            ++m_state->head_seq;
        }
        m_state->wake(lock);
        return true;
    }

    // A new receiver that sees the values sent from now on.
    Receiver<T> subscribe() const { return Receiver<T>(m_state); }

    std::size_t receiver_count() const
    {
        std::lock_guard guard(m_state->mutex);
        return m_state->receivers;
    }

private:
    template<class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);

    explicit Sender(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state)) { add(); }

    void add()
    {
        std::lock_guard guard(m_state->mutex);
        ++m_state->senders;
    }

    // The reference to the shared state is taken out first, so that when it is the last one the
    // state (and its mutex) goes only after the lock has been released.
    void release()
    {
        if (!m_state)
            return;
        const std::shared_ptr<detail::State<T>> state = std::move(m_state);
        std::unique_lock lock(state->mutex);
        if (--state->senders == 0)
            state->wake(lock);
    }

    std::shared_ptr<detail::State<T>> m_state;
};

template<class T>
class Receiver {
public:
    Receiver(Receiver&& other) noexcept : m_state(std::move(other.m_state)), m_next(other.m_next) {}
    Receiver& operator=(Receiver&& other) noexcept
    {
        if (this != &other) {
            release();
            m_state = std::move(other.m_state);
            m_next = other.m_next;
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { release(); }

    // Something that can subscribe new receivers to this channel later.
    Subscriber<T> subscriber() const { return Subscriber<T>(m_state); }

    // Waits for the next value. Fails with Lagged (values lost), Closed (no sender left and
    // nothing more to read) or Cancelled (the stop token was triggered).
    Result<T> recv(const utils::StopToken& stop = {})
    {
        std::unique_lock lock(m_state->mutex);
        std::optional<Result<T>> out;
        const bool ready = utils::wait(m_state->cv, lock, stop, [&] {
            if (!out)
                out = take();
            return out.has_value();
        });
        if (!ready)
            return RecvError { RecvError::Kind::Cancelled };
        return std::move(*out);
    }

    // Takes the next value without waiting; Empty when there is none yet.
    Result<T> try_recv()
    {
        std::lock_guard guard(m_state->mutex);
        if (auto r = take())
            return std::move(*r);
        return RecvError { RecvError::Kind::Empty };
    }

    // `notifier` is woken whenever a value is sent or the channel closes.
    void attach(const std::shared_ptr<Notifier>& notifier)
    {
        std::lock_guard guard(m_state->mutex);
        m_state->notifiers.push_back(notifier);
    }

private:
    template<class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);
    friend class Sender<T>;
    friend class Subscriber<T>;

    explicit Receiver(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state))
    {
        std::lock_guard guard(m_state->mutex);
        ++m_state->receivers;
        m_next = m_state->next_seq;
    }

    // With the mutex held: the next outcome, or nothing when the receiver must wait.
    std::optional<Result<T>> take()
    {
        auto& s = *m_state;
        if (m_next < s.head_seq) {
            const std::uint64_t missed = s.head_seq - m_next;
            m_next = s.head_seq;
            return Result<T>(RecvError { RecvError::Kind::Lagged, missed });
        }
        if (m_next < s.next_seq) {
            T value = s.buffer[static_cast<std::size_t>(m_next - s.head_seq)];
            ++m_next;
            return Result<T>(std::move(value));
        }
        if (s.senders == 0)
            return Result<T>(RecvError { RecvError::Kind::Closed });
        return std::nullopt;
    }

    void release()
    {
        if (!m_state)
            return;
        const std::shared_ptr<detail::State<T>> state = std::move(m_state);
        std::lock_guard guard(state->mutex);
        --state->receivers;
    }

    std::shared_ptr<detail::State<T>> m_state;
    std::uint64_t m_next = 0;
};

// Makes a channel of the given capacity with its first sender and receiver.
template<class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity)
{
    auto state = std::make_shared<detail::State<T>>(capacity);
    Sender<T> tx(state);
    Receiver<T> rx(state);
    return { std::move(tx), std::move(rx) };
}

inline constexpr std::size_t CAPACITY = 16;

// The value of the shutdown channel: an empty signal.
struct Signal {
    bool operator==(const Signal&) const = default;
};

} // namespace app::channel
