#include "OCPH264Decoder.h"

#include "OCPImage.h"

#include "FFmpegPointers.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstring>

namespace ffmpeg = platform::ffmpeg;

struct OCPH264Decoder::Context {
    ffmpeg::CodecContextPtr codec;
    ffmpeg::FramePtr frame;
    ffmpeg::PacketPtr packet;
    ffmpeg::ScalePtr scaler;
    int width = 0;
    int height = 0;
};

OCPH264Decoder::OCPH264Decoder() = default;
OCPH264Decoder::~OCPH264Decoder() = default;

bool OCPH264Decoder::isOpen() const { return d != nullptr; }

void OCPH264Decoder::close() { d.reset(); }

bool OCPH264Decoder::open(const QByteArray& avcC, int width, int height) {
    close();
    // An avcC record starts with version 1 and holds at least its 7-byte fixed part.
    if (avcC.size() < 7 || avcC.at(0) != 1 || width <= 0 || height <= 0 || width > kOCPMaxPictureDimension
        || height > kOCPMaxPictureDimension) {
        return false;
    }
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!h264) {
        return false;
    }
    auto ctx = std::make_unique<Context>();
    ctx->codec.reset(avcodec_alloc_context3(h264));
    ctx->frame = ffmpeg::makeFrame();
    ctx->packet = ffmpeg::makePacket();
    if (!ctx->codec || !ctx->frame || !ctx->packet) {
        return false;
    }
    auto* extradata = static_cast<uint8_t*>(av_mallocz(size_t(avcC.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!extradata) {
        return false;
    }
    std::memcpy(extradata, avcC.constData(), size_t(avcC.size()));
    ctx->codec->extradata = extradata;
    ctx->codec->extradata_size = int(avcC.size());
    ctx->codec->width = width;
    ctx->codec->height = height;
    // One picture out for every access unit in: the camera sends no reordered frames, and
    // a live picture must not wait for a later one.
    ctx->codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ctx->codec->thread_count = 1;
    if (avcodec_open2(ctx->codec.get(), h264, nullptr) < 0) {
        return false;
    }
    ctx->width = width;
    ctx->height = height;
    d = std::move(ctx);
    return true;
}

imaging::Bitmap OCPH264Decoder::decode(const QByteArray& accessUnit) {
    if (!d || accessUnit.isEmpty()) {
        return {};
    }
    // libavcodec reads a few bytes past the end of a packet while parsing; give it padding.
    if (av_new_packet(d->packet.get(), int(accessUnit.size())) < 0) {
        return {};
    }
    std::memcpy(d->packet->data, accessUnit.constData(), size_t(accessUnit.size()));
    const int sent = avcodec_send_packet(d->codec.get(), d->packet.get());
    av_packet_unref(d->packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        return {};
    }
    imaging::Bitmap out;
    // Drain everything the packet produced; the newest picture is the one to show.
    while (avcodec_receive_frame(d->codec.get(), d->frame.get()) == 0) {
        AVFrame* f = d->frame.get();
        // Concealed pictures (damaged data) are not shown: a capture must not store one.
        const bool damaged = (f->flags & AV_FRAME_FLAG_CORRUPT) || f->decode_error_flags;
        if (!damaged && f->width == d->width && f->height == d->height) {
            d->scaler.reset(sws_getCachedContext(d->scaler.release(), f->width, f->height, AVPixelFormat(f->format),
                                                 f->width, f->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                                 nullptr));
            if (d->scaler) {
                out = imaging::Bitmap(f->width, f->height, imaging::PixelLayout::BGRAPremultiplied,
                                      imaging::Bitmap::Contents::Uninitialised);
                uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
                int dstStride[4] = {out.rowBytes(), 0, 0, 0};
                sws_scale(d->scaler.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
            }
        }
        av_frame_unref(f);
    }
    return out;
}
