/*
 * Turns the samples of one video media into ARGB bitmaps. decodeSample looks up the sample and its
 * description, then either copies an uncompressed 'raw ' sample row by row (decodeRaw) or decodes
 * it with libavcodec (decodeCompressed). The codec is opened per description index and kept, with
 * its frame and packet, across calls; a decode in progress is recorded in m_runStart, m_nextFeed,
 * m_lastShown and m_drained, so forward requests continue one decode instead of restarting.
 * Pictures the decoder gives before they are asked for wait in m_ahead by shown time. convert then
 * scales a decoded frame with swscale straight into the bitmap's memory, reusing the scaler while
 * size and pixel format stay the same.
 */
#include "FrameDecoder.h"

#include "ImageDescription.h"
#include "Media.h"

#include "FFmpegSteps.h"

#include <QThread>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace moviekit {

namespace {

// The bitmap's memory as an FFmpeg frame, so that swscale writes straight into pool memory.
void noRelease(void*, uint8_t*) {}

} // namespace

// Only a reference is kept, so the media must outlive the decoder.
FrameDecoder::FrameDecoder(const Media& media) : m_media(media) {}

FrameDecoder::~FrameDecoder() = default;

imaging::Bitmap FrameDecoder::decodeSample(int64_t index, ResultCode* error) {
    SampleInfo info;
    // An index the media does not know fails here, before any description lookup.
    if (!m_media.sampleInfo(index, &info)) {
        *error = Result::InvalidSampleNumber;
        return {};
    }
    SampleDescription description;
    if (ResultCode rc = m_media.description(info.descriptionIndex, &description); rc != Result::NoError) {
        *error = rc;
        return {};
    }
    // Only the 'raw ' format is copied directly; every other format goes through the codec path.
    if (description.format() == fourCC("raw ")) {
        QByteArray bytes;
        if (ResultCode rc = m_media.readSample(index, &bytes); rc != Result::NoError) {
            *error = rc;
            return {};
        }
        return decodeRaw(description, bytes, error);
    }
    return decodeCompressed(index, description, error);
}

imaging::Bitmap FrameDecoder::decodeRaw(const SampleDescription& sd, const QByteArray& bytes, ResultCode* error) {
    const std::optional<ImageDescription> description = ImageDescription::fromSampleDescription(sd);
    if (!description || description->width == 0 || description->height == 0) {
        *error = Result::BadImageDescription;
        return {};
    }
    const int width = description->width;
    const int height = description->height;
    const int depth = description->depth;
    if (depth != 32 && depth != 24) {
        *error = Result::BadImageDescription;
        return {};
    }
    const int bytesPerPixel = depth / 8;
    // A row-bytes value of 0 means tightly packed rows: a 24-bit picture 4 pixels wide then has
    // 12-byte rows.
    const int64_t rowBytes = description->rowBytes() ? description->rowBytes() : int64_t(width) * bytesPerPixel;
    // Rows shorter than their pixels, or more rows than the sample holds, are refused: a 4×2
    // picture at 24 bits with 12-byte rows needs at least 24 bytes.
    if (rowBytes < int64_t(width) * bytesPerPixel || rowBytes * height > bytes.size()) {
        *error = Result::BadImageDescription;
        return {};
    }
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB, imaging::Bitmap::Contents::Uninitialised);
    const auto* src = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = src + rowBytes * y;
        uint8_t* out = bitmap.scanLine(y);
        if (depth == 32) {
            // 32-bit samples are taken to be in ARGB order already and are copied unchanged.
            std::memcpy(out, row, size_t(width) * 4);
        } else {
            for (int x = 0; x < width; ++x) {
                // Each 3-byte pixel gets an opaque alpha byte in front: 10 20 30 becomes FF 10 20
                // 30.
                out[4 * x] = 0xFF;
                std::memcpy(out + 4 * x + 1, row + 3 * x, 3);
            }
        }
    }
    *error = Result::NoError;
    return bitmap;
}

