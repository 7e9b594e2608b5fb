#include "FWTViewPanelsInstaller.h"

#include "FWTBlinkingController.h"
#include "FWTOnionSkinsController.h"

#include "FWTDocumentWindowParts.h"

namespace FWTViewPanelsInstaller {

void install()
{
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.blinkingController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTBlinkingController>(windowController, view);
    };
    parts.onionSkinsController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTOnionSkinsController>(windowController, view);
    };
}

} // namespace FWTViewPanelsInstaller
