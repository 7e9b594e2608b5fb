/*
 * Offers the remote cameras a device manager finds as one capture source. A device list follows
 * the manager's add and remove notifications; a camera is chosen by its display name, claimed as
 * local user and video target, and shown through status cards until its preview pictures arrive. A
 * capture becomes a request to the camera, and the camera's picture, a failure report, or a guard
 * timer ends it, but only once. Camera news arriving on other threads is re-posted to the main
 * thread and acted on only for the selected camera. The desired output size is shared with the
 * link's queues under a mutex. The camera's settings mode and the window's settings panel are kept
 * in step.
 */
#include "FWTOCPCaptureSource.h"

#include "FWTCIImageStreamCaptureSource.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceDelegate.h"
#include "FWTCaptureSourceError.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTOCPSourceOptionsViewController.h"
#include "FWTSourceRegistration.h"

#include "Bundle.h"
#include "DXLog.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"
#include "OCPDeviceManager.h"
#include "UserDefaults.h"

#include <QSysInfo>
#include <QTimer>

namespace {

// Looks the key up in the "FWTDocument" string table; the fallback text is used when the table has
// no entry.
QString documentText(const char* key, const char* fallback) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromLatin1(key),
                                     QString::fromUtf8(fallback));
}

// Fills the "%@" placeholders in order.
QString fill(QString format, const QStringList& values) {
    // Each value replaces the first "%@" still left. Surplus values are dropped and surplus
    // placeholders stay: "app %@ on '%@'" with {"2.1", "Pad"} gives "app 2.1 on 'Pad'".
    for (const QString& value : values) {
        const qsizetype at = format.indexOf(QLatin1String("%@"));
        if (at < 0)
            break;
        format.replace(at, 2, value);
    }
    return format;
}

} // namespace

// Without a manager argument the source uses the shared manager.
FWTOCPCaptureSource::FWTOCPCaptureSource(OCPDeviceManager* manager, QObject* parent)
    : FWTCIImageCaptureSource(parent), m_manager(manager ? manager : OCPDeviceManager::sharedManager()) {
    // Observers go in before the manager is started, so a device it announces on starting is not
    // missed.
    registerForNotifications();
    // Capture stays refused until a selected camera reports that it has authorised this computer.
    setIsCaptureDeviceAuthorized(false);
    if (!m_manager->isRunning())
        m_manager->start();
    m_devices = m_manager->knownDevices();
    // Any change to the grid keys is pushed to every known camera at once.
    connect(&platform::UserDefaults::standardUserDefaults(), &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == FWTDisplayFrameOverlayGridKey || key == FWTDisplayFrameOverlayGridRowsKey
                    || key == FWTDisplayFrameOverlayGridColumnsKey)
                    updateShowGridStatusForAllDevices();
            });
    // A change of movie settings can change the movie view size, which is what the cameras are
    // asked to send.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FWTMovieSettingsDidChangeNotification, nullptr,
        [this](const platform::Notification&) { refreshDesiredOutputSize(); });
}

FWTOCPCaptureSource::~FWTOCPCaptureSource() {
    // Observers are removed first, so no notification reaches the object while it is being torn
    // down.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_settingsModeObservation = {};
    // Dropping the timer and the observation stops their callbacks from running on a destroyed
    // object.
    m_captureGuardTimer.reset();
    m_optionsPanel.reset();
}

void FWTOCPCaptureSource::registerSourceClass(FWTCaptureSourceRegistry& registry) {
    // The source registers as a single source under its class name.
    FWTRegisterSingleSource<FWTOCPCaptureSource>(registry, QStringLiteral("FWTOCPCaptureSource"));
}

QIcon FWTOCPCaptureSource::icon() const {
    return QIcon(platform::Bundle::mainBundle()->pathForResource(QStringLiteral("source-ios"), QStringLiteral("png"),
                                                                 QStringLiteral("Images")));
}

// --- link notifications --------------------------------------------------------------------

