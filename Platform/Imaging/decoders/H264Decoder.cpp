#include "H264Decoder.h"

#include "FFmpegSteps.h"

#include <cstring>

namespace imaging {

namespace ffmpeg = platform::ffmpeg;

namespace {

bool fail(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

} // namespace

struct H264Decoder::Context {
    ffmpeg::CodecContextPtr codec;
    ffmpeg::FramePtr frame;
    ffmpeg::PacketPtr packet;
    ffmpeg::ScalePtr scaler;
    int scalerFormat = AV_PIX_FMT_NONE; // the pixel format the scaler converts from
    int width = 0;
    int height = 0;

    // The picture as a bitmap; null when its pixel format cannot be converted.
    Bitmap toBitmap(const AVFrame& picture);
};

Bitmap H264Decoder::Context::toBitmap(const AVFrame& picture) {
    // Pictures all have the context's size; only the pixel format can change.
    if (!scaler || scalerFormat != picture.format) {
        scalerFormat = picture.format;
        scaler = ffmpeg::makeScaler(width, height, picture.format, width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR);
    }
    ffmpeg::FramePtr target = ffmpeg::makeFrame();
    if (!scaler || !target) {
        return {};
    }
    // The scaler writes straight into the bitmap, which the frame borrows through a buffer
    // reference that frees nothing.
    Bitmap out(width, height, PixelLayout::BGRAPremultiplied, Bitmap::Contents::Uninitialised);
    target->format = AV_PIX_FMT_BGRA;
    target->width = width;
    target->height = height;
    target->data[0] = out.data();
    target->linesize[0] = out.rowBytes();
    target->buf[0] = av_buffer_create(
        out.data(), int(out.byteCount()), [](void*, uint8_t*) {}, nullptr, 0);
    if (!target->buf[0] || sws_scale_frame(scaler.get(), target.get(), &picture) < 0) {
        return {};
    }
    return out;
}

H264Decoder::H264Decoder() = default;
H264Decoder::~H264Decoder() = default;

bool H264Decoder::isOpen() const { return d != nullptr; }

void H264Decoder::close() { d.reset(); }

bool H264Decoder::open(const QByteArray& avcC, int width, int height, QString* error) {
    close();
    // An avcC record starts with version 1 and holds at least its 7-byte fixed part.
    if (avcC.size() < 7 || avcC.at(0) != 1) {
        return fail(
            error,
            QStringLiteral("The H.264 stream has no usable decoder configuration record (%1 bytes).").arg(avcC.size()));
    }
    if (width <= 0 || height <= 0) {
        return fail(error, QStringLiteral("The H.264 picture size %1×%2 is not a size.").arg(width).arg(height));
    }
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!h264) {
        return fail(error, QStringLiteral("This FFmpeg has no H.264 decoder."));
    }
    auto ctx = std::make_unique<Context>();
    ctx->codec.reset(avcodec_alloc_context3(h264));
    ctx->frame = ffmpeg::makeFrame();
    ctx->packet = ffmpeg::makePacket();
    if (!ctx->codec || !ctx->frame || !ctx->packet) {
        return fail(error, QStringLiteral("Out of memory for an H.264 decoder."));
    }
    auto* extradata = static_cast<uint8_t*>(av_mallocz(size_t(avcC.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!extradata) {
        return fail(error, QStringLiteral("Out of memory for an H.264 decoder."));
    }
    std::memcpy(extradata, avcC.constData(), size_t(avcC.size()));
    ctx->codec->extradata = extradata;
    ctx->codec->extradata_size = int(avcC.size());
    ctx->codec->width = width;
    ctx->codec->height = height;
    // One picture out for every access unit in: no reordered frames are expected, and a
    // live picture must not wait for a later one.
    ctx->codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ctx->codec->thread_count = 1;
    if (const int opened = avcodec_open2(ctx->codec.get(), h264, nullptr); opened < 0) {
        return fail(error, QStringLiteral("The H.264 decoder refuses the stream's configuration record: %1.")
                               .arg(ffmpeg::errorText(opened)));
    }
    ctx->width = width;
    ctx->height = height;
    d = std::move(ctx);
    return true;
}

Bitmap H264Decoder::decode(const QByteArray& accessUnit, QString* error) {
    if (!d) {
        fail(error, QStringLiteral("The H.264 decoder is not open."));
        return {};
    }
    if (accessUnit.isEmpty()) {
        fail(error, QStringLiteral("The H.264 access unit is empty."));
        return {};
    }
    // libavcodec reads a few bytes past the end of a packet while parsing; give it padding.
    if (av_new_packet(d->packet.get(), int(accessUnit.size())) < 0) {
        fail(error, QStringLiteral("Out of memory for an H.264 access unit of %1 bytes.").arg(accessUnit.size()));
        return {};
    }
    std::memcpy(d->packet->data, accessUnit.constData(), size_t(accessUnit.size()));
    const int sent = avcodec_send_packet(d->codec.get(), d->packet.get());
    av_packet_unref(d->packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        fail(error, QStringLiteral("The H.264 data cannot be decoded: %1.").arg(ffmpeg::errorText(sent)));
        return {};
    }
    Bitmap out;
    QString reason = QStringLiteral("The H.264 access unit gave no picture.");
    // Drain everything the packet produced; the newest picture is the one to show.
    while (avcodec_receive_frame(d->codec.get(), d->frame.get()) == 0) {
        AVFrame* f = d->frame.get();
        // Concealed pictures (damaged data) are not shown: a capture must not store one.
        const bool damaged = (f->flags & AV_FRAME_FLAG_CORRUPT) || f->decode_error_flags;
        if (damaged) {
            reason = QStringLiteral("The H.264 picture is damaged; the decoder had to conceal parts of it.");
        } else if (f->width != d->width || f->height != d->height) {
            reason = QStringLiteral("The H.264 picture is %1×%2 pixels in a stream of %3×%4.")
                         .arg(f->width)
                         .arg(f->height)
                         .arg(d->width)
                         .arg(d->height);
        } else {
            out = d->toBitmap(*f);
            if (out.isNull()) {
                reason = QStringLiteral("The H.264 picture's pixel format %1 cannot be converted.").arg(f->format);
            }
        }
        av_frame_unref(f);
    }
    if (out.isNull()) {
        fail(error, reason);
    }
    return out;
}

} // namespace imaging
