#pragma once
// Captures from video devices: cameras on /dev/video* and the lavfi test devices, as the
// device catalog lists them. One device is open at a time, on its own thread; its newest
// picture feeds the live preview and is what a capture takes ("latest frame wins": the
// frame at the moment the main thread ends the capture). Devices that fail (busy, gone,
// no pictures within 10 s of starting) are shown as an error, remembered as busy until
// they are unplugged, and the "Source" menu falls back to its first item.
#include "FWTCIImageStreamCaptureSource.h"

#include "VideoDevice.h"

#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::capture {
class VideoDeviceCatalog;
}
class FWTCaptureSourceRegistry;

class FWTVideoCaptureSource : public FWTCIImageStreamCaptureSource {
    Q_OBJECT
public:
    explicit FWTVideoCaptureSource(platform::capture::VideoDeviceCatalog* catalog = nullptr, QObject* parent = nullptr);
    ~FWTVideoCaptureSource() override;

    static void registerSourceClass(FWTCaptureSourceRegistry& registry);

    int sortOrder() const override { return 100; }
    QIcon icon() const override;
    void prepareCleanup() override;
    void cleanup() override;

    // --- devices ---
    QStringList deviceNames() const override;
    QString selectedDeviceName() const override;
    QString selectedDeviceModel() const override;
    void selectDeviceWithName(const QString& name) override;
    void deselectDeviceName(const QString& name) override;
    bool isDeviceWithNameBusy(const QString& name) const override;

    // --- live preview ---
    bool isLivePreviewSupported() const override { return true; }
    bool canToggleLivePreview() const override { return false; }
    bool canPauseLivePreview() const override;
    bool startLivePreviewFromPause(bool fromPause, platform::Error* error) override;
    bool stopLivePreviewForPause(bool forPause, platform::Error* error) override;
    bool shouldAdjustPreviewTextureScale() const override { return true; }

    // --- capture ---
    bool captureForObject(QObject* requester, platform::Error* error) override;
    void captureDidEndWithError(const platform::Error& error) override;

    // --- continuous recording: a Motion JPEG movie in the exchange folder, limited in
    // time by the session and in size by the free space above "Stop Recording Remaining
    // Mega Bytes"; its end reaches the delegate on the main thread without holding the
    // device's thread ---
    bool canLiveRecording() const override { return true; }
    bool prepareForRecordingWithError(platform::Error* error) override;
    QUrl continuousRecordingFileURL();
    bool recordForObject(QObject* requester, double timeLimit, platform::Error* error) override;
    void recordDidEndWithError(const platform::Error& error) override;
    bool unprepareForRecordingWithError(platform::Error* error) override;
    bool stopRecordingForObject(QObject* requester, platform::Error* error) override;
    // The free bytes of the volume of a folder (tests set their own; null restores).
    using FreeSpaceFunction = std::function<std::optional<qint64>(const QString& folder)>;
    static void setFreeSpaceFunction(FreeSpaceFunction function);

    // --- the stream check: pictures must arrive within 10 s of starting a device ---
    void startErrorTimer();
    void invalidateErrorTimer();
    void fireErrorTimer();
    bool isVideoStreamValid() const { return m_videoStreamValid.load(); }
    bool hasErrorTimer() const { return m_errorTimer != nullptr; }

    // A device failure, on the main thread: shown, and unless it is harmless the device is
    // given up and marked busy and the menu's first item is selected.
    void sessionDidEncounterError(const platform::Error& error);
    // The capture error a device failure is shown as.
    static platform::Error errorForDeviceFailure(const platform::capture::VideoDeviceError& failure);

    // The number of pictures the open device has handed over (0 without one).
    int64_t deliveredFrameCount() const;

private:
    void deviceListChanged();
    void selectedSourceChanged();
    void selectDevice(const platform::capture::VideoDeviceInfo& device);
    void closeCaptureSession();
    void frameArrived(const platform::capture::VideoFrame& frame);

    platform::capture::VideoDeviceCatalog* m_catalog;
    QList<platform::capture::VideoDeviceInfo> m_devices; // the list as last announced
    // Replaced on the main thread, paused and resumed on the live-preview queue.
    mutable std::mutex m_deviceMutex;
    std::unique_ptr<platform::capture::VideoDevice> m_device;
    std::optional<platform::capture::VideoDeviceInfo> m_selected;
    QSet<QString> m_erroredDeviceNames;
    bool m_blockDeviceSwitching = false;
    std::atomic<bool> m_isSelectedSource{false};
    std::atomic<bool> m_videoStreamValid{false};
    std::unique_ptr<FWTCaptureTimer> m_errorTimer;
    // The newest picture, exchanged under the source lock.
    std::shared_ptr<const imaging::Bitmap> m_actualVideoFrame;
    double m_actualPixelAspectRatio = 1.0;
    QString m_continuousRecordingFilePath;
};
