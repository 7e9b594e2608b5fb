/*
 * Fills the shared document-window parts table with one factory per playback part. Each factory
 * makes a new object on every call, and only the transport bar and the soundtrack panel receive
 * the window controller. Before that, it gives the preview movie a static provider for the running
 * time-lapse interval.
 */
#include "FWTPlaybackInstaller.h"

#include "DXPreviewMovie.h"
#include "FWTCueVideoWindowController.h"
#include "FWTPlayHeadController.h"
#include "FWTSoundtrackController.h"

#include "FWTDocumentWindowParts.h"
#include "FWTTimelapseController.h"

namespace FWTPlaybackInstaller {

void install() {
    // A plain function pointer from FWTTimelapseController, so this one provider serves every
    // preview movie rather than any single window.
    DXPreviewMovie::setRunningTimelapseIntervalProvider(&FWTTimelapseController::minTimelapseIntervalRunningSomewhere);
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.previewMovie = [](FWTMovieDocumentWindowController*) -> std::unique_ptr<FWTPreviewMovieControllerInterface> {
        return std::make_unique<DXPreviewMovie>();
    };
    // The transport bar is the only factory product here that is built around the window
    // controller it is given.
    parts.playHeadController =
        [](FWTMovieDocumentWindowController* windowController) -> std::unique_ptr<FWTPlayHeadControllerInterface> {
        return std::make_unique<FWTPlayHeadController>(windowController);
    };
    parts.cueVideoWindowController =
        [](FWTMovieDocumentWindowController*) -> std::unique_ptr<FWTCueVideoWindowControllerInterface> {
        return std::make_unique<FWTCueVideoWindowController>();
    };
    // Unlike the others, this factory also gets a view, and it returns whatever makeViewController
    // yields for the soundtrack controller.
    parts.soundtrackController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        return FWTViewController::makeViewController<FWTSoundtrackController>(windowController, view);
    };
}

} // namespace FWTPlaybackInstaller
