#pragma once

// One Attentivore per user session: the first start holds a lock file in the user's runtime
// folder and listens on a local socket beside it; a later start asks it there to show its window,
// says so and ends, never monitoring, opening the history or touching the relay.

#include <QLockFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace app::single_instance {

struct Claim;

// $XDG_RUNTIME_DIR where it is set (the user's own), else a folder of this account's own in the
// temporary folder (per user on macOS).
QString runtime_folder();

// Held by the one instance running: its lock and the socket later starts knock on.
class Guard {
public:
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // From now on, on the thread that calls it (it needs that thread's event loop), a later
    // start's knock runs `show`. Only this account's processes are answered.
    void serve(std::function<void()> show);
    // Ends the answering, and lets go of the lock (a restart's new instance waits for it).
    void release();

    const QString& socket_path() const { return m_socket_path; }

private:
    friend Claim claim(const QString& folder, std::chrono::milliseconds wait);
    Guard(const QString& lock_path, QString socket_path);
    void accept();

    QLockFile m_lock;
    QString m_socket_path;
    int m_listening = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_show;
};

struct Claim {
    std::unique_ptr<Guard> guard; // held: this is the only instance
    bool already_running = false; // another instance has the lock
    bool shown = false;           // and it answered that its window is shown
    QString problem;              // no lock could be taken for another reason (then run alone)
};

// Takes the lock in `folder`, waiting up to `wait` for an instance that is ending; when another
// instance holds it, asks that one to show itself.
Claim claim(const QString& folder, std::chrono::milliseconds wait = std::chrono::milliseconds(0));

// The line a later start prints.
QString already_running_line(const Claim& claim);

} // namespace app::single_instance