void FWTOCPCaptureSource::registerForNotifications() {
    // Every observer is registered with this object as owner, so one removeObserver(this) in the
    // destructor ends them all.
    auto& center = platform::NotificationCenter::defaultCenter();
    // The manager posts on the main thread.
    center.addObserver(this, OCPDeviceManagerDidAddDeviceNotification, nullptr,
                       [this](const platform::Notification& n) { deviceAdded(n.object); });
    center.addObserver(this, OCPDeviceManagerDidRemoveDeviceNotification, nullptr,
                       [this](const platform::Notification& n) { deviceRemoved(n.object); });
    // Pictures reach the application on the main thread.
    center.addObserver(
        this, OCPDeviceReceivedRemotelyCapturedImageNotification, nullptr, [this](const platform::Notification& n) {
            // The QPointer turns null if the device is deleted before the dispatched call runs,
            // and remotelyCapturedImage then rejects it.
            const QPointer<QObject> device(n.object);
            const QVariantMap info = n.userInfo;
            // A picture posted on the main thread is handled at once; otherwise it is queued to
            // the main thread with copies of the device and the info.
            if (platform::isMainThread())
                remotelyCapturedImage(device, info);
            else
                platform::dispatchMain(this, [this, device, info] { remotelyCapturedImage(device, info); });
        });
    // The rest comes on the device's processing queue: the state the window shows changes
    // on the main thread only.
    auto onMain = [this](const QString& name, std::function<void(const std::shared_ptr<OCPDevice>&)> reaction) {
        // The camera is captured only as a const pointer and compared by address on the main
        // thread; the reaction gets the selected camera's shared pointer, never the posted
        // pointer.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr, [this, reaction](const platform::Notification& n) {
                const QObject* object = n.object;
                platform::dispatchMain(this, [this, object, reaction] {
                    // Only the selected camera's news count; a pointer that is no longer
                    // the selected camera is never dereferenced.
                    if (m_selectedDevice && m_selectedDevice.get() == object)
                        reaction(m_selectedDevice);
                });
            });
    };
    // The camera accepted this computer: capture becomes possible once the camera itself also
    // reports authorised.
    onMain(OCPDeviceConnectionAuthorizedNotification,
           [this](const std::shared_ptr<OCPDevice>&) { setIsCaptureDeviceAuthorized(true); });
    onMain(OCPDeviceConnectionDeniedNotification, [this](const std::shared_ptr<OCPDevice>&) {
        // A refusal withdraws authorisation before the denial is announced.
        setIsCaptureDeviceAuthorized(false);
        postDeviceAceessDeniedNotification();
    });
    onMain(OCPDevicePointsOfInterestDidUpdateNotification, [this](const std::shared_ptr<OCPDevice>& device) {
        // Points of interest are forwarded only after the camera has sent its interface status.
        if (device->hasSentInterfaceStatus())
            postPIODidUpdateRemotelyNotificationForDevice(device);
    });
    onMain(OCPDeviceFocusSettingDidChangeNotification, [this](const std::shared_ptr<OCPDevice>&) {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            FWTOCPCaptureSourceFocusSettingDidChangeNotification, this);
    });
    onMain(OCPDeviceExposureSettingDidChangeNotification, [this](const std::shared_ptr<OCPDevice>&) {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            FWTOCPCaptureSourceExposureSettingDidChangeNotification, this);
    });
}

// Finds the shared pointer by address among the known cameras; returns null for one not in the
// list.
std::shared_ptr<OCPDevice> FWTOCPCaptureSource::knownDevice(const QObject* object) const {
    for (const auto& device : m_devices) {
        if (device.get() == object)
            return device;
    }
    return nullptr;
}

bool FWTOCPCaptureSource::isSelectedSourceOfController() const {
    // Null when the capture delegate is not a controller, so the check answers false.
    auto* controller = dynamic_cast<FWTCaptureSourceController*>(captureDelegate());
    return controller && controller->selectedSource() == this;
}

void FWTOCPCaptureSource::deviceAdded(const QObject* object) {
    std::shared_ptr<OCPDevice> device;
    // The notification carries only a QObject pointer; the owning shared pointer is taken from the
    // manager's list.
    for (const auto& known : m_manager->knownDevices()) {
        if (known.get() == object)
            device = known;
    }
    if (!device)
        return;
    // A camera already in the list is not appended a second time and no change is announced.
    if (!knownDevice(object)) {
        postDevicesWillChangeNotification();
        m_devices.append(device);
        postDevicesDidChangeNotification();
        // A newly added camera gets the current grid settings straight away.
        updateShowGridStatusForDevice(device);
    }
    // The camera that vanished while selected is taken back when it returns.
    if (isSelectedSourceOfController() && !m_selectedDevice && m_disconnectedDevice
        && m_disconnectedDevice->deviceIdentifier() == device->deviceIdentifier())
        selectDeviceWithName(menuName(*device));
}

