/*
 * Stateless helpers for the effect panels. They find the selected preview texture, watch the
 * capture-source controller's selectedSource key, and rebuild a preset menu whose items carry
 * their preset in QAction::data.
 */
#include "FWTEffectPanelSupport.h"

#include "DXPreviewTexture.h"
#include "FWTMovieDocumentWindowController.h"

#include <QAction>
#include <QMenu>

// This registration lets QVariant carry a PresetPtr in an action's data.
Q_DECLARE_METATYPE(FWTPresets::PresetPtr)

namespace FWTEffectPanelSupport {

DXPreviewTexture* selectedPreviewTexture(FWTMovieDocumentWindowController* windowController) {
    if (!windowController || !windowController->captureSourceController())
        return nullptr;
    // The result is null when the preview texture is of another kind.
    return dynamic_cast<DXPreviewTexture*>(windowController->captureSourceController()->previewTexture());
}

QMetaObject::Connection watchSelectedSource(FWTMovieDocumentWindowController* windowController, QObject* receiver,
                                            std::function<void()> changed) {
    if (!windowController || !windowController->captureSourceController())
        return {};
    return QObject::connect(windowController->captureSourceController(), &platform::Object::keyChanged, receiver,
                            [changed = std::move(changed)](const QString& key) {
                                if (key == QLatin1String("selectedSource"))
                                    changed();
                            });
}

void rebuildPresetMenu(QMenu* menu, const FWTPresets& presets, QObject* receiver,
                       const std::function<void(const FWTPresets::PresetPtr&, QAction*)>& apply,
                       const QList<QAction*>& commands) {
    // Old preset items are deleted later, so a rebuild started from one of them does not delete
    // the sender while it runs. The panel's commands are only detached, to be re-added at the end.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        if (!commands.contains(action))
            action->deleteLater();
    }
    auto addPresets = [&](const QList<FWTPresets::PresetPtr>& list) {
        for (const FWTPresets::PresetPtr& preset : list) {
            QAction* item = menu->addAction(preset->name());
            item->setCheckable(true);
            item->setToolTip(preset->comment());
            item->setData(QVariant::fromValue(preset));
            // The lambda copies apply and the preset, so the item still works after the caller's
            // arguments are gone.
            QObject::connect(item, &QAction::triggered, receiver, [apply, preset, item] { apply(preset, item); });
        }
        // The separator follows only a non-empty group, so without presets the commands come
        // first.
        if (!list.isEmpty())
            menu->addSeparator();
    };
    addPresets(presets.sortedUserPresetsAscending(true));
    addPresets(presets.sortedFactoryPresetsAscending(true));
    for (QAction* command : commands)
        menu->addAction(command);
}

FWTPresets::PresetPtr presetOfItem(const QAction* item) {
    // A null item, or one whose data holds no preset, gives a null pointer.
    return item ? item->data().value<FWTPresets::PresetPtr>() : nullptr;
}

} // namespace FWTEffectPanelSupport
