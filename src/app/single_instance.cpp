#include "app/single_instance.h"

#include "config/private_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace app::single_instance {

namespace {

constexpr const char* KNOCK = "show\n";
constexpr const char* ANSWER = "shown\n";
// How long a later start waits for the first to answer, and to find its socket while it starts.
constexpr int ANSWER_WAIT_MS = 3000;
constexpr int SOCKET_WAIT_MS = 5000;

bool fill_address(sockaddr_un& address, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

int new_socket()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

// Whether the process at the other end is this account's.
bool peer_is_us(int fd)
{
#if defined(SO_PEERCRED)
    ucred cred {};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

// Knocks on the first instance's socket: true once it answered that its window is shown.
bool knock(const QString& path)
{
    sockaddr_un address {};
    if (!fill_address(address, path))
        return false;
    QElapsedTimer waited;
    waited.start();
    // The first instance may hold the lock a moment before it listens.
    for (;;) {
        const int fd = new_socket();
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            bool shown = false;
            if (::write(fd, KNOCK, std::strlen(KNOCK)) == ssize_t(std::strlen(KNOCK))) {
                char reply[16] {};
                pollfd p { fd, POLLIN, 0 };
                if (::poll(&p, 1, ANSWER_WAIT_MS) > 0 && ::read(fd, reply, sizeof reply - 1) > 0)
                    shown = std::strcmp(reply, ANSWER) == 0;
            }
            ::close(fd);
            return shown;
        }
        ::close(fd);
        if (waited.hasExpired(SOCKET_WAIT_MS))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

QString runtime_folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath() + QStringLiteral("/attentivore-%1").arg(::getuid());
}

Guard::Guard(const QString& lock_path, QString socket_path) : m_lock(lock_path), m_socket_path(std::move(socket_path))
{
    // Held for the whole run: never taken for stale by its age, only when its process is gone.
    m_lock.setStaleLockTime(0);
}

Guard::~Guard() { release(); }

void Guard::release()
{
    m_notifier.reset();
    if (m_listening >= 0) {
        ::close(m_listening);
        m_listening = -1;
        QFile::remove(m_socket_path);
    }
    m_lock.unlock();
}

void Guard::serve(std::function<void()> show)
{
    m_show = std::move(show);
    if (m_listening >= 0)
        return;
    sockaddr_un address {};
    if (!fill_address(address, m_socket_path))
        return;
    const int fd = new_socket();
    if (fd < 0)
        return;
    // The lock is ours: a socket left there is a dead instance's.
    QFile::remove(m_socket_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_listening = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { accept(); });
}

void Guard::accept()
{
    for (;;) {
        const int client = ::accept(m_listening, nullptr, nullptr);
        if (client < 0)
            return;
        ::fcntl(client, F_SETFD, FD_CLOEXEC);
        ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
        if (!peer_is_us(client)) {
            ::close(client);
            continue;
        }
        // Its knock is read as it arrives, never waited for: a peer that says nothing is dropped
        // after a while, and one that says too much at once.
        auto* reader = new QSocketNotifier(client, QSocketNotifier::Read, m_notifier.get());
        auto said = std::make_shared<QByteArray>();
        auto done = [reader, client] {
            reader->setEnabled(false);
            ::close(client);
            reader->deleteLater();
        };
        QTimer::singleShot(ANSWER_WAIT_MS, reader, done);
        QObject::connect(reader, &QSocketNotifier::activated, reader, [this, client, said, done] {
            char buf[64];
            const ssize_t n = ::read(client, buf, sizeof buf);
            if (n > 0)
                said->append(buf, n);
            if (n > 0 && !said->contains('\n') && said->size() < 64)
                return;
            if (*said == KNOCK) {
                if (m_show)
                    m_show();
                [[maybe_unused]] ssize_t w = ::write(client, ANSWER, std::strlen(ANSWER));
            }
            done();
        });
    }
}

Claim claim(const QString& folder, std::chrono::milliseconds wait)
{
    Claim c;
    if (auto made = config::make_private_folder(folder); !made) {
        c.problem = made.error();
        return c;
    }
    const QString base = folder + QStringLiteral("/" ATTENTIVORE_APP_ID);
    std::unique_ptr<Guard> guard(new Guard(base + QStringLiteral(".lock"), base + QStringLiteral(".socket")));
    if (guard->m_lock.tryLock(int(wait.count()))) {
        c.guard = std::move(guard);
        return c;
    }
    if (guard->m_lock.error() != QLockFile::LockFailedError) {
        c.problem = QStringLiteral("The lock %1.lock could not be taken").arg(base);
        return c;
    }
    c.already_running = true;
    c.shown = knock(base + QStringLiteral(".socket"));
    return c;
}

QString already_running_line(const Claim& claim)
{
    return claim.shown ? QStringLiteral("Attentivore is already running: its window is shown")
                       : QStringLiteral("Attentivore is already running (it did not answer: its window may still be opening)");
}

} // namespace app::single_instance