void FWTOCPCaptureSource::deviceRemoved(const QObject* object) {
    // A camera that was never in the list is ignored.
    const std::shared_ptr<OCPDevice> device = knownDevice(object);
    if (!device)
        return;
    if (m_selectedDevice == device) {
        // Kept so its name stays in deviceNames and selectedDeviceName, and so it is reselected
        // when a camera with the same identifier comes back.
        m_disconnectedDevice = device;
        // A capture asked of this camera can no longer come: end it now rather than
        // leave the window capturing.
        if (isCapturing() && m_captureDevice == device)
            endCaptureLater(FWTCaptureSourceError::captureErrorWithCode(9003));
        // The card names the camera that was lost.
        showCard(
            documentText("RemoteSourceInterruptedMessage",
                         "The connection to the Framewright Remote Camera has been unexpectedly interrupted"),
            fill(documentText("RemoteSourceInterruptedMessageDetail",
                              "Please restart the Framewright Remote Camera App on '%@' and reselect the source to "
                              "re-establish the connection."),
                 {device->deviceName()}));
        // Releases every claim and clears the selection; m_disconnectedDevice is left set.
        closeDeviceConnections();
    }
    // The camera leaves the list whether or not it was selected.
    postDevicesWillChangeNotification();
    m_devices.removeAll(device);
    postDevicesDidChangeNotification();
}

void FWTOCPCaptureSource::remotelyCapturedImage(const QObject* object, const QVariantMap& userInfo) {
    // Pictures from any camera but the selected one are dropped.
    if (!object || !m_selectedDevice || m_selectedDevice.get() != object)
        return;
    // Only a camera that accepted this computer may put a picture into the movie.
    if (!canCapture()) {
        qWarning("Remote camera picture ignored: the camera has not authorised this computer.");
        return;
    }
    // A missing key converts to a null image, which is ignored.
    const OCPImage image = userInfo.value(kOCPDeviceNotificationImageKey).value<OCPImage>();
    if (!image)
        return;
    // Closed with this as sender, so the memory of an open panel is kept for restoreSettingsPanel.
    if (m_settingsPanelVisible)
        closeSettingsPanel(this);
    // The frame is stored already turned to the camera's orientation.
    setUnprocessedCaptureFrame(imageForDevice(image, m_selectedDevice.get()));
    if (captureDelegate())
        captureDelegate()->captureRemotelyTriggered(this);
}

// --- devices -------------------------------------------------------------------------------

QString FWTOCPCaptureSource::menuName(const OCPDevice& device) { return device.displayName(); }

// A camera lost while selected still counts, so the source keeps offering it.
bool FWTOCPCaptureSource::hasDevices() const { return !m_devices.isEmpty() || m_disconnectedDevice; }

QStringList FWTOCPCaptureSource::deviceNames() const {
    QStringList names;
    for (const auto& device : m_devices)
        names << menuName(*device);
    // The lost camera comes last in the names.
    if (m_disconnectedDevice)
        names << menuName(*m_disconnectedDevice);
    return names;
}

QString FWTOCPCaptureSource::selectedDeviceName() const {
    if (m_selectedDevice)
        return menuName(*m_selectedDevice);
    if (m_disconnectedDevice)
        return menuName(*m_disconnectedDevice);
    // An empty string when no camera is selected or lost.
    return QString("");
}

// Searches only the live list, so the lost camera's name finds nothing until it returns; the first
// camera with that name wins.
std::shared_ptr<OCPDevice> FWTOCPCaptureSource::deviceWithName(const QString& name) const {
    for (const auto& device : m_devices) {
        if (menuName(*device) == name)
            return device;
    }
    return nullptr;
}

