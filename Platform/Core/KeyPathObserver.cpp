/*
 * Watches a dotted key path from a root QObject and reports changes of the value at its end.
 * observe() builds a shared KeyPathObserver with one node per key, and start() walks the path,
 * hooking each object. Platform Objects are hooked through key observers, plain QObjects through a
 * relay on the property's NOTIFY signal, and middle objects also through destroyed(). A change at
 * a node rebuilds the nodes after it, refreshes the cached end value and hands the change to
 * deliver(), which filters it by the options. The returned handle stops the observer; the
 * callbacks hold only weak pointers.
 */
#include "KeyPathObserver.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutexLocker>

namespace platform {

// Returns an empty handle when the root is null, the path is empty or the callback is empty.
// Otherwise the handle's closure keeps the observer alive.
Observation observe(QObject* root, const QString& keyPath, ObservingOptions options, ChangeCallback callback) {
    if (!root || keyPath.isEmpty() || !callback) {
        return {};
    }
    auto observer = std::make_shared<KeyPathObserver>(root, keyPath, options, std::move(callback));
    // Must come after make_shared: attachFrom() calls weak_from_this(), which is empty until a
    // shared_ptr owns the object.
    observer->start();
    return Observation([observer] { observer->stop(); });
}

Observation observe(QObject* root, const QString& keyPath, ObservingOptions options, ValueCallback callback) {
    if (!callback) {
        return {};
    }
    // Prior changes are dropped here, so even with the Prior option this form gets one call per
    // change.
    return observe(root, keyPath, options, ChangeCallback([callback = std::move(callback)](const Change& change) {
                       if (!change.isPrior) {
                           callback(change.oldValue, change.newValue);
                       }
                   }));
}

KeyPathObserver::KeyPathObserver(QObject* root, const QString& keyPath, ObservingOptions options,
                                 ChangeCallback callback)
    : m_root(root), m_options(options), m_callback(std::move(callback)) {
    // Empty parts are kept, so "a..b" gives three nodes, the middle one with an empty key.
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        Node node;
        node.key = key;
        m_nodes.push_back(std::move(node));
    }
}

KeyPathObserver::~KeyPathObserver() { detachFrom(0); }

void KeyPathObserver::start() {
    Change initial;
    {
        QMutexLocker lock(&m_mutex);
        attachFrom(0);
        m_cached = currentValue();
        initial.newValue = m_cached;
    }
    // The Initial callback runs after the lock is released, like every other delivery.
    if (m_options.testFlag(ObservingOption::Initial)) {
        deliver(initial);
    }
}

void KeyPathObserver::stop() {
    QMutexLocker lock(&m_mutex);
    m_stopped = true;
    detachFrom(0);
}

std::unique_ptr<PropertyNotifyRelay> KeyPathObserver::watchProperty(QObject* object, const QString& key,
                                                                    std::function<void()> onNotify) {
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(key.toUtf8().constData());
    if (index < 0 || !meta->property(index).hasNotifySignal()) {
        return nullptr;
    }
    auto relay = std::make_unique<PropertyNotifyRelay>(std::move(onNotify));
    // The parameterless slot is found by its signature and connected through QMetaMethod, so it
    // can take a NOTIFY signal with any parameters.
    const QMetaMethod slot = relay->metaObject()->method(relay->metaObject()->indexOfSlot("notified()"));
    // Direct: observers run on the thread that changed the value.
    QObject::connect(object, meta->property(index).notifySignal(), relay.get(), slot, Qt::DirectConnection);
    return relay;
}

// Starts from the root, or from the value under the previous node's key, and for each node records
// the object, hooks it, then reads the key to reach the next object. Once an object is null, the
// later nodes stay empty. For example, for "a.b.c" with a null "a" on the root, only the root's
// "a" is watched.
void KeyPathObserver::attachFrom(size_t index) {
    std::weak_ptr<KeyPathObserver> weak = weak_from_this();
    QObject* object = index == 0 ? m_root.data() : nullptr;
    if (index > 0) {
        const Node& previous = m_nodes[index - 1];
        if (previous.object) {
            object = objectFromValue(valueForKey(previous.object, previous.key));
        }
    }
    for (size_t i = index; i < m_nodes.size(); ++i) {
        Node& node = m_nodes[i];
        node.object = object;
        if (!object) {
            continue;
        }
        if (i > 0) {
            // The root's end is the observation's owner's business; a middle object's end
            // makes the rest of the path nil.
            node.destroyWatch = std::make_unique<PropertyNotifyRelay>([weak, i] {
                if (auto self = weak.lock()) {
                    self->objectDestroyed(i);
                }
            });
            QObject::connect(object, &QObject::destroyed, node.destroyWatch.get(), &PropertyNotifyRelay::notified,
                             Qt::DirectConnection);
        }
        // Platform Objects report through a key observer, which gives prior notices and to-many
        // kinds. Plain QObjects can only signal after the fact, so their changes arrive as an
        // empty Change.
        if (auto* observable = qobject_cast<Object*>(object)) {
            node.observable = observable;
            node.keyObserverId = observable->addKeyObserver(
                node.key,
                [weak, i](const Change& change) {
                    if (auto self = weak.lock()) {
                        if (change.isPrior) {
                            self->nodeWillChange(i, change);
                        } else {
                            self->nodeDidChange(i, change);
                        }
                    }
                },
                true);
        } else {
            node.relay = watchProperty(object, node.key, [weak, i] {
                if (auto self = weak.lock()) {
                    self->nodeDidChange(i, Change{});
                }
            });
            if (!node.relay) {
                qWarning("platform::observe: %s announces no changes of \"%s\" (no NOTIFY signal)",
                         object->metaObject()->className(), qPrintable(node.key));
            }
        }
        // Only a middle node reads its key here; the last node has nothing below it.
        object = i + 1 < m_nodes.size() ? objectFromValue(valueForKey(object, node.key)) : nullptr;
    }
}

