#pragma once

#include "Binding.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class QObject;

// What a control's binding observes: the object, the key path and the binding's options.
struct DXBindingInfo {
    QPointer<QObject> observedObject;
    QString keyPath;
    platform::BindingOptions options;
};

// Bindings that a control keeps by name, so that a value the user changed can be pushed back
// to where the binding came from. Main thread only.
namespace DXBinding {

void setInfoForBinding(QObject* control, const QString& binding, const DXBindingInfo& info);
std::optional<DXBindingInfo> infoForBinding(const QObject* control, const QString& binding);
void removeInfoForBinding(QObject* control, const QString& binding);

// Writes `value`, changed by the user, to the object and key path that `binding` of
// `control` observes: through the reverse of the binding's value transformer (the one given,
// else the one registered under the given name) when it has one; as it is otherwise. Nothing
// happens without such a binding or when its object or key path is missing.
void propagateValue(QObject* control, const QVariant& value, const QString& binding);

} // namespace DXBinding
