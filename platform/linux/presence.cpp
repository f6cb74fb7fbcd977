// Presence on Linux: the time since the last input from the X server's screen-saver extension
// (one round trip through xcb, on the reading thread), and the screen lock, sleep and another user's
// session at the console (this session no longer active) from logind on the system bus, followed by signals on a small thread of their own so that a read costs no
// bus call. Either is left out where it is missing (no X server, no logind), silently.
#include "../presence.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QThread>
#include <QUuid>
#include <QVariantMap>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace platform::presence {

namespace {

const QString LOGIN1 = QStringLiteral("org.freedesktop.login1");
const QString MANAGER_PATH = QStringLiteral("/org/freedesktop/login1");
const QString MANAGER = QStringLiteral("org.freedesktop.login1.Manager");
const QString SESSION = QStringLiteral("org.freedesktop.login1.Session");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int CALL_TIMEOUT_MS = 1000;

// The X server's idle time.
class XIdle {
public:
    XIdle()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        int screen_number = 0;
        m_c = xcb_connect(nullptr, &screen_number);
        if (xcb_connection_has_error(m_c)) {
            close();
            return;
        }
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_screensaver_id);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screen_number && it.rem; ++i)
            xcb_screen_next(&it);
        if (!ext || !ext->present || !it.rem) {
            close();
            return;
        }
        m_root = it.data->root;
    }
    ~XIdle() { close(); }
    XIdle(const XIdle&) = delete;
    XIdle& operator=(const XIdle&) = delete;

    bool available() const { return m_c != nullptr; }

    // Until then, the idle time is the one read last plus the time since.
    void estimate_until(std::chrono::steady_clock::time_point until) { m_estimate_until = until; }

    bool estimating() const { return m_read && std::chrono::steady_clock::now() < m_estimate_until; }

    std::optional<std::chrono::seconds> idle()
    {
        if (!m_c)
            return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (estimating())
            return std::chrono::duration_cast<std::chrono::seconds>(m_read->second + (now - m_read->first));
        std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> reply(
            xcb_screensaver_query_info_reply(m_c, xcb_screensaver_query_info(m_c, m_root), nullptr), &std::free);
        if (!reply) {
            // The server went away: no idle time from now on.
            if (xcb_connection_has_error(m_c))
                close();
            return std::nullopt;
        }
        m_read = { now, std::chrono::milliseconds(reply->ms_since_user_input) };
        m_estimate_until = {};
        return std::chrono::duration_cast<std::chrono::seconds>(m_read->second);
    }

private:
    void close()
    {
        if (m_c)
            xcb_disconnect(m_c);
        m_c = nullptr;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::optional<std::pair<std::chrono::steady_clock::time_point, std::chrono::milliseconds>> m_read; // when, and what
    std::chrono::steady_clock::time_point m_estimate_until {};
};

// Receives logind's signals on the watcher thread.
class LogindReceiver : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> locked { false };
    std::atomic<bool> asleep { false };
    std::atomic<bool> active { true }; // false: another session has the seat (user switching)

public slots:
    void prepare_for_sleep(bool starting) { asleep = starting; }
    void properties_changed(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface != SESSION)
            return;
        if (changed.contains(QStringLiteral("LockedHint")))
            locked = changed.value(QStringLiteral("LockedHint")).toBool();
        if (changed.contains(QStringLiteral("Active")))
            active = changed.value(QStringLiteral("Active")).toBool();
    }
};

