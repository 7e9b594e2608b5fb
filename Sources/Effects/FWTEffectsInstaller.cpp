#include "FWTEffectsInstaller.h"

#include "FWTColorSliderTransformer.h"
#include "FWTDocumentWindowParts.h"
#include "FWTGammaSliderTransformer.h"
#include "FWTSidebarRecordingColorCorrectionController.h"
#include "FWTSidebarRecordingTiltShiftController.h"

namespace FWTEffectsInstaller {

void install()
{
    platform::ValueTransformer::registerTransformerClass(FWTColorSliderTransformer::ClassName,
        [] { return std::make_shared<FWTColorSliderTransformer>(); });
    platform::ValueTransformer::registerTransformerClass(FWTGammaSliderTransformer::ClassName,
        [] { return std::make_shared<FWTGammaSliderTransformer>(); });
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.colorCorrectionController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTSidebarRecordingColorCorrectionController>(
            windowController, view);
    };
    parts.tiltShiftController = [](FWTMovieDocumentWindowController* windowController, QWidget* view, bool valid) {
        return FWTViewController::makeViewController<FWTSidebarRecordingTiltShiftController>(windowController, view,
            valid);
    };
}

} // namespace FWTEffectsInstaller
