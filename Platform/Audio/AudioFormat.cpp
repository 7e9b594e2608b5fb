/*
 * Derives byte sizes from an AudioFormat's sample type and checks its fields against the limits
 * declared with it, reporting the first one that is out of range.
 */
#include "AudioFormat.h"

namespace platform {

// Unknown gives 0 bytes, so bytesPerFrame is 0 for it too; isValid rejects such a format before it
// is used.
int AudioFormat::bytesPerSample() const {
    switch (sampleType) {
    case SampleType::UInt8:
        return 1;
    case SampleType::Int16:
        return 2;
    case SampleType::Int32:
    case SampleType::Float32:
        return 4;
    case SampleType::Unknown:
        break;
    }
    return 0;
}

// Rate is checked first, then channels, then type; only the first failure is kept, and an empty
// reason means valid.
bool AudioFormat::isValid(QString* why) const {
    QString reason;
    if (sampleRate < MinimumSampleRate || sampleRate > MaximumSampleRate)
        reason = QStringLiteral("The sample rate %1 Hz is outside %2 … %3 Hz.")
                     .arg(sampleRate)
                     .arg(MinimumSampleRate)
                     .arg(MaximumSampleRate);
    else if (channels < 1 || channels > MaximumChannels)
        reason = QStringLiteral("The channel count %1 is outside 1 … %2.").arg(channels).arg(MaximumChannels);
    else if (sampleType == SampleType::Unknown)
        reason = QStringLiteral("The sample type is not set.");
    if (why)
        *why = reason;
    return reason.isEmpty();
}

} // namespace platform