class Logind {
public:
    Logind() : m_name(QStringLiteral("attentivore-presence-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // By its address, read now (the bus library would keep the first one it saw for the
        // life of the process).
        QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        if (address.isEmpty())
            address = QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_name));
        if (!m_bus->isConnected() || !m_bus->interface() || !m_bus->interface()->isServiceRegistered(LOGIN1).value()) {
            m_bus.reset();
            QDBusConnection::disconnectFromBus(m_name);
            return;
        }
        m_receiver = std::make_unique<LogindReceiver>();
        m_receiver->moveToThread(&m_thread);
        m_bus->connect(LOGIN1, MANAGER_PATH, MANAGER, QStringLiteral("PrepareForSleep"), m_receiver.get(), SLOT(prepare_for_sleep(bool)));
        m_session = session_path();
        if (!m_session.isEmpty()) {
            m_bus->connect(LOGIN1, m_session, PROPERTIES, QStringLiteral("PropertiesChanged"), m_receiver.get(),
                           SLOT(properties_changed(QString, QVariantMap, QStringList)));
            // Read once; changes arrive as signals from now on. A property that can't be read
            // keeps its default: not locked, active.
            if (const auto hint = property(QStringLiteral("LockedHint")))
                m_receiver->locked = *hint;
            if (const auto active = property(QStringLiteral("Active")))
                m_receiver->active = *active;
        }
        m_thread.start();
    }
    ~Logind()
    {
        if (!m_bus)
            return;
        m_thread.quit();
        m_thread.wait();
        m_receiver.reset();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_name);
    }
    Logind(const Logind&) = delete;
    Logind& operator=(const Logind&) = delete;

    bool available() const { return m_bus != nullptr; }
    bool locks() const { return !m_session.isEmpty(); }
    bool locked() const { return m_receiver && m_receiver->locked; }
    bool asleep() const { return m_receiver && m_receiver->asleep; }
    bool switched_out() const { return m_receiver && !m_receiver->active; }

    // An inhibitor that blocks going idle (a player keeping the screen on).
    bool idle_blocked() const
    {
        if (!m_bus)
            return false;
        const QDBusMessage reply =
            m_bus->call(QDBusMessage::createMethodCall(LOGIN1, MANAGER_PATH, MANAGER, QStringLiteral("ListInhibitors")), QDBus::Block,
                        CALL_TIMEOUT_MS);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        bool blocked = false;
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            if (mode == QLatin1String("block") && what.split(QLatin1Char(':')).contains(QLatin1String("idle")))
                blocked = true;
        }
        list.endArray();
        return blocked;
    }

private:
    std::optional<bool> property(const QString& name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(LOGIN1, m_session, PROPERTIES, QStringLiteral("Get"));
        get << SESSION << name;
        const QDBusMessage reply = m_bus->call(get, QDBus::Block, CALL_TIMEOUT_MS);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
    }

    // This session's object: by XDG_SESSION_ID, else by this process.
    QString session_path() const
    {
        QDBusMessage call;
        if (const QString id = qEnvironmentVariable("XDG_SESSION_ID"); !id.isEmpty()) {
            call = QDBusMessage::createMethodCall(LOGIN1, MANAGER_PATH, MANAGER, QStringLiteral("GetSession"));
            call << id;
        } else {
            call = QDBusMessage::createMethodCall(LOGIN1, MANAGER_PATH, MANAGER, QStringLiteral("GetSessionByPID"));
            call << uint(::getpid());
        }
        const QDBusMessage reply = m_bus->call(call, QDBus::Block, CALL_TIMEOUT_MS);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
    }

    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
    std::unique_ptr<LogindReceiver> m_receiver;
    QThread m_thread;
    QString m_session;
};

class LinuxSource final : public Source {
public:
    Reading read() override
    {
        const bool estimated = m_x.estimating();
        return Reading { m_x.idle(), m_logind.locked(), m_logind.asleep(), m_logind.switched_out(), estimated };
    }
    bool playback() override { return m_logind.idle_blocked(); }
    void idle_unneeded_for(std::chrono::milliseconds for_a_while) override
    {
        m_x.estimate_until(std::chrono::steady_clock::now() + for_a_while);
    }
    QStringList in_use() const override
    {
        QStringList out;
        if (m_x.available())
            out << QStringLiteral("input idle time (X11 screen saver)");
        if (m_logind.available())
            out << (m_logind.locks() ? QStringLiteral("screen lock, user switching and sleep (logind)") : QStringLiteral("sleep (logind)"));
        return out;
    }

private:
    XIdle m_x;
    Logind m_logind;
};

} // namespace

std::unique_ptr<Source> system_source() { return std::make_unique<LinuxSource>(); }

} // namespace platform::presence

#include "presence.moc"
