// Notifications through org.freedesktop.Notifications on the session bus: they reach the desktop
// whether or not it has a tray.
#include "../notify.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

namespace platform {

bool status_item_monochrome() { return false; }

bool status_item_markup() { return true; }

bool status_item_click_opens_menu() { return false; }
bool activation_shows_window() { return false; }

void prepare_status_item()
{
    // The same connection the status item's check then finds made, while the window is built.
    QThreadPool::globalInstance()->start([] { (void)QDBusConnection::sessionBus().isConnected(); });
}

bool send_notification(const QString& summary, const QString& body)
{
    // By its address, read now (the bus library would keep the first one it saw).
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return false;
    static const QString name = QStringLiteral("attentivore-notifications");
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << QStringLiteral("Attentivore") << uint(0) << QString() << summary << body.toHtmlEscaped() << QStringList() << QVariantMap() << int(-1);
    return bus.send(notify);
}

} // namespace platform

namespace platform::notifications {

// The desktop's service asks no leave.
std::shared_ptr<Centre> system_centre() { return nullptr; }

} // namespace platform::notifications
