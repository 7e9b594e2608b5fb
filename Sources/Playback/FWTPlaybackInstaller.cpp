#include "FWTPlaybackInstaller.h"

#include "DXPreviewMovie.h"
#include "FWTSoundtrackController.h"

#include "FWTDocumentWindowParts.h"
#include "FWTTimelapseController.h"

namespace FWTPlaybackInstaller {

void install()
{
    DXPreviewMovie::setRunningTimelapseIntervalProvider(&FWTTimelapseController::minTimelapseIntervalRunningSomewhere);
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.previewMovie = [](FWTMovieDocumentWindowController*) -> std::unique_ptr<FWTPreviewMovieControllerInterface> {
        return std::make_unique<DXPreviewMovie>();
    };
    parts.soundtrackController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTSoundtrackController>(windowController, view);
    };
}

} // namespace FWTPlaybackInstaller
