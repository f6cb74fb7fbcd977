#pragma once

// The plain D-Bus calls the Linux page reader and the activation watcher share: the accessibility
// bus's names, one limited call, and the replies they read. Internal to platform/linux.

#include "page_atspi.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform::atspi {

inline const QString A11Y_BUS_SERVICE = QStringLiteral("org.a11y.Bus");
inline const QString A11Y_BUS_PATH = QStringLiteral("/org/a11y/bus");
inline const QString STATUS = QStringLiteral("org.a11y.Status");
inline const QString REGISTRY = QStringLiteral("org.a11y.atspi.Registry");
inline const QString ROOT = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString ACCESSIBLE = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString DOCUMENT = QStringLiteral("org.a11y.atspi.Document");
inline const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");

inline constexpr uint RELATION_EMBEDS = 13;
inline constexpr uint STATE_ACTIVE = 1;

// The time the next call may take when all of them share `deadline`: what is left of it, at most
// one call's limit.
inline int call_budget(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return int(std::clamp<qint64>(left, 0, CALL_LIMIT_MS));
}

inline QDBusMessage call_on(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                            const QString& method, const QVariantList& args = {}, int limit = CALL_LIMIT_MS)
{
    // No time left: no call at all.
    if (limit <= 0)
        return QDBusMessage::createError(QDBusError::Timeout, QStringLiteral("no time left for the call"));
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, limit);
}

// The replies' types. Whatever sits on the bus may answer with any type at all, and reading a
// reply as a type it is not can crash the reader: a reply is read only when it has the type
// asked for, and any other reads as no answer.
namespace signature {
inline constexpr char REFS[] = "a(so)"; // references to accessible objects
inline constexpr char RELATIONS[] = "a(ua(so))";
inline constexpr char ATTRIBUTES[] = "a{ss}";
inline constexpr char STATES[] = "au";
inline constexpr char PROPERTY[] = "v";
inline constexpr char TEXT[] = "s";
inline constexpr char NUMBER[] = "u";
} // namespace signature

inline bool ok(const QDBusMessage& reply, const char* type)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.signature() == QLatin1StringView(type);
}

inline QVariant property_of(const QDBusMessage& reply)
{
    return ok(reply, signature::PROPERTY) ? reply.arguments().at(0).value<QDBusVariant>().variant() : QVariant();
}

struct Ref {
    QString service;
    QString path;
};

// a(so): references to accessible objects (a reply checked to be of that type).
inline QList<Ref> refs_of(const QDBusArgument& arg)
{
    QList<Ref> out;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        out.push_back({ service, path.path() });
    }
    arg.endArray();
    return out;
}

// An object's name; none when it could not be read (no answer in time, or not a text).
inline std::optional<QString> name_of(const QDBusConnection& bus, const QString& service, const QString& path, int limit = CALL_LIMIT_MS)
{
    const QVariant name = property_of(call_on(bus, service, path, PROPERTIES, QStringLiteral("Get"), { ACCESSIBLE, QStringLiteral("Name") }, limit));
    if (name.typeId() != QMetaType::QString)
        return std::nullopt;
    return name.toString();
}

inline qint64 pid_of(const QDBusConnection& bus, const QString& service, int limit = CALL_LIMIT_MS)
{
    const QDBusMessage reply = call_on(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), { service }, limit);
    return ok(reply, signature::NUMBER) ? reply.arguments().at(0).toLongLong() : 0;
}

inline bool active(const QDBusConnection& bus, const QString& service, const QString& path, int limit = CALL_LIMIT_MS)
{
    const QDBusMessage state = call_on(bus, service, path, ACCESSIBLE, QStringLiteral("GetState"), {}, limit);
    if (!ok(state, signature::STATES))
        return false;
    const auto bits = qdbus_cast<QList<uint>>(state.arguments().at(0));
    return !bits.isEmpty() && (bits.at(0) & (1u << STATE_ACTIVE));
}

} // namespace platform::atspi
