#pragma once

#include "Bitmap.h"

#include <QByteArray>

#include <memory>

// One H.264 decoding context for one picture size, fed single access units whose NAL units
// carry 4-byte big-endian length prefixes, as described by an AVC decoder configuration
// record (avcC). Wraps libavcodec and libswscale; pictures come out as BGRA bitmaps.
class OCPH264Decoder {
public:
    OCPH264Decoder();
    ~OCPH264Decoder();
    OCPH264Decoder(const OCPH264Decoder&) = delete;
    OCPH264Decoder& operator=(const OCPH264Decoder&) = delete;

    // Sets up a context for pictures of width×height; false when the record is unusable
    // or the size is out of range.
    bool open(const QByteArray& avcC, int width, int height);
    void close();
    bool isOpen() const;

    // Decodes one access unit. A null bitmap when it produced no picture (corrupt data, or a
    // picture of another size than the context's).
    imaging::Bitmap decode(const QByteArray& accessUnit);

private:
    struct Context;
    std::unique_ptr<Context> d;
};
