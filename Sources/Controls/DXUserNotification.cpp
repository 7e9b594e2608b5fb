/*
 * Sends desktop notifications as Notify calls on the session bus, unless a test deliverer has been
 * set. In that case the deliverer takes every delivery and isAvailable answers true.
 */
#include "DXUserNotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

// A function-local static, so the test hook starts empty and lives for the whole program.
DXUserNotificationCenter::Deliverer& testDeliverer() {
    static DXUserNotificationCenter::Deliverer deliverer;
    return deliverer;
}

const QString Service = QStringLiteral("org.freedesktop.Notifications");

} // namespace

bool DXUserNotificationCenter::isAvailable() {
    if (testDeliverer()) {
        return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    // Notification daemons are usually started on demand, so an activatable name counts.
    const auto registered = bus.interface()->isServiceRegistered(Service);
    if (registered.isValid() && registered.value()) {
        return true;
    }
    const auto activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

void DXUserNotificationCenter::deliverNotification(const DXUserNotification& notification) {
    if (testDeliverer()) {
        testDeliverer()(notification);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/Notifications"),
                                                          Service, QStringLiteral("Notify"));
    QVariantMap hints;
    if (!notification.soundName.isEmpty()) {
        // The desktop plays its own default sound for this hint.
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    }
    // Arguments follow the order of the freedesktop Notify method: application name, 0 to replace
    // no earlier notice, no icon, title as summary, subtitle as body, no actions, the hints, and
    // -1 for the server's own expiry time.
    message << QCoreApplication::applicationName() << quint32(0) << QString() << notification.title
            << notification.subtitle << QStringList() << hints << qint32(-1);
    // No reply is awaited, so a failed call goes unnoticed here.
    bus.asyncCall(message);
}

void DXUserNotificationCenter::setDelivererForTesting(Deliverer deliverer) { testDeliverer() = std::move(deliverer); }
