// The document window's commands: almost every one forwards to the owner of the feature
// (the document, the movie or its capture track, a panel, the transport bar, the preview
// movie, the capture-source controller, the compositor, the sidebar); validation decides by
// the menu item's tag alone and hands whole tag ranges to the owning controllers.
#include "FWTMovieDocumentWindowControllerActions.h"
#include "FWTMovieDocumentWindowController.h"

#include "Application.h"
#include "DXLog.h"
#include "FWTCaptureTrack.h"
#include "FWTDocSettingsController.h"
#include "FWTMarkerController.h"
#include "FWTMovie.h"
#include "FWTMovieDocument.h"
#include "FWTSidebarController.h"
#include "MenuItem.h"
#include "StandardPaths.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>

using platform::MenuItem;

// Returns a reference to one function-local static, so every caller reads and assigns the same
// hook. It starts empty, and isInstalled treats an empty hook as "not installed", so items 2020
// and 2021 stay disabled until something assigns it.
std::function<bool(const QString&)>& FWTDocumentWindowActions::applicationIsInstalled() {
    static std::function<bool(const QString&)> lookup;
    return lookup;
}

QString FWTDocumentWindowActions::graphicsApplicationDisplayName() {
    // The path comes from the "Graphics Application Path" user default. An unset or non-string
    // value gives an empty QString through toString().
    const QString path = platform::UserDefaults::standardUserDefaults()
                             .objectForKey(QStringLiteral("Graphics Application Path"))
                             .toString();
    // Both an empty path and a path whose file no longer exists yield an empty name.
    // validateMenuItem reads that empty name as "no graphics application" for item 3011.
    return path.isEmpty() || !QFile::exists(path) ? QString() : platform::Workspace::displayNameForApplication(path);
}

namespace {

bool isInstalled(const QString& bundleIdentifier) {
    const auto& lookup = FWTDocumentWindowActions::applicationIsInstalled();
    // Testing the std::function first means it is never invoked while unset. Invoking an empty
    // std::function would throw std::bad_function_call.
    return lookup && lookup(bundleIdentifier);
}

// Asks `validator` about the item; an absent owner disables it.
template <class T>
bool delegated(T* validator, MenuItem* item) {
    // Taking a plain T* lets one helper serve the unique_ptr-held controllers through .get() and
    // the raw m_timelineView alike.
    return validator && validator->validateMenuItem(item);
}

// qobject_cast yields null for a null sender or one that is not a MenuItem. Callers that need the
// item test this before forwarding.
MenuItem* menuItem(QObject* sender) { return qobject_cast<MenuItem*>(sender); }

} // namespace

// --- document, export and tracks -------------------------------------------------------------

void FWTMovieDocumentWindowController::showDocumentSettings(QObject*) {
    // With no settings controller the command is dropped silently, as in every forwarding action
    // here.
    if (m_documentSettingsController) {
        m_documentSettingsController->showDocumentSettings();
    }
}

void FWTMovieDocumentWindowController::exportTheMovie(QObject* sender) {
    // Without a document the export request is ignored and the sender never reaches the document.
    if (FWTMovieDocument* document = movieDocument()) {
        document->exportTheMovie(sender);
    }
}

void FWTMovieDocumentWindowController::exportFramesToImages(QObject*) {
    // Both the movie and its capture track are checked in the if-initialiser before the track is
    // used, so a movie without a capture track is a no-op.
    if (FWTMovie* movie = theStopMotionMovie(); movie && movie->theCaptureTrack()) {
        movie->theCaptureTrack()->exportFramesToFolder();
    }
}

void FWTMovieDocumentWindowController::exportFramesToMovie(QObject* sender) {
    // Goes to the document's selection-export entry point rather than exportTheMovie, so what gets
    // exported is the document's decision.
    if (FWTMovieDocument* document = movieDocument()) {
        document->exportSelectionOfTheMovie(sender);
    }
}

void FWTMovieDocumentWindowController::sendToFinalCutPro(QObject* sender) {
    if (FWTMovieDocument* document = movieDocument()) {
        document->shareWithFCP(sender);
    }
}

void FWTMovieDocumentWindowController::sendToIMovie(QObject* sender) {
    if (FWTMovieDocument* document = movieDocument()) {
        document->exportToIMovie(sender);
    }
}

void FWTMovieDocumentWindowController::loadSyncVideoTrack(QObject* sender) {
    if (m_rotoscopeController) {
        m_rotoscopeController->loadSyncVideoTrack(sender);
    }
}

