// X11 through xcb: the root window's _NET_ACTIVE_WINDOW (set by the window manager), then that
// window's WM_CLASS class, else the name of the process in its _NET_WM_PID; with the window's
// process and title (_NET_WM_NAME, else WM_NAME), which the page reader looks for. One connection per
// thread, made anew when lost (xcb never ends the program over a lost connection); a read is a
// few round trips and starts no process.
#include "platform/front_app.h"

#include "platform/linux/page_atspi.h"

#include <QFile>
#include <QFileInfo>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace platform {

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t active = XCB_NONE;
    xcb_atom_t pid = XCB_NONE;
    xcb_atom_t wm_name = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    xcb_window_t last = XCB_NONE; // the window in front at the last read
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_NONE;
}

// A property asked for: its request goes out at once, and its answer is waited for when taken,
// so that several asked for together cost one round trip to the server.
struct Asked {
    xcb_get_property_cookie_t cookie;
    xcb_atom_t type;
};

Asked ask(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint32_t longs)
{
    return { xcb_get_property(c, 0, w, name, type, 0, longs), type };
}

// A property's bytes, or nothing when the window has none of that type.
std::optional<QByteArray> take(xcb_connection_t* c, const Asked& asked)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, asked.cookie, nullptr), &std::free);
    if (!reply || reply->type != asked.type)
        return std::nullopt;
    // The length is in bytes, whatever the format.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

std::optional<uint32_t> take_cardinal(xcb_connection_t* c, const Asked& asked)
{
    const auto bytes = take(c, asked);
    if (!bytes || bytes->size() != 4)
        return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, bytes->constData(), 4);
    return value;
}

std::optional<uint32_t> cardinal(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    return take_cardinal(c, ask(c, w, name, type, 1));
}

Connection* connection()
{
    thread_local std::unique_ptr<Connection> made;
    if (made && !xcb_connection_has_error(made->c))
        return made.get();
    made.reset();
    auto fresh = std::make_unique<Connection>();
    int screen_number = 0;
    fresh->c = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(fresh->c))
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(fresh->c));
    for (int i = 0; i < screen_number && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return nullptr;
    fresh->root = it.data->root;
    fresh->active = atom(fresh->c, "_NET_ACTIVE_WINDOW");
    fresh->pid = atom(fresh->c, "_NET_WM_PID");
    fresh->wm_name = atom(fresh->c, "_NET_WM_NAME");
    fresh->utf8 = atom(fresh->c, "UTF8_STRING");
    made = std::move(fresh);
    return made.get();
}

} // namespace

bool front_app_in_process() { return true; }

NameSystem name_system() { return NameSystem::Linux; }

void watch_front_app() {}

namespace {

// Under Wayland the X server (if any) names no active window: the accessibility bus tells the
// window last activated; "Unknown" when none on the bus is active. Nothing outside Wayland.
std::optional<FrontApp> wayland_front_app()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::nullopt;
    const auto activated = atspi::last_activated();
    if (!activated || activated->app.isEmpty())
        return FrontApp(QStringLiteral("Unknown"));
    // Named as its process is: a window that says it is a browser, or a focus application, is
    // taken at its word only when its program is that application.
    QString program, comm;
    if (activated->pid > 0) {
        program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(activated->pid))).fileName();
        QFile file(QStringLiteral("/proc/%1/comm").arg(activated->pid));
        if (file.open(QIODevice::ReadOnly))
            comm = QString::fromLocal8Bit(file.read(64)).trimmed();
    }
    const QString name = activated_app_name(activated->app, program, comm);
    FrontApp out(name);
    out.window = { activated->id, activated->pid, activated->title, name };
    return out;
}

// A window title longer than this is cut: the page reader compares only its start.
constexpr uint32_t TITLE_LONGS = 1024;

// The four properties read of the window in front.
struct WindowAsked {
    Asked pid, title, old_title, wm_class;
    void discard(xcb_connection_t* c) const
    {
        for (const Asked& a : { pid, title, old_title, wm_class })
            xcb_discard_reply(c, a.cookie.sequence);
    }
};

