/*
 * Saves and restores a few named properties of the QObject that mixes in FWTStateArchiving. The
 * subclass's key table pairs each stored name with a property key. stateEntry reads those
 * properties into a map, restoreStateEntry writes back only the names an entry holds, and the
 * entry lives under a key built from the class name, either in a plain map or in the user
 * defaults. The public save and restore calls do nothing while the table is empty.
 */
#include "FWTStateArchiving.h"

#include "Object.h"
#include "UserDefaults.h"

#include <QMetaObject>
#include <QObject>

FWTStateArchiving::~FWTStateArchiving() = default;

const QObject* FWTStateArchiving::object() const {
    // The concrete class derives from both QObject and this mixin, so dynamic_cast crosses from
    // one base to the other; the virtual destructor makes the mixin polymorphic. The cast gives
    // null when the class does not derive from QObject, which the assertion reports in debug
    // builds.
    const QObject* o = dynamic_cast<const QObject*>(this);
    Q_ASSERT_X(o, "FWTStateArchiving", "classes keeping state must also derive from QObject");
    return o;
}

// Casting away const is sound here because this overload runs only on a non-const object.
QObject* FWTStateArchiving::object() { return const_cast<QObject*>(std::as_const(*this).object()); }

QString FWTStateArchiving::stateStorageKey(const QObject* object) {
    // metaObject() names the most-derived class that declares Q_OBJECT, so each such subclass gets
    // its own entry; a class Foo, for example, is stored under "Controller Status Foo".
    return QStringLiteral("Controller Status %1").arg(QString::fromLatin1(object->metaObject()->className()));
}

QVariantMap FWTStateArchiving::stateEntry(const QObject* object, const KeyTable& table) {
    QVariantMap entry;
    for (const auto& [storedName, propertyKey] : table) {
        const QVariant value = platform::valueForKey(object, propertyKey);
        // A missing value cannot be stored in a property list; the entry simply lacks the
        // name, so restoring leaves that property as it is.
        if (!platform::isNil(value)) {
            entry.insert(storedName, value);
        }
    }
    return entry;
}

void FWTStateArchiving::restoreStateEntry(QObject* object, const KeyTable& table, const QVariantMap& entry) {
    for (const auto& [storedName, propertyKey] : table) {
        // A stored name that is absent from the entry leaves its property untouched.
        const auto it = entry.constFind(storedName);
        if (it != entry.constEnd()) {
            platform::setValueForKey(object, propertyKey, *it);
        }
    }
}

QString FWTStateArchiving::stateStorageKey() const { return stateStorageKey(object()); }

FWTStateArchiving::KeyTable FWTStateArchiving::documentStateKeysDict() const { return {}; }

void FWTStateArchiving::saveToDict(QVariantMap& target) const {
    // insert replaces any entry already stored under the same key.
    target.insert(stateStorageKey(), stateEntry(object(), documentStateKeysDict()));
}

void FWTStateArchiving::saveToDict(platform::UserDefaults& target) const {
    target.setObject(stateEntry(object(), documentStateKeysDict()), stateStorageKey());
}

void FWTStateArchiving::restoreFromDict(const QVariantMap& source) {
    // A missing entry yields an invalid QVariant, which converts to an empty map, so nothing is
    // restored.
    const QVariant entry = source.value(stateStorageKey());
    restoreStateEntry(object(), documentStateKeysDict(), entry.toMap());
}

void FWTStateArchiving::restoreFromDict(const platform::UserDefaults& source) {
    restoreStateEntry(object(), documentStateKeysDict(), source.dictionaryForKey(stateStorageKey()));
}

void FWTStateArchiving::saveToUserDefaults() const {
    // The default table is empty, so a class that does not override it writes nothing to the user
    // defaults.
    if (!documentStateKeysDict().isEmpty()) {
        saveToDict(platform::UserDefaults::standardUserDefaults());
    }
}

void FWTStateArchiving::restoreFromUserDefaults() {
    if (!documentStateKeysDict().isEmpty()) {
        // std::as_const selects the overload that takes const UserDefaults, which reads the
        // dictionary for the key.
        restoreFromDict(std::as_const(platform::UserDefaults::standardUserDefaults()));
    }
}

void FWTStateArchiving::saveToDocumentStateDict(QVariantMap& documentState) const {
    if (!documentStateKeysDict().isEmpty()) {
        saveToDict(documentState);
    }
}

void FWTStateArchiving::restoreFromDocumentStateDict(const QVariantMap& documentState) {
    if (!documentStateKeysDict().isEmpty()) {
        restoreFromDict(documentState);
    }
}
