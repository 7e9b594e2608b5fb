/*
 * Sets up one project window, ties its views and controllers to the document's movie, and undoes
 * those ties when the window closes. windowDidLoad places the window, styles views, installs
 * observations and notifications, and wires the status line. setupDocument then hands the movie to
 * the timeline, track labels, preview, marker controller and a capture filter. disconnectDocument
 * and windowWillClose reverse that wiring. A process-wide pointer decides which single window may
 * use the stored frame, and flags keep bindValues and registerForNotifications from installing
 * anything twice.
 */
#include "FWTMovieDocumentWindowController.h"

#include "FWTDocSettingsController.h"
#include "FWTDocumentWindowBuilder.h"
#include "FWTMovieDocument.h"
#include "FWTNewDocumentPanelController.h"
#include "FWTSidebarController.h"
#include "FWTSidebarPanelController.h"
#include "FWTSidebarRecordingSourceController.h"
#include "FWTStatusLineController.h"

#include "ActionChain.h"
#include "Application.h"
#include "DXAlert.h"
#include "DXEmbossedTextField.h"
#include "DXGradientView.h"
#include "DXLog.h"
#include "DXPulsatingProgressIndicatorControl.h"
#include "FWTCaptureTrack.h"
#include "FWTDocumentWindow.h"
#include "FWTEditingErrors.h"
#include "FWTMarkerController.h"
#include "FWTMarkerPanel.h"
#include "FWTMovie.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "Menu.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QTimer>

namespace {

constexpr int LoadingLogDomain = 1;
// User-default key whose integer value, when nonzero, shows the speech-recognition indicator; it
// is read at window load and again on every change of the defaults.
const QString SpeechRecognitionKey = QStringLiteral("Speech Recognition");

// Looks up `key` in the FWTDocument table of localized strings; the alerts below pass whole
// English sentences as keys.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// The window that uses the frame autosave name: only the first of several open windows
// keeps its frame in the user defaults, as only one frame can be stored under the name.
QPointer<FWTMovieDocumentWindowController>& autosaveNameOwner() {
    // A function-local static, made on first use. The QPointer clears itself when its controller
    // is destroyed, so a dead owner never blocks the next window from taking the name.
    static QPointer<FWTMovieDocumentWindowController> owner;
    return owner;
}

} // namespace

// The document closes along with this window. The speech-status timer fires once per start and
// then clears the status. The capture-source controller comes from the shared parts factory and
// may be null, so every use below checks it.
FWTMovieDocumentWindowController::FWTMovieDocumentWindowController(QObject* parent) : WindowController(parent) {
    setShouldCloseDocument(true);
    m_removeSpeechStatusTimer.setSingleShot(true);
    connect(&m_removeSpeechStatusTimer, &QTimer::timeout, this, &FWTMovieDocumentWindowController::removeSpeechStatus);
    m_captureSourceController = FWTDocumentWindowParts::shared().captureSourceController(this);
    if (m_captureSourceController) {
        m_captureSourceController->setWindowController(this);
    }
}

// closeAll runs first, marking closing and flushing the defaults. The preview and capture-source
// controllers are detached from the movie and from this controller before they are reset. The
// other owned controllers are reset explicitly in this order, ahead of the members' own
// destruction.
FWTMovieDocumentWindowController::~FWTMovieDocumentWindowController() {
    closeAll();
    m_removeSpeechStatusTimer.stop();
    m_playHeadController.reset();
    m_importController.reset();
    if (m_previewController) {
        m_previewController->setStopMotionMovie(nullptr);
        m_previewController->setWindowController(nullptr);
    }
    m_previewController.reset();
    m_statusLineController.reset();
    m_documentSettingsController.reset();
    m_timelapseController.reset();
    m_continuousRecordingController.reset();
    m_sidebarRecordingSourceController.reset();
    m_colorCorrectionController.reset();
    m_tiltShiftController.reset();
    m_sidebarCompositingController.reset();
    m_sidebarOptionsController.reset();
    m_sidebarRecordingController.reset();
    m_sidebarController.reset();
    m_blinkingController.reset();
    m_onionSkinsController.reset();
    m_compositorZoomController.reset();
    m_rotoscopeController.reset();
    m_soundtrackController.reset();
    m_cueVideoWindowController.reset();
    m_stillCameraImportWindowController.reset();
    if (m_captureSourceController) {
        m_captureSourceController->setWindowController(nullptr);
    }
    m_captureSourceController.reset();
}

