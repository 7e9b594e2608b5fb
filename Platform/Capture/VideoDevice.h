#pragma once
// One open video device with its own thread: the thread opens the device through
// libavdevice, reads its packets, decodes them with libavcodec and converts each picture to
// BGRA with libswscale into a buffer from a reused pool, then hands it to the frame handler
// (on the device's thread). Failures reach the event handler, also on the device's thread.
// Pausing stops the hand-over without closing the device; stopping joins the thread.
//
// A test device's stream that runs out stays open and falls silent, as a stalled camera
// does; the end of a real device's stream means it is gone.
#include "VideoDeviceError.h"
#include "VideoDeviceInfo.h"
#include "VideoRecorder.h"

#include "Bitmap.h"

#include <QSize>

#include <functional>
#include <memory>

namespace platform::capture {

struct VideoFrame {
    std::shared_ptr<const imaging::Bitmap> bitmap; // BGRA, alpha 255
    // Width ÷ height of one pixel as the device reports it (1.0 when it says nothing).
    double pixelAspectRatio = 1.0;
    int64_t number = 0; // counts from 0 for each start
};

class VideoDevice {
public:
    using FrameHandler = std::function<void(const VideoFrame& frame)>;
    using FailureHandler = std::function<void(const VideoDeviceError& error)>;

    explicit VideoDevice(VideoDeviceInfo info);
    ~VideoDevice(); // stops

    const VideoDeviceInfo& info() const { return m_info; }

    // Starts the thread; opening happens there, so a slow device never holds the caller.
    // Nothing happens when it already runs.
    void start(FrameHandler frames, FailureHandler failures);
    // Joins the thread and closes the device.
    void stop();
    bool isRunning() const;
    // While paused, pictures are read and dropped (the device keeps streaming).
    void setPaused(bool paused);
    bool isPaused() const;

    // Continuous recording: the device's pictures from the next one on go into a movie file
    // at `path` until a limit, stopRecording() or the device's end; then `ended` is called
    // once, on the device's thread, with how it ended (the file is complete in every case
    // but Failed). Nothing happens when a recording runs already.
    struct RecordingResult {
        RecordingEnd end = RecordingEnd::Stopped;
        VideoDeviceError error;
        int64_t frames = 0;
    };
    using RecordingHandler = std::function<void(const RecordingResult& result)>;
    bool startRecording(const QString& path, RecordingLimits limits, RecordingHandler ended);
    // Ends the recording at the next picture (reported as Stopped).
    void stopRecording();
    // Ends it without a report (the file is still finished).
    void cancelRecording();
    bool isRecording() const;

    // The picture size once the device is open ((0, 0) before).
    QSize pictureSize() const;
    int64_t deliveredFrameCount() const;

private:
    struct State;
    VideoDeviceInfo m_info;
    std::shared_ptr<State> m_state;
};

} // namespace platform::capture
