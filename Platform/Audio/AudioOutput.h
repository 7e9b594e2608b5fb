#pragma once

#include "AudioFormat.h"
#include "Error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

inline const QString AudioOutputErrorDomain = QStringLiteral("AudioOutputError");

// Somewhere PCM goes to be heard: a sound device, nowhere, or a file. The player opens it with
// a format, writes whole sample frames in that format as playback needs them, reads how many
// frames have been heard so far (the position that picture playback can follow), and stops it.
//
// Failing calls answer false and fill the Error (domain AudioOutputErrorDomain, ErrorCode),
// leaving the output as it was: a bad format does not close an open output, a partial frame
// is not half written.
//
// An output belongs to the thread that opened it (the main thread for the sound device).
class AudioOutput {
public:
    enum ErrorCode { BadFormat = 1, NotOpen = 2, PartialFrame = 3, DeviceUnavailable = 4, FileError = 5 };
    // Nanoseconds of a monotonic time line; the outputs that play against a clock take one.
    using Clock = std::function<int64_t()>;

    virtual ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // A steady clock's nanoseconds: the default clock.
    static int64_t steadyNanoseconds();

    // Opens (or, after stop(), opens again) with that format.
    bool open(const AudioFormat& format, Error* error);
    bool isOpen() const { return m_open; }
    const AudioFormat& format() const { return m_format; }

    // Queues PCM in the opened format; its length must be whole frames.
    bool write(const QByteArray& pcm, Error* error);
    // Interleaved floats (−1 … 1, clipped) converted to the opened sample type and queued.
    bool writeFloat(const float* samples, int64_t frames, Error* error);
    // Frames accepted since open().
    int64_t framesWritten() const { return m_framesWritten; }
    // Frames heard since open(): never more than were written.
    virtual int64_t framesPlayed() const = 0;

    // Ends the output: a device stops, a file is completed. An output not open answers true.
    bool stop(Error* error = nullptr);

    // What the output is, for logs ("null", "WAV file <path>", "sound device <name>").
    virtual QString description() const = 0;

protected:
    AudioOutput() = default;
    virtual bool openOutput(Error* error) = 0;
    virtual bool writeOutput(const char* data, qint64 bytes, Error* error) = 0;
    virtual bool stopOutput(Error* error) = 0;
    static bool fail(Error* error, ErrorCode code, const QString& description);

private:
    AudioFormat m_format;
    bool m_open = false;
    int64_t m_framesWritten = 0;
};

} // namespace platform
