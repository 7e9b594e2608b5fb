/*
 * Wraps an FWTCaptureSourceController for one document window. It forwards commands, menus,
 * previews and session creation to the core, re-posts the core's device and source notifications
 * as its own, and answers the core's questions about the window: the movie, free disk space,
 * document folder and time-lapse controller. install() registers the factories through which
 * windows get this controller, the compositor preview texture and the time-lapse panel. Source
 * adapters are cached per source, and only the most recent session wrapper is kept.
 */
#include "FWTWindowCaptureSourceController.h"

#include "FWTCaptureSession.h"
#include "FWTCaptureSource.h"
#include "FWTCaptureSourceController.h"
#include "FWTCompositorPreviewTexture.h"
#include "FWTDocumentWindowParts.h"
#include "FWTMovieDocument.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTStartStopStringTransformer.h"
#include "FWTTimelapsePanel.h"
#include "FWTWindowCaptureSession.h"
#include "FWTWindowCaptureSource.h"

#include "MenuItem.h"

#include "DXPreviewTexture.h"
#include "NotificationCenter.h"

#include <QFileInfo>

FWTWindowCaptureSourceController::FWTWindowCaptureSourceController(FWTMovieDocumentWindowController* windowController,
                                                                   FWTCaptureSourceRegistry* registry)
    : m_windowController(windowController), m_controller(std::make_unique<FWTCaptureSourceController>(this, registry)) {
    // The window listens to this object: the controller's announcements are passed on.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Each of these six notifications from the core is re-posted under the same name and user info
    // with this object as sender, because the window observes this wrapper rather than the core.
    for (const QString& name : {FWTDeviceMenuWillUpdateNotification, FWTDeviceMenuDidUpdateNotification,
                                FWTSelectedDeviceWillChangeNotification, FWTSelectedDeviceDidChangeNotification,
                                FWTSelectedSourceWillChangeNotification, FWTSelectedSourceDidChangeNotification}) {
        // Registering with the core as sender limits the relay to the core's own posts.
        center.addObserver(this, name, m_controller.get(), [this](const platform::Notification& n) {
            platform::NotificationCenter::defaultCenter().postNotificationName(n.name, this, n.userInfo);
        });
    }
}

FWTWindowCaptureSourceController::~FWTWindowCaptureSourceController() {
    // Observers are removed first, so no relay runs while the members are destroyed. The kept
    // session wrapper is released before the core controller.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_lastSession.reset();
    m_controller.reset();
}

void FWTWindowCaptureSourceController::install() {
    // Preview textures and window parts created after this call come from these factories.
    FWTCapturePreviewTexture::setFactory(
        [](const QString& name) { return std::make_unique<FWTCompositorPreviewTexture>(name); });
    // The time-lapse button's title in bindings.
    FWTStartStopStringTransformer::registerTransformer();
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    parts.captureSourceController = [](FWTMovieDocumentWindowController* windowController) {
        return std::unique_ptr<FWTCaptureSourceControllerInterface>(
            std::make_unique<FWTWindowCaptureSourceController>(windowController));
    };
    parts.timelapseController = [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
        // The panel is made as a view controller over the view that the window passes in.
        return std::unique_ptr<FWTTimelapseControllerInterface>(
            FWTViewController::makeViewController<FWTTimelapsePanel>(windowController, view));
    };
}

void FWTWindowCaptureSourceController::setWindowController(FWTMovieDocumentWindowController* windowController) {
    // A null window controller makes every window query below return its fallback.
    m_windowController = windowController;
}

void FWTWindowCaptureSourceController::cleanup() { m_controller->cleanup(); }

FWTCaptureSourceInterface* FWTWindowCaptureSourceController::selectedSource() {
    FWTCaptureSource* source = m_controller->selectedSource();
    if (!source)
        return nullptr;
    // One adapter is made per source and reused, so repeated calls for the same source return the
    // same pointer.
    auto& view = m_sourceViews[source];
    if (!view)
        view = std::make_unique<FWTWindowCaptureSource>(source);
    return view.get();
}

QString FWTWindowCaptureSourceController::selectedDeviceName() const { return m_controller->selectedDeviceName(); }

platform::Menu* FWTWindowCaptureSourceController::deviceMenu() { return m_controller->deviceMenu(); }

FWTPreviewTextureInterface* FWTWindowCaptureSourceController::previewTexture() {
    // Only a compositor texture, which install's factory makes, yields its DX texture. Any other
    // kind of texture gives null.
    auto* texture = dynamic_cast<FWTCompositorPreviewTexture*>(m_controller->previewTexture());
    return texture ? texture->dxTexture() : nullptr;
}

void FWTWindowCaptureSourceController::updatePreviews() { m_controller->updatePreviews(); }

