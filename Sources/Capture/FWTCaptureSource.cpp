/*
 * Base capture source. It keeps the state every kind of source shares: device settings,
 * orientation, pixel aspect ratio, live-preview state, capturing flags, time-outs, averages and
 * panels. It refuses preview, capture and recording with an error until a subclass overrides those
 * calls. Live-preview requests run one after another on a per-source dispatch queue and report
 * back on the main thread. Property changes go out through willChange/didChange or setKeyValue,
 * and device events go out as notifications on the main thread.
 */
#include "FWTCaptureSource.h"

#include "FWTCapturePreviewTexture.h"
#include "FWTCaptureSourceDelegate.h"
#include "FWTCaptureSourceError.h"
#include "FWTPASPSettings.h"

#include "DXStringFormat.h"
#include "Dispatch.h"
#include "DispatchQueue.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

FWTCaptureSourcePanel::~FWTCaptureSourcePanel() = default;

namespace {
// Panel factories for the whole process: every source uses the same two, set through
// setPanelFactories.
struct PanelFactories {
    FWTCaptureSource::PanelFactory settingsWindow;
    FWTCaptureSource::PanelFactory optionsPanel;
};
PanelFactories& panelFactories() {
    static PanelFactories factories;
    return factories;
}
} // namespace

// Virtual calls made while this constructor runs reach this class's versions, not a subclass's.
FWTCaptureSource::FWTCaptureSource(QObject* parent) : platform::Object(parent), m_clock(FWTCaptureClock::system()) {
    // Selects the automatic setting, which runs through syncronizePASP.
    loadPixelAspectRatioSettings();
    m_deviceSettingsDict = QVariantMap();
    m_devicePixelAspectRatio.store(1.0);
    m_deviceOrientation = 0;
}

FWTCaptureSource::~FWTCaptureSource() {
    // Only a visible settings window is closed, with no sender.
    if (m_settingsWindow && m_settingsWindow->isVisible())
        m_settingsWindow->close(nullptr);
    // Dropping each timer stops it, so no time-out handler runs once destruction has begun.
    m_previewTimeoutTimer.reset();
    m_captureTimeoutTimer.reset();
    m_recordTimeoutTimer.reset();
    // The queue's thread runs what is still queued, then is joined; its completions are
    // dropped with this object (they are bound to it).
    m_livePreviewQueue.reset();
}

// The runtime class name, so each subclass gets its own. It names the preview texture and the
// live-preview queue.
QString FWTCaptureSource::name() const { return QString::fromLatin1(metaObject()->className()); }

void FWTCaptureSource::cleanup() {
    if (m_settingsWindow)
        m_settingsWindow->cleanup();
    if (m_optionsPanel)
        m_optionsPanel->cleanup();
}

void FWTCaptureSource::restoreFromDocumentStateDict(const QVariantMap& dict) {
    // Only keys present in the dictionary are applied; missing keys leave the current values.
    if (dict.contains(FWTCaptureSourceDeviceOrientationStateKey))
        setDeviceOrientation(dict.value(FWTCaptureSourceDeviceOrientationStateKey).toInt());
    if (dict.contains(FWTCaptureSourceNoiseReductionLevelStateKey))
        setNoiseReductionLevel(dict.value(FWTCaptureSourceNoiseReductionLevelStateKey).toInt());
}

void FWTCaptureSource::saveToDocumentStateDict(QVariantMap& dict) const {
    dict.insert(FWTCaptureSourceDeviceOrientationStateKey, m_deviceOrientation);
    dict.insert(FWTCaptureSourceNoiseReductionLevelStateKey, m_noiseReductionLevel);
}

void FWTCaptureSource::setIsCaptureDeviceAuthorized(bool authorized) {
    setKeyValue(QStringLiteral("isCaptureDeviceAuthorized"), m_isCaptureDeviceAuthorized, authorized);
}

// --- per-device settings ------------------------------------------------------------------

std::optional<QVariantMap> FWTCaptureSource::loadSettingsDictForDeviceWithName(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    // Stored under the prefix followed by the device name.
    const QVariant stored = platform::UserDefaults::standardUserDefaults().objectForKey(FWTDeviceDictKeyPrefix + name);
    // A stored value of another type, or none at all, gives an empty map rather than nullopt. Only
    // an empty name gives nullopt.
    if (stored.typeId() == QMetaType::QVariantMap)
        return stored.toMap();
    return QVariantMap();
}