bool FWTOCPCaptureSource::canSelectDeviceWithName(const QString& name) const {
    // The camera already selected is always selectable again.
    if (m_selectedDevice && menuName(*m_selectedDevice) == name)
        return true;
    const std::shared_ptr<OCPDevice> device = deviceWithName(name);
    if (!device)
        return false;
    OCPDeviceLocalUserProtocol* user = device->localUser();
    // Both sides are compared as the local-user interface, so the same object is recognised
    // through its base pointer.
    if (user && user != static_cast<const OCPDeviceLocalUserProtocol*>(this))
        return false;
    // A free camera is still refused when it is used remotely.
    return !device->isRemotelyUsed();
}

void FWTOCPCaptureSource::selectDeviceWithName(const QString& name) {
    const std::shared_ptr<OCPDevice> device = deviceWithName(name);
    if (!device)
        return;
    // The current camera is released before another is claimed.
    deselectDeviceName(selectedDeviceName());
    if (device->isCompatible())
        selectCompatibleDevice(device);
    else
        selectInCompatibleDevice(device);
}

void FWTOCPCaptureSource::deselectDeviceName(const QString&) {
    // The name is ignored: deselecting forgets the lost camera and releases the selected one.
    m_disconnectedDevice.reset();
    if (m_selectedDevice)
        closeDeviceConnections();
}

void FWTOCPCaptureSource::setSelectedDevice(const std::shared_ptr<OCPDevice>& device) {
    // Selecting the same camera again sends no change notifications.
    if (m_selectedDevice == device)
        return;
    // The old camera's settings-mode observation is dropped before the selection changes.
    m_settingsModeObservation = {};
    willChange(QStringLiteral("selectedDevice"));
    m_selectedDevice = device;
    didChange(QStringLiteral("selectedDevice"));
    if (!device)
        return;
    // The camera's settings mode is changed on its processing queue: the window follows on
    // the main thread.
    m_settingsModeObservation =
        platform::observe(device.get(), QStringLiteral("settingsModeEnabled"), platform::ObservingOption::New,
                          [this](const QVariant&, const QVariant&) {
                              // The callback runs on the camera's queue; only the main-thread
                              // follow-up touches the panel.
                              platform::dispatchMain(this, [this] { settingsModeDidChange(); });
                          });
    // Brings the panel in line with the new camera's current mode without waiting for a change.
    settingsModeDidChange();
    postPIODidUpdateRemotelyNotificationForDevice(device);
}

void FWTOCPCaptureSource::selectCompatibleDevice(const std::shared_ptr<OCPDevice>& device) {
    // Claims are taken in order, local user then video target, and any failure gives back what was
    // taken.
    bool ready = false;
    if (canSelectDeviceWithName(menuName(*device))) {
        platform::Error error;
        if (!device->becomeLocalUser(this, &error)) {
            DXLog("ERROR on becoming the local user for an OCPDevice: %@", error.localizedDescription());
        } else if (!device->becomeVideoTarget(this, &error)) {
            DXLog("ERROR on becoming the video target for an OCPDevice: %@", error.localizedDescription());
            // The local-user claim is given back when the camera refuses the video target.
            device->discontinueBeingLocalUser(this);
        } else {
            // The size is refreshed before connecting, so the camera is asked for the current
            // movie view size.
            refreshDesiredOutputSize();
            ready = device->isReadyToConnect();
            DXLog("New Device Ready: %@", ready ? QStringLiteral("YES") : QStringLiteral("NO"));
            if (ready) {
                postSelectedDeviceWillChangeNotification();
                setSelectedDevice(device);
                postSelectedDeviceDidChangeNotification();
                // Authorisation stays off until the camera's authorised notification arrives.
                setIsCaptureDeviceAuthorized(false);
                if (!device->isConnected())
                    device->connectWithError();
            } else {
                // A camera not ready to connect is released in the reverse order of claiming.
                device->discontinueBeingVideoTarget(this);
                device->discontinueBeingLocalUser(this);
            }
        }
    }
    // Any failed step leaves no camera selected, with the change announced.
    if (!ready) {
        postSelectedDeviceWillChangeNotification();
        setSelectedDevice(nullptr);
        postSelectedDeviceDidChangeNotification();
    }
    // The card stays until the camera's first preview picture replaces it.
    showCard(documentText("RemoteSourceAuthorizationMessageWaiting", "Waiting for remote to accept…"),
             fill(documentText("RemoteSourceAuthorizationMessageWaitingDetails",
                               "Accept the connection from '%@' or wait until the connection is automatically allowed "
                               "if this setting is enabled."),
                  {QSysInfo::machineHostName()}));
}

