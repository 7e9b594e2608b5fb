/*
 * Stands in for a device by deriving frames played from the clock time elapsed since open at the
 * format's sample rate. The result is capped at frames written and frozen when the output stops.
 */
#include "NullAudioOutput.h"

#include <algorithm>

namespace platform {

NullAudioOutput::NullAudioOutput(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&AudioOutput::steadyNanoseconds)) {}

bool NullAudioOutput::openOutput(Error*) {
    m_openedAt = m_clock();
    m_stoppedPlayed = 0;
    return true;
}

bool NullAudioOutput::writeOutput(const char*, qint64, Error*) { return true; }

bool NullAudioOutput::stopOutput(Error*) {
    // What had been heard stays the answer once the output is stopped.
    m_stoppedPlayed = std::min(framesWritten(), int64_t(__int128(std::max<int64_t>(0, m_clock() - m_openedAt))
                                                        * format().sampleRate / 1000000000));
    return true;
}

int64_t NullAudioOutput::framesPlayed() const {
    if (!isOpen())
        return m_stoppedPlayed;
    // A clock reading earlier than the open time counts as no time elapsed.
    const int64_t elapsed = std::max<int64_t>(0, m_clock() - m_openedAt);
    // The product is taken in 128 bits, because nanoseconds × rate outgrows 64 bits on long runs
    // at high rates. For example, 1 s at 48000 Hz is 48000 frames, then capped by framesWritten.
    return std::min(framesWritten(), int64_t(__int128(elapsed) * format().sampleRate / 1000000000));
}

} // namespace platform
