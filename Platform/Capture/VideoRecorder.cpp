/*
 * Records decoded device pictures into a MOV file of Motion JPEG, building the muxer, encoder and
 * converter from the first picture's size, pixel format and time base. write() rebases each
 * timestamp so the first picture starts at zero, skips pictures whose timestamp does not advance,
 * checks the time limit, converts the picture to full-range YUV 4:2:0 and hands it to
 * Writer::encode, which checks the size limit packet by packet before muxing. All state lives in
 * Writer; once ended is set by a limit, a failure or finish(), every later write() returns false.
 * finish() drains the encoder and writes the trailer only when open() got to its end.
 */
#include "VideoRecorder.h"

#include "FFmpegPointers.h"
#include "FFmpegSteps.h"

#include <QFile>

namespace platform::capture {

namespace ff = platform::ffmpeg;

struct VideoRecorder::Writer {
    QString path;
    RecordingLimits limits;
    ff::OutputFormatPtr output;
    ff::CodecContextPtr encoder;
    ff::ScalePtr scaler;
    ff::FramePtr converted = ff::makeFrame();
    ff::PacketPtr packet = ff::makePacket();
    AVStream* stream = nullptr;
    bool opened = false;
    bool ended = false;
    RecordingEnd end = RecordingEnd::Stopped;
    VideoDeviceError error;
    // firstPts stays in the caller's time base, before rescaling; lastPts holds the rebased value
    // last passed to the encoder, in the encoder's time base.
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t lastPts = AV_NOPTS_VALUE;
    int64_t frames = 0;
    int64_t duration = 0; // of one picture, in the encoder's time base
    qint64 bytes = 0;