// Null when no document is set or the document is not an FWTMovieDocument.
FWTMovieDocument* FWTMovieDocumentWindowController::movieDocument() const {
    return qobject_cast<FWTMovieDocument*>(document());
}

FWTMovie* FWTMovieDocumentWindowController::theStopMotionMovie() const {
    FWTMovieDocument* doc = movieDocument();
    return doc ? doc->theStopMotionMovie() : nullptr;
}

FWTDocumentWindow* FWTMovieDocumentWindowController::documentWindow() {
    return qobject_cast<FWTDocumentWindow*>(window());
}

std::unique_ptr<QWidget> FWTMovieDocumentWindowController::makeWindow() {
    return FWTDocumentWindowBuilder(this).build();
}

// --- window set-up ----------------------------------------------------------------------------

void FWTMovieDocumentWindowController::windowDidLoad() {
    QWidget* w = window();
    // Routes the window's key presses and resizes through eventFilter below.
    w->installEventFilter(this);
    if (platform::Menu* menu = platform::Application::mainMenu()) {
        menu->attachTo(documentWindow()->menuBar());
    }

    // Frame: the stored one when this window may use the autosave name, else centred.
    const QString stored = platform::UserDefaults::standardUserDefaults().objectForKey(WindowFrameKey).toString();
    // The first window to load while no live owner exists becomes the owner. Later windows are
    // centred on the primary screen even when a frame is stored.
    const bool ownsName = !autosaveNameOwner();
    if (ownsName) {
        autosaveNameOwner() = this;
    }
    // windowFrameFromString gives an empty rectangle for missing or malformed text, so isValid()
    // fails and the owner is centred too.
    const QRect frame = windowFrameFromString(stored);
    if (ownsName && frame.isValid()) {
        w->setGeometry(frame);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centring moves the current frame and keeps its size. For example, a 900×600 frame on a
        // 1920×1080 available area at the origin ends with its top-left at about (510, 240).
        QRect centred = w->frameGeometry();
        centred.moveCenter(screen->availableGeometry().center());
        w->move(centred.topLeft());
    }

    m_storedTimelineHeight = 0;
    if (m_timelineView) {
        m_timelineView->updateView();
    }
    if (m_overlaySliderLabel) {
        m_overlaySliderLabel->setPrefersLightShadow(true);
        m_overlaySliderLabel->setDrawsShadowWhenDisabled(true);
        m_overlaySliderLabel->setUsesHalfAlphaWhenDisabled(true);
    }
    if (m_middleGradientView) {
        // A half-transparent gradient from light grey at position 0.0 to dark grey at 1.0.
        m_middleGradientView->setGradient(
            {{0.0, QColor::fromRgbF(0.75, 0.75, 0.75, 0.5)}, {1.0, QColor::fromRgbF(0.25, 0.25, 0.25, 0.5)}});
    }
    bindValues();
    registerForNotifications();
    updateSourcePopupButton();
    // Sets the indicator's initial visibility from the defaults; the observation made in
    // bindValues keeps it current afterwards.
    if (m_speechRecognitionIndicator) {
        m_speechRecognitionIndicator->setVisible(
            platform::UserDefaults::standardUserDefaults().integerForKey(SpeechRecognitionKey) != 0);
    }
    removeSpeechStatus();
    if (m_speechRecognitionStatus) {
        m_speechRecognitionStatus->setText(QString());
    }
    if (m_cueVideoTextureView) {
        m_cueVideoTextureView->setShowOpaqueTexture(true);
        m_cueVideoTextureView->setOverrideTextureVisibility(true);
    }
    if (m_tiltShiftController) {
        m_tiltShiftController->updateUserInterfaceSettings();
    }
    // The cue-video view starts hidden, and splitter moves are reported to
    // cueVideoSplitViewDidResize from here on.
    hideCueVideoTextureView();
    if (m_cueVideoSplitView) {
        connect(m_cueVideoSplitView, &QSplitter::splitterMoved, this,
                &FWTMovieDocumentWindowController::cueVideoSplitViewDidResize);
    }
    if (m_statusLineController) {
        // The status line is bound here to whatever movie exists now, which may be null;
        // setupDocument rebinds it when the object differs. keyChanged refreshes both labels, and
        // showStrings runs once so they are filled before the first change.
        m_statusLineController->bindValuesTo(theStopMotionMovie());
        const auto showStrings = [this] {
            if (m_statusLineLabel) {
                m_statusLineLabel->setText(m_statusLineController->statusLineString());
            }
            if (m_displayTimeLabel) {
                m_displayTimeLabel->setText(m_statusLineController->displayTimeString());
            }
        };
        connect(m_statusLineController.get(), &platform::Object::keyChanged, this, showStrings);
        showStrings();
    }
    setCompositorIsZoomed(false);
}

