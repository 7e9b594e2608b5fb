#pragma once
// What the two effect panels share: the selected capture source's live-preview texture,
// the watch on the source selection, and the preset action menu (user presets sorted by
// name, a separator when there are any, the factory presets, a separator, then the panel's
// own commands).
#include "FWTPresets.h"

#include <QList>
#include <QMetaObject>

#include <functional>

class DXPreviewTexture;
class FWTMovieDocumentWindowController;
class QAction;
class QMenu;
class QObject;

namespace FWTEffectPanelSupport {

// The selected source's preview texture, or null.
DXPreviewTexture* selectedPreviewTexture(FWTMovieDocumentWindowController* windowController);

// Calls `changed` whenever the window's capture-source controller changes its selected
// source; the connection is returned for the panel to drop.
QMetaObject::Connection watchSelectedSource(FWTMovieDocumentWindowController* windowController, QObject* receiver,
                                            std::function<void()> changed);

// Rebuilds the menu. Each preset item is checkable and carries its preset; choosing it calls
// `apply` with the preset and the item.
void rebuildPresetMenu(QMenu* menu, const FWTPresets& presets, QObject* receiver,
                       const std::function<void(const FWTPresets::PresetPtr&, QAction*)>& apply,
                       const QList<QAction*>& commands);

// The preset an item of such a menu carries.
FWTPresets::PresetPtr presetOfItem(const QAction* item);

} // namespace FWTEffectPanelSupport
