#pragma once

#include "ValueTransformer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

// Installs the application's value transformers under the names window layouts bind
// through. Each name is made from a transformer class looked up by class name: classes of
// other areas register themselves with platform::ValueTransformer::registerTransformerClass
// (or, when the registry configures their instances, registerConfigurableTransformerClass)
// before FWTRegsiterValueTransformer runs. A class nobody registered leaves its name
// unregistered, and bindings naming it find nothing.
class FWTValueTransformerRegestry {
public:
    FWTValueTransformerRegestry() = delete;

    struct Entry {
        QString name;
        QString className;
        QVariantMap parameters; // set on the instance; each configured entry gets its own
    };
    // The 20 entries in registration order.
    static const QList<Entry>& entries();

    using ConfigurableFactory =
        std::function<std::shared_ptr<platform::ValueTransformer>(const QVariantMap& parameters)>;
    static void registerConfigurableTransformerClass(const QString& className, ConfigurableFactory factory);

    // Registers every entry whose class is known; returns the names registered, in order.
    static QStringList FWTRegsiterValueTransformer();

    // Test-only: forgets the configurable classes.
    static void resetForTesting();
};
