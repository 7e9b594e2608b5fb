/*
 * Implements key-value access and change observation on QObject properties. Free functions read
 * and write keys and dot-separated paths through Object's value and setValue for Object targets,
 * through Qt properties otherwise, and through QVariantMap or QVariantHash steps inside a path.
 * Key dependencies come from class info named "dependentKeys:<key>" listing the keys it depends
 * on, built once per meta-object and cached. A willChange and didChange pair brackets each change:
 * willChange records old values of the key and its transitive dependents and sends prior
 * notifications; didChange sends the change with new values and emits keyChanged per key.
 */
#include "Object.h"

#include "Error.h"

#include <QMetaProperty>
#include <QMutexLocker>
#include <QSequentialIterable>
#include <QSet>

namespace platform {

namespace {

const QByteArray dependentKeysPrefix = QByteArrayLiteral("dependentKeys:");

// The dependency declarations of one class, read from its class info once.
struct Dependencies {
    QHash<QString, QStringList> affecting;  // key -> keys it depends on (declared)
    QHash<QString, QStringList> dependents; // key -> keys depending on it (transitive)
};

// Example: infos dependentKeys:fullName = "first, last" and dependentKeys:label = "fullName" give
// affecting {fullName: [first, last], label: [fullName]} and dependents {first: [fullName, label],
// last: [fullName, label], fullName: [label]}.
Dependencies buildDependencies(const QMetaObject* meta) {
    Dependencies deps;
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        const QByteArray name(info.name());
        if (!name.startsWith(dependentKeysPrefix)) {
            continue;
        }
        const QString key = QString::fromUtf8(name.mid(dependentKeysPrefix.size())).trimmed();
        QStringList keys;
        // Empty items between commas are skipped, so "first,,last" gives [first, last]; repeated
        // declarations for one key are appended.
        for (const QString& part : QString::fromUtf8(info.value()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            keys << part.trimmed();
        }
        deps.affecting[key] += keys;
    }
    // Reverse and close transitively: when Y changes, X (depending on Y) and everything
    // depending on X change too.
    QHash<QString, QStringList> direct;
    for (auto it = deps.affecting.cbegin(); it != deps.affecting.cend(); ++it) {
        for (const QString& source : it.value()) {
            direct[source] << it.key();
        }
    }
    for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
        QStringList result;
        // Seeding seen with the key stops cycles: with a depending on b and b on a, dependents of
        // a end as [b] rather than looping.
        QSet<QString> seen{it.key()};
        QStringList queue = it.value();
        // Breadth-first, so nearer dependents come first and are notified first.
        while (!queue.isEmpty()) {
            const QString next = queue.takeFirst();
            if (seen.contains(next)) {
                continue;
            }
            seen.insert(next);
            result << next;
            queue += direct.value(next);
        }
        deps.dependents.insert(it.key(), result);
    }
    return deps;
}

const Dependencies& dependenciesOf(const QMetaObject* meta) {
    static QMutex mutex;
    // Values are shared_ptr so each Dependencies stays put when the hash rehashes; the returned
    // reference points at it, not into the hash.
    static QHash<const QMetaObject*, std::shared_ptr<const Dependencies>> cache;
    QMutexLocker lock(&mutex);
    auto& entry = cache[meta];
    if (!entry) {
        entry = std::make_shared<const Dependencies>(buildDependencies(meta));
    }
    return *entry; // entries are never removed, so the reference stays valid
}

// Enumerations, bool and the built-in integer and floating-point types count as scalars; strings,
// lists and pointers do not.
bool isScalarType(QMetaType type) {
    if (type.flags() & QMetaType::IsEnumeration) {
        return true;
    }
    switch (type.id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Empty parts are kept: an empty path gives one empty key, so it does not return the root itself.
QStringList splitKeyPath(const QString& keyPath) { return keyPath.split(QLatin1Char('.'), Qt::KeepEmptyParts); }

} // namespace

// Both an invalid variant and a valid one holding a null value count as nil.
bool isNil(const QVariant& value) { return !value.isValid() || value.isNull(); }

bool isNumberValue(const QVariant& value) { return !isNil(value) && isScalarType(value.metaType()); }

QObject* objectFromValue(const QVariant& value) {
    // Only variants typed as a pointer to a QObject class qualify; a stored null pointer yields
    // nullptr.
    if (!value.isValid() || !(value.metaType().flags() & QMetaType::PointerToQObject)) {
        return nullptr;
    }
    return *static_cast<QObject* const*>(value.constData());
}

QVariant valueForKey(const QObject* object, const QString& key) {
    if (!object) {
        return {};
    }
    if (auto* observable = qobject_cast<const Object*>(object)) {
        return observable->value(key);
    }
    return object->property(key.toUtf8().constData());
}

bool setValueForKey(QObject* object, const QString& key, const QVariant& value) {
    if (!object) {
        return false;
    }
    if (auto* observable = qobject_cast<Object*>(object)) {
        return observable->setValue(key, value);
    }
    const QByteArray name = key.toUtf8();
    const int index = object->metaObject()->indexOfProperty(name.constData());
    if (index < 0) {
        // A plain object keeps unknown keys as dynamic properties.
        object->setProperty(name.constData(), value);
        return true;
    }
    // write returns false when the value cannot be converted to the property's type.
    return object->metaObject()->property(index).write(object, value);
}

QVariant valueForKeyPath(const QVariant& root, const QString& keyPath) {
    QVariant current = root;
    // Example: "owner.address.city" reads owner, then address from the object or map it holds,
    // then city; a step landing on anything else yields an invalid QVariant.
    for (const QString& key : splitKeyPath(keyPath)) {
        if (QObject* object = objectFromValue(current)) {
            current = valueForKey(object, key);
        } else if (current.metaType().id() == QMetaType::QVariantMap) {
            current = current.toMap().value(key);
        } else if (current.metaType().id() == QMetaType::QVariantHash) {
            current = current.toHash().value(key);
        } else {
            return {};
        }
    }
    return current;
}

QVariant valueForKeyPath(const QObject* root, const QString& keyPath) {
    return valueForKeyPath(QVariant::fromValue(const_cast<QObject*>(root)), keyPath);
}

bool setValueForKeyPath(QObject* root, const QString& keyPath, const QVariant& value) {
    // Only the final key is written, on an object: for "a.b.c" the prefix "a.b" is read and c set
    // on it; a map there gives a null owner and false.
    const int dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return setValueForKey(root, keyPath, value);
    }
    QObject* owner = objectFromValue(valueForKeyPath(root, keyPath.left(dot)));
    return setValueForKey(owner, keyPath.mid(dot + 1), value);
}

Object::Object(QObject* parent) : QObject(parent) {}

Object::~Object() {
    QMutexLocker lock(&m_mutex);
    for (const auto& observer : m_observers) {
        // Snapshots already taken by observersFor see the cleared flag and skip these observers.
        observer->alive = false;
    }
    m_observers.clear();
}

// Reads dynamic properties too, while setValue writes only declared ones.
QVariant Object::value(const QString& key) const { return QObject::property(key.toUtf8().constData()); }

bool Object::setValue(const QString& key, const QVariant& value) {
    const QByteArray name = key.toUtf8();
    const int index = metaObject()->indexOfProperty(name.constData());
    if (index < 0) {
        qWarning("platform::Object: %s has no key \"%s\"", metaObject()->className(), name.constData());
        return false;
    }
    const QMetaProperty property = metaObject()->property(index);
    // Nil into a scalar goes to the setNilValueForKey hook and is reported as success.
    if (isNil(value) && isScalarType(property.metaType())) {
        setNilValueForKey(key);
        return true;
    }
    return property.write(this, value);
}

void Object::setNilValueForKey(const QString& key) {
    qWarning("platform::Object: %s ignores a nil value for the scalar key \"%s\"", metaObject()->className(),
             qPrintable(key));
}

bool Object::validateValue(const QString&, QVariant&, Error*) { return true; }

QVariant Object::valueForKeyPath(const QString& keyPath) const { return platform::valueForKeyPath(this, keyPath); }

bool Object::setValueForKeyPath(const QString& keyPath, const QVariant& value) {
    return platform::setValueForKeyPath(this, keyPath, value);
}

QStringList Object::dependentKeys(const QString& key) const {
    // Transitive: includes keys depending on those dependents.
    return dependenciesOf(metaObject()).dependents.value(key);
}

QStringList Object::keysAffecting(const QString& key) const {
    // Only the keys declared for this key, not closed transitively.
    return dependenciesOf(metaObject()).affecting.value(key);
}

quint64 Object::addKeyObserver(const QString& key, KeyCallback callback, bool wantsPrior) {
    auto observer = std::make_shared<KeyObserver>();
    observer->key = key;
    observer->callback = std::move(callback);
    observer->wantsPrior = wantsPrior;
    QMutexLocker lock(&m_mutex);
    // Assigned under the lock and increasing per object, so ids stay unique while it lives.
    observer->id = m_nextObserverId++;
    m_observers.push_back(observer);
    return observer->id;
}

void Object::removeKeyObserver(quint64 id) {
    QMutexLocker lock(&m_mutex);
    // An unknown or already removed id is ignored.
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->alive = false;
            m_observers.erase(it);
            return;
        }
    }
}

