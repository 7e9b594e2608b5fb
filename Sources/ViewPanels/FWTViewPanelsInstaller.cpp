/*
 * Puts one factory closure into each of the four view-panel slots of the shared document-window
 * parts, so that the window can build its panels from the slots alone. The blinking, onion-skin
 * and rotoscope panels are built through the common view-controller maker from the window
 * controller and view. The compositing panel is built by hand.
 */
#include "FWTViewPanelsInstaller.h"

#include "FWTBlinkingController.h"
#include "FWTOnionSkinsController.h"
#include "FWTRotoscopeController.h"
#include "FWTSidebarCompositingController.h"

#include "FWTDocumentWindowParts.h"

namespace FWTViewPanelsInstaller {

void install() {
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.blinkingController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTBlinkingController>(windowController, view);
    };
    parts.onionSkinsController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTOnionSkinsController>(windowController, view);
    };
    parts.rotoscopeController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTRotoscopeController>(windowController, view);
    };
    parts.compositingController = [](FWTMovieDocumentWindowController* windowController, QWidget* container) {
        // The panel is first set up with the window controller and no view, and only then given
        // the container through awakeFromNib. The returned unique_ptr makes the caller the owner.
        auto panel = std::make_unique<FWTSidebarCompositingController>();
        panel->initWithWindowController(windowController, nullptr);
        panel->awakeFromNib(container);
        return panel;
    };
}

} // namespace FWTViewPanelsInstaller
