#pragma once
// A generated picture stream behind the same interface as the device sources: its own frame
// thread draws numbered test pictures at a set rate and hands each to the preview ("latest
// frame wins"); a capture takes the current picture and reports on a later turn of the main
// event loop, as device sources do. It is the synthetic twin that tests and benchmarks
// register to drive the capture road without a camera.
#include "FWTCIImageStreamCaptureSource.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class FWTCaptureSourceRegistry;

struct FWTTestPatternSettings {
    int width = 640;
    int height = 480;
    double framesPerSecond = 30;
    QString deviceName = QStringLiteral("Test Picture");
};

class FWTTestPatternCaptureSource : public FWTCIImageStreamCaptureSource {
    Q_OBJECT
public:
    using Settings = FWTTestPatternSettings;

    explicit FWTTestPatternCaptureSource(Settings settings = {}, QObject* parent = nullptr);
    ~FWTTestPatternCaptureSource() override;

    static void registerSourceClass(FWTCaptureSourceRegistry& registry, Settings settings = {});

    // The picture of frame n: a colour that changes with n and a bar that moves; its
    // properties carry "FrameNumber".
    static imaging::Image pictureForFrame(int64_t n, int width, int height);

    int sortOrder() const override { return 900; }
    bool hasDevices() const override { return true; }
    QStringList deviceNames() const override { return {m_settings.deviceName}; }
    QString selectedDeviceName() const override { return m_selected ? m_settings.deviceName : QString(""); }
    void selectDeviceWithName(const QString& name) override;
    void deselectDeviceName(const QString& name) override;
    bool isLivePreviewSupported() const override { return true; }
    bool canToggleLivePreview() const override { return true; }
    bool canPauseLivePreview() const override { return true; }
    bool startLivePreviewFromPause(bool fromPause, platform::Error* error) override;
    bool stopLivePreviewForPause(bool forPause, platform::Error* error) override;
    bool captureForObject(QObject* requester, platform::Error* error) override;
    void prepareCleanup() override;

    // The newest picture the frame thread made (null before the first).
    imaging::Image currentFrame() const;
    int64_t deliveredFrameCount() const;
    // The number of the picture the last capture took (−1 before any).
    int64_t lastCapturedFrameNumber() const { return m_lastCaptured; }
    // Blocks (in real time, at most `limit`) until at least `count` frames were made.
    bool waitForFrames(int64_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

private:
    void startThread();
    void stopThread();
    void run();

    Settings m_settings;
    bool m_selected = false;
    std::thread m_thread;
    mutable std::mutex m_threadMutex;
    mutable std::condition_variable m_wake;
    bool m_stop = false;
    imaging::Image m_current;
    int64_t m_delivered = 0;
    int64_t m_lastCaptured = -1;
};