bool FrameDecoder::openCodec(const SampleDescription& sd) {
    // Clearing both first means a failed open leaves no codec, so the next call tries to open
    // again.
    m_codec.reset();
    m_scale.reset();
    const std::optional<ImageDescription> description = ImageDescription::fromSampleDescription(sd);
    if (!description) {
        return false;
    }
    // av_codec_get_id takes a null-terminated list of tag tables; only the MOV video tags are
    // searched.
    const AVCodecTag* const tags[] = {avformat_get_mov_video_tags(), nullptr};
    const FourCC f = sd.format();
    // The FourCC keeps its first character in the top byte, while MKTAG expects the first
    // character as its first argument, so the bytes are taken from the top down.
    const uint32_t tag = MKTAG(f >> 24, (f >> 16) & 0xFF, (f >> 8) & 0xFF, f & 0xFF);
    AVCodecID id = av_codec_get_id(tags, tag);
    if (id == AV_CODEC_ID_NONE) {
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) {
        return false;
    }
    platform::ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        return false;
    }
    context->width = description->width;
    context->height = description->height;
    context->codec_tag = tag;
    context->bits_per_coded_sample = description->depth;
    // The decoder configuration travels in an extension atom for the codecs that need one.
    for (FourCC type : {fourCC("avcC"), fourCC("hvcC"), fourCC("glbl")}) {
        if (const std::optional<QByteArray> payload = description->extension(type)) {
            // FFmpeg wants extradata padded with zero bytes past its end, hence av_mallocz and the
            // extra padding size.
            context->extradata =
                static_cast<uint8_t*>(av_mallocz(size_t(payload->size()) + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!context->extradata) {
                return false;
            }
            std::memcpy(context->extradata, payload->constData(), size_t(payload->size()));
            context->extradata_size = int(payload->size());
            break;
        }
    }
    // Decoding threads are capped at 8.
    context->thread_count = std::min(QThread::idealThreadCount(), 8);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return false;
    }
    m_codec = std::move(context);
    // The frame and packet are made once and kept when the codec is reopened for another
    // description.
    if (!m_frame) {
        m_frame = platform::ffmpeg::makeFrame();
        m_packet = platform::ffmpeg::makePacket();
    }
    return m_frame && m_packet;
}

void FrameDecoder::restartAt(int64_t sample) {
    // Flushing drops whatever the decoder still buffers from the previous run; m_lastShown at
    // INT64_MIN lets any shown time count as later.
    avcodec_flush_buffers(m_codec.get());
    m_ahead.clear();
    m_runStart = sample;
    m_nextFeed = sample;
    m_lastShown = INT64_MIN;
    m_drained = false;
}

