#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {

// Names of the built-in transformers, as stored in bindings and layouts.
inline const QString NegateBooleanTransformerName = QStringLiteral("NSNegateBoolean");
inline const QString IsNilTransformerName = QStringLiteral("NSIsNil");
inline const QString IsNotNilTransformerName = QStringLiteral("NSIsNotNil");

// Converts values between a model and what a control shows, forward and (when allowed)
// back. Instances are shared through a process-wide registry by name, so that bindings,
// the application and plug-ins can refer to them by name.
class ValueTransformer {
public:
    virtual ~ValueTransformer();

    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    // The default has no reverse and answers nil.
    virtual QVariant reverseTransformedValue(const QVariant& value) const;

    // Registers `transformer` under `name`, replacing an earlier one; null removes the name.
    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString& name);
    // The transformer registered under `name`. When none is, but a transformer class of that
    // name was registered, an instance is made, registered under the name and returned.
    // Null when neither exists. The built-in transformers are always there.
    static std::shared_ptr<ValueTransformer> valueTransformer(const QString& name);
    static QStringList valueTransformerNames();

    // Makes transformer classes known by class name, for look-ups by class name.
    using Factory = std::function<std::shared_ptr<ValueTransformer>()>;
    static void registerTransformerClass(const QString& className, Factory factory);

    // Test-only: forgets every registration but the built-in transformers.
    static void resetRegistryForTesting();
};

} // namespace platform
