#pragma once

#include "AudioOutput.h"

namespace platform {

// An output without a device: it accepts and counts what it is given and plays it against a
// clock, as a device would at the format's rate. Machines without sound (CI) play through it.
class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(Clock clock = {});

    // Frames written, as far as the clock has come since open() at the format's rate.
    int64_t framesPlayed() const override;
    QString description() const override { return QStringLiteral("null"); }

protected:
    bool openOutput(Error* error) override;
    bool writeOutput(const char* data, qint64 bytes, Error* error) override;
    bool stopOutput(Error* error) override;

private:
    Clock m_clock;
    int64_t m_openedAt = 0;
    int64_t m_stoppedPlayed = 0;
};

} // namespace platform
