#include "gui/models/notification.h"

#include "utils/output.h"

#include <atomic>

namespace gui::models::notification {

QString to_string(NotificationType type)
{
    switch (type) {
    case NotificationType::Achievement: return QStringLiteral("Achievement");
    case NotificationType::Warning: return QStringLiteral("Warning");
    case NotificationType::Info: return QStringLiteral("Info");
    case NotificationType::Tip: return QStringLiteral("Tip");
    }
    return {};
}

Notification Notification::make(QString title, QString message, NotificationType type)
{
    const QDateTime now = QDateTime::currentDateTime();
    Notification n;
    n.id = QUuid::createUuid();
    n.timestamp = now.toOffsetFromUtc(now.offsetFromUtc());
    n.title = std::move(title);
    n.message = std::move(message);
    n.read = false;
    n.notification_type = type;
    static std::atomic<std::uint64_t> next_sequence { 1 };
    n.sequence = next_sequence.fetch_add(1, std::memory_order_relaxed);
    return n;
}

bool Notification::newer(const Notification& a, const Notification& b)
{
    if (a.timestamp != b.timestamp)
        return a.timestamp > b.timestamp;
    return a.sequence > b.sequence;
}

QString Notification::debug() const
{
    using utils::output::quoted;
    return QStringLiteral("Notification { id: %1, timestamp: %2, title: %3, message: %4, read: %5, notification_type: %6 }")
        .arg(id.toString(QUuid::WithoutBraces), timestamp.toString(Qt::ISODateWithMs), quoted(title), quoted(message),
             utils::output::bool_text(read), to_string(notification_type));
}

} // namespace gui::models::notification
