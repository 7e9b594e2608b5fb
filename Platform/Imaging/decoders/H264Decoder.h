#pragma once

#include "Bitmap.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace imaging {

// One H.264 decoding context for one picture size, fed single access units whose NAL units
// carry 4-byte big-endian length prefixes, as described by an AVC decoder configuration
// record (avcC). Pictures come out as premultiplied BGRA bitmaps, one for every access unit:
// the stream is expected to hold no reordered pictures, and a live picture must not wait
// for a later one.
class H264Decoder {
public:
    H264Decoder();
    ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    // Sets up a context for pictures of width×height; false (and *error says why) when the
    // record is unusable or the size is not positive.
    bool open(const QByteArray& avcC, int width, int height, QString* error = nullptr);
    void close();
    bool isOpen() const;

    // Decodes one access unit. A null bitmap, and *error saying why, when it produced no
    // picture to show: corrupt data, damage the decoder concealed, or a picture of another
    // size than the context's.
    Bitmap decode(const QByteArray& accessUnit, QString* error = nullptr);

private:
    struct Context;
    std::unique_ptr<Context> d;
};

} // namespace imaging