void FWTCaptureSource::saveSettingsDictForDeviceWithName(const std::optional<QVariantMap>& dict, const QString& name) {
    // nullopt means nothing was loaded, because no device name was set, so nothing is written.
    if (!dict || name.isEmpty())
        return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(*dict, FWTDeviceDictKeyPrefix + name);
    defaults.synchronize();
}

void FWTCaptureSource::loadDeviceSettings() {
    // With an empty device name the kept dictionary becomes nullopt, and saveDeviceSettings then
    // writes nothing.
    std::optional<QVariantMap> dict = loadSettingsDictForDeviceWithName(selectedDeviceName());
    if (dict) {
        if (dict->contains(FWTDeviceOrientationKey))
            setDeviceOrientation(dict->value(FWTDeviceOrientationKey).toInt());
        // A stored setting ID wins; the name is used only when no ID was stored.
        if (dict->contains(FWTDevicePASPSettingIDKey))
            selectPixelAspectRatioSettingForID(dict->value(FWTDevicePASPSettingIDKey).toString());
        else if (dict->contains(FWTDevicePASPSettingNameKey))
            selectPixelAspectRatioSettingForName(dict->value(FWTDevicePASPSettingNameKey).toString());
    }
    m_deviceSettingsDict = std::move(dict);
}

void FWTCaptureSource::saveDeviceSettings() {
    if (!m_deviceSettingsDict)
        return;
    m_deviceSettingsDict->insert(FWTDeviceOrientationKey, m_deviceOrientation);
    // Once an ID is saved the name entry is removed, so later loads go by ID.
    if (m_selectedPASPSetting && !m_selectedPASPSetting->settingID().isEmpty()) {
        m_deviceSettingsDict->insert(FWTDevicePASPSettingIDKey, m_selectedPASPSetting->settingID());
        m_deviceSettingsDict->remove(FWTDevicePASPSettingNameKey);
    }
    saveSettingsDictForDeviceWithName(m_deviceSettingsDict, selectedDeviceName());
}

// --- orientation, resolution, pixel aspect ratio --------------------------------------------

void FWTCaptureSource::setDeviceOrientation(int orientation) {
    // The texture's observers are told only when setKeyValue reports a change.
    if (setKeyValue(QStringLiteral("deviceOrientation"), m_deviceOrientation, orientation)) {
        if (m_previewTexture)
            m_previewTexture->notifyObservers();
    }
}

void FWTCaptureSource::updatePixelResolutionUI() {
    // Posted to the main thread when called from elsewhere, since the announcement must reach
    // observers there.
    onMainThread([this] { announce(QStringLiteral("pixelResolutionString")); });
}

QString FWTCaptureSource::pixelResolutionString() const {
    const QSizeF resolution = devicePixelResolution();
    // A resolution with no width gives the n/a text. Sizes are truncated to whole pixels, so
    // 1919.6 x 1080 reads 1919 x 1080 pixels in the default text.
    if (resolution.width() > 0) {
        const QString format = platform::localizedString(FWTSourceStringsTable, QStringLiteral("FWTPixelResolution"),
                                                         QStringLiteral("%d x %d pixels"));
        return DXStringWithFormat(format, int(resolution.width()), int(resolution.height()));
    }
    return platform::localizedString(FWTSourceStringsTable, QStringLiteral("FWTPixelResolutionNA"),
                                     QStringLiteral("n/a"));
}

void FWTCaptureSource::loadPixelAspectRatioSettings() { selectPixelAspectRatioSettingForID(FWTPASPAutomaticID); }

void FWTCaptureSource::selectPixelAspectRatioSettingForID(const QString& settingID) {
    const FWTPASPSetting* setting = FWTPASPSettings::sharedDevicePASPSettings().pixelAspectRatioSettingForID(settingID);
    // An unknown ID selects nullopt, and syncronizePASP then takes the ratio from the device.
    setSelectedPixelAspectRatioSetting(setting ? std::optional<FWTPASPSetting>(*setting) : std::nullopt);
}

