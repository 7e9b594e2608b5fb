#include "FFmpegSteps.h"

#include <QThread>

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <utility>

namespace platform::ffmpeg {

namespace {

// The full-range ("J") YUV layouts are their plain layouts with the full range. Named by range,
// the scaler converts the very same pixels, and does not log a warning at every set-up (every
// JPEG picture decoded or encoded).
std::pair<int, int> formatAndRange(int format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return {AV_PIX_FMT_YUV420P, 1};
    case AV_PIX_FMT_YUVJ422P:
        return {AV_PIX_FMT_YUV422P, 1};
    case AV_PIX_FMT_YUVJ444P:
        return {AV_PIX_FMT_YUV444P, 1};
    case AV_PIX_FMT_YUVJ440P:
        return {AV_PIX_FMT_YUV440P, 1};
    case AV_PIX_FMT_YUVJ411P:
        return {AV_PIX_FMT_YUV411P, 1};
    default:
        return {format, 0};
    }
}

} // namespace

ScalePtr makeScaler(int sourceWidth, int sourceHeight, int sourceFormat, int width, int height, int format, int flags) {
    ScalePtr scaler(sws_alloc_context());
    if (!scaler) {
        return {};
    }
    SwsContext* s = scaler.get();
    const auto [plainSourceFormat, sourceRange] = formatAndRange(sourceFormat);
    const auto [plainFormat, range] = formatAndRange(format);
    // An option FFmpeg refuses (a format it does not know) would leave its default in place.
    const std::pair<const char*, int64_t> options[] = {
        {"srcw", sourceWidth},
        {"srch", sourceHeight},
        {"src_format", plainSourceFormat},
        {"src_range", sourceRange},
        {"dstw", width},
        {"dsth", height},
        {"dst_format", plainFormat},
        {"dst_range", range},
        {"sws_flags", flags},
        // sws_scale() ignores threads; sws_scale_frame() slices the picture among them.
        {"threads", std::min(QThread::idealThreadCount(), 8)},
    };
    for (const auto& [name, value] : options) {
        if (av_opt_set_int(s, name, value, 0) < 0) {
            return {};
        }
    }
    if (sws_init_context(s, nullptr, nullptr) < 0) {
        return {};
    }
    return scaler;
}

Dictionary toDictionary(const QVariantMap& options) {
    Dictionary dictionary;
    for (auto it = options.begin(); it != options.end(); ++it) {
        av_dict_set(dictionary.address(), it.key().toUtf8().constData(), it.value().toString().toUtf8().constData(), 0);
    }
    return dictionary;
}

int writeEncodedPackets(AVCodecContext* encoder, AVPacket* packet, AVFormatContext* format, AVStream* stream) {
    int err = 0;
    while ((err = avcodec_receive_packet(encoder, packet)) >= 0) {
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (const int written = av_interleaved_write_frame(format, packet); written < 0) {
            return written;
        }
    }
    return err == AVERROR(EAGAIN) || err == AVERROR_EOF ? 0 : err;
}

} // namespace platform::ffmpeg
