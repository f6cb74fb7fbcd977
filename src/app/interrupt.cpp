#include "app/interrupt.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace app::monitor {

namespace {

int g_sigint_pipe[2] { -1, -1 };
int g_termination_pipe[2] { -1, -1 };

// A pipe whose ends close on exec; `nonblocking` for the end a signal handler writes to.
bool make_pipe(int fds[2], bool nonblocking)
{
    if (::pipe(fds) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
        if (nonblocking)
            ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void on_sigint(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_sigint_pipe[1], &byte, 1);
    errno = saved;
}

void on_termination(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_termination_pipe[1], &byte, 1);
    errno = saved;
}

bool install_sigint_handler()
{
    static const bool installed = [] {
        if (!make_pipe(g_sigint_pipe, true))
            return false;
        struct sigaction action {};
        action.sa_handler = on_sigint;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return ::sigaction(SIGINT, &action, nullptr) == 0;
    }();
    return installed;
}

} // namespace

int termination_fd()
{
    static const int fd = [] {
        if (!make_pipe(g_termination_pipe, true))
            return -1;
        struct sigaction action {};
        action.sa_handler = on_termination;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGHUP, &action, nullptr) != 0)
            return -1;
        return g_termination_pipe[0];
    }();
    return fd;
}

void SigintSource::start(const std::shared_ptr<channel::Notifier>& notifier)
{
    if (!install_sigint_handler() || !make_pipe(m_stop_pipe, false)) {
        // Without a handler the interrupt branch completes at once.
        m_triggered = true;
        notifier->notify();
        return;
    }
    try {
        m_watcher = std::thread([this, notifier] { watch(notifier); });
    } catch (const std::system_error&) {
        // No thread for the watcher: as good as no handler.
        m_triggered = true;
        notifier->notify();
    }
}

void SigintSource::watch(const std::shared_ptr<channel::Notifier>& notifier)
{
    pollfd fds[2] { { g_sigint_pipe[0], POLLIN, 0 }, { m_stop_pipe[0], POLLIN, 0 } };
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (::read(g_sigint_pipe[0], buf, sizeof buf) > 0) { }
            m_triggered = true;
            notifier->notify();
        }
    }
}

SigintSource::~SigintSource()
{
    if (m_stop_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_stop_pipe[1], &byte, 1);
    }
    if (m_watcher.joinable())
        m_watcher.join();
    for (int fd : m_stop_pipe)
        if (fd >= 0)
            ::close(fd);
}

} // namespace app::monitor