// The camera is selected only to show the card, without claiming or connecting it.
void FWTOCPCaptureSource::selectInCompatibleDevice(const std::shared_ptr<OCPDevice>& device) {
    // Never claimed nor connected, so never authorised: it cannot capture.
    postSelectedDeviceWillChangeNotification();
    setSelectedDevice(device);
    postSelectedDeviceDidChangeNotification();
    // The card names the app version the camera reports and the camera's name.
    showCard(documentText("RemoteSourceIncompatibleMessage", "Incompatible Framewright Remote Camera Version"),
             fill(documentText("RemoteSourceIncompatibleMessageDetail",
                               "The Framewright Remote Camera app %@ on '%@' is too old for this version of "
                               "Framewright. Please update the app on the device."),
                  {device->deviceBundleShortVersion(), device->deviceName()}));
}

void FWTOCPCaptureSource::closeDeviceConnections() {
    // Authorisation and the last frame are dropped before the claims are released.
    setIsCaptureDeviceAuthorized(false);
    setUnprocessedCaptureFrame({});
    for (const auto& device : std::as_const(m_devices)) {
        // Every known camera this source holds is released, not only the selected one.
        if (device->videoTarget() == static_cast<OCPDeviceVideoTargetProtocol*>(this)) {
            device->discontinueBeingVideoTarget(this);
            device->disconnect();
        }
        if (device->localUser() == static_cast<OCPDeviceLocalUserProtocol*>(this))
            device->discontinueBeingLocalUser(this);
    }
    // The selection is cleared only after all claims are released.
    setSelectedDevice(nullptr);
    if (m_settingsPanelVisible)
        closeSettingsPanel(this);
}

void FWTOCPCaptureSource::updateShowGridStatusForAllDevices() {
    for (const auto& device : std::as_const(m_devices))
        updateShowGridStatusForDevice(device);
}

void FWTOCPCaptureSource::updateShowGridStatusForDevice(const std::shared_ptr<OCPDevice>& device) {
    const auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Rows and columns come from the user defaults as integers and are narrowed to int.
    device->setGridEnabled(defaults.boolForKey(FWTDisplayFrameOverlayGridKey),
                           int(defaults.integerForKey(FWTDisplayFrameOverlayGridRowsKey)),
                           int(defaults.integerForKey(FWTDisplayFrameOverlayGridColumnsKey)));
}

void FWTOCPCaptureSource::showCard(const QString& title, const QString& message) {
    // The card is kept until the first preview picture clears it.
    m_card = {title, message};
    updatePreviewWithTitle(title, message);
}

// --- pictures ------------------------------------------------------------------------------

imaging::Image FWTOCPCaptureSource::updateRotationOfImage(const imaging::Image& image, int deviceOrientation) {
    if (image.isNull())
        return image;
    // Exact quarter turns (y up, positive angles counter-clockwise) about the origin.
    imaging::AffineTransform turn;
    // Cases 1 and 2 swap width and height, so 100x50 becomes 50x100; case 4 turns it upside down.
    // Any other orientation leaves the picture unturned.
    switch (deviceOrientation) {
    case 1: // −π/2
        turn = {0, -1, 1, 0, 0, 0};
        break;
    case 2: // +π/2
        turn = {0, 1, -1, 0, 0, 0};
        break;
    case 4: // π
        turn = {-1, 0, 0, -1, 0, 0};
        break;
    default:
        return image.withOriginAtZero();
    }
    // The turn is about the origin, so a 100x50 picture turned by π spans −100..0 by −50..0; the
    // last withOriginAtZero moves it back to 0..100 by 0..50.
    return image.withOriginAtZero().transformed(turn).withOriginAtZero();
}

imaging::Image FWTOCPCaptureSource::imageForDevice(const OCPImage& image, const OCPDevice* device) const {
    const imaging::Image picture = imaging::Image::fromBitmap(image);
    // A missing camera counts as orientation 0, which takes the unturned path.
    return updateRotationOfImage(picture, device ? device->deviceOrientation() : 0);
}

