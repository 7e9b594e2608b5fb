/*
 * Drives one video device at a time for a document window and turns its frames into preview,
 * capture and recording results. The device catalog supplies the device list, selectDevice opens a
 * device whose thread calls frameArrived, and frameArrived keeps the newest bitmap under the
 * source lock for the preview and for captureDidEndWithError. Device failures and the stream check
 * both end in sessionDidEncounterError, which closes the device, marks its name busy and makes the
 * controller pick the menu's first entry. m_deviceMutex guards m_device against the live-preview
 * queue, while the source lock guards the frame, the apertures and the error timer.
 */
#include "FWTVideoCaptureSource.h"

#include "FWTCaptureServices.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceDelegate.h"
#include "FWTCaptureSourceError.h"
#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTSourceRegistration.h"

#include "Bundle.h"
#include "DXLog.h"
#include "DXPathUtils.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"
#include "VideoDeviceCatalog.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

using platform::capture::VideoDeviceCatalog;
using platform::capture::VideoDeviceError;
using platform::capture::VideoDeviceFailure;
using platform::capture::VideoDeviceInfo;

namespace {
// Seconds a freshly started device has to deliver its first frame before fireErrorTimer reports
// it.
constexpr double kStreamCheckSeconds = 10.0;
const QString StopRecordingRemainingMegaBytesKey = QStringLiteral("Stop Recording Remaining Mega Bytes");
const QString DebugContinuousRecordingFileKey = QStringLiteral("DebugContinuousRecordingFile");

// Empty until setFreeSpaceFunction sets it; while empty, recordForObject asks DXPathUtils for the
// free space.
FWTVideoCaptureSource::FreeSpaceFunction& freeSpaceFunction() {
    static FWTVideoCaptureSource::FreeSpaceFunction function;
    return function;
}

// Shared by every instance in the process: the recording counter is pre-incremented, so the first
// file is numbered 1, while the debug copies start at 0.
std::atomic<int> sRecordingFileCounter{0};
std::atomic<int> sDebugCopyCounter{0};
} // namespace

// A null catalog means the shared catalog. The device list is copied now, so deviceListChanged can
// later compare the old list against the new one.
FWTVideoCaptureSource::FWTVideoCaptureSource(VideoDeviceCatalog* catalog, QObject* parent)
    : FWTCIImageStreamCaptureSource(parent), m_catalog(catalog ? catalog : &VideoDeviceCatalog::shared()) {
    m_devices = m_catalog->devices();
    connect(m_catalog, &VideoDeviceCatalog::devicesChanged, this, &FWTVideoCaptureSource::deviceListChanged);
    // Frames count only while this is the window's selected source; the frame thread reads
    // a flag that the main thread keeps.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FWTSelectedDeviceDidChangeNotification, nullptr,
        [this](const platform::Notification&) { selectedSourceChanged(); });
}

// The observer goes first so no selection notification reaches a source being destroyed; queued
// pause and resume requests finish before the device they lock and use is closed.
FWTVideoCaptureSource::~FWTVideoCaptureSource() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    finishLivePreviewRequests();
    closeCaptureSession();
}

void FWTVideoCaptureSource::registerSourceClass(FWTCaptureSourceRegistry& registry) {
    FWTRegisterSingleSource<FWTVideoCaptureSource>(registry, QStringLiteral("FWTVideoCaptureSource"));
}

QIcon FWTVideoCaptureSource::icon() const {
    return QIcon(platform::Bundle::mainBundle()->pathForResource(QStringLiteral("source-video"), QStringLiteral("png"),
                                                                 QStringLiteral("Images")));
}

void FWTVideoCaptureSource::prepareCleanup() {
    // The device thread takes the source lock for every picture: it ends before the
    // controller takes that lock for the clean-up; queued pause and resume requests run
    // first.
    finishLivePreviewRequests();
    if (m_device)
        m_device->stop();
}

// Cuts the notification and catalog links before closing the device, so no selection or list
// change can reopen one; the base class is cleaned up last.
void FWTVideoCaptureSource::cleanup() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(m_catalog, nullptr, this, nullptr);
    invalidateErrorTimer();
    closeCaptureSession();
    setLivePreviewState(FWTLivePreviewStateOff);
    FWTCIImageStreamCaptureSource::cleanup();
}

