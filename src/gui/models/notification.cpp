/*
 * Makes notification records, names their types and orders them, with a counter shared by every
 * call of make breaking ties between equal timestamps.
 */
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
    // Fixes the offset in the value, so a later change of the system's zone leaves this local time
    // as it was.
    n.timestamp = now.toOffsetFromUtc(now.offsetFromUtc());
    n.title = std::move(title);
    n.message = std::move(message);
    n.read = false;
    n.notification_type = type;
    // Relaxed order is enough, since callers need only distinct numbers; counting from 1 leaves
    // the default 0 to records built otherwise.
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

} // namespace gui::models::notification