bool Object::hasKeyObservers(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    for (const auto& observer : m_observers) {
        if (observer->key == key) {
            return true;
        }
    }
    return false;
}

std::vector<std::shared_ptr<Object::KeyObserver>> Object::observersFor(const QString& key) const {
    // Copies the shared pointers so callbacks run without the mutex and may add or remove
    // observers.
    std::vector<std::shared_ptr<KeyObserver>> result;
    QMutexLocker lock(&m_mutex);
    for (const auto& observer : m_observers) {
        if (observer->key == key) {
            result.push_back(observer);
        }
    }
    return result;
}

QVariant Object::elementsAt(const QVariant& list, const QList<int>& indexes) const {
    // A non-list value is returned unchanged; out-of-range indexes are skipped, so [0, 5] on a
    // three-element list gives only the first element.
    if (!list.canConvert<QVariantList>()) {
        return list;
    }
    const QVariantList all = list.toList();
    QVariantList elements;
    for (int index : indexes) {
        if (index >= 0 && index < all.size()) {
            elements << all.at(index);
        }
    }
    return elements;
}

void Object::willChange(const QString& key) { beginChange(key, ChangeKind::Setting, {}); }

void Object::didChange(const QString& key) { endChange(key, ChangeKind::Setting, {}); }

void Object::willChange(const QString& key, ChangeKind kind, const QList<int>& indexes) {
    beginChange(key, kind, indexes);
}