imaging::Bitmap FrameDecoder::decodeCompressed(int64_t index, const SampleDescription& description, ResultCode* error) {
    SampleInfo wanted;
    // The result is not checked because decodeSample has already read this index successfully.
    m_media.sampleInfo(index, &wanted);
    if (!m_codec || m_codecDescription != wanted.descriptionIndex) {
        // Cleared before opening, so a failed open leaves no decode in progress and no matching
        // description.
        m_codecDescription = 0;
        m_nextFeed = -1;
        if (!openCodec(description)) {
            *error = Result::BadImageDescription;
            return {};
        }
        m_codecDescription = wanted.descriptionIndex;
    }
    const int64_t wantedTime = wanted.displayTime();
    auto deliver = [&](AVFrame* frame) {
        imaging::Bitmap bitmap = convert(*frame, error);
        av_frame_unref(frame);
        // Pictures shown before this one are of no more use to a caller going forwards.
        m_ahead.erase(m_ahead.begin(), m_ahead.upper_bound(wantedTime));
        return bitmap;
    };
    // A picture decoded ahead on an earlier call is served without sending any packet.
    if (auto it = m_ahead.find(wantedTime); it != m_ahead.end()) {
        platform::ffmpeg::FramePtr frame = std::move(it->second);
        m_ahead.erase(it);
        return deliver(frame.get());
    }
    // A picture depends on the samples from the sync sample at or before it, in decode
    // order. A decode under way from that sync sample that has not yet given the picture
    // goes on (pictures asked for in order cost one decode each); otherwise decoding starts
    // again there. Decoders with frame threads or reordering give pictures late and in shown
    // order: the wanted one is recognised by its shown time.
    const int64_t first = m_media.sampleTable().syncSampleAtOrBefore(index);
    // Example: a run started at sample 0 has fed up to sample 5, and sample 6 with sync sample 0
    // is asked for: it goes on. If sample 3 is asked for and its shown time is not later than the
    // latest picture given, decoding starts again from the sync sample.
    const bool goOn =
        m_nextFeed >= 0 && !m_drained && m_runStart <= first && first <= m_nextFeed && wantedTime > m_lastShown;
    if (!goOn) {
        restartAt(first);
    }
    auto fail = [&](ResultCode code) {
        // Marking no decode in progress makes the next call restart from a sync sample.
        m_nextFeed = -1;
        avcodec_flush_buffers(m_codec.get());
        m_ahead.clear();
        *error = code;
        return imaging::Bitmap();
    };
    // Takes what the decoder has ready; true once the wanted picture is in m_frame. Later
    // pictures are kept for the next calls, a few at most.
    auto receive = [&]() {
        while (avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
            const int64_t shown = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : m_frame->best_effort_timestamp;
            m_lastShown = std::max(m_lastShown, shown);
            if (shown == wantedTime) {
                return true;
            }
            // Pictures before the wanted time are dropped. A later one is kept if there is room,
            // or if it is earlier than the latest kept one, which is then evicted so at most
            // kPicturesAhead remain.
            if (shown > wantedTime && (m_ahead.size() < kPicturesAhead || shown < m_ahead.rbegin()->first)) {
                platform::ffmpeg::FramePtr kept = platform::ffmpeg::makeFrame();
                if (kept) {
                    av_frame_move_ref(kept.get(), m_frame.get());
                    m_ahead[shown] = std::move(kept);
                    if (m_ahead.size() > kPicturesAhead) {
                        m_ahead.erase(std::prev(m_ahead.end()));
                    }
                }
            }
            av_frame_unref(m_frame.get());
        }
        return false;
    };
    const int64_t count = m_media.sampleCount();
    // Each round first takes the pictures that are ready, then either drains the decoder or sends
    // one more packet.
    while (!receive()) {
        // Once drained, a picture that has still not come out cannot be produced.
        if (m_drained) {
            return fail(Result::InvalidMedia);
        }
        // Past the wanted sample by more than any decoder delays a picture, or at the end of
        // the media: drain the decoder for what it still holds.
        if (m_nextFeed >= count || m_nextFeed > index + kMaxDelay) {
            // A null packet puts the decoder in drain mode, so the next receive returns every
            // picture it still holds.
            avcodec_send_packet(m_codec.get(), nullptr);
            m_drained = true;
            continue;
        }
        SampleInfo info;
        m_media.sampleInfo(m_nextFeed, &info);
        if (ResultCode rc = m_media.readSample(m_nextFeed, &m_bytes); rc != Result::NoError) {
            return fail(rc);
        }
        // FFmpeg's bitstream readers may look past the end: the padding must be zeros.
        const qsizetype size = m_bytes.size();
        // The packet size excludes the padding, which only needs to exist and be zero.
        m_bytes.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memset(m_bytes.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        av_packet_unref(m_packet.get());
        m_packet->data = reinterpret_cast<uint8_t*>(m_bytes.data());
        m_packet->size = int(size);
        // The shown time becomes the pts, the same value receive compares against wantedTime.
        m_packet->pts = info.displayTime();
        m_packet->dts = info.mediaTime;
        m_packet->duration = info.duration;
        m_packet->flags = info.sync ? AV_PKT_FLAG_KEY : 0;
        const int rc = avcodec_send_packet(m_codec.get(), m_packet.get());
        // The packet points into m_bytes without owning it, so the pointer is cleared before the
        // next read can reallocate that buffer.
        m_packet->data = nullptr;
        m_packet->size = 0;
        // m_nextFeed is not advanced, so the same sample is sent again after the ready pictures
        // are taken.
        if (rc == AVERROR(EAGAIN)) {
            continue; // the decoder is full: take its pictures, then send the packet again
        }
        if (rc < 0) {
            return fail(Result::InvalidMedia);
        }
        ++m_nextFeed;
    }
    // receive returned true, so m_frame holds the wanted picture.
    return deliver(m_frame.get());
}

imaging::Bitmap FrameDecoder::convert(const AVFrame& frame, ResultCode* error) {
    // A change of size or pixel format between frames rebuilds the scaler.
    if (m_scale && (m_scaleWidth != frame.width || m_scaleHeight != frame.height || m_scaleFormat != frame.format)) {
        m_scale.reset();
    }
    if (!m_scale) {
        m_scaleWidth = frame.width;
        m_scaleHeight = frame.height;
        m_scaleFormat = frame.format;
        // The size stays the same; only the pixel format is converted to ARGB.
        m_scale = platform::ffmpeg::makeScaler(frame.width, frame.height, frame.format, frame.width, frame.height,
                                               AV_PIX_FMT_ARGB, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
        if (!m_scale) {
            *error = Result::InvalidMedia;
            return {};
        }
    }
    imaging::Bitmap bitmap(frame.width, frame.height, imaging::PixelLayout::ARGB,
                           imaging::Bitmap::Contents::Uninitialised);
    platform::ffmpeg::FramePtr out = platform::ffmpeg::makeFrame();
    if (!out) {
        *error = Result::MemoryFull;
        return {};
    }
    out->width = frame.width;
    out->height = frame.height;
    out->format = AV_PIX_FMT_ARGB;
    // noRelease leaves the bitmap's memory alone when the frame is freed. out is declared after
    // bitmap, so out is destroyed first and never outlives the memory it wraps.
    out->buf[0] = av_buffer_create(bitmap.data(), int(bitmap.byteCount()), noRelease, nullptr, 0);
    if (!out->buf[0]) {
        *error = Result::MemoryFull;
        return {};
    }
    out->data[0] = bitmap.data();
    out->linesize[0] = bitmap.rowBytes();
    // The conversion writes into out's plane, which is the bitmap's own memory.
    const int rc = sws_scale_frame(m_scale.get(), out.get(), &frame);
    if (rc < 0) {
        *error = Result::InvalidMedia;
        return {};
    }
    *error = Result::NoError;
    return bitmap;
}

} // namespace moviekit
