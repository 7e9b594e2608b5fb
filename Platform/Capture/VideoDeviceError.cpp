/*
 * Turns a libav error code into a VideoDeviceError by sorting it into a failure category and
 * joining the step that failed with libav's own text for the code.
 */
#include "VideoDeviceError.h"

#include "FFmpegPointers.h"

#include <cerrno>

namespace platform::capture {

VideoDeviceFailure failureForError(int averror) {
    // Zero and positive values are results, not errors.
    if (averror >= 0)
        return VideoDeviceFailure::None;
    if (averror == AVERROR(EBUSY))
        return VideoDeviceFailure::Busy;
    if (averror == AVERROR(ENODEV) || averror == AVERROR(ENOENT) || averror == AVERROR(EIO) || averror == AVERROR(ENXIO)
        || averror == AVERROR_EOF)
        return VideoDeviceFailure::Vanished;
    if (averror == AVERROR(ENOSPC))
        return VideoDeviceFailure::Bandwidth;
    if (averror == AVERROR_DECODER_NOT_FOUND || averror == AVERROR(ENOSYS) || averror == AVERROR_PATCHWELCOME)
        return VideoDeviceFailure::Unsupported;
    return VideoDeviceFailure::Failed;
}

VideoDeviceError errorForCode(int averror, const QString& step) {
    VideoDeviceError error;
    error.failure = failureForError(averror);
    error.code = averror;
    // For example, "Opening /dev/video0: " followed by the libav text for the code.
    error.message = step + QStringLiteral(": ") + ffmpeg::errorText(averror);
    return error;
}

} // namespace platform::capture