WindowAsked ask_window(const Connection& conn, xcb_window_t w)
{
    xcb_connection_t* c = conn.c;
    return { ask(c, w, conn.pid, XCB_ATOM_CARDINAL, 1), ask(c, w, conn.wm_name, conn.utf8, TITLE_LONGS),
             ask(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, TITLE_LONGS), ask(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256) };
}

// One read on a connection; nothing when the connection failed meanwhile.
std::optional<FrontApp> read_on(Connection& conn)
{
    xcb_connection_t* c = conn.c;
    QString name;
    FrontWindow front;
    // The window in front, and the properties of the one that was: most cycles find the same
    // window, and then the whole read is one round trip to the server.
    const Asked asked_active = ask(c, conn.root, conn.active, XCB_ATOM_WINDOW, 1);
    const xcb_window_t guessed_window = conn.last;
    std::optional<WindowAsked> guessed;
    if (guessed_window != XCB_NONE)
        guessed = ask_window(conn, guessed_window);
    const auto window = take_cardinal(c, asked_active);
    conn.last = window ? *window : XCB_NONE;
    // Another window: the guess's answers are dropped as they come.
    if (guessed && conn.last != guessed_window) {
        guessed->discard(c);
        guessed.reset();
    }
    if (window && *window != XCB_NONE) {
        front.id = *window;
        const WindowAsked asked = guessed ? *guessed : ask_window(conn, *window);
        const auto pid = take_cardinal(c, asked.pid);
        if (pid)
            front.pid = *pid;
        const auto title = take(c, asked.title);
        const auto old_title = take(c, asked.old_title);
        if (title)
            front.title = QString::fromUtf8(*title);
        else if (old_title)
            front.title = QString::fromLatin1(*old_title);
        // WM_CLASS is "instance\0Class\0": the class names the application.
        if (const auto wm_class = take(c, asked.wm_class)) {
            const QList<QByteArray> parts = wm_class->split('\0');
            if (parts.size() >= 2)
                name = QString::fromLocal8Bit(parts[1]);
        }
        if (name.isEmpty() && pid) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(*pid));
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        }
    }
    if (xcb_connection_has_error(c))
        return std::nullopt;
    if (!window || *window == XCB_NONE)
        if (auto wayland = wayland_front_app())
            return wayland;
    FrontApp out(name.isEmpty() ? QStringLiteral("Unknown") : name);
    front.app = name;
    out.window = front;
    return out;
}

} // namespace

std::optional<QRect> front_window_bounds()
{
    Connection* conn = connection();
    if (!conn)
        return std::nullopt;
    xcb_connection_t* c = conn->c;
    const auto window = cardinal(c, conn->root, conn->active, XCB_ATOM_WINDOW);
    if (!window || *window == XCB_NONE)
        return std::nullopt;
    // Its size, and where its origin is on the root window (the window manager's frame may hold
    // it), asked for together.
    const auto geometry = xcb_get_geometry(c, *window);
    const auto origin = xcb_translate_coordinates(c, *window, conn->root, 0, 0);
    using Geometry = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>;
    const Geometry g(xcb_get_geometry_reply(c, geometry, nullptr), &std::free);
    using Place = std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)>;
    const Place at(xcb_translate_coordinates_reply(c, origin, nullptr), &std::free);
    if (!g || !at || g->width == 0 || g->height == 0)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, g->width, g->height);
}

std::expected<FrontApp, QString> read_front_app()
{
    // A connection found lost is made anew once, at once (the X server was restarted).
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection* conn = connection();
        if (!conn && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return *wayland_front_app();
        if (!conn)
            return std::unexpected(QStringLiteral("cannot connect to the X server (DISPLAY=%1)").arg(qEnvironmentVariable("DISPLAY")));
        if (auto app = read_on(*conn))
            return std::move(*app);
    }
    return std::unexpected(QStringLiteral("the connection to the X server was lost"));
}

} // namespace platform