    // Keeps the FFmpeg error with the step's wording and ends the recording as Failed; it returns
    // false so each caller can return its result directly.
    bool fail(int code, const QString& step) {
        error = errorForCode(code, step);
        ended = true;
        end = RecordingEnd::Failed;
        return false;
    }
    bool open(const AVFrame* picture, AVRational timeBase);
    bool encode(AVFrame* frame);
    void close();
};

VideoRecorder::VideoRecorder(QString path, RecordingLimits limits) : m_writer(std::make_unique<Writer>()) {
    m_writer->path = std::move(path);
    m_writer->limits = limits;
}

VideoRecorder::~VideoRecorder() { finish(); }

// Each step that fails goes through fail(), so opened stays false and the recording ends as
// Failed.
bool VideoRecorder::Writer::open(const AVFrame* picture, AVRational timeBase) {
    // Removed first, so a recording that fails to open leaves no older file at the path.
    QFile::remove(path);
    AVFormatContext* raw = nullptr;
    int ret = avformat_alloc_output_context2(&raw, nullptr, "mov", path.toUtf8().constData());
    if (ret < 0 || !raw)
        return fail(ret < 0 ? ret : AVERROR_MUXER_NOT_FOUND, QStringLiteral("Creating the recording"));
    output.reset(raw);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return fail(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("Finding the encoder"));
    encoder.reset(avcodec_alloc_context3(codec));
    encoder->width = picture->width;
    encoder->height = picture->height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = timeBase;
    encoder->sample_aspect_ratio = picture->sample_aspect_ratio;
    // A fixed quality instead of a bit rate: the scale 3, given in lambda units as FF_QP2LAMBDA
    // times the scale.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 3;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((ret = avcodec_open2(encoder.get(), codec, nullptr)) < 0)
        return fail(ret, QStringLiteral("Opening the encoder"));
    stream = avformat_new_stream(output.get(), nullptr);
    avcodec_parameters_from_context(stream->codecpar, encoder.get());
    // The stream's time base is only a request that avformat_write_header may change, which is why
    // encode() rescales each packet from the encoder's base to the stream's.
    stream->time_base = timeBase;
    stream->sample_aspect_ratio = picture->sample_aspect_ratio;
    if ((ret = avio_open(&output->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE)) < 0)
        return fail(ret, QStringLiteral("Opening %1").arg(path));
    if ((ret = avformat_write_header(output.get(), nullptr)) < 0)
        return fail(ret, QStringLiteral("Writing the recording's header"));
    // Same size in and out: the converter only changes the pixel format to the encoder's.
    scaler = ff::makeScaler(picture->width, picture->height, picture->format, picture->width, picture->height,
                            AV_PIX_FMT_YUVJ420P, SWS_BILINEAR);
    if (!scaler)
        return fail(AVERROR(ENOSYS), QStringLiteral("Converting pictures for the recording"));
    opened = true;
    return true;
}

// Returns true while the recording goes on, also for a picture skipped for a repeated timestamp.
// With a time base of 1/1000000 and a first timestamp of 5000000, that picture gets 0 and one at
// 5033333 gets 33333.
bool VideoRecorder::write(const AVFrame* picture, AVRational timeBase) {
    Writer& w = *m_writer;
    if (w.ended)
        return false;
    if (!w.opened && !w.open(picture, timeBase))
        return false;
    int64_t pts = picture->best_effort_timestamp != AV_NOPTS_VALUE ? picture->best_effort_timestamp : picture->pts;
    if (pts == AV_NOPTS_VALUE)
        pts = w.lastPts == AV_NOPTS_VALUE ? 0 : w.lastPts + 1;
    if (w.firstPts == AV_NOPTS_VALUE)
        w.firstPts = pts;
    // The encoder's time base is the first picture's, so the rescale changes values only when a
    // later call passes a different base.
    pts = av_rescale_q(pts - w.firstPts, timeBase, w.encoder->time_base);
    if (w.lastPts != AV_NOPTS_VALUE && pts <= w.lastPts)
        return true; // a repeated timestamp: the picture adds no time
    // With maxSeconds 10 and a base of 1/1000000, a picture at 10000000 gives 10.0, which is not
    // below 10 - 1e-9, so it ends the recording unwritten; the epsilon makes a picture that lands
    // on the limit after rounding count as past it.
    if (w.limits.maxSeconds > 0 && pts * av_q2d(w.encoder->time_base) >= w.limits.maxSeconds - 1e-9) {
        w.ended = true;
        w.end = RecordingEnd::DurationLimit;
        return false;
    }
    // sws_scale_frame allocates the destination's buffers itself when the frame has none, so only
    // the format and size are set after the unref.
    av_frame_unref(w.converted.get());
    w.converted->format = AV_PIX_FMT_YUVJ420P;
    w.converted->width = picture->width;
    w.converted->height = picture->height;
    int ret = sws_scale_frame(w.scaler.get(), w.converted.get(), picture);
    if (ret < 0)
        return w.fail(ret, QStringLiteral("Converting a picture for the recording"));
    w.converted->pts = pts;
    // A picture lasts as long as the device says, else as long as the gap before it.
    if (picture->pkt_duration > 0)
        w.duration = av_rescale_q(picture->pkt_duration, timeBase, w.encoder->time_base);
    else if (w.lastPts != AV_NOPTS_VALUE)
        w.duration = pts - w.lastPts;
    w.lastPts = pts;
    return w.encode(w.converted.get());
}

// Sends one frame, or null to drain, then muxes every packet the encoder hands back; EAGAIN or EOF
// from avcodec_receive_packet ends the loop normally.
bool VideoRecorder::Writer::encode(AVFrame* frame) {
    int ret = avcodec_send_frame(encoder.get(), frame);
    if (ret < 0 && ret != AVERROR_EOF)
        return fail(ret, QStringLiteral("Encoding a picture"));
    while ((ret = avcodec_receive_packet(encoder.get(), packet.get())) >= 0) {
        // The size limit counts what is in the file: the packet that would pass it is not
        // written, so the file stays below the limit.
        if (limits.maxBytes > 0 && avio_tell(output->pb) + packet->size > limits.maxBytes) {
            av_packet_unref(packet.get());
            ended = true;
            end = RecordingEnd::SizeLimit;
            return false;
        }
        // Packets without a duration take the picture's duration worked out in write().
        if (packet->duration <= 0)
            packet->duration = duration;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        ret = av_interleaved_write_frame(output.get(), packet.get());
        if (ret < 0)
            return fail(ret, QStringLiteral("Writing the recording"));
        // Counts packets actually written, so a packet refused at the size limit is not counted.
        ++frames;
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
        return fail(ret, QStringLiteral("Encoding a picture"));
    return true;
}

// opened is cleared at once, so the destructor's call after an explicit finish() does nothing
// more. A recording that never opened is only marked ended.
void VideoRecorder::finish() {
    Writer& w = *m_writer;
    if (!w.opened) {
        w.ended = true;
        return;
    }
    w.opened = false;
    w.ended = true;
    if (w.encoder)
        w.encode(nullptr); // drains the encoder (MJPEG holds nothing back)
    // The trailer is written even if the drain hit the size limit or failed; a trailer error
    // replaces the end only when nothing failed before, so the first error is the one kept.
    if (w.output) {
        const int ret = av_write_trailer(w.output.get());
        if (ret < 0 && w.end != RecordingEnd::Failed) {
            w.error = errorForCode(ret, QStringLiteral("Finishing the recording"));
            w.end = RecordingEnd::Failed;
        }
        w.output.reset();
    }
}

bool VideoRecorder::hasEnded() const { return m_writer->ended; }

RecordingEnd VideoRecorder::end() const { return m_writer->end; }

const VideoDeviceError& VideoRecorder::error() const { return m_writer->error; }

int64_t VideoRecorder::writtenFrames() const { return m_writer->frames; }

} // namespace platform::capture