// --- devices -----------------------------------------------------------------------------

QStringList FWTVideoCaptureSource::deviceNames() const {
    QStringList names;
    for (const VideoDeviceInfo& device : m_devices)
        names.append(device.name);
    return names;
}

// An empty string while no device is open, including after a failure or an unplug.
QString FWTVideoCaptureSource::selectedDeviceName() const { return m_selected ? m_selected->name : QString(""); }

// Falls back to the source's own name when no device is open.
QString FWTVideoCaptureSource::selectedDeviceModel() const { return m_selected ? m_selected->model : name(); }

// Busy means only that the device failed earlier; sessionDidEncounterError adds the name and
// deviceListChanged removes it once the device leaves the catalog.
bool FWTVideoCaptureSource::isDeviceWithNameBusy(const QString& deviceName) const {
    return m_erroredDeviceNames.contains(deviceName);
}

// Selecting the already open device does nothing and posts no notifications; an unknown name is
// ignored the same way.
void FWTVideoCaptureSource::selectDeviceWithName(const QString& deviceName) {
    if (m_selected && deviceName == m_selected->name)
        return;
    // Two devices of one name: the first in the list wins.
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [&](const VideoDeviceInfo& device) { return device.name == deviceName; });
    if (found == m_devices.end())
        return;
    // A copy, so selectDevice works with a value that does not depend on m_devices.
    const VideoDeviceInfo device = *found;
    postSelectedDeviceWillChangeNotification();
    selectDevice(device);
    announce(QStringLiteral("selectedDeviceName"));
    postSelectedDeviceDidChangeNotification();
}

// Selections that arrive while deviceListChanged is rebuilding the list (for example from its
// will-change observers) are dropped.
void FWTVideoCaptureSource::selectDevice(const VideoDeviceInfo& device) {
    if (m_blockDeviceSwitching)
        return;
    // Preview capture stays off until the new device is running, when it is switched back on at
    // the end.
    setCanCapturePreview(false);
    closeCaptureSession();
    previewTexture(); // made here, on the main thread, before pictures arrive
    {
        // Replaced under m_deviceMutex because pause and resume use m_device from the live-preview
        // queue.
        std::lock_guard lock(m_deviceMutex);
        m_device = std::make_unique<platform::capture::VideoDevice>(device);
    }
    m_selected = device;
    {
        // The previous device's last frame is dropped, so a capture fails with 1002 until the new
        // device delivers a frame.
        std::lock_guard lock(sourceLock());
        m_actualVideoFrame.reset();
    }
    // Set before start, because frameArrived discards every frame while the flag is false.
    selectedSourceChanged();
    QPointer<FWTVideoCaptureSource> self(this);
    const QString deviceName = device.name;
    // The frame callback runs on the device's thread; the failure callback keeps only a QPointer
    // and the device name, so a late failure from a replaced or deleted source is ignored.
    m_device->start([this](const platform::capture::VideoFrame& frame) { frameArrived(frame); },
                    [self, deviceName](const VideoDeviceError& failure) {
                        // Reported on the device's thread; handled on the main thread, and only
                        // while that device is still the selected one.
                        platform::dispatchMain(self, [self, deviceName, failure] {
                            if (self && self->m_selected && self->m_selected->name == deviceName)
                                self->sessionDidEncounterError(errorForDeviceFailure(failure));
                        });
                    });
    setLivePreviewState(FWTLivePreviewStateOn);
    resetTextureAdjustmentValues();
    // Begins the 10 s stream check with m_videoStreamValid cleared, so only frames from this
    // device can satisfy it.
    startErrorTimer();
    setCanCapturePreview(true);
}

// Closes the device only when the name is the open one; no notifications are posted, but
// m_selected is cleared.
void FWTVideoCaptureSource::deselectDeviceName(const QString& deviceName) {
    if (m_selected && m_selected->name == deviceName) {
        invalidateErrorTimer();
        closeCaptureSession();
    }
}