// Replace and load are the same call here; any difference between them lives in the rotoscope
// controller.
void FWTMovieDocumentWindowController::replaceRotoscopeTrack(QObject* sender) { loadSyncVideoTrack(sender); }

void FWTMovieDocumentWindowController::removeSyncVideoTrack(QObject* sender) {
    if (m_rotoscopeController) {
        m_rotoscopeController->removeSyncVideoTrack(sender);
    }
}

// Aliases the remove command with the same sender, mirroring the load/replace pair above.
void FWTMovieDocumentWindowController::removeRotoscopeTrack(QObject* sender) { removeSyncVideoTrack(sender); }

void FWTMovieDocumentWindowController::loadSoundTrack(QObject* sender) {
    if (m_soundtrackController) {
        m_soundtrackController->loadSoundTrack(sender);
    }
}

// The replace command runs the soundtrack loader unchanged.
void FWTMovieDocumentWindowController::replaceSoundtrack(QObject* sender) { loadSoundTrack(sender); }

void FWTMovieDocumentWindowController::removeSoundTrack(QObject* sender) {
    if (m_soundtrackController) {
        m_soundtrackController->removeSoundTrack(sender);
    }
}

// Differs from removeSoundTrack only in letter case and forwards to it.
void FWTMovieDocumentWindowController::removeSoundtrack(QObject* sender) { removeSoundTrack(sender); }

void FWTMovieDocumentWindowController::removeForegroundTrack(QObject*) {
    // The sender is discarded; the compositing controller's remove calls take no argument.
    if (m_sidebarCompositingController) {
        m_sidebarCompositingController->removeForegroundMedia();
    }
}

void FWTMovieDocumentWindowController::removeBackgroundTrack(QObject*) {
    if (m_sidebarCompositingController) {
        m_sidebarCompositingController->removeBackgroundMedia();
    }
}

// --- editing ---------------------------------------------------------------------------------
// Spoken and scripted commands reach these even when their menu items are disabled: each
// one leaves a movie without frames or without a selection to the track, which checks.

void FWTMovieDocumentWindowController::cut(QObject*) {
    // Cut copies the selection to the pasteboard first and then clears the movie's selection. Copy
    // below leaves the selection in place.
    if (FWTMovie* movie = theStopMotionMovie(); movie && movie->theCaptureTrack()) {
        movie->theCaptureTrack()->cutSelectionToPasteboard();
        movie->deselect();
    }
}

void FWTMovieDocumentWindowController::copy(QObject*) {
    if (FWTMovie* movie = theStopMotionMovie(); movie && movie->theCaptureTrack()) {
        movie->theCaptureTrack()->copySelectionToPasteboard();
    }
}

void FWTMovieDocumentWindowController::paste(QObject*) {
    if (FWTMovie* movie = theStopMotionMovie(); movie && movie->theCaptureTrack()) {
        // The boolean is the only difference between paste (false) and replace (true).
        movie->theCaptureTrack()->pastePictFromPasteboardReplace(false);
    }
}

void FWTMovieDocumentWindowController::replace(QObject*) {
    if (FWTMovie* movie = theStopMotionMovie(); movie && movie->theCaptureTrack()) {
        movie->theCaptureTrack()->pastePictFromPasteboardReplace(true);
    }
}

void FWTMovieDocumentWindowController::deleteSelection(QObject*) {
    // Same order as cut: the track deletes first, then the movie deselects.
    if (FWTMovie* movie = theStopMotionMovie(); movie && movie->theCaptureTrack()) {
        movie->theCaptureTrack()->deleteSelection();
        movie->deselect();
    }
}

void FWTMovieDocumentWindowController::reverseSelection(QObject*) {
    if (FWTMovie* movie = theStopMotionMovie(); movie && movie->theCaptureTrack()) {
        // Reversing keeps the selection, so it can be reversed back straight away.
        movie->theCaptureTrack()->reverseFramesInSelection();
    }
}

void FWTMovieDocumentWindowController::selectAll(QObject*) {
    // Select all and deselect need only the movie, not its capture track.
    if (FWTMovie* movie = theStopMotionMovie()) {
        movie->selectAll();
    }
}

void FWTMovieDocumentWindowController::deselect(QObject*) {
    if (FWTMovie* movie = theStopMotionMovie()) {
        movie->deselect();
    }
}