void FWTWindowCaptureSourceController::setAllLivePreviewsToPaused(bool paused) {
    m_controller->setAllLivePreviewsToPaused(paused);
}

void FWTWindowCaptureSourceController::restoreFromUserDefaults() { m_controller->restoreFromUserDefaults(); }

FWTCaptureSessionInterface* FWTWindowCaptureSourceController::keep(std::shared_ptr<FWTCaptureSession> session) {
    // A null session clears the previous wrapper and returns null. Otherwise the old wrapper is
    // replaced, so a pointer from an earlier create is valid only until the next create.
    if (!session) {
        m_lastSession.reset();
        return nullptr;
    }
    m_lastSession = std::make_unique<FWTWindowCaptureSession>(std::move(session));
    return m_lastSession.get();
}

FWTCaptureSessionInterface* FWTWindowCaptureSourceController::createManualSessionWithCurrentSettings() {
    return keep(m_controller->createManualSessionWithCurrentSettings());
}

FWTCaptureSessionInterface* FWTWindowCaptureSourceController::createManualSession() {
    return keep(m_controller->createManualSession());
}

FWTCaptureSessionInterface* FWTWindowCaptureSourceController::createPreviewSessionWithCurrentSettings() {
    return keep(m_controller->createPreviewSessionWithCurrentSettings());
}

bool FWTWindowCaptureSourceController::validateMenuItem(platform::MenuItem* item) {
    return m_controller->validateMenuItem(item);
}

FWTStateArchiving::KeyTable FWTWindowCaptureSourceController::documentStateKeysDict() const {
    // Maps each document-state key to the property of the same meaning.
    return {{FWTCaptureSourceSelectionKey, QStringLiteral("selectedSource")},
            {FWTCaptureSourceDeviceSelectionKey, QStringLiteral("selectedDeviceName")},
            {FWTCaptureSourceIsLiveRecordingModeKey, QStringLiteral("isLiveRecordingMode")}};
}

void FWTWindowCaptureSourceController::saveToDict(QVariantMap& target) const {
    m_controller->saveToDocumentStateDict(target);
}

void FWTWindowCaptureSourceController::restoreFromDict(const QVariantMap& source) {
    m_controller->restoreFromDocumentStateDict(source);
}

FWTMovie* FWTWindowCaptureSourceController::theStopMotionMovie() const {
    return m_windowController ? m_windowController->theStopMotionMovie() : nullptr;
}

QWidget* FWTWindowCaptureSourceController::window() const {
    return m_windowController ? m_windowController->window() : nullptr;
}

qint64 FWTWindowCaptureSourceController::freeDiskSpace() const {
    FWTMovieDocument* document = m_windowController ? m_windowController->movieDocument() : nullptr;
    // Without a window or document, the fixed value 2147483647 is returned instead of a measured
    // amount.
    return document ? document->freeDiskSpace() : 2147483647;
}

QString FWTWindowCaptureSourceController::documentFolder() const {
    FWTMovieDocument* document = m_windowController ? m_windowController->movieDocument() : nullptr;
    // An unsaved or non-local document gives an empty folder. Otherwise the answer is the absolute
    // folder holding the document file.
    if (!document || !document->documentURL().isLocalFile())
        return {};
    return QFileInfo(document->documentURL().toLocalFile()).absolutePath();
}

bool FWTWindowCaptureSourceController::isPreviewMovieRunning() const {
    return m_windowController && m_windowController->isPreviewMovieRunning();
}

FWTTimelapseController* FWTWindowCaptureSourceController::timelapseController() const {
    // Null when there is no window, the window's panel is not an FWTTimelapsePanel, or the panel
    // has not made its controller yet.
    return m_windowController ? FWTTimelapsePanel::timelapseOf(m_windowController->timelapseController()) : nullptr;
}

void FWTWindowCaptureSourceController::changeNoiseReductionLevel(platform::MenuItem* item) {
    m_controller->changeNoiseReductionLevel(item);
}

void FWTWindowCaptureSourceController::changeDeviceOrientation(platform::MenuItem* item) {
    m_controller->changeDeviceOrientation(item);
}

void FWTWindowCaptureSourceController::showDeviceSettings(QObject* sender) { m_controller->showDeviceSettings(sender); }

void FWTWindowCaptureSourceController::toggleLiveRecording(platform::MenuItem* item) {
    m_controller->toggleLiveRecording(item);
}

void FWTWindowCaptureSourceController::captureButtonPressed(QObject* sender) {
    m_controller->captureButtonPressed(sender);
}

void FWTWindowCaptureSourceController::capturePreviewButtonPressed(QObject* sender) {
    m_controller->capturePreviewButtonPressed(sender);
}