// The device is stopped outside the mutex and only reset under it, so the live-preview queue never
// sees a half-destroyed device.
void FWTVideoCaptureSource::closeCaptureSession() {
    if (!m_device)
        return;
    m_device->stop();
    {
        std::lock_guard lock(m_deviceMutex);
        m_device.reset();
    }
    setLivePreviewState(FWTLivePreviewStateOff);
    invalidateErrorTimer();
    m_selected.reset();
}

// Read by the frame thread through the atomic m_isSelectedSource.
void FWTVideoCaptureSource::selectedSourceChanged() {
    auto* controller = dynamic_cast<FWTCaptureSourceController*>(captureDelegate());
    // Without a controller (a source used on its own) the source's own pictures count.
    m_isSelectedSource = controller ? controller->selectedSource() == this : true;
}

// Example: camera "A" failed earlier and is busy; unplugging it removes it here, so it can be
// selected again when it reappears. Names that stay in the list keep their busy mark.
void FWTVideoCaptureSource::deviceListChanged() {
    m_blockDeviceSwitching = true;
    postDevicesWillChangeNotification();
    const QList<VideoDeviceInfo> now = m_catalog->devices();
    bool selectedGone = false;
    for (const VideoDeviceInfo& old : m_devices) {
        if (now.contains(old))
            continue;
        // Unplugged: a device that failed before is no longer busy when it comes back.
        m_erroredDeviceNames.remove(old.name);
        if (m_selected && *m_selected == old)
            selectedGone = true;
    }
    m_devices = now;
    m_blockDeviceSwitching = false;
    // The open device disappeared: it is closed and observers see the name change to empty.
    if (selectedGone) {
        invalidateErrorTimer();
        closeCaptureSession();
        announce(QStringLiteral("selectedDeviceName"));
    }
    postDevicesDidChangeNotification();
}

// Taken under the device mutex because the main thread may be replacing the device.
int64_t FWTVideoCaptureSource::deliveredFrameCount() const {
    std::lock_guard lock(m_deviceMutex);
    return m_device ? m_device->deliveredFrameCount() : 0;
}

// --- pictures ----------------------------------------------------------------------------

void FWTVideoCaptureSource::frameArrived(const platform::capture::VideoFrame& frame) {
    // Runs on the device's thread. Frames of a source that is not the window's selected one update
    // neither the preview nor the capture frame.
    if (!m_isSelectedSource)
        return;
    m_videoStreamValid = true;
    // Apertures change only when the size differs from the stored resolution; for example, 720x576
    // frames with a pixel aspect ratio of 16/15 give a production aperture of 768x576.
    const QSizeF size(frame.bitmap->width(), frame.bitmap->height());
    bool resolutionChanged = false;
    bool aspectChanged = false;
    {
        std::lock_guard lock(sourceLock());
        if (size != devicePixelResolution()) {
            // The whole encoded picture is used; the production aperture carries the pixel
            // aspect ratio ("Automatic" follows it).
            setDeviceApertures(size, QSizeF(size.width() * frame.pixelAspectRatio, size.height()), size);
            resolutionChanged = true;
        }
        // Checked on every frame, so a device that changes its pixel aspect ratio at the same size
        // is still noticed.
        aspectChanged = frame.pixelAspectRatio != m_actualPixelAspectRatio;
        m_actualPixelAspectRatio = frame.pixelAspectRatio;
        m_actualVideoFrame = frame.bitmap;
    }
    // The resolution notification is posted from the device's thread; the UI updates are passed to
    // the main thread.
    if (resolutionChanged || aspectChanged) {
        if (resolutionChanged)
            postDevicePixelResolutionDidChangeNotification();
        onMainThread([this, resolutionChanged] {
            if (resolutionChanged)
                updatePixelResolutionUI();
            syncronizePASP();
        });
    }
    // Runs outside the source lock, for every accepted frame.
    updatePreviewTextureWithImage(imaging::Image::fromBitmap(frame.bitmap));
}

// --- live preview ------------------------------------------------------------------------

bool FWTVideoCaptureSource::canPauseLivePreview() const { return m_selected.has_value(); }