void Object::didChange(const QString& key, ChangeKind kind, const QList<int>& indexes) {
    endChange(key, kind, indexes);
}

void Object::announce(const QString& key) {
    // Both halves read the same current value, so observers get equal old and new values;
    // dependents are notified too.
    willChange(key);
    didChange(key);
}

void Object::beginChange(const QString& key, ChangeKind kind, const QList<int>& indexes) {
    QList<Pending> bracket;
    bracket << Pending{key, {}, false};
    for (const QString& dependent : dependentKeys(key)) {
        bracket << Pending{dependent, {}, false};
    }
    // Old values are read only for keys somebody observes: setters run constantly and
    // most keys have no observer.
    for (Pending& pending : bracket) {
        // Fixed here: an observer added before didChange still gets the change, with an invalid
        // old value.
        pending.observed = hasKeyObservers(pending.key);
        if (!pending.observed) {
            continue;
        }
        // Only the key itself carries the to-many kind and indexes; dependents are always
        // whole-value settings.
        const bool toMany = pending.key == key && kind != ChangeKind::Setting;
        // An insertion has no old elements at the new indexes, so none are read.
        if (toMany && kind == ChangeKind::Insertion) {
            continue;
        }
        pending.oldValue = toMany ? elementsAt(value(pending.key), indexes) : value(pending.key);
    }
    {
        QMutexLocker lock(&m_mutex);
        // Brackets for one key stack, so nested willChange calls pair with didChange calls
        // last-in, first-out.
        m_pending[key].append(bracket);
    }
    for (const Pending& pending : std::as_const(bracket)) {
        if (!pending.observed) {
            continue;
        }
        Change change;
        change.kind = pending.key == key ? kind : ChangeKind::Setting;
        change.oldValue = pending.oldValue;
        change.indexes = pending.key == key ? indexes : QList<int>{};
        change.isPrior = true;
        // Sent after the bracket is stored, so a didChange from inside a callback finds it.
        for (const auto& observer : observersFor(pending.key)) {
            if (observer->wantsPrior && observer->alive) {
                observer->callback(change);
            }
        }
    }
}

void Object::endChange(const QString& key, ChangeKind kind, const QList<int>& indexes) {
    QList<Pending> bracket;
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_pending.find(key);
        if (it != m_pending.end() && !it->isEmpty()) {
            // Takes the innermost open bracket; the kind and indexes passed here, not those from
            // willChange, decide the new values.
            bracket = it->takeLast();
            if (it->isEmpty()) {
                m_pending.erase(it);
            }
        }
    }
    if (bracket.isEmpty()) {
        // didChange without willChange: announce with unknown old values.
        bracket << Pending{key, {}, false};
        for (const QString& dependent : dependentKeys(key)) {
            bracket << Pending{dependent, {}, false};
        }
    }
    for (const Pending& pending : std::as_const(bracket)) {
        const auto observers = observersFor(pending.key);
        if (!observers.empty()) {
            Change change;
            const bool toMany = pending.key == key && kind != ChangeKind::Setting;
            change.kind = toMany ? kind : ChangeKind::Setting;
            change.indexes = toMany ? indexes : QList<int>{};
            change.oldValue = pending.oldValue;
            // After a removal the elements at those indexes are gone, so no new value is read.
            if (!(toMany && kind == ChangeKind::Removal)) {
                change.newValue = toMany ? elementsAt(value(pending.key), indexes) : value(pending.key);
            }
            for (const auto& observer : observers) {
                if (observer->alive) {
                    observer->callback(change);
                }
            }
        }
        // Emitted for every key in the bracket, observed or not, after its observers are called.
        emit keyChanged(pending.key);
    }
}

} // namespace platform
