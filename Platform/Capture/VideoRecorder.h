#pragma once
// Writes the pictures of a video device into a QuickTime movie (Motion JPEG) as they
// arrive, on the device's thread, until a time limit (measured on the pictures' own
// timestamps) or a size limit is reached or it is stopped. The file is always finished:
// a limit or a stop leaves a complete, playable movie of what was written.
#include "VideoDeviceError.h"

#include <QString>

#include <memory>

struct AVFrame;
struct AVRational;

namespace platform::capture {

enum class RecordingEnd {
    Stopped,       // asked to stop
    DurationLimit, // the next picture would pass the time limit
    SizeLimit,     // the next picture would pass the size limit
    Failed,        // the file could not be written
};

struct RecordingLimits {
    double maxSeconds = 0; // 0: none
    qint64 maxBytes = 0;   // 0: none
};

class VideoRecorder {
public:
    VideoRecorder(QString path, RecordingLimits limits);
    ~VideoRecorder();

    // Adds one picture with its timestamp in the stream's time base. False once the
    // recording has ended (end() tells why); the picture that hit a limit is not written.
    bool write(const AVFrame* picture, AVRational timeBase);
    // Finishes the file (its index written); the end becomes Stopped unless a limit or a
    // failure ended it first.
    void finish();

    bool hasEnded() const;
    RecordingEnd end() const;
    const VideoDeviceError& error() const;
    int64_t writtenFrames() const;

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
};

} // namespace platform::capture
