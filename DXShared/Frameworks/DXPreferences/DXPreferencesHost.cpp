/*
 * Holds two process-wide lookup tables, class methods and object factories, in one lazily created
 * static Registry, and answers name-based calls from them. Registering under a key already present
 * replaces the earlier entry, and an empty std::function counts as if nothing were registered.
 */
#include "DXPreferencesHost.h"

#include <QHash>

namespace {

struct Registry {
    QHash<QString, DXPreferencesHost::Method> methods;
    QHash<QString, DXPreferencesHost::Factory> factories;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Class "Prefs" and method "reload" give the key "Prefs.reload"; the dot is not escaped.
QString methodKey(const QString& className, const QString& method) { return className + QLatin1Char('.') + method; }

} // namespace

void DXPreferencesHost::registerClassMethod(const QString& className, const QString& method, Method implementation) {
    // QHash::insert overwrites, so the last registration for a key wins.
    registry().methods.insert(methodKey(className, method), std::move(implementation));
}

bool DXPreferencesHost::respondsTo(const QString& className, const QString& method) {
    return registry().methods.contains(methodKey(className, method));
}

QVariant DXPreferencesHost::perform(const QString& className, const QString& method, const QVariantList& arguments,
                                    bool* found) {
    const auto it = registry().methods.constFind(methodKey(className, method));
    // True only when the key is present and holds a callable function.
    if (found) {
        *found = it != registry().methods.constEnd() && *it;
    }
    if (it == registry().methods.constEnd() || !*it) {
        return {};
    }
    // A copy: the method may register or reset methods while it runs.
    const Method implementation = *it;
    return implementation(arguments);
}

void DXPreferencesHost::registerFactory(const QString& className, Factory factory) {
    registry().factories.insert(className, std::move(factory));
}

QObject* DXPreferencesHost::makeObject(const QString& className, QObject* parent) {
    const auto it = registry().factories.constFind(className);
    if (it == registry().factories.constEnd() || !*it) {
        return nullptr;
    }
    // Copied for the same reason as in perform.
    const Factory factory = *it;
    return factory(parent);
}

void DXPreferencesHost::resetForTesting() {
    registry().methods.clear();
    registry().factories.clear();
}
