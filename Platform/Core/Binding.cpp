/*
 * Binds a property of one object to a key path on another. bind() checks its inputs, resolves the
 * value transformer, builds a shared Binding, starts it and returns an Observation whose closure
 * holds the Binding and stops it. The Binding watches the model key path and, when two-way, the
 * target property. Model values flow through displayValue() into the target, and target edits flow
 * back through the reverse transformation. The observer callbacks hold only weak pointers, and two
 * flags stop a write from echoing back to where it came from.
 */
#include "Binding.h"

#include "KeyPathObserver.h"
#include "Object.h"
#include "ValueTransformer.h"

namespace platform {

Observation bind(QObject* target, const QString& property, QObject* root, const QString& keyPath,
                 const BindingOptions& options) {
    // A null object or an empty name gives an inactive default Observation, with no warning.
    if (!target || !root || property.isEmpty() || keyPath.isEmpty()) {
        return {};
    }
    std::shared_ptr<ValueTransformer> transformer = options.valueTransformer();
    if (!transformer && !options.valueTransformerName().isEmpty()) {
        transformer = ValueTransformer::valueTransformer(options.valueTransformerName());
        if (!transformer) {
            qWarning("platform::bind: no value transformer is registered under the name \"%s\"; "
                     "\"%s\" of %s stays unbound",
                     qPrintable(options.valueTransformerName()), qPrintable(property),
                     target->metaObject()->className());
            return {};
        }
    }
    // The Binding must be owned by a shared_ptr because start() calls weak_from_this(), which
    // would otherwise be empty.
    auto binding = std::make_shared<Binding>(target, property, root, keyPath, std::move(transformer), options);
    binding->start();
    // This closure holds the strong reference; the callbacks capture weak pointers, so the binding
    // lives as long as the closure.
    return Observation([binding] { binding->stop(); });
}

Binding::Binding(QObject* target, const QString& property, QObject* root, const QString& keyPath,
                 std::shared_ptr<ValueTransformer> transformer, const BindingOptions& options)
    : m_target(target), m_property(property), m_root(root), m_keyPath(keyPath), m_transformer(std::move(transformer)),
      m_nullPlaceholder(options.nullPlaceholder()), m_twoWay(options.isTwoWay()) {}

void Binding::start() {
    std::weak_ptr<Binding> weak = weak_from_this();
    // Initial pushes the current model value into the target at once.
    m_modelObservation =
        observe(m_root, m_keyPath, ObservingOption::Initial | ObservingOption::New, [weak](const Change& change) {
            if (change.isPrior) {
                return;
            }
            if (auto self = weak.lock()) {
                // To-many changes carry elements; the binding
                // shows the whole value.
                self->modelChanged(change.kind == ChangeKind::Setting
                                       ? change.newValue
                                       : valueForKeyPath(self->m_root.data(), self->m_keyPath));
            }
        });
    // The target is observed only when a model write is possible, so targetChanged() may assume
    // any transformer can reverse.
    if (m_twoWay && (!m_transformer || m_transformer->allowsReverseTransformation())) {
        m_targetObservation = observe(m_target, m_property, ObservingOption::New, [weak](const Change& change) {
            if (change.isPrior) {
                return;
            }
            if (auto self = weak.lock()) {
                self->targetChanged();
            }
        });
    }
}

void Binding::stop() {
    m_modelObservation.cancel();
    m_targetObservation.cancel();
}

QVariant Binding::displayValue(const QVariant& modelValue) const {
    if (isNil(modelValue) && m_nullPlaceholder.isValid()) {
        return m_nullPlaceholder;
    }
    return m_transformer ? m_transformer->transformedValue(modelValue) : modelValue;
}

void Binding::modelChanged(const QVariant& modelValue) {
    // m_target is a QPointer, so it is null once the target is destroyed; a model change raised
    // while this binding writes the target is ignored.
    if (!m_target || m_settingTarget) {
        return;
    }
    const QVariant shown = displayValue(modelValue);
    // While the target's own edit is being written, only an adjusted value goes back.
    if (m_settingModel && valueForKey(m_target, m_property) == shown) {
        return;
    }
    // The target's notification triggers targetChanged(), which sees this flag and does not write
    // back.
    m_settingTarget = true;
    setValueForKey(m_target, m_property, shown);
    m_settingTarget = false;
}

void Binding::targetChanged() {
    if (!m_target || !m_root || m_settingTarget || m_settingModel) {
        return;
    }
    QVariant value = valueForKey(m_target, m_property);
    if (m_transformer) {
        value = m_transformer->reverseTransformedValue(value);
    }
    // While set, modelChanged() writes only an adjusted value, and a re-entrant targetChanged()
    // returns early.
    m_settingModel = true;
    setValueForKeyPath(m_root, m_keyPath, value);
    m_settingModel = false;
}

} // namespace platform