void FWTOCPCaptureSource::deviceDidOutputImage(OCPDevice* device, const OCPImage& image, const QVariantMap&) {
    // Preview pictures are shown only from the selected camera.
    if (!image || !m_selectedDevice || m_selectedDevice.get() != device)
        return;
    // The first preview picture replaces the waiting card.
    m_card = {};
    updatePreviewTextureWithImage(imageForDevice(image, device));
}

QSizeF FWTOCPCaptureSource::deviceDesiredOutputSize(OCPDevice*) {
    // Asked from the link's queues while refreshDesiredOutputSize writes on the main thread, hence
    // the lock.
    std::lock_guard lock(m_sizeMutex);
    return m_desiredOutputSize;
}

void FWTOCPCaptureSource::refreshDesiredOutputSize() {
    FWTMovie* movie = this->movie();
    // 0x0 until a movie exists and has finished initialising.
    const QSizeF size = movie && movie->isInitFinished() ? movie->movieViewSize() : QSizeF(0, 0);
    std::lock_guard lock(m_sizeMutex);
    m_desiredOutputSize = size;
}

bool FWTOCPCaptureSource::deviceShouldReconnectOnDisconnect(OCPDevice* device) {
    // Asked on the link's queues: compare pointers only.
    return platform::isMainThread() ? (m_selectedDevice && m_selectedDevice.get() == device)
                                    : device && device->localUser() == static_cast<OCPDeviceLocalUserProtocol*>(this);
}

// --- capture -------------------------------------------------------------------------------

bool FWTOCPCaptureSource::canCapture() const {
    // Capture needs a selected camera, this computer's authorisation, and the camera's own
    // authorisation.
    return m_selectedDevice && isCaptureDeviceAuthorized() && m_selectedDevice->isAuthorized();
}

bool FWTOCPCaptureSource::captureForObject(QObject*, platform::Error* error) {
    // Refused at once without touching the capturing state.
    if (!canCapture())
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(1004));
    if (m_settingsPanelVisible) {
        // An open panel is kept but reconfigured when it is the source's own options panel;
        // otherwise it is closed.
        if (auto* panel = dynamic_cast<FWTOCPSourceOptionsViewController*>(sourceOptionsViewController()))
            panel->configureAction(nullptr);
        else
            closeSettingsPanel(this);
    }
    // Capturing is set before the camera is asked, so each refusal below has to undo it.
    setCapturing(true);
    platform::Error refusal;
    if (m_selectedDevice->canCaptureForObject(this)) {
        if (FWTMovie* movie = this->movie()) {
            // The camera asked is remembered, so only its answer ends the capture, even after the
            // selection changes.
            m_captureDevice = m_selectedDevice;
            // A frame left over from an earlier capture is cleared, so an answer without a picture
            // shows up as a null frame.
            setUnprocessedCaptureFrame({});
            m_selectedDevice->captureForObject(this, movie->movieSize(), kCaptureRequestTimeout);
            // The link ends every request within its time-out; should anything keep the
            // answer from coming, the window still leaves "capturing".
            m_captureGuardTimer = clock().startTimer(FWTSeconds(kCaptureRequestTimeout + 2.0), false, [this] {
                if (isCapturing())
                    captureDidEndWithError(FWTCaptureSourceError::captureErrorWithCode(1008));
            });
            return true;
        }
        refusal = FWTCaptureSourceError::captureErrorWithCode(1002);
    } else {
        refusal = FWTCaptureSourceError::captureErrorWithCode(8007);
    }
    // With an error argument the refusal is returned synchronously and capturing reset here;
    // without one it is reported later through captureDidEndWithError.
    if (error) {
        *error = refusal;
        setCapturing(false);
    } else {
        endCaptureLater(refusal);
    }
    return false;
}

void FWTOCPCaptureSource::endCaptureLater(const platform::Error& error) {
    // Deferred to the next event-loop turn, so the caller returns before the end is reported.
    QTimer::singleShot(0, this, [this, error] { captureDidEndWithError(error); });
}

void FWTOCPCaptureSource::deviceDidCaptureImage(OCPDevice* device, const OCPImage& image, const QVariantMap&) {
    // Only a picture from the camera this capture was asked of counts, and only while capturing.
    if (!isCapturing() || !m_captureDevice || m_captureDevice.get() != device || !image)
        return;
    setUnprocessedCaptureFrame(imageForDevice(image, device));
    // A null error: captureDidEndWithError takes it as success because a frame is now set.
    endCaptureLater({});
}