// The flag is ignored. Without a device the state becomes an error and 8012 is reported; on
// success any earlier error is cleared, including the caller's.
bool FWTVideoCaptureSource::startLivePreviewFromPause(bool, platform::Error* error) {
    // On the live-preview queue: the main thread may be replacing the device.
    std::lock_guard lock(m_deviceMutex);
    if (!m_device) {
        const platform::Error failure = FWTCaptureSourceError::captureErrorWithCode(8012);
        setLivePreviewState(FWTLivePreviewStateError);
        setLivePreviewError(failure);
        return platform::setError(error, failure);
    }
    m_device->setPaused(false);
    setLivePreviewState(FWTLivePreviewStateOn);
    setLivePreviewError({});
    if (error)
        *error = {};
    return true;
}

// The device is paused either way; forPause only chooses between the paused and off states.
bool FWTVideoCaptureSource::stopLivePreviewForPause(bool forPause, platform::Error* error) {
    std::lock_guard lock(m_deviceMutex);
    if (!m_device) {
        const platform::Error failure = FWTCaptureSourceError::captureErrorWithCode(8012);
        setLivePreviewState(FWTLivePreviewStateError);
        setLivePreviewError(failure);
        return platform::setError(error, failure);
    }
    m_device->setPaused(true);
    setLivePreviewState(forPause ? FWTLivePreviewStatePaused : FWTLivePreviewStateOff);
    setLivePreviewError({});
    if (error)
        *error = {};
    return true;
}

// --- capture -----------------------------------------------------------------------------

bool FWTVideoCaptureSource::captureForObject(QObject* requester, platform::Error* error) {
    // Capturing is set first and reset when there is no frame yet, for example right after a
    // device switch.
    setCapturing(true);
    bool hasFrame = false;
    {
        std::lock_guard lock(sourceLock());
        hasFrame = m_actualVideoFrame != nullptr;
    }
    if (!hasFrame) {
        setCapturing(false);
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(1002));
    }
    // The requester becomes the delegate only if it is a capture source delegate; otherwise the
    // previous one stays.
    if (auto* delegate = dynamic_cast<FWTCaptureSourceDelegate*>(requester))
        setCaptureDelegate(delegate);
    QPointer<FWTVideoCaptureSource> self(this);
    // Ending on a later turn of the event loop lets the caller see true before the capture ends;
    // the QPointer covers the source being deleted in between.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->captureDidEndWithError({});
    });
    return true;
}

void FWTVideoCaptureSource::captureDidEndWithError(const platform::Error& error) {
    // The newest picture at this moment, not at the moment of the request.
    {
        // Taken under the source lock so the frame thread cannot swap the bitmap during the
        // conversion.
        std::lock_guard lock(sourceLock());
        if (m_actualVideoFrame)
            setUnprocessedCaptureFrame(imaging::Image::fromBitmap(m_actualVideoFrame));
    }
    FWTCIImageStreamCaptureSource::captureDidEndWithError(error);
}

// --- the stream check --------------------------------------------------------------------

void FWTVideoCaptureSource::startErrorTimer() {
    // Any earlier timer is dropped first; with no device open none is started.
    std::lock_guard lock(sourceLock());
    m_errorTimer.reset();
    if (!m_selected)
        return;
    m_videoStreamValid = false;
    m_errorTimer = clock().startTimer(FWTSeconds(kStreamCheckSeconds), false, [this] { fireErrorTimer(); });
}

void FWTVideoCaptureSource::invalidateErrorTimer() {
    // Nothing to drop, so the lock is skipped.
    if (!m_errorTimer)
        return;
    std::lock_guard lock(sourceLock());
    m_errorTimer.reset();
}

void FWTVideoCaptureSource::fireErrorTimer() {
    // The handler may run inside the timer being dropped: keep it until the call ends.
    std::unique_ptr<FWTCaptureTimer> firing;
    {
        std::lock_guard lock(sourceLock());
        firing = std::move(m_errorTimer);
    }
    FWTMovie* theMovie = movie();
    // Without a movie, or for a source that is not selected, the check ends without restarting.
    if (!theMovie || !m_isSelectedSource)
        return;
    // While the movie is still initializing, the check is postponed by another full 10 s.
    if (!theMovie->isInitFinished()) {
        startErrorTimer();
        return;
    }
    // No picture at all: on this system that means the device gives no frames (there is no
    // missing codec to blame: decoding failures are reported as such).
    if (!m_videoStreamValid)
        sessionDidEncounterError(FWTCaptureSourceError::captureErrorWithCode(1012));
}