// --- capture and playback --------------------------------------------------------------------

void FWTMovieDocumentWindowController::captureStillImage(QObject* sender) {
    // Every transport command goes to the play-head controller with the sender unchanged; with no
    // controller each one does nothing.
    if (m_playHeadController) {
        m_playHeadController->captureStillImage(sender);
    }
}

void FWTMovieDocumentWindowController::startStopMovie(QObject* sender) {
    if (m_playHeadController) {
        m_playHeadController->startStopMovie(sender);
    }
}

void FWTMovieDocumentWindowController::previousFrame(QObject* sender) {
    if (m_playHeadController) {
        m_playHeadController->previousFrame(sender);
    }
}

void FWTMovieDocumentWindowController::nextFrame(QObject* sender) {
    if (m_playHeadController) {
        m_playHeadController->nextFrame(sender);
    }
}

void FWTMovieDocumentWindowController::gotoBeginning(QObject* sender) {
    if (m_playHeadController) {
        m_playHeadController->gotoBeginning(sender);
    }
}

void FWTMovieDocumentWindowController::gotoEnd(QObject* sender) {
    if (m_playHeadController) {
        m_playHeadController->gotoEnd(sender);
    }
}

void FWTMovieDocumentWindowController::startStopTimeLapse(QObject* sender) {
    // Time-lapse start and stop share one toggle on the time-lapse controller.
    if (m_timelapseController) {
        m_timelapseController->startStopTimeLapse(sender);
    }
}

void FWTMovieDocumentWindowController::playBackLoopModeChanged(QObject*) {
    if (FWTMovie* movie = theStopMotionMovie()) {
        // Flips the movie's current flag and ignores the sender's state. The check mark is redrawn
        // from the flag when validateMenuItem handles tag 4008.
        movie->setPlayBackLoopMode(!movie->playBackLoopMode());
    }
}

void FWTMovieDocumentWindowController::playBackSelectionOnlyChanged(QObject*) {
    if (FWTMovie* movie = theStopMotionMovie()) {
        // Same toggle pattern for selection-only playback; tag 4009 mirrors it in validation.
        movie->setPlayBackSelectionOnly(!movie->playBackSelectionOnly());
    }
}

void FWTMovieDocumentWindowController::presentMovieOnScreen(QObject* sender) {
    // Presentation start and stop both forward to the preview controller.
    if (m_previewController) {
        m_previewController->presentMovieOnScreen(sender);
    }
}

void FWTMovieDocumentWindowController::presentMovieStop(QObject* sender) {
    if (m_previewController) {
        m_previewController->presentMovieStop(sender);
    }
}

void FWTMovieDocumentWindowController::changeNoiseReductionLevel(QObject* sender) {
    // The controller receives the MenuItem itself, so a sender that is not a menu item is ignored.
    if (m_captureSourceController && menuItem(sender)) {
        m_captureSourceController->changeNoiseReductionLevel(menuItem(sender));
    }
}

void FWTMovieDocumentWindowController::changeDeviceOrientation(QObject* sender) {
    if (m_captureSourceController && menuItem(sender)) {
        m_captureSourceController->changeDeviceOrientation(menuItem(sender));
    }
}

// Unlike its neighbours this forwards the raw sender, so it also works from a non-menu sender.
void FWTMovieDocumentWindowController::showDeviceSettings(QObject* sender) {
    if (m_captureSourceController) {
        m_captureSourceController->showDeviceSettings(sender);
    }
}

void FWTMovieDocumentWindowController::toggleLiveRecording(QObject* sender) {
    // Live-recording toggling requires a menu-item sender, like the noise-reduction and
    // orientation commands.
    if (m_captureSourceController && menuItem(sender)) {
        m_captureSourceController->toggleLiveRecording(menuItem(sender));
    }
}

// --- markers ---------------------------------------------------------------------------------

void FWTMovieDocumentWindowController::addMarker(QObject*) {
    FWTMovie* movie = theStopMotionMovie();
    if (movie && m_markerController) {
        // Only frame 0 is remapped, to 1, so a marker is never added at index 0. For example,
        // frameView 0 adds at 1 and frameView 7 adds at 7.
        m_markerController->addMarkerAtFrame(movie->frameView() == 0 ? 1 : movie->frameView());
    }
}