void FWTOCPCaptureSource::deviceCapturingImageDidFail(OCPDevice* device, const platform::Error& error) {
    // The camera the capture was asked of, selected or not any more: its expiry ends it.
    if (!isCapturing() || !m_captureDevice || m_captureDevice.get() != device)
        return;
    // The camera's own error is wrapped when it gave one.
    endCaptureLater(error.isNull() ? FWTCaptureSourceError::captureErrorWithCode(1008)
                                   : FWTCaptureSourceError::captureErrorWithCode(1008, error));
}

void FWTOCPCaptureSource::captureDidEndWithError(const platform::Error& error) {
    // A capture ends once: a late second report (an expiry after the camera vanished) must
    // not end a later capture.
    if (!isCapturing())
        return;
    // Clearing the timer and the camera makes any later report for this capture miss the checks
    // above.
    m_captureGuardTimer.reset();
    m_captureDevice.reset();
    platform::Error result = error;
    // No error and no frame is still a failure.
    if (result.isNull() && unprocessedCaptureFrame().isNull())
        result = FWTCaptureSourceError::captureErrorWithCode(9202);
    FWTCIImageCaptureSource::captureDidEndWithError(result);
}

void FWTOCPCaptureSource::captureDidCancel() {
    // The timer and camera are dropped at once, so a late answer for the cancelled request is
    // ignored.
    m_captureGuardTimer.reset();
    m_captureDevice.reset();
    // The controller ends the cancelled session when it hears of the end.
    QTimer::singleShot(0, this, [this] {
        // Goes to the base class directly, so a cancel without a frame ends without an error.
        if (isCapturing())
            FWTCIImageCaptureSource::captureDidEndWithError({});
    });
}

double FWTOCPCaptureSource::minTimeLapseInterval() const {
    // The interval comes from the shared rule for image-stream sources.
    return FWTCIImageStreamCaptureSource::minTimeLapseIntervalFor(*this);
}

// --- settings mode -------------------------------------------------------------------------

void FWTOCPCaptureSource::settingsModeDidChange() {
    // Without a selected camera there is no mode to follow.
    if (!m_selectedDevice)
        return;
    const bool cameraInSettingsMode = m_selectedDevice->isSettingsModeEnabled();
    // Acting only on a mismatch keeps the mode write in openSettingsPanel and closeSettingsPanel
    // from starting another round.
    if (cameraInSettingsMode && !m_settingsPanelVisible)
        openSettingsPanel(nullptr);
    else if (!cameraInSettingsMode && m_settingsPanelVisible)
        closeSettingsPanel(nullptr);
}

void FWTOCPCaptureSource::openSettingsPanel(QObject*) {
    // The flag is set before the camera is told, so a mode change it reports finds the panel
    // already open.
    m_settingsPanelVisible = true;
    if (m_selectedDevice)
        m_selectedDevice->setSettingsModeEnabled(true);
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTOCPCaptureSourceShouldShowSettingsOverlay,
                                                                       this);
}

// A close from anything other than this source forgets that the panel was open; closes by the
// source itself keep it for restoreSettingsPanel.
void FWTOCPCaptureSource::closeSettingsPanel(QObject* sender) {
    m_settingsPanelVisible = false;
    if (m_selectedDevice)
        m_selectedDevice->setSettingsModeEnabled(false);
    if (sender != this)
        m_wasSettingsPanelVisible = false;
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTOCPCaptureSourceShouldHideSettingsOverlay,
                                                                       this);
}

void FWTOCPCaptureSource::hideSettingsPanel(QObject*) {
    // Remembers whether the panel was open before hiding it.
    m_wasSettingsPanelVisible = m_settingsPanelVisible;
    if (m_settingsPanelVisible)
        closeSettingsPanel(this);
}

// Reopens only a panel that hideSettingsPanel found open.
void FWTOCPCaptureSource::restoreSettingsPanel(QObject*) {
    if (m_wasSettingsPanelVisible)
        openSettingsPanel(this);
}

FWTCaptureSourcePanel* FWTOCPCaptureSource::sourceOptionsViewController() {
    // Created on first request and owned by the source until destruction.
    if (!m_optionsPanel)
        m_optionsPanel = std::make_unique<FWTOCPSourceOptionsViewController>(this);
    return m_optionsPanel.get();
}

