#pragma once

#include "Object.h"
#include "Observation.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class ObservingOption {
    New = 0x1,     // the change carries the new value
    Old = 0x2,     // the change carries the old value
    Initial = 0x4, // the callback runs once at registration with the current value
    Prior = 0x8,   // the callback also runs before each change (Change::isPrior)
};
Q_DECLARE_FLAGS(ObservingOptions, ObservingOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(ObservingOptions)

using ChangeCallback = std::function<void(const Change&)>;
using ValueCallback = std::function<void(const QVariant& oldValue, const QVariant& newValue)>;

// Observes the value at `keyPath` ("a.b.c") from `root`. Every object along the path is
// watched: when a middle object is replaced the observation moves to the new one, and when
// one is destroyed or becomes null the value becomes nil. Objects on the path may be
// platform::Objects (announced changes, with prior notifications and to-many kinds) or plain
// QObjects (properties with a NOTIFY signal). The callback runs on the thread that changed
// the value. The observation lasts as long as the returned handle.
Observation observe(QObject* root, const QString& keyPath, ObservingOptions options, ChangeCallback callback);
// The same with old and new values only; prior notifications do not reach this form.
Observation observe(QObject* root, const QString& keyPath, ObservingOptions options, ValueCallback callback);

// Relays the NOTIFY signal of a plain QObject's property (any signature) to a function.
// One per watched object and key; deleting it disconnects.
class PropertyNotifyRelay : public QObject {
    Q_OBJECT
public:
    explicit PropertyNotifyRelay(std::function<void()> onNotify) : m_onNotify(std::move(onNotify)) {}

public slots:
    void notified() {
        // A copy: the relay may be deleted by what the call does.
        const auto onNotify = m_onNotify;
        onNotify();
    }

private:
    std::function<void()> m_onNotify;
};

// The machinery behind observe(): one node per key of the path.
class KeyPathObserver : public std::enable_shared_from_this<KeyPathObserver> {
public:
    KeyPathObserver(QObject* root, const QString& keyPath, ObservingOptions options, ChangeCallback callback);
    ~KeyPathObserver();

    void start();
    void stop();

    // Watches the NOTIFY signal of `key` on the plain QObject `object`; null relay when
    // the property has no NOTIFY signal.
    static std::unique_ptr<PropertyNotifyRelay> watchProperty(QObject* object, const QString& key,
                                                              std::function<void()> onNotify);

private:
    struct Node {
        QString key;
        QPointer<QObject> object;
        QPointer<Object> observable; // set when object is a platform::Object
        quint64 keyObserverId = 0;
        std::unique_ptr<PropertyNotifyRelay> relay;        // notify signal of a plain object
        std::unique_ptr<PropertyNotifyRelay> destroyWatch; // destroyed() of the object
    };

    void attachFrom(size_t index);
    void detachFrom(size_t index);
    QVariant currentValue() const;
    void nodeWillChange(size_t index, const Change& change);
    void nodeDidChange(size_t index, const Change& change);
    void objectDestroyed(size_t index);
    void deliver(Change change);
    void beginDelivery();
    void endDelivery();

    QPointer<QObject> m_root;
    ObservingOptions m_options;
    ChangeCallback m_callback;
    // Guards the nodes and the cached value: changes may arrive on a worker thread while
    // the owner cancels on the main thread. Callbacks run without it.
    mutable QRecursiveMutex m_mutex;
    std::vector<Node> m_nodes;
    QVariant m_cached;
    std::atomic<bool> m_stopped{false};
    int m_delivering = 0;
    // Relays detached while one of them is delivering: freed after the delivery ends.
    std::vector<std::unique_ptr<PropertyNotifyRelay>> m_retired;
};

} // namespace platform