// --- new document -----------------------------------------------------------------------------

void FWTMovieDocumentWindowController::openNewMovieSheet() {
    FWTMovie* movie = theStopMotionMovie();
    // Only a movie that has no project movie yet (theMovie() is null) gets the sheet. For an
    // opened project nothing happens.
    if (!movie || movie->theMovie()) {
        return;
    }
    // The track labels reload their saved state from the user defaults before the sheet shows.
    if (m_trackLabelView && m_trackLabelView->stateArchiving()) {
        m_trackLabelView->stateArchiving()->restoreFromUserDefaults();
    }
    if (m_newDocumentPanelController) {
        m_newDocumentPanelController->openNewDocumentPanel();
    }
}

// Has three outcomes. A cancelled save closes the window. A nonzero code from creating the movie
// shows the error and closes the window when the alert ends. Success points the document at the
// file, marks it changed, connects the parts and fits the window.
void FWTMovieDocumentWindowController::newMovieSheetDidClose() {
    FWTNewDocumentPanelController* sheet = m_newDocumentPanelController.get();
    FWTMovie* movie = theStopMotionMovie();
    if (!sheet || !movie) {
        return;
    }
    if (sheet->isSaveCanceled()) {
        // The sheet's save panel is released on every path that gets past the null checks.
        sheet->setSavePanel(nullptr);
        close();
        return;
    }
    QString path = sheet->chosenMovieFilePath();
    movie->setWindowController(this);
    if (m_previewController) {
        m_previewController->setStopMotionMovie(movie);
    }
    const int16_t code = movie->createQTMovieWithSettings(sheet->chosenMoviePreset(), path, false);
    sheet->setSavePanel(nullptr);
    if (code != 0) {
        // The alert ends later, so the callback holds a guarded pointer and does nothing if the
        // controller is gone by then.
        QPointer<FWTMovieDocumentWindowController> self(this);
        platform::Alert::presentError(FWTEditingErrors::editingErrorWithCode(code), window(), [self] {
            if (self) {
                self->close();
            }
        });
        return;
    }
    const QString name = movie->movieFileName();
    // When the movie reports a file name, only its last component replaces the name in the chosen
    // folder. For example, /Projects/A.fwt with the name B.fwt becomes /Projects/B.fwt.
    if (!name.isEmpty()) {
        path = QFileInfo(path).dir().filePath(QFileInfo(name).fileName());
    }
    if (FWTMovieDocument* doc = movieDocument()) {
        doc->setDocumentURL(QUrl::fromLocalFile(path));
        // Records one change, so the document counts as edited.
        doc->updateChangeCount(platform::Document::ChangeType::Done);
    }
    setupDocument();
    scheduleResizeWindowToFitMovie();
    if (m_captureSourceController) {
        QPointer<FWTCaptureSourceControllerInterface> capture(m_captureSourceController.get());
        // Restoring the capture source waits for the next event-loop turn, after this call
        // returns. It is skipped if either this controller or the capture controller has been
        // destroyed by then.
        QTimer::singleShot(0, this, [capture] {
            if (capture) {
                capture->restoreFromUserDefaults();
            }
        });
    }
}