// --- remote settings of the selected camera ------------------------------------------------

void FWTOCPCaptureSource::postPIODidUpdateRemotelyNotificationForDevice(const std::shared_ptr<OCPDevice>& device) {
    // Nothing is posted for a missing camera.
    if (!device)
        return;
    // Both points are read now; the notification is posted later on the main thread with these
    // values.
    const QVariantMap info{{QStringLiteral("focusPointValue"), device->focusPoint()},
                           {QStringLiteral("exposurePointValue"), device->exposurePoint()}};
    platform::dispatchMain(this, [this, info] {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification, this, info);
    });
}

QPointF FWTOCPCaptureSource::focusPoint() const {
    // (0, 0) when no camera is selected.
    return m_selectedDevice ? m_selectedDevice->focusPoint() : QPointF(0, 0);
}

void FWTOCPCaptureSource::setFocusPoint(const QPointF& point) {
    // No camera or an unchanged point sends no change notification.
    if (!m_selectedDevice || m_selectedDevice->focusPoint() == point)
        return;
    willChange(QStringLiteral("focusPoint"));
    m_selectedDevice->setFocusPoint(point);
    didChange(QStringLiteral("focusPoint"));
}

QPointF FWTOCPCaptureSource::exposurePoint() const {
    return m_selectedDevice ? m_selectedDevice->exposurePoint() : QPointF(0, 0);
}

void FWTOCPCaptureSource::setExposurePoint(const QPointF& point) {
    if (!m_selectedDevice || m_selectedDevice->exposurePoint() == point)
        return;
    willChange(QStringLiteral("exposurePoint"));
    m_selectedDevice->setExposurePoint(point);
    didChange(QStringLiteral("exposurePoint"));
}

// False without a selected camera; the setters below do nothing without one.
bool FWTOCPCaptureSource::isEditingFocus() const { return m_selectedDevice && m_selectedDevice->isEditingFocus(); }
void FWTOCPCaptureSource::setEditingFocus(bool editing) {
    if (m_selectedDevice)
        m_selectedDevice->setEditingFocus(editing);
}
bool FWTOCPCaptureSource::isEditingExposure() const {
    return m_selectedDevice && m_selectedDevice->isEditingExposure();
}
void FWTOCPCaptureSource::setEditingExposure(bool editing) {
    if (m_selectedDevice)
        m_selectedDevice->setEditingExposure(editing);
}
bool FWTOCPCaptureSource::isEditingWhiteBalance() const {
    return m_selectedDevice && m_selectedDevice->isEditingWhiteBalance();
}
void FWTOCPCaptureSource::setEditingWhiteBalance(bool editing) {
    if (m_selectedDevice)
        m_selectedDevice->setEditingWhiteBalance(editing);
}
// Each answer is false when no camera is selected.
bool FWTOCPCaptureSource::hasFocus() const { return m_selectedDevice && m_selectedDevice->hasFocus(); }
bool FWTOCPCaptureSource::hasExposure() const { return m_selectedDevice && m_selectedDevice->hasExposure(); }
bool FWTOCPCaptureSource::hasWhiteBalance() const { return m_selectedDevice && m_selectedDevice->hasWhiteBalance(); }

// --- clean-up ------------------------------------------------------------------------------

void FWTOCPCaptureSource::cleanup() {
    // The observation and timer are dropped first, so no callback runs during clean-up.
    m_settingsModeObservation = {};
    m_captureGuardTimer.reset();
    // Walks the manager's own list, so cameras no longer in m_devices are released too.
    for (const auto& device : m_manager->knownDevices()) {
        if (device->videoTarget() == static_cast<OCPDeviceVideoTargetProtocol*>(this)) {
            device->discontinueBeingVideoTarget(this);
            device->disconnect();
        }
        if (device->localUser() == static_cast<OCPDeviceLocalUserProtocol*>(this))
            device->discontinueBeingLocalUser(this);
    }
    // The last document window to close stops browsing; the next one starts it again.
    if (platform::DocumentController::sharedDocumentController().documents().size() <= 1)
        m_manager->stop();
    // The base class cleans up after every camera claim is released.
    FWTCIImageCaptureSource::cleanup();
}
