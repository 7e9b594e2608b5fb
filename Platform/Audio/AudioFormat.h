#pragma once

#include <QString>

namespace platform {

// The layout of the PCM an audio output is given: interleaved sample frames of `channels`
// samples each, `sampleRate` frames per second.
struct AudioFormat {
    enum class SampleType { Unknown, UInt8, Int16, Int32, Float32 };

    int sampleRate = 0;
    int channels = 0;
    SampleType sampleType = SampleType::Unknown;

    static constexpr int MinimumSampleRate = 1000;
    static constexpr int MaximumSampleRate = 384000;
    static constexpr int MaximumChannels = 8;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    // True when every field is in range; otherwise *why (when given) says which is not.
    bool isValid(QString* why = nullptr) const;

    bool operator==(const AudioFormat&) const = default;
};

} // namespace platform
