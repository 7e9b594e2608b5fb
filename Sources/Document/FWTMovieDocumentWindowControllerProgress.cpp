// The document window's progress display (the one shared progress sheet, on this window)
// and the accessors of the per-document parts.
#include "FWTMovieDocumentWindowController.h"

#include "FWTSidebarController.h"
#include "FWTSidebarPanelController.h"
#include "FWTSidebarRecordingSourceController.h"

#include "DXLog.h"
#include "DXProgressController.h"
#include "FWTMovie.h"
#include "LocalizedString.h"

namespace {

// Looks the key up in the "FWTDocument" string table; the English key text itself is what callers
// pass.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

} // namespace

// --- progress ---------------------------------------------------------------------------------

QString FWTMovieDocumentWindowController::progressTitle(int operation, bool working) const {
    // Maps an operation code to the sheet's text. The "Preparing" form (working false) is shown
    // when a sheet begins and the working form replaces it on the first update. Code 12 depends on
    // the preview controller, and any code not listed gets the generic text.
    switch (operation) {
    case 1:
        return working ? text("Saving movie…") : text("Preparing to save movie…");
    case 2:
        return working ? text("Importing a track…") : text("Preparing to import a track…");
    case 12:
        // With no preview controller, or one that is not rendering, operation 12 is titled as a
        // movie export.
        if (m_previewController && m_previewController->isRenderingPreview()) {
            return working ? text("Rendering preview movie…") : text("Preparing to render preview movie…");
        }
        return working ? text("Exporting movie…") : text("Preparing to export movie…");
    case 20:
        return working ? text("Exporting frames…") : text("Preparing to export frames…");
    case 21:
        return working ? text("Open movie file…") : text("Preparing to open movie file…");
    case 22:
        return working ? text("Importing Images…") : text("Preparing to importing images…");
    default:
        return working ? text("Working…") : text("Preparing…");
    }
}

// The message argument steps one operation through the shared sheet: 0 begins, 1 updates and 2
// finishes. The percent is scaled to a 0–1 fraction, e.g. 45.0 becomes 0.45f.
void FWTMovieDocumentWindowController::setProgress(double percent, int message, int operation) {
    DXProgressController* progress = DXProgressController::sharedController();
    const float value = float(percent * 0.01);
    switch (message) {
    case 0: {
        // Arms the one-time switch in message 1 that changes the title to the working form and
        // sets the notification title.
        m_firstRun = true;
        const QString preparing = progressTitle(operation, false);
        // In grouped mode several operations share one sheet under the group title. When the sheet
        // is already up it is only set up again, so no second sheet is opened.
        if (m_groupedProgressMode) {
            if (progress->isProgressVisible()) {
                progress->setupProgress(m_groupedProgressTitle, preparing, -1);
            } else {
                progress->beginProgressSheet(m_groupedProgressTitle, preparing, QString(), -1, window(), {});
            }
        } else {
            // Outside a group, every begin opens an untitled sheet on this window.
            progress->beginProgressSheet(QString(), preparing, QString(), -1, window(), {});
        }
        break;
    }
    case 1:
        if (m_firstRun) {
            m_firstRun = false;
            // Cleared first, so operations other than 2 and 20 hand the sheet an empty
            // notification title.
            m_initialNotificationTitle.clear();
            if (operation == 2) {
                m_initialNotificationTitle = platform::localizedString(
                    QStringLiteral("FWTDocument"), QStringLiteral("LocalNotificationImportFinished"),
                    QStringLiteral("Import finished"));
            } else if (operation == 20) {
                m_initialNotificationTitle = platform::localizedString(QStringLiteral("FWTDocument"),
                                                                       QStringLiteral("LocalNotificationExportFinish"),
                                                                       QStringLiteral("Export Finished"));
            }
            progress->updateProgressText(progressTitle(operation, true));
            progress->updateProgressValue(value);
            progress->setNotificationTitleText(m_initialNotificationTitle);
        } else {
            // Later updates change only the value and leave the text alone.
            progress->updateProgressValue(value);
        }
        break;
    case 2:
        // The last value is still shown. In grouped mode the sheet stays open until
        // endGroupedProgressMode.
        progress->updateProgressValue(value);
        if (!m_groupedProgressMode) {
            progress->endProgressSheet();
        }
        break;
    default:
        // Any other message value is only logged and leaves the sheet unchanged.
        DXLog(QStringLiteral("Progress message outside bounds."));
        break;
    }
}

