#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

// The application's classes as the preference panes reach them: by name. Panes are plug-ins
// that link no application code, so the application registers the class methods and object
// factories a pane may use when it starts; a pane asks by class name, and a name nobody
// registered answers nothing (the pane then goes without that part of the application).
// Main thread only.
class DXPreferencesHost {
public:
    DXPreferencesHost() = delete;

    using Method = std::function<QVariant(const QVariantList& arguments)>;
    // Makes an object owned by `parent`.
    using Factory = std::function<QObject*(QObject* parent)>;

    static void registerClassMethod(const QString& className, const QString& method, Method implementation);
    static bool respondsTo(const QString& className, const QString& method);
    // The method's answer; an invalid QVariant (and *found false) for an unknown name.
    static QVariant perform(const QString& className, const QString& method, const QVariantList& arguments = {},
                            bool* found = nullptr);

    static void registerFactory(const QString& className, Factory factory);
    // A new object of the class, or null for an unknown name.
    static QObject* makeObject(const QString& className, QObject* parent);

    // Tests: forgets every registration.
    static void resetForTesting();
};
