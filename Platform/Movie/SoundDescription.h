#pragma once

#include "RawAtom.h"
#include "SampleDescription.h"

#include <optional>
#include <vector>

namespace moviekit {

// A sound sample description in its three layouts: version 0 (rate as 16.16, up to 65535 Hz),
// version 1 (adds the packet sizes of compressed sound) and version 2 (64-bit float rate, and
// the constant packet sizes of the stream), each followed by extension atoms ('wave',
// 'chan', ...).
struct SoundDescription {
    FourCC format = fourCC("sowt");
    uint16_t dataRefIndex = 1;
    int16_t version = 0;
    int16_t revisionLevel = 0;
    FourCC vendor = 0;
    uint32_t channels = 2;
    uint32_t bitsPerChannel = 16; // the sample size field; versions 0 and 1 keep 16 bits of it
    int16_t compressionID = 0;    // 0 uncompressed, -1 fixed compression, -2 variable
    uint16_t packetSize = 0;
    double sampleRate = 44100.0;
    // Version 1
    uint32_t samplesPerPacket = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t bytesPerSample = 0;
    // Version 2
    uint32_t formatSpecificFlags = 0;
    uint32_t constBytesPerAudioPacket = 0;
    uint32_t constFramesPerAudioPacket = 0;
    std::vector<RawAtom> extensions;

    // Signed 16-bit little-endian PCM, version 0 (rates up to 65535 Hz).
    static SoundDescription pcm16LittleEndian(uint32_t channels, double sampleRate);

    static std::optional<SoundDescription> fromSampleDescription(const SampleDescription& description);
    SampleDescription toSampleDescription() const;

    // Bytes of one frame (one sample on every channel) of uncompressed sound, or 0 when the
    // description does not say (compressed sound).
    uint32_t bytesPerAudioFrame() const;

    bool operator==(const SoundDescription&) const = default;
};

} // namespace moviekit
