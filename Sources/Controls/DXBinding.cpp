/*
 * Keeps a process-wide table of binding info per control and binding name, and pushes user-changed
 * values back through that info to the observed object's key path.
 */
#include "DXBinding.h"

#include "Object.h"
#include "ValueTransformer.h"

#include <QHash>
#include <QObject>

namespace {

using BindingTable = QHash<const QObject*, QHash<QString, DXBindingInfo>>;

BindingTable& bindings() {
    static BindingTable table;
    return table;
}

} // namespace

void DXBinding::setInfoForBinding(QObject* control, const QString& binding, const DXBindingInfo& info) {
    if (!control) {
        return;
    }
    BindingTable& table = bindings();
    if (!table.contains(control)) {
        // The cleanup connection is made once, on a control's first entry, so its row is dropped
        // when it is destroyed.
        QObject::connect(control, &QObject::destroyed, [control] { bindings().remove(control); });
    }
    table[control].insert(binding, info);
}

std::optional<DXBindingInfo> DXBinding::infoForBinding(const QObject* control, const QString& binding) {
    const BindingTable& table = bindings();
    const auto found = table.constFind(control);
    if (found == table.constEnd() || !found->contains(binding)) {
        return std::nullopt;
    }
    // Returns a copy of the stored info.
    return found->value(binding);
}

void DXBinding::removeInfoForBinding(QObject* control, const QString& binding) {
    const auto found = bindings().find(control);
    if (found != bindings().end()) {
        found->remove(binding);
    }
}

void DXBinding::propagateValue(QObject* control, const QVariant& value, const QString& binding) {
    if (binding.isEmpty()) {
        return;
    }
    const std::optional<DXBindingInfo> info = infoForBinding(control, binding);
    // The observed object is a guarded pointer, so a destroyed object reads as null here and
    // nothing is written.
    if (!info || !info->observedObject || info->keyPath.isEmpty()) {
        return;
    }
    // A transformer object set in the options wins over one looked up by name.
    std::shared_ptr<platform::ValueTransformer> transformer = info->options.valueTransformer();
    if (!transformer && !info->options.valueTransformerName().isEmpty()) {
        transformer = platform::ValueTransformer::valueTransformer(info->options.valueTransformerName());
    }
    QVariant written = value;
    // Without a reversible transformer the value is written unchanged.
    if (transformer && transformer->allowsReverseTransformation()) {
        written = transformer->reverseTransformedValue(value);
    }
    platform::setValueForKeyPath(info->observedObject, info->keyPath, written);
}