// The device's code and message are kept as the underlying error. Busy, Failed and None fall
// through to the default.
platform::Error FWTVideoCaptureSource::errorForDeviceFailure(const VideoDeviceError& failure) {
    const platform::Error underlying(QStringLiteral("FFmpegError"), failure.code,
                                     {{platform::LocalizedDescriptionKey, failure.message}});
    switch (failure.failure) {
    case VideoDeviceFailure::Vanished:
        return FWTCaptureSourceError::captureErrorWithCode(9003, underlying);
    case VideoDeviceFailure::Bandwidth:
        return FWTCaptureSourceError::captureErrorWithCode(1012, underlying);
    case VideoDeviceFailure::Unsupported:
        return FWTCaptureSourceError::captureErrorWithCode(1011, underlying);
    case VideoDeviceFailure::Busy:
    case VideoDeviceFailure::Failed:
    case VideoDeviceFailure::None:
        break;
    }
    // The device cannot be started: the text says so and suggests checking or changing it.
    return FWTCaptureSourceError::captureErrorWithCode(8012, underlying);
}

// Reported even with no device open; the error is shown in the delegate's window when there is
// one.
void FWTVideoCaptureSource::sessionDidEncounterError(const platform::Error& error) {
    invalidateErrorTimer();
    DXLog("Error occurred: %@", error.localizedDescription());
    if (FWTCaptureServices::shared().presentError)
        FWTCaptureServices::shared().presentError(error, captureDelegate() ? captureDelegate()->window() : nullptr);
    if (!m_selected)
        return;
    // The name is taken before closeCaptureSession clears m_selected, and is marked busy only
    // after the device is closed.
    const QString deviceName = m_selected->name;
    postSelectedDeviceWillChangeNotification();
    closeCaptureSession();
    m_erroredDeviceNames.insert(deviceName);
    announce(QStringLiteral("selectedDeviceName"));
    postSelectedDeviceDidChangeNotification();
    // The menu falls back to its first item.
    if (auto* controller = dynamic_cast<FWTCaptureSourceController*>(captureDelegate())) {
        controller->updateDeviceMenu();
        if (!controller->deviceMenuEntries().empty())
            controller->selectDeviceFromMenuEntry(controller->deviceMenuEntries().front());
    }
}

// --- continuous recording ----------------------------------------------------------------

void FWTVideoCaptureSource::setFreeSpaceFunction(FreeSpaceFunction function) {
    // Passing an empty function restores the DXPathUtils lookup.
    freeSpaceFunction() = std::move(function);
}

// Preparing only cancels a recording still running from before.
bool FWTVideoCaptureSource::prepareForRecordingWithError(platform::Error* error) {
    // The recording itself is made by the device's thread when a session asks for it.
    return unprepareForRecordingWithError(error);
}

bool FWTVideoCaptureSource::unprepareForRecordingWithError(platform::Error*) {
    std::lock_guard lock(m_deviceMutex);
    if (m_device && m_device->isRecording())
        m_device->cancelRecording();
    return true;
}

// Chosen once per source and then reused, e.g. "/.fwtContinuousRecording1.mov.noindex" in the
// exchange folder; an empty exchange folder gives an empty URL.
QUrl FWTVideoCaptureSource::continuousRecordingFileURL() {
    if (m_continuousRecordingFilePath.isEmpty()) {
        const QString folder = FWTCaptureTrack::exchangeFolder();
        if (folder.isEmpty())
            return {};
        QDir().mkpath(folder);
        m_continuousRecordingFilePath =
            folder + QStringLiteral("/.fwtContinuousRecording%1.mov.noindex").arg(++sRecordingFileCounter);
    }
    return QUrl::fromLocalFile(m_continuousRecordingFilePath);
}

