/*
 * Gets the process environment ready for Qt before the application object exists. The display
 * check opens a short-lived local socket to the X server and reports failure as an error value;
 * the frame settings are environment variables, so they must be set before QGuiApplication is
 * constructed. Outside Linux the check succeeds and nothing is set.
 */
#include "ui/runtime.h"

#include <QtGlobal>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ui {

#if defined(Q_OS_LINUX)
namespace {

// Whether an X server answers on the display named by DISPLAY (local sockets only; a remote
// display is left for Qt to try).
bool x_display_reachable(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.left(colon);
    if (!host.isEmpty() && host != "unix" && !host.startsWith('/'))
        return true;
    // The screen suffix is not part of the socket name: ":0.1" gives "0", hence /tmp/.X11-unix/X0.
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    const QByteArray path = host.startsWith('/') ? display : QByteArray("/tmp/.X11-unix/X") + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok) {
        // Linux also offers the abstract socket of the same name.
        sockaddr_un abstract {};
        abstract.sun_family = AF_UNIX;
        std::strncpy(abstract.sun_path + 1, path.constData(), sizeof(abstract.sun_path) - 2);
        // The address length delimits an abstract name, so passing the full struct size would make
        // the trailing zeros part of the name; the 1 counts the leading null byte.
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&abstract), socklen_t(sizeof(sa_family_t) + 1 + path.size())) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace
#endif

std::expected<void, Error> check_display()
{
#if defined(Q_OS_LINUX)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // With no platform chosen, X is assumed only if WAYLAND_DISPLAY is empty too.
    const bool xcb = platform.isEmpty() ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") : platform.startsWith("xcb");
    if (xcb) {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return std::unexpected(Error { QStringLiteral("WindowCreationFailed(\"no display: DISPLAY is not set\")") });
        if (!x_display_reachable(display))
            return std::unexpected(
                Error { QStringLiteral("WindowCreationFailed(\"could not connect to display %1\")").arg(QString::fromLocal8Bit(display)) });
    }
#endif
    return {};
}

void prepare_frames()
{
#if defined(Q_OS_LINUX)
    // A variable set to an empty value still counts as set and is kept.
    for (const auto& [variable, value] : { std::pair("QT_QPA_UPDATE_IDLE_TIME", "0"), std::pair("QT_XCB_NO_MITSHM", "1") })
        if (!qEnvironmentVariableIsSet(variable))
            qputenv(variable, QByteArray(value));
#endif
}

} // namespace ui
