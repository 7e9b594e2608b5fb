#pragma once

#include "FFmpegPointers.h"
#include "ResultCode.h"
#include "SampleDescription.h"

#include "Bitmap.h"

#include <QByteArray>

#include <cstdint>
#include <map>

namespace moviekit {

class Media;

// Turns the samples of one video media into straight-alpha ARGB bitmaps. 'raw ' samples are
// copied as they are (32-bit ARGB, or 24-bit RGB made opaque); any other format goes through
// libavcodec. Frames that depend on earlier ones are decoded from the sync sample before
// them; a decode under way goes on for the next picture asked for, so a run of pictures in
// order costs one decode each.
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
    // Flushes the decoder and starts feeding it at `sample` (a sync sample).
    void restartAt(int64_t sample);

    // Pictures the decoder gave before they were asked for, kept at most; packets sent past
    // the wanted one before the decoder is drained (more than frame threads and reordering
    // hold back).
    static constexpr size_t kPicturesAhead = 8;
    static constexpr int64_t kMaxDelay = 48;

    const Media& m_media;
    platform::ffmpeg::CodecContextPtr m_codec;
    platform::ffmpeg::ScalePtr m_scale;
    platform::ffmpeg::FramePtr m_frame;
    platform::ffmpeg::PacketPtr m_packet;
    QByteArray m_bytes;         // the packet being decoded, with its zeroed padding
    int m_codecDescription = 0; // the description index the codec was opened for
    int m_scaleWidth = 0;
    int m_scaleHeight = 0;
    int m_scaleFormat = -1;
    // The decode under way: where it started, the next sample to send (-1: none under way),
    // the latest shown time it has given, whether it has been drained, and the pictures it
    // gave ahead of the one asked for, by shown time.
    int64_t m_runStart = 0;
    int64_t m_nextFeed = -1;
    int64_t m_lastShown = 0;
    bool m_drained = false;
    std::map<int64_t, platform::ffmpeg::FramePtr> m_ahead;
};

} // namespace moviekit