void FWTMovieDocumentWindowController::editMarker(QObject*) {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie || !m_markerController) {
        return;
    }
    // Looks up the marker at frameView as is, without addMarker's 0-to-1 remap. An empty map means
    // no marker on that frame.
    const QVariantMap marker = movie->markerForFrameAtIndex(movie->frameView());
    if (marker.isEmpty()) {
        // Editing with no marker beeps, whereas removeMarker stays silent in the same case.
        platform::Application::beep();
        return;
    }
    m_markerController->editMarkerWithDict(marker);
}

void FWTMovieDocumentWindowController::removeMarker(QObject*) {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie || !m_markerController) {
        return;
    }
    const QVariantMap marker = movie->markerForFrameAtIndex(movie->frameView());
    if (!marker.isEmpty()) {
        m_markerController->removeMarkerWithDict(marker);
    }
}

// --- view ------------------------------------------------------------------------------------

void FWTMovieDocumentWindowController::doMenuPreviewOverlay(QObject* sender) {
    MenuItem* item = menuItem(sender);
    if (item && m_compositor) {
        // The tag's offset from 504000, divided by 100, is the blend. 504000 gives 0.0, 504050
        // gives 0.5 and 504100 gives 1.0; no clamping is applied to other tags.
        m_compositor->setPreviewBlend(float(item->tag() - 504000) / 100.0f);
    }
}

void FWTMovieDocumentWindowController::doMenuBlinking(QObject* sender) {
    // The blinking controller reads the chosen item, so non-menu senders are dropped.
    if (m_blinkingController && menuItem(sender)) {
        m_blinkingController->blinkingMenuItemSelected(menuItem(sender));
    }
}

void FWTMovieDocumentWindowController::doMenuBlinkingMark(QObject* sender) {
    if (m_blinkingController && menuItem(sender)) {
        m_blinkingController->doMenuBlinkingMark(menuItem(sender));
    }
}

void FWTMovieDocumentWindowController::doMenuOnionSkinning(QObject* sender) {
    // Onion-skin commands pass the item through in the same way.
    if (m_onionSkinsController && menuItem(sender)) {
        m_onionSkinsController->doMenuOnionSkinning(menuItem(sender));
    }
}

void FWTMovieDocumentWindowController::doMenuOnionSkinningGraphicsMode(QObject* sender) {
    if (m_onionSkinsController && menuItem(sender)) {
        m_onionSkinsController->doMenuOnionSkinningGraphicsMode(menuItem(sender));
    }
}

void FWTMovieDocumentWindowController::zoomIncrease(QObject* sender) {
    // Stepwise zoom forwards the sender; zoomByMenuTag below needs the item for its tag.
    if (m_compositorZoomController) {
        m_compositorZoomController->zoomIncrease(sender);
    }
}

void FWTMovieDocumentWindowController::zoomDecrease(QObject* sender) {
    if (m_compositorZoomController) {
        m_compositorZoomController->zoomDecrease(sender);
    }
}

void FWTMovieDocumentWindowController::zoomByMenuTag(QObject* sender) {
    if (m_compositorZoomController && menuItem(sender)) {
        m_compositorZoomController->zoomByMenuTag(menuItem(sender));
    }
}

void FWTMovieDocumentWindowController::zoomFitToWindow(QObject* sender) {
    if (m_compositorZoomController) {
        m_compositorZoomController->zoomFitToWindow(sender);
    }
}

void FWTMovieDocumentWindowController::switchSidebarPanel(QObject* sender) {
    MenuItem* item = menuItem(sender);
    if (!item) {
        // Logs the sender's class name, or "nil" for a null sender, and returns without changing
        // the panel.
        DXLog(QStringLiteral("wrong sender class (%@) in method %s."),
              QString::fromLatin1(sender ? sender->metaObject()->className() : "nil"),
              "-[FWTMovieDocumentWindowController(Actions) switchSidebarPanel:]");
        return;
    }
    if (m_sidebarController) {
        // Tags 8001 to 8003 map to panel indices 0 to 2, so 8002 selects index 1. validateMenuItem
        // titles the same tags with the same 8001 offset.
        m_sidebarController->setPanel(item->tag() - 8001);
    }
}

// --- validation ------------------------------------------------------------------------------