void FWTCaptureSource::selectPixelAspectRatioSettingForName(const QString& name) {
    const FWTPASPSetting* setting = FWTPASPSettings::sharedDevicePASPSettings().pixelAspectRatioSettingForName(name);
    setSelectedPixelAspectRatioSetting(setting ? std::optional<FWTPASPSetting>(*setting) : std::nullopt);
}

void FWTCaptureSource::setSelectedPixelAspectRatioSetting(std::optional<FWTPASPSetting> setting) {
    // Settings are compared by their dictionaries, so a copy of the selected setting counts as the
    // same and changes nothing.
    const bool same =
        (!setting && !m_selectedPASPSetting)
        || (setting && m_selectedPASPSetting && setting->dictionary() == m_selectedPASPSetting->dictionary());
    if (same)
        return;
    willChange(QStringLiteral("selectedPixelAspectRatioSetting"));
    m_selectedPASPSetting = std::move(setting);
    didChange(QStringLiteral("selectedPixelAspectRatioSetting"));
    // Runs only after an actual change, so the device ratio follows the new setting.
    syncronizePASP();
}

void FWTCaptureSource::syncronizePASP() {
    // A setting with a ratio of zero or below defers to the ratio read from the device.
    if (m_selectedPASPSetting && m_selectedPASPSetting->pixelAspectRatio() > 0)
        setDevicePixelAspectRatio(m_selectedPASPSetting->pixelAspectRatio());
    else
        setDevicePixelAspectRatio(readPixelAspectRatioFromDevice());
}

void FWTCaptureSource::setDevicePixelAspectRatio(double ratio) {
    // Compared exactly; an unchanged ratio posts nothing and leaves the texture alone.
    if (ratio == m_devicePixelAspectRatio.load())
        return;
    // The steps run in this order: will-notification, property change, texture update,
    // did-notification. Listeners to the did-notification therefore find the texture already
    // holding the new ratio.
    postDevicePASPWillChangeNotification();
    willChange(QStringLiteral("devicePixelAspectRatio"));
    m_devicePixelAspectRatio.store(ratio);
    didChange(QStringLiteral("devicePixelAspectRatio"));
    if (m_previewTexture)
        m_previewTexture->setTexturePixelAspectRatio(ratio);
    postDevicePASPDidChangeNotification();
}

QList<FWTPASPSetting> FWTCaptureSource::pixelAspectRatioSettings() const {
    return FWTPASPSettings::sharedDevicePASPSettings().pixelAspectRatioSettings();
}

// --- live preview -----------------------------------------------------------------------------

platform::DispatchQueue& FWTCaptureSource::livePreviewQueue() {
    // Made on first use and named after the source; the destructor's reset joins its thread.
    if (!m_livePreviewQueue)
        m_livePreviewQueue = std::make_unique<platform::DispatchQueue>(name() + QStringLiteral(" live preview"));
    return *m_livePreviewQueue;
}

void FWTCaptureSource::finishLivePreviewRequests() {
    // Skipped on the queue's own thread, where waiting for idle would wait on the task that is
    // running.
    if (m_livePreviewQueue && !m_livePreviewQueue->isCurrent())
        m_livePreviewQueue->waitUntilIdle();
}

void FWTCaptureSource::setLivePreviewState(int state) {
    if (platform::isMainThread()) {
        // On the main thread the store sits between change notifications, and an unchanged state
        // sends none.
        if (state == m_livePreviewState.load())
            return;
        willChange(QStringLiteral("livePreviewState"));
        m_livePreviewState.store(state);
        didChange(QStringLiteral("livePreviewState"));
        return;
    }
    // From the live-preview queue: the value is in force at once (the queue reads it), the
    // announcement reaches observers on the main thread, ahead of the request's completion.
    if (m_livePreviewState.exchange(state) != state)
        platform::dispatchMain(this, [this] { announce(QStringLiteral("livePreviewState")); });
}

platform::Error FWTCaptureSource::livePreviewError() const {
    // The error is read and written from both the live-preview queue and the main thread, so it
    // has its own mutex.
    std::lock_guard lock(m_errorMutex);
    return m_livePreviewError;
}