// --- connecting the document ------------------------------------------------------------------

void FWTMovieDocumentWindowController::makeMarkerController(FWTMovie* movie, QWidget* window) {
    // Replaces any earlier marker controller. The panel is made once and reused by later
    // controllers.
    m_markerController = std::make_unique<FWTMarkerController>(movie);
    // Without a sheet, Add Marker and Edit Marker would open nothing.
    if (!window) {
        window = this->window();
    }
    // With no window, no panel is made and the controller gets a null sheet.
    if (!m_markerPanel && window) {
        m_markerPanel = new FWTMarkerPanel(window);
    }
    m_markerController->setSheet(m_markerPanel);
}

// Returns early without a movie or document. The marker controller is rebuilt only when it is
// missing or belongs to another movie, and the status line is rebound only when bound to another
// object. Calling this again for the same movie therefore keeps both.
void FWTMovieDocumentWindowController::setupDocument() {
    FWTMovie* movie = theStopMotionMovie();
    FWTMovieDocument* doc = movieDocument();
    if (!movie || !doc) {
        return;
    }
    movie->setWindowController(this);
    movie->setUndoManager(doc->undoManager());
    if (!m_markerController || m_markerController->movie() != movie) {
        makeMarkerController(movie);
    }
    movie->setMarkerController(m_markerController.get());
    doc->setupFreeDiskSpaceTimer();
    if (m_timelineView) {
        m_timelineView->setStopMotionMovie(movie);
    }
    if (m_trackLabelView) {
        m_trackLabelView->setStopMotionMovie(movie);
    }
    if (m_captureSourceController) {
        if (FWTCaptureSourceInterface* source = m_captureSourceController->selectedSource()) {
            source->evaluateCaptureSourceWarnings();
        }
    }
    if (m_previewController) {
        m_previewController->setStopMotionMovie(movie);
        // The movie also keeps the preview controller; disconnectDocument and windowWillClose
        // clear the movie's links again.
        movie->setTheDXPreviewMovie(m_previewController.get());
    }
    // The capture track filters each picture through the selected source's effect chain.
    QPointer<FWTMovieDocumentWindowController> self(this);
    // The lambda holds a guarded pointer because the movie may call it after this controller is
    // gone. In that case, or when there is no preview texture, it returns an empty image.
    movie->setCaptureFilter([self](const imaging::Image& image) {
        FWTPreviewTextureInterface* texture =
            self && self->m_captureSourceController ? self->m_captureSourceController->previewTexture() : nullptr;
        return texture ? texture->applyFiltersToFrame(image) : imaging::Image();
    });
    // Runs after the movie is connected, so the chroma-keying decision sees the movie's background
    // tracks.
    setupCaptureSource();
    if (m_compositor) {
        m_compositor->setupTextureObserving();
        m_compositor->setupKeyValueObserving();
    }
    if (m_previewController) {
        m_previewController->dirtyAll();
    }
    if (m_statusLineController && m_statusLineController->bindObject() != movie) {
        m_statusLineController->bindValuesTo(movie);
    }
    synchronizeWindowTitleWithDocumentName();
}

// The views and the preview lose the movie before the movie drops its filter, preview and marker
// controller. The observations made by bindValues stay installed.
void FWTMovieDocumentWindowController::disconnectDocument() {
    if (m_compositor) {
        m_compositor->removeKeyValueObserving();
    }
    if (m_timelineView) {
        m_timelineView->setStopMotionMovie(nullptr);
    }
    if (m_trackLabelView) {
        m_trackLabelView->setStopMotionMovie(nullptr);
    }
    if (m_previewController) {
        m_previewController->setStopMotionMovie(nullptr);
    }
    if (m_statusLineController) {
        m_statusLineController->unbindValues();
    }
    if (FWTMovie* movie = theStopMotionMovie()) {
        movie->setCaptureFilter({});
        movie->setTheDXPreviewMovie(nullptr);
        movie->setMarkerController(nullptr);
    }
}