bool FWTMovieDocumentWindowController::validateMenuItem(MenuItem* item) {
    // Frame and selection state are computed once. A switch then handles specific tags, a chain of
    // range tests hands the rest to the owning controllers, and unmatched tags end enabled.
    FWTMovie* movie = theStopMotionMovie();
    const bool hasFrames = movie && movie->hasStopMotionMovieFrames();
    // Any positive selectionEnd counts as a selection, so with start 3 and end 5 it is true and
    // with start 0 and end 0 it is false. The second clause decides only when the end is zero or
    // less.
    const bool hasSelection =
        movie && (movie->selectionEnd() > 0 || movie->selectionEnd() - movie->selectionStart() > 0);
    const int tag = item->tag();
    // Both bounds are inclusive, so in(4039, 4045) covers seven tags.
    auto in = [tag](int first, int last) { return tag >= first && tag <= last; };

    switch (tag) {
    // Tags 504000, 504050 and 504100 are the overlay blends from doMenuPreviewOverlay; these five
    // items need frames.
    case 2019:
    case 5004:
    case 504000:
    case 504050:
    case 504100:
        return hasFrames;
    case 2020:
        // Besides frames, the installed hook must report the bundle identifier. While the hook is
        // unset this item is always disabled.
        return hasFrames && isInstalled(FWTDocumentWindowActions::FinalCutBundleIdentifier);
    case 2021:
        // Also requires a file at the preferences path, resolved against the user's home
        // directory.
        return hasFrames && QFile::exists(QDir::home().filePath(FWTDocumentWindowActions::IAppsPreferencesPath))
               && isInstalled(FWTDocumentWindowActions::IMovieBundleIdentifier);
    case 3011: {
        // The title is rewritten on every validation. With no graphics application the item gets
        // the fallback title and is disabled; otherwise it shows the application's name and is
        // enabled only with a selection.
        const QString name = FWTDocumentWindowActions::graphicsApplicationDisplayName();
        if (name.isEmpty()) {
            item->setTitle(tr("Edit in Helper"));
            return false;
        }
        item->setTitle(tr("Edit in %1").arg(name));
        return hasSelection;
    }
    case 3101:
    case 3102:
        return hasSelection;
    case 4005:
        // delegated returns false when the controller is absent, disabling the item.
        return delegated(m_timelapseController.get(), item);
    case 4008:
        // The loop and selection-only items are always enabled. Their check mark mirrors the
        // movie's flag and is Off when there is no movie.
        item->setState(movie && movie->playBackLoopMode() ? MenuItem::State::On : MenuItem::State::Off);
        return true;
    case 4009:
        item->setState(movie && movie->playBackSelectionOnly() ? MenuItem::State::On : MenuItem::State::Off);
        return true;
    case 5003:
        // Tag 5003 reaches the onion-skin controller here; the 5031-5037 and 5371-5373 ranges
        // reach it below.
        return delegated(m_onionSkinsController.get(), item);
    default:
        break;
    }
    // Switch cases have already returned, so tags such as 4005 never reach these tests. The ranges
    // do not overlap, so their order does not change any result.
    if (tag == 4001 || tag == 4006 || tag == 4007 || tag == 4010 || in(4039, 4045) || in(4051, 4054) || tag == 4401
        || tag == 4402) {
        return delegated(m_captureSourceController.get(), item);
    }
    if (tag == 4002 || tag == 4012 || in(4031, 4034)) {
        return delegated(m_playHeadController.get(), item);
    }
    if (in(4331, 4332)) {
        return delegated(m_rotoscopeController.get(), item);
    }
    if (in(4341, 4342)) {
        return delegated(m_soundtrackController.get(), item);
    }
    if (in(4501, 4503)) {
        // The timeline view is held as a raw pointer, so it is passed without .get().
        return delegated(m_timelineView, item);
    }
    if (in(5031, 5037) || in(5371, 5373)) {
        return delegated(m_onionSkinsController.get(), item);
    }
    if (tag == 5050 || tag == 5051 || tag == 5053 || tag == 5055 || tag == 5057 || tag == 5058 || tag == 5060) {
        return delegated(m_blinkingController.get(), item);
    }
    if (in(8001, 8003)) {
        // Sidebar items stay enabled even with no sidebar controller; their title is then left as
        // it was.
        if (m_sidebarController) {
            item->setTitle(m_sidebarController->menuStringForPanelIndex(tag - 8001));
        }
        return true;
    }
    if (in(53000, 53002) || tag == 53025 || tag == 53050 || tag == 53100 || tag == 53200) {
        // The zoom tags go to the zoom controller, including the fit-to-window and stepwise
        // entries it validates.
        return delegated(m_compositorZoomController.get(), item);
    }
    // Any tag not matched above is enabled.
    return true;
}
