/*
 * Keeps registrations in a vector in registration order, each a shared Entry with a name filter,
 * an optional sender filter, an optional owning observer and a callback. A post copies the
 * matching entries under the mutex and calls them without it, skipping any whose alive flag a
 * removal has cleared meanwhile. Entries from addObserver go when their observer emits destroyed;
 * entries from addObserverForName go when the Observation handle runs its closure. Deferred
 * closures hold only a weak_ptr to Impl, so one that outlives the centre does nothing.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <vector>

namespace platform {

namespace {

struct Entry {
    // Unique per centre, starting at 1; Observation handles remove their entry by this id.
    quint64 id = 0;
    QString name;
    // The sender filter is compared by address; the guard tells whether that sender still
    // exists, so that a later object at the same address does not match.
    const QObject* sender = nullptr;
    QPointer<const QObject> senderGuard;
    // Null for entries made by addObserverForName, so removeObserver never reaches them.
    const QObject* observer = nullptr;
    NotificationCenter::Callback callback;
    // Atomic because postNotification reads it without the mutex while another thread may clear it
    // in removeLocked.
    std::atomic<bool> alive{true};

    // An empty name passes every name. Once a filtered sender is destroyed, the entry never
    // matches again, even for a new object at that address.
    bool matches(const Notification& notification) const {
        if (!name.isEmpty() && name != notification.name) {
            return false;
        }
        if (sender) {
            return notification.object == sender && !senderGuard.isNull();
        }
        return true;
    }
};

} // namespace

struct NotificationCenter::Impl {
    mutable QMutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    // One destroyed-signal connection per observer that still has entries, however many times it
    // registered.
    QHash<const QObject*, QMetaObject::Connection> observerWatches;
    quint64 nextId = 1;

    ~Impl() {
        for (const auto& connection : std::as_const(observerWatches)) {
            QObject::disconnect(connection);
        }
    }

    // The entry is filled outside the lock; only the id and the append, which fix delivery order,
    // happen under it.
    std::shared_ptr<Entry> add(const QString& name, const QObject* object, const QObject* observer, Callback callback) {
        auto entry = std::make_shared<Entry>();
        entry->name = name;
        entry->sender = object;
        entry->senderGuard = object;
        entry->observer = observer;
        entry->callback = std::move(callback);
        QMutexLocker lock(&mutex);
        entry->id = nextId++;
        entries.push_back(entry);
        return entry;
    }

    // Removes the entries chosen by `pick`; the caller holds the mutex.
    template <typename Pick>
    void removeLocked(Pick pick) {
        std::vector<std::shared_ptr<Entry>> kept;
        kept.reserve(entries.size());
        for (auto& entry : entries) {
            if (pick(*entry)) {
                // Posts that already copied this entry check the flag and skip it instead of
                // calling a removed callback.
                entry->alive = false;
            } else {
                kept.push_back(std::move(entry));
            }
        }
        // Kept entries keep their relative order, so delivery stays in registration order.
        entries.swap(kept);
        // Stop watching observers that have no registration left.
        for (auto it = observerWatches.begin(); it != observerWatches.end();) {
            const QObject* watched = it.key();
            const bool used = std::any_of(entries.begin(), entries.end(),
                                          [watched](const auto& entry) { return entry->observer == watched; });
            if (used) {
                ++it;
            } else {
                QObject::disconnect(it.value());
                it = observerWatches.erase(it);
            }
        }
    }
};

NotificationCenter::NotificationCenter() : d(std::make_shared<Impl>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, const QObject* object, Callback callback) {
    // A null observer asserts in debug builds and is otherwise ignored.
    Q_ASSERT(observer);
    if (!observer) {
        return;
    }
    d->add(name, object, observer, std::move(callback));
    QMutexLocker lock(&d->mutex);
    // Only an observer's first registration installs the watch.
    if (!d->observerWatches.contains(observer)) {
        std::weak_ptr<Impl> weak = d;
        // Direct: the observer may die on any thread, and its registrations must go before
        // the next post can reach them.
        d->observerWatches.insert(observer, QObject::connect(
                                                observer, &QObject::destroyed, observer,
                                                [weak, observer] {
                                                    if (auto impl = weak.lock()) {
                                                        QMutexLocker lock(&impl->mutex);
                                                        impl->removeLocked([observer](const Entry& entry) {
                                                            return entry.observer == observer;
                                                        });
                                                    }
                                                },
                                                Qt::DirectConnection));
    }
}

Observation NotificationCenter::addObserverForName(const QString& name, const QObject* object, Callback callback) {
    // Registered with no observer; the entry lives until the returned handle runs the closure
    // below.
    auto entry = d->add(name, object, nullptr, std::move(callback));
    std::weak_ptr<Impl> weak = d;
    const quint64 id = entry->id;
    // Captures only the id and a weak_ptr, so running it after the centre is gone, or a second
    // time, does nothing.
    return Observation([weak, id] {
        if (auto impl = weak.lock()) {
            QMutexLocker lock(&impl->mutex);
            impl->removeLocked([id](const Entry& entry) { return entry.id == id; });
        }
    });
}

void NotificationCenter::removeObserver(const QObject* observer) {
    if (!observer) {
        return;
    }
    QMutexLocker lock(&d->mutex);
    d->removeLocked([observer](const Entry& entry) { return entry.observer == observer; });
}

void NotificationCenter::removeObserver(const QObject* observer, const QString& name, const QObject* object) {
    if (!observer) {
        return;
    }
    QMutexLocker lock(&d->mutex);
    // Entries registered for any sender stay when `object` is given: removeObserver(obs, "x", s)
    // keeps obs's "x" entry with null sender, since null differs from s.
    d->removeLocked([&](const Entry& entry) {
        return entry.observer == observer && (name.isEmpty() || entry.name == name)
               && (!object || entry.sender == object);
    });
}

void NotificationCenter::postNotification(const Notification& notification) {
    // The shared_ptr copies keep each entry alive through delivery even if it is removed
    // meanwhile.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        QMutexLocker lock(&d->mutex);
        for (const auto& entry : d->entries) {
            if (entry->matches(notification)) {
                matching.push_back(entry);
            }
        }
    }
    // Called without the lock, so callbacks may post, register and remove.
    for (const auto& entry : matching) {
        // Checked before each call, so a callback that removes an observer later in this list
        // stops it being called in this post.
        if (entry->alive) {
            entry->callback(notification);
        }
    }
}

void NotificationCenter::postNotificationName(const QString& name, QObject* object, const QVariantMap& userInfo) {
    postNotification(Notification{name, object, userInfo});
}

void NotificationCenter::postNotificationNameOnMainThread(const QString& name, QObject* object,
                                                          const QVariantMap& userInfo) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    std::weak_ptr<Impl> weak = d;
    QPointer<QObject> guard(object);
    // Separates a post that never had an object, which is still delivered, from one whose object
    // has since been destroyed, which is dropped.
    const bool hadObject = object != nullptr;
    QMetaObject::invokeMethod(
        app,
        [this, weak, guard, hadObject, name, userInfo] {
            // Runs on the application's thread; `this` is used only after the weak_ptr shows the
            // centre's Impl still exists.
            if (weak.expired() || (hadObject && guard.isNull())) {
                return;
            }
            postNotificationName(name, guard.data(), userInfo);
        },
        Qt::QueuedConnection);
}

int NotificationCenter::observerCount() const {
    QMutexLocker lock(&d->mutex);
    // Counts registrations, not observers: one observer registered for three names counts three,
    // and addObserverForName handles count too.
    return static_cast<int>(d->entries.size());
}

} // namespace platform
