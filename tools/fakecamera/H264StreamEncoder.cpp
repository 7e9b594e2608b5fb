/*
 * Encodes bitmaps as H.264 with libx264 and returns each frame in the length-prefixed form, plus
 * an avcC record describing the stream. The constructor opens the encoder, extracts SPS and PPS
 * from its global header to build avcC, and allocates a reusable frame and packet; any failure
 * drops the context, so `isValid` turns false and `encode` returns nothing. Each `encode` converts
 * BGRA to planar YUV, feeds the encoder with a rising timestamp, and splits the Annex B output
 * into NAL units that get 4-byte length prefixes.
 */
#include "H264StreamEncoder.h"

#include <QList>
#include <QtEndian>

#include "FFmpegPointers.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// The NAL units of an Annex B stream (start codes 00 00 01 or 00 00 00 01).
QList<QByteArray> nalUnits(const uint8_t* data, int size) {
    QList<QByteArray> units;
    int i = 0;
    // Only three-byte start codes are searched; the extra leading zero of a four-byte code ends up
    // trimmed off the previous unit.
    auto startCodeAt = [&](int p) { return p + 3 <= size && data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1; };
    int start = -1;
    while (i < size) {
        // Bytes before the first start code belong to no unit and are dropped.
        if (startCodeAt(i)) {
            if (start >= 0) {
                int end = i;
                // Trailing zeros are stripped, which removes the first byte of a four-byte start
                // code and any zero padding.
                while (end > start && data[end - 1] == 0) {
                    --end;
                }
                units.append(QByteArray(reinterpret_cast<const char*>(data + start), end - start));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last unit runs to the end of the data, since no start code closes it.
    if (start >= 0 && start < size) {
        units.append(QByteArray(reinterpret_cast<const char*>(data + start), size - start));
    }
    return units;
}

QByteArray lengthPrefixed(const QList<QByteArray>& units) {
    QByteArray out;
    for (const QByteArray& u : units) {
        char length[4];
        // Big-endian 32-bit lengths, matching the 4-byte length size announced in the avcC record.
        qToBigEndian<quint32>(quint32(u.size()), length);
        out.append(length, 4);
        out.append(u);
    }
    return out;
}

// Byte 0 of an SPS is its NAL header, so profile, compatibility flags and level sit at bytes 1 to
// 3; the caller ensures at least 4 bytes.
QByteArray makeAvcC(const QByteArray& sps, const QByteArray& pps) {
    QByteArray c;
    c.append(char(1));
    c.append(sps.at(1));  // profile
    c.append(sps.at(2));  // compatibility
    c.append(sps.at(3));  // level
    // Reserved high bits set, low two bits 3: lengths are 3 + 1 = 4 bytes.
    c.append(char(0xFF)); // 4-byte lengths
    // Reserved high bits set, low five bits 1: one SPS follows.
    c.append(char(0xE1)); // one SPS
    char len[2];
    qToBigEndian<quint16>(quint16(sps.size()), len);
    c.append(len, 2);
    c.append(sps);
    c.append(char(1)); // one PPS
    qToBigEndian<quint16>(quint16(pps.size()), len);
    c.append(len, 2);
    c.append(pps);
    return c;
}

} // namespace

struct H264StreamEncoder::Context {
    platform::ffmpeg::CodecContextPtr codec;
    platform::ffmpeg::FramePtr frame;
    platform::ffmpeg::PacketPtr packet;
    platform::ffmpeg::ScalePtr scaler;
    // Counts frames sent, giving each one a timestamp one tick of the time base after the
    // previous.
    int64_t pts = 0;
};

H264StreamEncoder::H264StreamEncoder(const QSize& size, int frameRate) : d(std::make_unique<Context>()) {
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264) {
        d.reset();
        return;
    }
    d->codec.reset(avcodec_alloc_context3(x264));
    if (!d->codec) {
        d.reset();
        return;
    }
    d->codec->width = size.width();
    d->codec->height = size.height();
    d->codec->pix_fmt = AV_PIX_FMT_YUV420P;
    d->codec->time_base = AVRational{1, frameRate};
    d->codec->framerate = AVRational{frameRate, 1};
    // A long key-frame interval and no B-frames: frames come out in input order, and only the
    // first frame of a short run is a key frame.
    d->codec->gop_size = 600;
    d->codec->max_b_frames = 0;
    d->codec->thread_count = 1;
    // Makes libx264 put SPS and PPS into extradata, the source of the avcC record below.
    d->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(d->codec->priv_data, "preset", "ultrafast", 0);
    av_opt_set(d->codec->priv_data, "tune", "zerolatency", 0);
    av_opt_set(d->codec->priv_data, "profile", "baseline", 0);
    // The Baseline profile and zero-latency tuning keep output per frame immediate, with no
    // lookahead delay.
    if (avcodec_open2(d->codec.get(), x264, nullptr) < 0) {
        d.reset();
        return;
    }
    QByteArray sps;
    QByteArray pps;
    for (const QByteArray& unit : nalUnits(d->codec->extradata, d->codec->extradata_size)) {
        // The low five bits of the NAL header give the unit type: 7 is an SPS, 8 a PPS; only the
        // first of each is kept.
        const int type = unit.isEmpty() ? 0 : (unit.at(0) & 0x1F);
        if (type == 7 && sps.isEmpty()) {
            sps = unit;
        } else if (type == 8 && pps.isEmpty()) {
            pps = unit;
        }
    }
    // At least 4 SPS bytes are needed for `makeAvcC` to read profile and level.
    if (sps.size() < 4 || pps.isEmpty()) {
        d.reset();
        return;
    }
    m_avcC = makeAvcC(sps, pps);
    d->frame = platform::ffmpeg::makeFrame();
    d->packet = platform::ffmpeg::makePacket();
    if (!d->frame || !d->packet) {
        d.reset();
        return;
    }
    d->frame->format = AV_PIX_FMT_YUV420P;
    d->frame->width = size.width();
    d->frame->height = size.height();
    if (av_frame_get_buffer(d->frame.get(), 0) < 0) {
        d.reset();
    }
}

H264StreamEncoder::~H264StreamEncoder() = default;

bool H264StreamEncoder::isValid() const { return d != nullptr; }

QByteArray H264StreamEncoder::encode(const imaging::Bitmap& picture) {
    // The frame buffer was sized in the constructor, so a picture of another size is refused
    // rather than scaled.
    if (!d || picture.width() != d->codec->width || picture.height() != d->codec->height) {
        return {};
    }
    // The cached context is reused while the parameters stay the same, so repeated calls do not
    // rebuild the converter.
    d->scaler.reset(sws_getCachedContext(d->scaler.release(), picture.width(), picture.height(), AV_PIX_FMT_BGRA,
                                         picture.width(), picture.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                         nullptr, nullptr));
    // The encoder may still hold a reference to the frame buffer, so it is made writable (copied
    // if shared) before being overwritten.
    if (!d->scaler || av_frame_make_writable(d->frame.get()) < 0) {
        return {};
    }
    const uint8_t* src[4] = {picture.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {picture.rowBytes(), 0, 0, 0};
    sws_scale(d->scaler.get(), src, srcStride, 0, picture.height(), d->frame->data, d->frame->linesize);
    d->frame->pts = d->pts++;
    if (avcodec_send_frame(d->codec.get(), d->frame.get()) < 0) {
        return {};
    }
    QByteArray unit;
    // Drains every packet the encoder has ready; if none comes out yet, the result is empty.
    while (avcodec_receive_packet(d->codec.get(), d->packet.get()) == 0) {
        unit += lengthPrefixed(nalUnits(d->packet->data, d->packet->size));
        av_packet_unref(d->packet.get());
    }
    return unit;
}
