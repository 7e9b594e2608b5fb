/*
 * Converts an image description between its fields and the body bytes of a SampleDescription,
 * followed by the extension atom list. The fixed part is read and written in the same field order,
 * so a round trip keeps it. Extensions stay raw typed payloads, and the 'rowb' and 'pasp'
 * accessors encode and decode theirs through the generic extension helpers.
 */
#include "ImageDescription.h"

#include "AtomReader.h"
#include "AtomWriter.h"

namespace moviekit {

namespace {
constexpr FourCC kRowBytes = fourCC("rowb");
constexpr FourCC kPixelAspect = fourCC("pasp");

// A payload of one 32-bit value as AtomWriter::u32 writes it.
QByteArray be32(uint32_t v) {
    AtomWriter w;
    w.u32(v);
    return w.take();
}
} // namespace

ImageDescription ImageDescription::rawARGB(uint16_t width, uint16_t height) {
    ImageDescription d;
    d.width = width;
    d.height = height;
    // 640×480 gives 1,228,800 bytes of data and a 'rowb' of 2560.
    d.dataSize = uint32_t(width) * height * 4;
    d.setExtension(kRowBytes, be32(uint32_t(width) * 4));
    return d;
}

std::optional<ImageDescription> ImageDescription::fromSampleDescription(const SampleDescription& description) {
    AtomReader r(description.body());
    ImageDescription d;
    d.codecType = description.format();
    d.dataRefIndex = description.dataRefIndex();
    d.version = r.i16();
    d.revisionLevel = r.i16();
    d.vendor = r.fourcc();
    d.temporalQuality = r.u32();
    d.spatialQuality = r.u32();
    d.width = r.u16();
    d.height = r.u16();
    d.horizontalResolution = r.i32();
    d.verticalResolution = r.i32();
    d.dataSize = r.u32();
    d.frameCount = r.u16();
    // The name is a fixed 32-byte field holding a length byte and up to 31 bytes. sub() takes the
    // whole field, so depth is read after it whatever the length.
    AtomReader nameField = r.sub(32);
    d.depth = r.i16();
    d.colorTableID = r.i16();
    // Reader errors accumulate, so this one check covers every fixed field above.
    if (!r.ok()) {
        return std::nullopt;
    }
    // Capping at 31 keeps the read inside the 32-byte field.
    const int nameLength = std::min<int>(nameField.u8(), 31);
    d.name = nameField.bytes(nameLength);
    if (!RawAtom::readList(r, &d.extensions)) {
        return std::nullopt;
    }
    return d;
}

SampleDescription ImageDescription::toSampleDescription() const {
    AtomWriter w;
    w.i16(version);
    w.i16(revisionLevel);
    w.fourcc(vendor);
    w.u32(temporalQuality);
    w.u32(spatialQuality);
    w.u16(width);
    w.u16(height);
    w.i32(horizontalResolution);
    w.i32(verticalResolution);
    w.u32(dataSize);
    w.u16(frameCount);
    const QByteArray shortName = name.left(31);
    w.u8(uint8_t(shortName.size()));
    w.bytes(shortName);
    // Pads to the fixed 32 bytes (1 length byte plus 31) that fromSampleDescription skips.
    w.zeros(31 - int(shortName.size()));
    w.i16(depth);
    w.i16(colorTableID);
    RawAtom::writeList(w, extensions);
    return SampleDescription(codecType, w.take(), dataRefIndex);
}

std::optional<QByteArray> ImageDescription::extension(FourCC type) const {
    for (const RawAtom& a : extensions) {
        if (a.type == type) {
            // Only the first atom of a type is found; setExtension changes that same one.
            return a.payload;
        }
    }
    return std::nullopt;
}

void ImageDescription::setExtension(FourCC type, const QByteArray& payload) {
    for (RawAtom& a : extensions) {
        if (a.type == type) {
            a.payload = payload;
            return;
        }
    }
    extensions.push_back({type, payload});
}

void ImageDescription::removeExtension(FourCC type) {
    // Removes every atom of that type, not only the first.
    std::erase_if(extensions, [type](const RawAtom& a) { return a.type == type; });
}

double ImageDescription::pixelAspectRatio() const {
    const auto pasp = extension(kPixelAspect);
    if (!pasp) {
        return 1.0;
    }
    AtomReader r(*pasp);
    const uint32_t h = r.u32();
    const uint32_t v = r.u32();
    // A payload shorter than eight bytes or a zero spacing reads as square pixels; spacings 40 and
    // 33 give about 1.212.
    if (!r.ok() || h == 0 || v == 0) {
        return 1.0;
    }
    return double(h) / double(v);
}

void ImageDescription::setPixelAspectRatio(uint32_t horizontalSpacing, uint32_t verticalSpacing) {
    AtomWriter w;
    w.u32(horizontalSpacing);
    w.u32(verticalSpacing);
    setExtension(kPixelAspect, w.take());
}

uint32_t ImageDescription::rowBytes() const {
    const auto rowb = extension(kRowBytes);
    if (!rowb) {
        return 0;
    }
    AtomReader r(*rowb);
    const uint32_t value = r.u32();
    return r.ok() ? value : 0;
}

} // namespace moviekit