void FWTCaptureSource::setLivePreviewError(const platform::Error& error) {
    std::lock_guard lock(m_errorMutex);
    m_livePreviewError = error;
}

bool FWTCaptureSource::isTransitionToLivePreviewStateValid(int targetState, int transitionState) const {
    // Example: from Off only On through Enabling is valid, and from Paused only On through
    // Resuming. From On only Paused or Off is valid, whatever the transition state, and from Error
    // anything is.
    switch (livePreviewState()) {
    case FWTLivePreviewStateError:
        return true;
    case FWTLivePreviewStateOn:
        return targetState == FWTLivePreviewStatePaused || targetState == FWTLivePreviewStateOff;
    case FWTLivePreviewStatePaused:
        return targetState == FWTLivePreviewStateOn && transitionState == FWTLivePreviewStateResuming;
    case FWTLivePreviewStateOff:
        return targetState == FWTLivePreviewStateOn && transitionState == FWTLivePreviewStateEnabling;
    // Any other current state allows no transition.
    default:
        return false;
    }
}

bool FWTCaptureSource::startLivePreviewFromPause(bool, platform::Error* error) {
    // The base class cannot start or stop a live preview: both report an error through setError,
    // and subclasses replace them.
    return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(8018));
}

bool FWTCaptureSource::stopLivePreviewForPause(bool, platform::Error* error) {
    return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(8019));
}

void FWTCaptureSource::requestEnableLivePreviewWithCompletionHandler(LivePreviewHandler handler) {
    requestLivePreview(Request::Enable, std::move(handler));
}

void FWTCaptureSource::requestDisableLivePreviewWithCompletionHandler(LivePreviewHandler handler) {
    requestLivePreview(Request::Disable, std::move(handler));
}

void FWTCaptureSource::requestPauseLivePreviewWithCompletionHandler(LivePreviewHandler handler) {
    requestLivePreview(Request::Pause, std::move(handler));
}

void FWTCaptureSource::requestResumeLivePreviewWithCompletionHandler(LivePreviewHandler handler) {
    requestLivePreview(Request::Resume, std::move(handler));
}

void FWTCaptureSource::requestLivePreview(Request request, LivePreviewHandler handler) {
    // The guard serves the completion on the main thread, by which time the source may be gone.
    QPointer<FWTCaptureSource> self(this);
    livePreviewQueue().async([this, self, request, handler = std::move(handler)] {
        // The queue is joined before this object goes, so `this` is alive here.
        std::optional<platform::Error> refusal;
        // Later checks overwrite earlier ones, so when several fail the error comes from the last
        // failing check in the order unsupported, toggle, pause.
        if (!isLivePreviewSupported())
            refusal = FWTCaptureSourceError::captureErrorWithCode(8013);
        // Enable and Disable need toggling; Pause and Resume need pausing.
        const bool toggling = request == Request::Enable || request == Request::Disable;
        if (toggling && !canToggleLivePreview())
            refusal = FWTCaptureSourceError::captureErrorWithCode(8014);
        if (!toggling && !canPauseLivePreview())
            refusal = FWTCaptureSourceError::captureErrorWithCode(8015);
        if (refusal) {
            setLivePreviewError(*refusal);
            setLivePreviewState(FWTLivePreviewStateError);
        } else {
            const int state = livePreviewState();
            switch (request) {
            case Request::Enable:
            case Request::Resume:
                // A start is tried only when the preview is not already on. A failed start is
                // followed by stopLivePreviewForPause with false.
                if (state != FWTLivePreviewStateOn
                    && !startLivePreviewFromPause(state == FWTLivePreviewStatePaused, nullptr))
                    stopLivePreviewForPause(false, nullptr);
                break;
            case Request::Disable:
                if (state != FWTLivePreviewStateOff)
                    stopLivePreviewForPause(false, nullptr);
                break;
            case Request::Pause:
                if (state != FWTLivePreviewStatePaused)
                    stopLivePreviewForPause(true, nullptr);
                break;
            }
        }
        // Without a handler the request still runs; nothing is posted back.
        if (!handler)
            return;
        // State and error are read when the completion runs on the main thread, not when the work
        // finished, so a later request may already have changed them.
        platform::dispatchMain([self, handler] {
            if (self)
                handler(self->livePreviewState(), self->livePreviewError());
        });
    });
}