// Runs during setup and each time the window becomes main. Chroma keying is on only when a movie
// exists and has background tracks; with no movie it is turned off.
void FWTMovieDocumentWindowController::setupCaptureSource() {
    if (!m_captureSourceController) {
        return;
    }
    FWTPreviewTextureInterface* texture = m_captureSourceController->previewTexture();
    m_captureSourceController->updatePreviews();
    FWTMovie* movie = theStopMotionMovie();
    if (texture) {
        texture->setDoChromaKeying(movie && movie->hasBackgroundTracks());
    }
}

// --- alerts -----------------------------------------------------------------------------------

bool FWTMovieDocumentWindowController::askUserIfOpenNewerFWTDocument(const QString& productName) {
    std::unique_ptr<DXAlert> alert(
        DXAlert::alertWithMessageText(text("Document too new."), text("Open"), text("Cancel"), QString(),
                                      text("The document was saved with an newer version of %@. Opening it could cause "
                                           "file damage or loss of data. Open it anyway?")
                                          .replace(QLatin1String("%@"), productName)));
    alert->setIdentifier(QStringLiteral("DocumentTooNew"));
    return alert->runModal() == platform::Alert::FirstButtonReturn;
}

// Unlike the other alerts, this one is a window sheet. It is parented to this controller and
// deletes itself once dismissed.
void FWTMovieDocumentWindowController::showFileMovedWarning(bool movedBack, const platform::Error& error) {
    QString informative =
        text("If you need to move or rename the file, please use the 'Save As...' command.") + QStringLiteral("\n\n");
    int style = DXAlert::WarningAlertStyle;
    // A file put back gives a warning; a failed move back gives a critical alert carrying the
    // error's description.
    if (movedBack) {
        DXLog(QStringLiteral("file has been moved back"));
        informative += text("Framewright has sucessfully restored the document back into it's original place. "
                            "Otherwise you would no longer be able to capture or save.");
    } else {
        DXLog(QStringLiteral("could not move file back due to error: %@"), error.localizedDescription());
        informative +=
            text("An error occurred while Framewright tried to move the document back into it's original location: %@")
                .replace(QLatin1String("%@"), error.localizedDescription());
        style = DXAlert::CriticalAlertStyle;
    }
    DXAlert* alert =
        DXAlert::alertWithMessageText(text("The document file was renamed or moved outside of Framewright."),
                                      text("OK"), QString(), QString(), informative, this);
    alert->setIdentifier(QStringLiteral("DocumentFileMoved"));
    alert->setAlertStyle(style);
    alert->beginSheetModalForWindow(window(), [alert](int) { alert->deleteLater(); });
}

// A modal, informational alert with a single button; its result is ignored.
void FWTMovieDocumentWindowController::showAlert(const QString& title, const QString& informative,
                                                 const QString& button) {
    std::unique_ptr<DXAlert> alert(DXAlert::alertWithMessageText(title, button, QString(), QString(), informative));
    alert->setAlertStyle(DXAlert::InformationalAlertStyle);
    alert->runModal();
}

// A failed save is shown through the document's own error presentation. Without a movie document
// nothing happens.
void FWTMovieDocumentWindowController::saveDocument() {
    if (FWTMovieDocument* doc = movieDocument()) {
        platform::Error error;
        if (!doc->save(&error)) {
            doc->presentError(error);
        }
    }
}

// --- observations and notifications -----------------------------------------------------------

