#pragma once

#include "FFmpegPointers.h"
#include "ResultCode.h"
#include "SampleDescription.h"

#include "Bitmap.h"

#include <QByteArray>

#include <cstdint>

namespace moviekit {

class Media;

// Turns the samples of one video media into straight-alpha ARGB bitmaps. 'raw ' samples are
// copied as they are (32-bit ARGB, or 24-bit RGB made opaque); any other format goes through
// libavcodec. Frames that depend on earlier ones are decoded from the sync sample before
// them.
//
// One decoder serves one media on one thread.
class FrameDecoder {
public:
    explicit FrameDecoder(const Media& media);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // The picture of sample `index`, a bitmap of the description's size from the shared pool;
    // a null bitmap and *error set when the sample cannot be read or decoded.
    imaging::Bitmap decodeSample(int64_t index, ResultCode* error);

private:
    imaging::Bitmap decodeRaw(const SampleDescription& description, const QByteArray& bytes, ResultCode* error);
    imaging::Bitmap decodeCompressed(int64_t index, const SampleDescription& description, ResultCode* error);
    bool openCodec(const SampleDescription& description);
    imaging::Bitmap convert(const AVFrame& frame, ResultCode* error);

    const Media& m_media;
    platform::ffmpeg::CodecContextPtr m_codec;
    platform::ffmpeg::ScalePtr m_scale;
    platform::ffmpeg::FramePtr m_frame;
    platform::ffmpeg::PacketPtr m_packet;
    QByteArray m_bytes; // the packet being decoded, with its zeroed padding
    int m_codecDescription = 0;     // the description index the codec was opened for
    int m_scaleWidth = 0;
    int m_scaleHeight = 0;
    int m_scaleFormat = -1;
};

} // namespace moviekit