// --- still preview and capture -------------------------------------------------------------

void FWTCaptureSource::refuse(bool preview, platform::Error* error) {
    // The flag rises even for a refusal, so observers see the operation start and end as they
    // would for a real one.
    preview ? setCapturingPreview(true) : setCapturing(true);
    const platform::Error refusal = FWTCaptureSourceError::captureErrorWithCode(preview ? 1003 : 1004);
    // With an error pointer the refusal is returned within the call and the flag drops at once;
    // the delegate is not told.
    if (error) {
        *error = refusal;
        preview ? setCapturingPreview(false) : setCapturing(false);
        return;
    }
    // Reported on a later turn, never within the call.
    QPointer<FWTCaptureSource> self(this);
    // A zero-delay single shot with this source as context runs on a later event-loop turn, after
    // the caller has had false back. The end then reaches the delegate through the normal end
    // path.
    QTimer::singleShot(0, this, [self, preview, refusal] {
        if (!self)
            return;
        preview ? self->capturePreviewDidEndWithError(refusal) : self->captureDidEndWithError(refusal);
    });
}

bool FWTCaptureSource::capturePreviewForObject(QObject*, platform::Error* error) {
    refuse(true, error);
    return false;
}

void FWTCaptureSource::capturePreviewDidCancel() {
    // Off the main thread this waits until the main thread has reported the end.
    if (platform::isMainThread())
        capturePreviewDidEndWithError(platform::Error());
    else
        platform::dispatchMainSync([this] { capturePreviewDidEndWithError(platform::Error()); });
}

void FWTCaptureSource::capturePreviewDidEndWithError(const platform::Error& error) {
    // The time-out is stopped first, so it cannot report a second end for the same preview.
    invalidatePreviewTimeoutTimer();
    setCapturingPreview(false);
    if (m_captureDelegate)
        m_captureDelegate->capturePreviewDidEndWithError(error);
}

bool FWTCaptureSource::captureForObject(QObject*, platform::Error* error) {
    refuse(false, error);
    return false;
}

void FWTCaptureSource::captureDidEndWithError(const platform::Error& error) {
    invalidateCaptureTimeoutTimer();
    // When processNoiseReductionWithError returns false, the end is not reported here: the
    // capturing flag stays up and the delegate is not told.
    if (!processNoiseReductionWithError(error))
        return;
    setCapturing(false);
    if (m_captureDelegate)
        m_captureDelegate->captureDidEndWithError(error);
}

namespace {
double nextAverage(double measured, double average) {
    // A slower measurement is taken at once; a faster one pulls the average only a fifth of the
    // way. With an average of 2.0 s, a measured 1.0 s gives 0.2*1.0 + 0.8*2.0 = 1.8 s, and a
    // measured 3.0 s gives 3.0 s.
    return measured > average ? measured : 0.2 * measured + 0.8 * average;
}
} // namespace

void FWTCaptureSource::calculateAveragePreviewTimeWithTime(double seconds) {
    // Observers are notified even when the average does not move.
    willChange(QStringLiteral("averagePreviewTime"));
    m_averagePreviewTime = nextAverage(seconds, m_averagePreviewTime);
    didChange(QStringLiteral("averagePreviewTime"));
}

void FWTCaptureSource::calculateAverageCaptureTimeWithTime(double seconds) {
    willChange(QStringLiteral("averageCaptureTime"));
    m_averageCaptureTime = nextAverage(seconds, m_averageCaptureTime);
    didChange(QStringLiteral("averageCaptureTime"));
}

void FWTCaptureSource::setCanCapturePreview(bool can) {
    setKeyValue(QStringLiteral("canCapturePreview"), m_canCapturePreview, can);
}

void FWTCaptureSource::setCapturingPreview(bool capturing) {
    setKeyValue(QStringLiteral("isCapturingPreview"), m_isCapturingPreview, capturing);
}

void FWTCaptureSource::setCapturing(bool capturing) {
    setKeyValue(QStringLiteral("isCapturing"), m_isCapturing, capturing);
}

void FWTCaptureSource::setIsLiveRecording(bool recording) {
    setKeyValue(QStringLiteral("isLiveRecording"), m_isLiveRecording, recording);
}