void FWTMovieDocumentWindowController::bindValues() {
    // m_kvoInstalled makes repeated calls no-ops until unbindValues. Each observation lives in a
    // member whose cancel() ends it. The defaults signal connection is wrapped in an Observation
    // that disconnects it.
    if (m_kvoInstalled) {
        return;
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    QMetaObject::Connection speech =
        connect(&defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == SpeechRecognitionKey && m_speechRecognitionIndicator) {
                m_speechRecognitionIndicator->setVisible(
                    platform::UserDefaults::standardUserDefaults().integerForKey(SpeechRecognitionKey) != 0);
            }
        });
    m_speechDefaultObservation = platform::Observation([speech] { QObject::disconnect(speech); });
    // The time-unit observation is made only if a movie exists when this runs.
    if (FWTMovie* movie = theStopMotionMovie()) {
        m_timeUnitObservation = platform::observe(
            movie, QStringLiteral("isTimeUnitFrames"), platform::ObservingOption::New,
            [this](const QVariant&, const QVariant&) {
                // The time display's title follows (the actions' updateTimeHUDTitle).
                platform::ActionChain::invoke(this, QStringLiteral("updateTimeHUDTitle:"), QVariant());
            });
    }
    if (m_previewController) {
        // Initial makes the callback fire at once, so m_isPreviewMovieRunning starts in step with
        // the preview.
        m_previewRunningObservation = platform::observe(
            m_previewController.get(), QStringLiteral("isPreviewMovieRunning"),
            platform::ObservingOption::Initial | platform::ObservingOption::New,
            [this](const QVariant&, const QVariant& value) { setIsPreviewMovieRunning(value.toBool()); });
    }
    m_kvoInstalled = true;
}

// Cancels all three observations and clears the flag, so a later bindValues installs them anew.
void FWTMovieDocumentWindowController::unbindValues() {
    if (!m_kvoInstalled) {
        return;
    }
    m_speechDefaultObservation.cancel();
    m_previewRunningObservation.cancel();
    m_timeUnitObservation.cancel();
    m_kvoInstalled = false;
}

void FWTMovieDocumentWindowController::setIsPreviewMovieRunning(bool running) {
    setKeyValue(QStringLiteral("isPreviewMovieRunning"), m_isPreviewMovieRunning, running);
}

// Both notifications are taken only from this window's capture-source controller as sender, and
// both refresh the source button. The flag stops double registration.
void FWTMovieDocumentWindowController::registerForNotifications() {
    if (m_notificationsRegistered) {
        return;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    QObject* capture = m_captureSourceController.get();
    center.addObserver(this, FWTDeviceMenuDidUpdate, capture,
                       [this](const platform::Notification&) { updateSourcePopupButton(); });
    center.addObserver(this, FWTSelectedDeviceDidChange, capture,
                       [this](const platform::Notification&) { updateSourcePopupButton(); });
    m_notificationsRegistered = true;
}

// Removes both names for any sender, and clears the flag even if nothing was registered.
void FWTMovieDocumentWindowController::unregisterForNotifications() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, FWTDeviceMenuDidUpdate, nullptr);
    center.removeObserver(this, FWTSelectedDeviceDidChange, nullptr);
    m_notificationsRegistered = false;
}

// Needs the button, the capture controller, a device menu and a button that is a QPushButton. The
// title keeps its previous text when no device name is selected.
void FWTMovieDocumentWindowController::updateSourcePopupButton() {
    if (!m_sourcePopupButton || !m_captureSourceController) {
        return;
    }
    platform::Menu* menu = m_captureSourceController->deviceMenu();
    auto* button = qobject_cast<QPushButton*>(m_sourcePopupButton.data());
    if (!menu || !button) {
        return;
    }
    button->setMenu(menu);
    const QString selected = m_captureSourceController->selectedDeviceName();
    if (!selected.isEmpty()) {
        button->setText(selected);
    }
}

// --- playback ---------------------------------------------------------------------------------

void FWTMovieDocumentWindowController::movieStarted() {
    // Playback hides the compositor's preview and pauses all live previews. movieStopped undoes
    // both in reverse order.
    if (m_compositor) {
        m_compositor->setPreviewHidden(true);
    }
    if (m_captureSourceController) {
        m_captureSourceController->setAllLivePreviewsToPaused(true);
    }
}

void FWTMovieDocumentWindowController::movieStopped() {
    if (m_captureSourceController) {
        m_captureSourceController->setAllLivePreviewsToPaused(false);
    }
    if (m_compositor) {
        m_compositor->setPreviewHidden(false);
    }
}

void FWTMovieDocumentWindowController::captureButtonPressed(QObject* sender) {
    if (m_playHeadController) {
        m_playHeadController->captureButtonPressed(sender);
    }
}

