#pragma once
// Why a video device failed, in the terms the capture sources react to.
#include <QString>

namespace platform::capture {

enum class VideoDeviceFailure {
    None,
    Busy,        // held by another program (EBUSY at open or at stream-on)
    Vanished,    // unplugged or gone while open (ENODEV, ENOENT, EIO, end of a device stream)
    Bandwidth,   // the bus cannot carry the stream (ENOSPC at stream-on)
    Unsupported, // no decoder or converter for the device's picture format
    Failed,      // anything else
};

struct VideoDeviceError {
    VideoDeviceFailure failure = VideoDeviceFailure::None;
    int code = 0; // FFmpeg's error number
    QString message;
    explicit operator bool() const { return failure != VideoDeviceFailure::None; }
};

// The failure an FFmpeg error number stands for.
VideoDeviceFailure failureForError(int averror);
// A filled error for an FFmpeg error number, with FFmpeg's text.
VideoDeviceError errorForCode(int averror, const QString& step);

} // namespace platform::capture
