#pragma once

#include "Notification.h"
#include "Observation.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

// Named notifications. Observers register for one name (or every name, with an empty name)
// and optionally for one sender; a post calls the matching observers synchronously on the
// posting thread, in the order they registered. Registration, removal and posting are
// thread-safe, and an observer may remove itself or others while a post is delivered
// (removed observers are not called any more).
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // Registers `callback` on behalf of `observer`: it stays until removeObserver(observer)
    // or until `observer` is destroyed. An empty name matches every name; a null object
    // matches every sender.
    void addObserver(QObject* observer, const QString& name, const QObject* object, Callback callback);

    // Registers `callback` for as long as the returned handle lives.
    Observation addObserverForName(const QString& name, const QObject* object, Callback callback);

    // Removes every registration of `observer`, or those for `name` (empty: any) and
    // `object` (null: any).
    void removeObserver(const QObject* observer);
    void removeObserver(const QObject* observer, const QString& name, const QObject* object);

    void postNotification(const Notification& notification);
    void postNotificationName(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

    // Posts from the main thread's event loop on a later turn: for workers whose observers
    // touch the model or widgets. Dropped when `object` is destroyed before then.
    void postNotificationNameOnMainThread(const QString& name, QObject* object = nullptr,
                                          const QVariantMap& userInfo = {});

    // Number of registrations (for tests and diagnostics).
    int observerCount() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace platform