FWTCapturePreviewTexture* FWTCaptureSource::previewTexture() {
    // Made lazily on the first request, and only for sources that have a texture. It starts with
    // the device's ratio, then updatePreview is called.
    if (!m_previewTexture && hasPreviewTexture()) {
        m_previewTexture = FWTCapturePreviewTexture::create(name());
        // Its hand-over to observers runs on the main thread, wherever the first frame came from.
        if (QCoreApplication::instance() && !platform::isMainThread())
            m_previewTexture->moveToThread(QCoreApplication::instance()->thread());
        m_previewTexture->setTexturePixelAspectRatio(devicePixelAspectRatio());
        updatePreview();
    }
    return m_previewTexture.get();
}

// --- time-outs -----------------------------------------------------------------------------
// Each fires at most once: the timer is stopped before the end is reported.

void FWTCaptureSource::setupPreviewTimeoutTimer() {
    // Replacing an earlier timer destroys it, which stops it. The time-out in seconds goes through
    // FWTSeconds, so 2.5 s becomes 2,500,000,000 ns.
    m_previewTimeoutTimer =
        m_clock->startTimer(FWTSeconds(previewTimeout()), true, [this] { previewTimeoutTimerFired(); });
}

void FWTCaptureSource::invalidatePreviewTimeoutTimer() { m_previewTimeoutTimer.reset(); }

void FWTCaptureSource::previewTimeoutTimerFired() {
    invalidatePreviewTimeoutTimer();
    // The time-out ends through the same path as a normal end, so the delegate gets it like any
    // other error.
    capturePreviewDidEndWithError(FWTCaptureSourceError::captureErrorWithCode(1007));
}

void FWTCaptureSource::setupCaptureTimeoutTimer() {
    m_captureTimeoutTimer =
        m_clock->startTimer(FWTSeconds(captureTimeout()), true, [this] { captureTimeoutTimerFired(); });
}

void FWTCaptureSource::invalidateCaptureTimeoutTimer() { m_captureTimeoutTimer.reset(); }

void FWTCaptureSource::captureTimeoutTimerFired() {
    invalidateCaptureTimeoutTimer();
    captureDidEndWithError(FWTCaptureSourceError::captureErrorWithCode(1008));
}

void FWTCaptureSource::setupRecordTimeoutTimer() {
    m_recordTimeoutTimer =
        m_clock->startTimer(FWTSeconds(recordTimeout()), true, [this] { recordTimeoutTimerFired(); });
}

void FWTCaptureSource::invalidateRecordTimeoutTimer() { m_recordTimeoutTimer.reset(); }

void FWTCaptureSource::recordTimeoutTimerFired() {
    invalidateRecordTimeoutTimer();
    recordDidEndWithError(FWTCaptureSourceError::captureErrorWithCode(1009));
}

// --- recording -----------------------------------------------------------------------------

bool FWTCaptureSource::recordForObject(QObject*, double, platform::Error* error) {
    // Recording is refused with an error through setError, and unlike preview and capture no flag
    // is raised.
    return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(1005));
}

bool FWTCaptureSource::stopRecordingForObject(QObject*, platform::Error* error) {
    return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(1005));
}

// The movie belongs to the delegate; without a delegate there is none.
FWTMovie* FWTCaptureSource::movie() const { return m_captureDelegate ? m_captureDelegate->movie() : nullptr; }

// --- panels --------------------------------------------------------------------------------

void FWTCaptureSource::setPanelFactories(PanelFactory settingsWindow, PanelFactory optionsPanel) {
    // Replaces both factories for every source at once. Sources that already made a panel keep it.
    panelFactories() = {std::move(settingsWindow), std::move(optionsPanel)};
}

// Follows the installed factory, not whether a window exists.
bool FWTCaptureSource::hasSettingsPanel() const { return bool(panelFactories().settingsWindow); }

void FWTCaptureSource::openSettingsPanel(QObject* sender) {
    // The window is made once per source, between change notifications; with no factory, opening
    // does nothing.
    if (!m_settingsWindow) {
        if (!panelFactories().settingsWindow)
            return;
        willChange(QStringLiteral("captureSourceSettingsWindowController"));
        m_settingsWindow = panelFactories().settingsWindow(this);
        didChange(QStringLiteral("captureSourceSettingsWindowController"));
    }
    // The factory may have returned null, in which case nothing opens.
    if (m_settingsWindow)
        m_settingsWindow->open(sender);
}