// Only records the mode and title. The sheet itself opens at the next setProgress message 0, and
// endGroupedProgressMode must follow to close it.
void FWTMovieDocumentWindowController::beginGroupedProgressMode(const QString& title) {
    m_groupedProgressMode = true;
    m_groupedProgressTitle = title;
}

void FWTMovieDocumentWindowController::endGroupedProgressMode() {
    // Ends the shared sheet whether or not an operation is still between its messages 0 and 2.
    DXProgressController::sharedController()->endProgressSheet();
    m_initialNotificationTitle.clear();
    m_groupedProgressMode = false;
    m_groupedProgressTitle.clear();
}

// Replaces any earlier cancel handler and enables cancelling; nothing here turns cancelling off
// again.
void FWTMovieDocumentWindowController::setProgressCancelHandler(std::function<void()> handler) {
    DXProgressController* progress = DXProgressController::sharedController();
    progress->setCancelInvocation(std::move(handler));
    progress->setCanBeCanceled(true);
}

void FWTMovieDocumentWindowController::setProgressIndeterminate() {
    // Only switches indeterminate display on; this controller never switches it back.
    DXProgressController::sharedController()->setIndeterminateProgress(true);
}

// --- accessors --------------------------------------------------------------------------------

bool FWTMovieDocumentWindowController::hasSoundTrack() const {
    // No movie counts as no sound track; the same rule holds for the cue-video track below.
    FWTMovie* movie = theStopMotionMovie();
    return movie && movie->hasSoundTrack();
}

bool FWTMovieDocumentWindowController::hasCueVideoTrack() const {
    FWTMovie* movie = theStopMotionMovie();
    return movie && movie->hasCueVideoTrack();
}

// Each setter takes ownership. Assigning destroys the controller held before, and passing null
// just clears the part.
void FWTMovieDocumentWindowController::setSidebarRecordingController(std::unique_ptr<FWTSidebarPanelController> c) {
    m_sidebarRecordingController = std::move(c);
}
void FWTMovieDocumentWindowController::setSidebarOptionsController(std::unique_ptr<FWTSidebarPanelController> c) {
    m_sidebarOptionsController = std::move(c);
}
void FWTMovieDocumentWindowController::setSidebarCompositingController(
    std::unique_ptr<FWTSidebarCompositingControllerInterface> c) {
    m_sidebarCompositingController = std::move(c);
}
void FWTMovieDocumentWindowController::setSidebarRecordingSourceController(
    std::unique_ptr<FWTSidebarRecordingSourceController> c) {
    m_sidebarRecordingSourceController = std::move(c);
}
void FWTMovieDocumentWindowController::setSidebarRecordingColorCorrectionController(
    std::unique_ptr<FWTSidebarRecordingColorCorrectionControllerInterface> c) {
    m_colorCorrectionController = std::move(c);
}
void FWTMovieDocumentWindowController::setSidebarRecordingContinuousRecordingController(
    std::unique_ptr<FWTSidebarContinuousRecordingControllerInterface> c) {
    m_continuousRecordingController = std::move(c);
}
void FWTMovieDocumentWindowController::setSideBarRecordingTiltShiftController(
    std::unique_ptr<FWTSidebarRecordingTiltShiftControllerInterface> c) {
    m_tiltShiftController = std::move(c);
}
void FWTMovieDocumentWindowController::setTimelapseController(std::unique_ptr<FWTTimelapseControllerInterface> c) {
    m_timelapseController = std::move(c);
}
void FWTMovieDocumentWindowController::setBlinkingController(std::unique_ptr<FWTBlinkingControllerInterface> c) {
    m_blinkingController = std::move(c);
}
void FWTMovieDocumentWindowController::setOnionSkinsController(std::unique_ptr<FWTOnionSkinsControllerInterface> c) {
    m_onionSkinsController = std::move(c);
}
void FWTMovieDocumentWindowController::setRotoscopeController(std::unique_ptr<FWTRotoscopeControllerInterface> c) {
    m_rotoscopeController = std::move(c);
}
void FWTMovieDocumentWindowController::setSoundtrackController(std::unique_ptr<FWTSoundtrackControllerInterface> c) {
    m_soundtrackController = std::move(c);
}
void FWTMovieDocumentWindowController::setCompositorZoomController(
    std::unique_ptr<FWTCompositorZoomControllerInterface> c) {
    m_compositorZoomController = std::move(c);
}
void FWTMovieDocumentWindowController::setStillCameraImportWindowController(
    std::unique_ptr<FWTStillCameraImportWindowControllerInterface> c) {
    m_stillCameraImportWindowController = std::move(c);
}
