/*
 * The device-independent half of an audio output. open, write, writeFloat and stop check state and
 * input, keep the format and a count of frames written, and call the subclass hooks openOutput,
 * writeOutput and stopOutput only once a request has passed those checks. During openOutput the
 * hook already sees the new format through format(), and framesWritten grows only after
 * writeOutput succeeds.
 */
#include "AudioOutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// index counts samples, not bytes; memcpy lets the value be stored at any byte offset regardless
// of alignment.
template <typename T>
void put(QByteArray* out, qsizetype index, T value) {
    std::memcpy(out->data() + index * qsizetype(sizeof(T)), &value, sizeof(T));
}

} // namespace

AudioOutput::~AudioOutput() = default;

int64_t AudioOutput::steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool AudioOutput::fail(Error* error, ErrorCode code, const QString& description) {
    return setError(error, Error::withDescription(AudioOutputErrorDomain, code, description));
}

bool AudioOutput::open(const AudioFormat& format, Error* error) {
    QString why;
    if (!format.isValid(&why))
        return fail(error, BadFormat, QStringLiteral("The audio format cannot be played: %1").arg(why));
    // The format is checked before an open output is stopped, so a bad format leaves the current
    // output playing.
    if (m_open && !stop(error))
        return false;
    // The old format is kept so a failing openOutput can put it back.
    const AudioFormat previous = m_format;
    m_format = format;
    m_framesWritten = 0;
    if (!openOutput(error)) {
        m_format = previous;
        return false;
    }
    m_open = true;
    return true;
}

bool AudioOutput::write(const QByteArray& pcm, Error* error) {
    if (!m_open)
        return fail(error, NotOpen, QStringLiteral("The audio output is not open."));
    const int frameBytes = m_format.bytesPerFrame();
    // A frame is bytesPerFrame bytes, e.g. 4 for 16-bit stereo, so 6 bytes fail with nothing
    // written. Empty input passes this check and returns without calling the hook.
    if (pcm.size() % frameBytes != 0)
        return fail(error, PartialFrame,
                    QStringLiteral("%1 bytes are not whole frames of %2 bytes.").arg(pcm.size()).arg(frameBytes));
    if (pcm.isEmpty())
        return true;
    if (!writeOutput(pcm.constData(), pcm.size(), error))
        return false;
    m_framesWritten += pcm.size() / frameBytes;
    return true;
}

bool AudioOutput::writeFloat(const float* samples, int64_t frames, Error* error) {
    if (!m_open)
        return fail(error, NotOpen, QStringLiteral("The audio output is not open."));
    if (frames <= 0)
        return true;
    const qsizetype count = qsizetype(frames) * m_format.channels;
    QByteArray pcm(count * m_format.bytesPerSample(), Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        // NaN and infinities become silence, and other values clip to −1…1 before scaling. For
        // UInt8, 0.5 gives lround(63.5) = 64, plus 128 = 192. For Int16, −1 gives −32767.
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        switch (m_format.sampleType) {
        case AudioFormat::SampleType::UInt8:
            put<uint8_t>(&pcm, i, uint8_t(std::lround(v * 127.0f) + 128));
            break;
        case AudioFormat::SampleType::Int16:
            put<int16_t>(&pcm, i, int16_t(std::lround(v * 32767.0f)));
            break;
        case AudioFormat::SampleType::Int32:
            // Scaling in double keeps the 31-bit range exact, which float's 24-bit mantissa could
            // not.
            put<int32_t>(&pcm, i, int32_t(std::llround(double(v) * 2147483647.0)));
            break;
        case AudioFormat::SampleType::Float32:
            put<float>(&pcm, i, v);
            break;
        case AudioFormat::SampleType::Unknown:
            break;
        }
    }
    // count is frames × channels, so the buffer is a whole number of frames and the partial frame
    // check in write passes. Going through write keeps the frame count in one place.
    return write(pcm, error);
}

bool AudioOutput::stop(Error* error) {
    if (!m_open)
        return true;
    // m_open is cleared before the hook, so the output counts as closed even when stopOutput
    // fails.
    m_open = false;
    return stopOutput(error);
}

} // namespace platform