void FWTCaptureSource::closeSettingsPanel(QObject* sender) {
    if (m_settingsWindow)
        m_settingsWindow->close(sender);
    // A close by the source itself, from hideSettingsPanel, keeps the remembered visibility. Any
    // other sender clears it, so restoreSettingsPanel does not reopen the window.
    if (sender != this)
        m_wasSettingsPanelVisible = false;
}

void FWTCaptureSource::hideSettingsPanel(QObject*) {
    if (!m_settingsWindow) {
        m_wasSettingsPanelVisible = false;
        return;
    }
    // Remembered before closing, so restoreSettingsPanel reopens the window only when it was
    // showing.
    m_wasSettingsPanelVisible = m_settingsWindow->isVisible();
    if (m_wasSettingsPanelVisible)
        closeSettingsPanel(this);
}

void FWTCaptureSource::restoreSettingsPanel(QObject*) {
    if (m_wasSettingsPanelVisible)
        openSettingsPanel(this);
}

FWTCaptureSourcePanel* FWTCaptureSource::sourceOptionsViewController() {
    // Made once on the first request; it stays null while no options factory is installed.
    if (!m_optionsPanel && panelFactories().optionsPanel)
        m_optionsPanel = panelFactories().optionsPanel(this);
    return m_optionsPanel.get();
}

QWidget* FWTCaptureSource::sourceOptionsView() {
    FWTCaptureSourcePanel* panel = sourceOptionsViewController();
    return panel ? panel->view() : nullptr;
}

// --- notifications -------------------------------------------------------------------------

void FWTCaptureSource::onMainThread(std::function<void()> fn) {
    // On the main thread the function runs within the call; elsewhere it is posted with this
    // source as context.
    if (platform::isMainThread())
        fn();
    else
        platform::dispatchMain(this, std::move(fn));
}

void FWTCaptureSource::postSourceNotification(const QString& name) {
    auto& center = platform::NotificationCenter::defaultCenter();
    // The source itself is the notification's object. From threads other than the main one the
    // notification goes through postNotificationNameOnMainThread.
    if (platform::isMainThread())
        center.postNotificationName(name, this);
    else
        center.postNotificationNameOnMainThread(name, this);
}

// Each of these wrappers posts one notification name through postSourceNotification.
void FWTCaptureSource::postDevicesWillChangeNotification() {
    postSourceNotification(FWTCaptureSourceDevicesWillChangeNotification);
}
void FWTCaptureSource::postDevicesDidChangeNotification() {
    postSourceNotification(FWTCaptureSourceDevicesDidChangeNotification);
}
void FWTCaptureSource::postDeviceAceessDeniedNotification() {
    postSourceNotification(FWTCaptureSourceDeviceAccessDeniedNotification);
}
void FWTCaptureSource::postDevicePASPWillChangeNotification() {
    postSourceNotification(FWTCaptureSourceDevicePASPWillChangeNotification);
}
void FWTCaptureSource::postDevicePASPDidChangeNotification() {
    postSourceNotification(FWTCaptureSourceDevicePASPDidChangeNotification);
}
void FWTCaptureSource::postSelectedDeviceWillChangeNotification() {
    postSourceNotification(FWTCaptureSourceSelectedDeviceWillChangeNotification);
}
void FWTCaptureSource::postSelectedDeviceDidChangeNotification() {
    postSourceNotification(FWTCaptureSourceSelectedDeviceDidChangeNotification);
}
void FWTCaptureSource::postStillPreviewWillChangeNotification() {
    postSourceNotification(FWTCaptureSourceStillPreviewWillChangeNotification);
}
void FWTCaptureSource::postStillPreviewDidChangeNotification() {
    postSourceNotification(FWTCaptureSourceStillPreviewDidChangeNotification);
}
void FWTCaptureSource::postDevicePixelResolutionDidChangeNotification() {
    postSourceNotification(FWTCaptureSourceDevicePixelResolutionDidChangeNotification);
}
