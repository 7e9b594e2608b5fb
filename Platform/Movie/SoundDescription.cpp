/*
 * Parses and rebuilds the body of a sound sample description for versions 0, 1 and 2. Reading
 * takes the common fields, then the version's extra fields, then the remaining bytes as a list of
 * extension atoms; writing emits the same order. Version 2 replaces the 16.16 rate, channel count
 * and sample size with 32- and 64-bit fields further on. bytesPerAudioFrame derives a frame size
 * from whichever fields the version fills in.
 */
#include "SoundDescription.h"

#include "AtomReader.h"
#include "AtomWriter.h"

#include <bit>
#include <cmath>

namespace moviekit {

// All other fields keep their defaults: format 'sowt', version 0, 16 bits, compression 0.
SoundDescription SoundDescription::pcm16LittleEndian(uint32_t channels, double sampleRate) {
    SoundDescription d;
    d.channels = channels;
    d.sampleRate = sampleRate;
    return d;
}

std::optional<SoundDescription> SoundDescription::fromSampleDescription(const SampleDescription& description) {
    AtomReader r(description.body());
    SoundDescription d;
    d.format = description.format();
    d.dataRefIndex = description.dataRefIndex();
    d.version = r.i16();
    d.revisionLevel = r.i16();
    d.vendor = r.fourcc();
    d.channels = r.u16();
    d.bitsPerChannel = r.u16();
    d.compressionID = r.i16();
    d.packetSize = r.u16();
    const uint32_t rate1616 = r.u32();
    // The read status is checked once, after all fixed fields, because a failed read leaves the
    // reader's ok() false; a version outside 0 to 2 is rejected.
    if (!r.ok() || d.version < 0 || d.version > 2) {
        return std::nullopt;
    }
    // The rate is unsigned 16.16 fixed point: 44100 Hz is stored as 44100 × 65536.
    d.sampleRate = rate1616 / 65536.0;
    if (d.version == 1) {
        d.samplesPerPacket = r.u32();
        d.bytesPerPacket = r.u32();
        d.bytesPerFrame = r.u32();
        d.bytesPerSample = r.u32();
    } else if (d.version == 2) {
        r.u32(); // size of the structure only
        // The 64-bit field holds the bit pattern of a double, not an integer.
        d.sampleRate = std::bit_cast<double>(r.u64());
        d.channels = r.u32();
        r.u32(); // always 0x7F000000
        d.bitsPerChannel = r.u32();
        d.formatSpecificFlags = r.u32();
        d.constBytesPerAudioPacket = r.u32();
        d.constFramesPerAudioPacket = r.u32();
        // Negative, infinite or NaN rates are refused, so later divisions by the rate see a usable
        // number.
        if (!std::isfinite(d.sampleRate) || d.sampleRate < 0) {
            return std::nullopt;
        }
    }
    // Everything after the fixed fields is read as extension atoms; a malformed list fails the
    // whole description.
    if (!r.ok() || !RawAtom::readList(r, &d.extensions)) {
        return std::nullopt;
    }
    return d;
}

SampleDescription SoundDescription::toSampleDescription() const {
    AtomWriter w;
    w.i16(version);
    w.i16(revisionLevel);
    w.fourcc(vendor);
    // In version 2 the reader ignores the 16.16 rate, channel and sample-size fields written
    // first, taking the values written after them.
    if (version == 2) {
        // The fixed fields carry the values every reader of this layout expects.
        w.u16(3);
        w.u16(16);
        w.i16(-2);
        w.u16(0);
        w.u32(0x00010000);
        w.u32(72);
        w.u64(std::bit_cast<uint64_t>(sampleRate));
        w.u32(channels);
        w.u32(0x7F000000);
        w.u32(bitsPerChannel);
        w.u32(formatSpecificFlags);
        w.u32(constBytesPerAudioPacket);
        w.u32(constFramesPerAudioPacket);
    } else {
        // Versions 0 and 1 keep only 16 bits of the channel count and sample size.
        w.u16(uint16_t(channels));
        w.u16(uint16_t(bitsPerChannel));
        w.i16(compressionID);
        w.u16(packetSize);
        // The rate is capped at 65535 Hz so its integer part fits the 16 bits of 16.16, then
        // rounded to the nearest 1/65536.
        w.u32(uint32_t(std::lround(std::min(sampleRate, 65535.0) * 65536.0)));
        if (version == 1) {
            w.u32(samplesPerPacket);
            w.u32(bytesPerPacket);
            w.u32(bytesPerFrame);
            w.u32(bytesPerSample);
        }
    }
    RawAtom::writeList(w, extensions);
    return SampleDescription(format, w.take(), dataRefIndex);
}

uint32_t SoundDescription::bytesPerAudioFrame() const {
    if (version == 2) {
        // Version 2 gives a frame size only when each packet is one frame; otherwise 0.
        return constFramesPerAudioPacket == 1 ? constBytesPerAudioPacket : 0;
    }
    if (version == 1 && bytesPerFrame > 0) {
        return bytesPerFrame;
    }
    // Only uncompressed or fixed-compression descriptions (compressionID 0 or -1) yield a size
    // from the sample size: 2 channels of 24 bits give 6 bytes.
    if (compressionID == 0 || compressionID == -1) {
        const uint32_t bytes = channels * ((bitsPerChannel + 7) / 8);
        // 'ulaw' and 'alaw' store one byte per channel whatever the sample size says.
        return format == fourCC("ulaw") || format == fourCC("alaw") ? channels : bytes;
    }
    return 0;
}

} // namespace moviekit