FWTImportControllerInterface* FWTMovieDocumentWindowController::importController() {
    // Made lazily by the shared parts factory with the movie and window current at the first call;
    // later calls reuse it even if the movie has changed. Import-error suppression is refreshed on
    // every call from the time-lapse state.
    if (!m_importController) {
        m_importController = FWTDocumentWindowParts::shared().importController(theStopMotionMovie(), window());
    }
    if (m_importController) {
        m_importController->setSupressImportErrors(isTimeLapseRunning());
    }
    return m_importController.get();
}

// Each activation refreshes the capture source and, when the project movie exists, rechecks the
// capture track's files. It then makes this controller the application's next responder.
void FWTMovieDocumentWindowController::windowDidBecomeMain() {
    setupCaptureSource();
    if (FWTMovie* movie = theStopMotionMovie()) {
        if (movie->theMovie()) {
            if (FWTCaptureTrack* track = movie->theCaptureTrack()) {
                track->checkForModifiedFiles();
            }
        }
    }
    platform::ActionChain::setNextResponder(qApp, this);
}

// --- closing ----------------------------------------------------------------------------------

void FWTMovieDocumentWindowController::closeAll() {
    // Also called from the destructor. It only marks closing and writes the user defaults out.
    m_isClosing = true;
    platform::UserDefaults::standardUserDefaults().synchronize();
}

void FWTMovieDocumentWindowController::windowWillClose() {
    m_isClosing = true;
    // Leaves the action chain only while still the application's next responder, so another window
    // that became main keeps its place.
    if (platform::ActionChain::nextResponder(qApp) == this) {
        platform::ActionChain::setNextResponder(qApp, nullptr);
    }
    // The owner of the autosave name stores the current frame and gives up the name, letting the
    // next window to load use it.
    if (autosaveNameOwner() == this && isWindowLoaded()) {
        platform::UserDefaults::standardUserDefaults().setObject(stringFromWindowFrame(window()->geometry()),
                                                                 WindowFrameKey);
        autosaveNameOwner() = nullptr;
    }
    // Observations, bindings and notifications are dropped before the panels are released.
    if (m_compositor) {
        m_compositor->removeKeyValueObserving();
    }
    if (FWTMovie* movie = theStopMotionMovie()) {
        movie->windowWillClose();
        movie->setCaptureFilter({});
    }
    if (m_cueVideoWindowController) {
        m_cueVideoWindowController->setTheWindowController(nullptr);
    }
    if (m_statusLineController) {
        m_statusLineController->unbindValues();
    }
    unbindValues();
    unregisterForNotifications();

    // The panels keep their settings and detach before they go (they would hear the window's
    // closing only after this).
    const platform::Notification closing{platform::WindowWillCloseNotification, window(), {}};
    // Each panel gets a window-will-close notification for this window and is then destroyed at
    // once; null panels are skipped.
    const auto release = [&closing](auto& panel) {
        if (panel) {
            panel->windowControllerWindowWillClose(closing);
            panel.reset();
        }
    };
    release(m_continuousRecordingController);
    release(m_sidebarRecordingSourceController);
    release(m_colorCorrectionController);
    release(m_tiltShiftController);
    release(m_sidebarCompositingController);
    release(m_sidebarOptionsController);
    release(m_sidebarRecordingController);
    release(m_sidebarController);
    // The capture controller is only cleaned up here; the destructor later detaches and resets it.
    if (m_captureSourceController) {
        m_captureSourceController->cleanup();
    }
}

// Key presses go first to this controller's processKeyDownEvent and then to the timeline. The
// first handler to accept one consumes it. Resizes resync the title. All other events, and every
// event for other objects, go to the base class.
bool FWTMovieDocumentWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (isWindowLoaded() && watched == window()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (processKeyDownEvent(key) || (m_timelineView && m_timelineView->processKeyDownEvent(key))) {
                key->accept();
                return true;
            }
        } else if (event->type() == QEvent::Resize) {
            synchronizeWindowTitleWithDocumentName();
        }
    }
    return WindowController::eventFilter(watched, event);
}
