#pragma once

#include "Bitmap.h"

#include <QByteArray>
#include <QSize>

#include <memory>

// Encodes pictures to H.264 as the camera app sends them: an AVC decoder configuration
// record (avcC) for the stream and one access unit per picture, its NAL units with 4-byte
// big-endian lengths. No reordering, so every picture can be shown when it arrives.
class H264StreamEncoder {
public:
    explicit H264StreamEncoder(const QSize& size, int frameRate = 30);
    ~H264StreamEncoder();
    H264StreamEncoder(const H264StreamEncoder&) = delete;
    H264StreamEncoder& operator=(const H264StreamEncoder&) = delete;

    bool isValid() const;
    QByteArray avcC() const { return m_avcC; }
    // The access unit of the next picture; empty on failure.
    QByteArray encode(const imaging::Bitmap& picture);

private:
    struct Context;
    std::unique_ptr<Context> d;
    QByteArray m_avcC;
};
