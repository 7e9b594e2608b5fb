#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// A notice to the user from outside the application's windows (the desktop's notification
// bubble), with a title, an optional subtitle, when it is delivered and a sound name.
struct DXUserNotification {
    QString title;
    QString subtitle;
    QDateTime deliveryDate;
    QString soundName;
};

// Delivers user notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Main thread only.
class DXUserNotificationCenter {
public:
    // Whether notifications can be delivered now (a session bus with the service).
    static bool isAvailable();
    // Sends it without waiting for an answer; nothing happens when the service is absent.
    static void deliverNotification(const DXUserNotification& notification);

    // Tests replace the delivery (and what isAvailable answers); null restores the service.
    using Deliverer = std::function<void(const DXUserNotification&)>;
    static void setDelivererForTesting(Deliverer deliverer);
};
