#pragma once

#include "Observation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

class ValueTransformer;

// How a binding converts and which way it writes. Built fluently:
//     BindingOptions().setValueTransformerName(NegateBooleanTransformerName).setTwoWay()
class BindingOptions {
public:
    // A transformer from the registry by name, or one given directly (which wins).
    BindingOptions& setValueTransformerName(const QString& name) {
        m_valueTransformerName = name;
        return *this;
    }
    BindingOptions& setValueTransformer(std::shared_ptr<ValueTransformer> transformer) {
        m_valueTransformer = std::move(transformer);
        return *this;
    }
    // Shown instead of a nil model value (not transformed).
    BindingOptions& setNullPlaceholder(const QVariant& placeholder) {
        m_nullPlaceholder = placeholder;
        return *this;
    }
    // Also write the target's changes back to the model (through the reverse
    // transformation; a transformer without one keeps the binding one-way).
    BindingOptions& setTwoWay(bool twoWay = true) {
        m_twoWay = twoWay;
        return *this;
    }

    const QString& valueTransformerName() const { return m_valueTransformerName; }
    const std::shared_ptr<ValueTransformer>& valueTransformer() const { return m_valueTransformer; }
    const QVariant& nullPlaceholder() const { return m_nullPlaceholder; }
    bool isTwoWay() const { return m_twoWay; }

private:
    QString m_valueTransformerName;
    std::shared_ptr<ValueTransformer> m_valueTransformer;
    QVariant m_nullPlaceholder;
    bool m_twoWay = false;
};

// Keeps `property` of `target` equal to the (transformed) value at `keyPath` from `root`,
// and with twoWay the other way round. The target may be a platform::Object (any key) or a
// plain QObject (a property, watched through its NOTIFY signal, such as a check box's
// "checked" or a slider's "value"). A change never echoes back to where it came from; when
// the model adjusts a written value (clamping, rounding), the target shows the adjusted one.
// Returns an inactive handle, after a warning, when the named transformer is not registered.
Observation bind(QObject* target, const QString& property, QObject* root, const QString& keyPath,
                 const BindingOptions& options = {});

// The machinery behind bind().
class Binding : public std::enable_shared_from_this<Binding> {
public:
    Binding(QObject* target, const QString& property, QObject* root, const QString& keyPath,
            std::shared_ptr<ValueTransformer> transformer, const BindingOptions& options);

    void start();
    void stop();

private:
    void modelChanged(const QVariant& modelValue);
    void targetChanged();
    QVariant displayValue(const QVariant& modelValue) const;

    QPointer<QObject> m_target;
    QString m_property;
    QPointer<QObject> m_root;
    QString m_keyPath;
    std::shared_ptr<ValueTransformer> m_transformer;
    QVariant m_nullPlaceholder;
    bool m_twoWay = false;
    bool m_settingTarget = false;
    bool m_settingModel = false;
    Observation m_modelObservation;
    Observation m_targetObservation;
};

} // namespace platform