// Clears the nodes from index to the end. Relays are disconnected at once so they fire no more.
// During a delivery they are parked in m_retired instead of deleted, because the relay whose slot
// is running may be one of them.
void KeyPathObserver::detachFrom(size_t index) {
    for (size_t i = index; i < m_nodes.size(); ++i) {
        Node& node = m_nodes[i];
        if (node.observable && node.keyObserverId) {
            node.observable->removeKeyObserver(node.keyObserverId);
        }
        node.keyObserverId = 0;
        node.observable = nullptr;
        node.object = nullptr;
        for (auto* relay : {&node.relay, &node.destroyWatch}) {
            if (*relay) {
                QObject::disconnect(relay->get(), nullptr, nullptr, nullptr);
                if (m_delivering > 0) {
                    m_retired.push_back(std::move(*relay));
                } else {
                    relay->reset();
                }
            }
        }
    }
}

QVariant KeyPathObserver::currentValue() const {
    const Node& last = m_nodes.back();
    return last.object ? valueForKey(last.object, last.key) : QVariant();
}

void KeyPathObserver::beginDelivery() {
    QMutexLocker lock(&m_mutex);
    ++m_delivering;
}

// Relays detached while a delivery runs are freed when the last delivery has returned:
// one of them may be the caller further up the stack.
void KeyPathObserver::endDelivery() {
    std::vector<std::unique_ptr<PropertyNotifyRelay>> retired;
    {
        QMutexLocker lock(&m_mutex);
        if (--m_delivering == 0) {
            // Retired relays are moved out under the lock and destroyed when this local vector
            // leaves scope, after the lock is released.
            retired.swap(m_retired);
        }
    }
}

// Only platform Objects send prior notices. For the last node a to-many change passes on its own
// kind, indexes and old elements; otherwise the prior change carries the cached end value.
void KeyPathObserver::nodeWillChange(size_t index, const Change& change) {
    if (m_stopped || !m_options.testFlag(ObservingOption::Prior)) {
        return;
    }
    auto self = shared_from_this();
    Change prior;
    prior.isPrior = true;
    {
        QMutexLocker lock(&m_mutex);
        prior.oldValue = m_cached;
    }
    if (index + 1 == m_nodes.size()) {
        prior.kind = change.kind;
        prior.indexes = change.indexes;
        if (change.kind != ChangeKind::Setting) {
            prior.oldValue = change.oldValue;
        }
    }
    beginDelivery();
    deliver(prior);
    endDelivery();
}

void KeyPathObserver::nodeDidChange(size_t index, const Change& change) {
    auto self = shared_from_this();
    Change result;
    // Entered before the lock, so any relay detached by the rebuild below is retired rather than
    // deleted while its slot may still be on the stack.
    beginDelivery();
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopped) {
            lock.unlock();
            endDelivery();
            return;
        }
        // A middle node changed, so the rest of the path may now hang off a different object and
        // is torn down and rebuilt. For example, for "a.b", when the root's "a" changes, node 1
        // moves to the new object.
        if (index + 1 < m_nodes.size()) {
            detachFrom(index + 1);
            attachFrom(index + 1);
        }
        result.oldValue = m_cached;
        m_cached = currentValue();
        result.newValue = m_cached;
    }
    if (index + 1 == m_nodes.size() && change.kind != ChangeKind::Setting) {
        // A to-many change of the observed key itself: pass on its kind and elements.
        result.kind = change.kind;
        result.indexes = change.indexes;
        result.oldValue = change.oldValue;
        result.newValue = change.newValue;
    }
    deliver(result);
    endDelivery();
}

// Reached from a middle node's destroyed() relay. Every node from it on is detached and the cached
// value becomes nil. The callback runs only if the value was not already nil.
void KeyPathObserver::objectDestroyed(size_t index) {
    auto self = shared_from_this();
    Change result;
    beginDelivery();
    {
        QMutexLocker lock(&m_mutex);
        // The owner may still hold the dying pointer, so it is not read again until the
        // owner announces a new value.
        detachFrom(index);
        result.oldValue = m_cached;
        m_cached = QVariant();
    }
    if (!isNil(result.oldValue)) {
        deliver(result);
    }
    endDelivery();
}

void KeyPathObserver::deliver(Change change) {
    // Checked again because a change can arrive on another thread after stop() has run.
    if (m_stopped) {
        return;
    }
    if (!m_options.testFlag(ObservingOption::Old)) {
        change.oldValue = QVariant();
    }
    if (!m_options.testFlag(ObservingOption::New)) {
        change.newValue = QVariant();
    }
    m_callback(change);
}

} // namespace platform