bool FWTVideoCaptureSource::recordForObject(QObject* requester, double timeLimit, platform::Error* error) {
    // Checked in order: a live recording already running (8005), a capture in progress (8004), no
    // open device (1004).
    if (isLiveRecording())
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(8005));
    if (isCapturing())
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(8004));
    if (!m_device)
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(1004));
    const QUrl url = continuousRecordingFileURL();
    // No exchange folder: recording is refused.
    if (url.isEmpty())
        return false;
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    const std::optional<qint64> freeBytes =
        freeSpaceFunction() ? freeSpaceFunction()(folder) : DXPathUtils::freeDiskSpaceInBytes(folder);
    // Unknown free space counts as 0, so any positive minimum refuses the recording.
    const qint64 freeKB = freeBytes.value_or(0) / 1024;
    const qint64 minimumKB =
        qint64(platform::UserDefaults::standardUserDefaults().integerForKey(StopRecordingRemainingMegaBytesKey)) * 1024;
    // The space check is logged only at the higher logging levels.
    if (sDomainLevel[3] >= 3)
        DXLog("current diskspace remaining %ld kBytes (min=%ld)", long(freeKB), long(minimumKB));
    if (freeKB < minimumKB) {
        if (sDomainLevel[3] >= 3)
            DXLog("DISK SPACE TO LOW!");
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(8003));
    }
    if (auto* delegate = dynamic_cast<FWTCaptureSourceDelegate*>(requester))
        setCaptureDelegate(delegate);
    platform::capture::RecordingLimits limits;
    limits.maxSeconds = timeLimit;
    // The size limit is the space above the minimum: 2,000,000 KB free with a 500 MB minimum
    // (512,000 KB) gives 1,488,000 KB, i.e. 1,523,712,000 bytes.
    limits.maxBytes = (freeKB - minimumKB) * 1024;
    QPointer<FWTVideoCaptureSource> self(this);
    // The result callback runs on the device's thread: a size limit maps to 8003, a failure to
    // 8010 wrapping the device error, and any other end to no error.
    const bool started = m_device->startRecording(
        url.toLocalFile(), limits, [self](const platform::capture::VideoDevice::RecordingResult& result) {
            platform::Error ended;
            if (result.end == platform::capture::RecordingEnd::SizeLimit)
                ended = FWTCaptureSourceError::captureErrorWithCode(8003);
            else if (result.end == platform::capture::RecordingEnd::Failed)
                ended = FWTCaptureSourceError::captureErrorWithCode(
                    8010, platform::Error(QStringLiteral("FFmpegError"), result.error.code,
                                          {{platform::LocalizedDescriptionKey, result.error.message}}));
            // Handed to the main thread without waiting for it: the device's thread goes on
            // with the live picture while the recording is inserted.
            platform::dispatchMain(self, [self, ended] {
                if (!self)
                    return;
                // The delegate hears about the end before the live-recording flag drops.
                self->recordDidEndWithError(ended);
                self->setIsLiveRecording(false);
            });
        });
    // A refused start leaves the live-recording flag unset.
    if (!started)
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(8005));
    setIsLiveRecording(true);
    return true;
}

// Only asks the device to stop; the end arrives later through the recording callback.
bool FWTVideoCaptureSource::stopRecordingForObject(QObject*, platform::Error*) {
    std::lock_guard lock(m_deviceMutex);
    if (m_device)
        m_device->stopRecording();
    return true;
}

void FWTVideoCaptureSource::recordDidEndWithError(const platform::Error& error) {
    // The delegate receives the file's URL together with the recording's error.
    if (captureDelegate() && !m_continuousRecordingFilePath.isEmpty())
        captureDelegate()->recordingToURL(QUrl::fromLocalFile(m_continuousRecordingFilePath), error);
    // Only when the debug key is set is the file moved to the desktop, numbered from 0.
    if (!platform::UserDefaults::standardUserDefaults().boolForKey(DebugContinuousRecordingFileKey))
        return;
    const QString destination = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                                + QStringLiteral("/fwtDebugLiveRecording%1.mov").arg(sDebugCopyCounter++);
    if (!QFile::rename(m_continuousRecordingFilePath, destination))
        DXLog("Tryed to move file at path: %@. File was busy!", destination);
}
