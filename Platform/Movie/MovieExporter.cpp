/*
 * Exports a range of a movie to a video file. Each frame is rendered, converted from ARGB by
 * swscale and encoded with the encoder and muxer that the export setting names. exportMovie first
 * checks the range and the setting and makes one probe render to learn the natural size. It then
 * sets up the encoder, the video stream, an optional ExportSoundStream and the file header. The
 * frame loop renders, converts and encodes each picture, writes sound up to the end of that frame
 * and then reports progress. After the encoder and sound are flushed and the trailer is written,
 * the temporary file is renamed onto the target; TemporaryOutput removes it on every earlier
 * return.
 */
#include "MovieExporter.h"

#include "ExportSoundStream.h"
#include "FFmpegPointers.h"
#include "FFmpegSteps.h"
#include "FrameRenderer.h"
#include "Movie.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdio>

namespace moviekit {

namespace {

// Removes the temporary file unless the export got as far as renaming it.
class TemporaryOutput {
public:
    // Only holds the path; the file itself is created later, when avio_open runs.
    explicit TemporaryOutput(QString path) : m_path(std::move(path)) {}
    // Runs on every return from exportMovie after the object is built, so an early failure or a
    // cancel deletes the partial file. Removing a path that was never created just fails without
    // effect.
    ~TemporaryOutput() {
        if (!m_kept) {
            QFile::remove(m_path);
        }
    }
    const QString& path() const { return m_path; }
    // Called only after the rename succeeded, so the destructor leaves the path alone.
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

} // namespace

MovieExporter::MovieExporter(ExportSetting setting) : m_setting(std::move(setting)) {}

// Tracks are numbered from 1. The first enabled video track that has media and whose sample 0 has
// a positive duration decides the rate, as media time scale divided by that duration: a scale of
// 600 and a duration of 20 give 30 frames a second. Tracks failing any of the tests are skipped.
double MovieExporter::naturalFrameRate(const Movie& movie) {
    for (int i = 1; i <= movie.trackCount(); ++i) {
        const Track* track = movie.track(i);
        if (!track->isEnabled() || track->mediaType() != MediaType::Video || !track->media()) {
            continue;
        }
        SampleInfo info;
        if (track->media()->sampleInfo(0, &info) && info.duration > 0) {
            return double(track->media()->timeScale()) / info.duration;
        }
    }
    return 25.0;
}

ResultCode MovieExporter::exportMovie(const Movie& movie, const QString& path, TimeValue start, TimeValue duration,
                                      QString* message) {
    // Writes *message only when the caller passed one and hands the code back, so each failure
    // path is a single return.
    auto fail = [&](ResultCode code, const QString& text) {
        if (message) {
            *message = text;
        }
        return code;
    };
    // An empty or negative range is rejected before anything is rendered or any file is created.
    if (duration <= 0 || start < 0) {
        return fail(Result::InvalidDuration, QStringLiteral("The range to export is empty."));
    }
    if (!m_setting.isInstalled()) {
        return fail(Result::ParameterError,
                    QStringLiteral("The encoder \"%1\" is not available.").arg(m_setting.encoder));
    }
    // An override above 0 wins; otherwise the rate comes from the movie's first usable video
    // track.
    const double rate = m_frameRate > 0 ? m_frameRate : naturalFrameRate(movie);
    FrameRenderer renderer;
    ResultCode rc = Result::NoError;
    // The natural size: one render's canvas.
    QSize natural;
    {
        // A throwaway render at the start time with an empty size yields the canvas at its natural
        // size. When nothing comes back, rc carries the renderer's reason. The bitmap is released
        // at the end of this block.
        const imaging::Bitmap probe = renderer.renderMovie(movie, start, {}, imaging::PixelLayout::ARGB, &rc);
        if (probe.isNull()) {
            return fail(rc, QStringLiteral("The movie has no picture to export."));
        }
        natural = QSize(probe.width(), probe.height());
    }
    QSize size = m_setting.exportSize(natural);
    // The overrides apply only when both width and height are set; one alone leaves the setting's
    // size policy in force.
    if (m_width > 0 && m_height > 0) {
        // Each side is rounded down to an even number, and is at least 2, because subsampled
        // formats such as yuv420p need even sizes. A width of 641 becomes 640, and a width of 1
        // becomes 0 and then 2.
        size = QSize(std::max(2, m_width / 2 * 2), std::max(2, m_height / 2 * 2));
    }

    const TimeScale scale = movie.timeScale();
    // The frame count is the duration in seconds times the rate, rounded and at least 1. A
    // duration of 1500 at scale 600 is 2.5 s, which at 24 fps gives 60 frames.
    const int64_t frames = std::max<int64_t>(1, std::llround(double(duration) / scale * rate));
    const QFileInfo target(path);
    // The temporary is a hidden name in the target's own folder: a dot, the file name, ".partial-"
    // and the process id. Sharing the folder keeps the final rename within one file system.
    TemporaryOutput temporary(target.dir().filePath(
        QStringLiteral(".%1.partial-%2").arg(target.fileName()).arg(QCoreApplication::applicationPid())));

    // The muxer is looked up by its short name. An unknown name gives null, and
    // avformat_alloc_output_context2 then guesses from the file name.
    const AVOutputFormat* muxer = av_guess_format(m_setting.muxer.toUtf8().constData(), nullptr, nullptr);
    AVFormatContext* rawFormat = nullptr;
    if (avformat_alloc_output_context2(&rawFormat, muxer, nullptr, QFile::encodeName(temporary.path()).constData())
        < 0) {
        return fail(Result::ParameterError, QStringLiteral("The file format cannot be written."));
    }
    // From here the context is owned by OutputFormatPtr, so every return frees it.
    platform::ffmpeg::OutputFormatPtr format(rawFormat);
    const AVCodec* codec = avcodec_find_encoder_by_name(m_setting.encoder.toUtf8().constData());
    platform::ffmpeg::CodecContextPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder) {
        return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
    }
    encoder->width = size.width();
    encoder->height = size.height();
    // The setting's pixel format name is used when it names a known format. An empty or unknown
    // name falls back to the codec's first listed format, or to yuv420p when the codec lists none.
    AVPixelFormat pixelFormat =
        m_setting.pixelFormat.isEmpty() ? AV_PIX_FMT_NONE : av_get_pix_fmt(m_setting.pixelFormat.toUtf8().constData());
    if (pixelFormat == AV_PIX_FMT_NONE) {
        pixelFormat = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    }
    encoder->pix_fmt = pixelFormat;
    // Time counts in movie units when the setting keeps the movie's scale, else in frames.
    const bool movieUnits = m_setting.movieTimeScale;
    // There are two time modes. With the movie's scale the time base is 1/scale and each pts is
    // the frame's movie time from start. Otherwise the time base is the inverse of the rate as a
    // rational with terms up to 100000 (25 fps gives 1/25), and each pts is the frame index.
    encoder->time_base = movieUnits ? AVRational{1, scale} : av_inv_q(av_d2q(rate, 100000));
    encoder->framerate = av_d2q(rate, 100000);
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->thread_count = std::min(QThread::idealThreadCount(), 8);
    // Containers that keep codec setup data in their header ask for a global header; the flag must
    // be set before avcodec_open2.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // avcodec_open2 takes the options it recognises out of the dictionary; any it leaves behind
    // are not reported here.
    platform::ffmpeg::Dictionary encoderOptions = platform::ffmpeg::toDictionary(m_setting.encoderOptions);
    if (int err = avcodec_open2(encoder.get(), codec, encoderOptions.address()); err < 0) {
        return fail(Result::ParameterError,
                    QStringLiteral("The encoder cannot start: %1").arg(platform::ffmpeg::errorText(err)));
    }
    AVStream* stream = avformat_new_stream(format.get(), nullptr);
    // The parameters are copied after the encoder is opened, so they include whatever setup data
    // opening produced.
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0) {
        return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
    }
    // These are set before the header is written. The muxer may still choose its own stream time
    // base then.
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    std::unique_ptr<ExportSoundStream> sound;
    // The sound stream is added before the header is written so that the header lists it too; its
    // own failure message is passed on unchanged.
    if (ExportSoundStream::hasSound(movie)) {
        sound = std::make_unique<ExportSoundStream>();
        QString soundMessage;
        if (ResultCode soundError = sound->open(format.get(), m_setting, movie, start, duration, &soundMessage);
            soundError != Result::NoError) {
            return fail(soundError, soundMessage);
        }
    }
    // From here the temporary file exists on disk and TemporaryOutput deletes it on failure.
    if (int err = avio_open(&format->pb, QFile::encodeName(temporary.path()).constData(), AVIO_FLAG_WRITE); err < 0) {
        return fail(Result::IOError,
                    QStringLiteral("The file cannot be created: %1").arg(platform::ffmpeg::errorText(err)));
    }
    platform::ffmpeg::Dictionary muxerOptions = platform::ffmpeg::toDictionary(m_setting.muxerOptions);
    // With movie units in mov or mp4, the video track's time scale is made the movie's scale, so
    // pts values in movie units need no rounding.
    if (movieUnits && (m_setting.muxer == QLatin1String("mov") || m_setting.muxer == QLatin1String("mp4"))) {
        av_dict_set_int(muxerOptions.address(), "video_track_timescale", scale, 0);
    }
    if (int err = avformat_write_header(format.get(), muxerOptions.address()); err < 0) {
        return fail(Result::IOError,
                    QStringLiteral("The file cannot be written: %1").arg(platform::ffmpeg::errorText(err)));
    }

    // Source and destination sizes are the same, because the renderer already draws at the export
    // size. The scaler only converts ARGB to the encoder's pixel format.
    const platform::ffmpeg::ScalePtr scaler =
        platform::ffmpeg::makeScaler(size.width(), size.height(), AV_PIX_FMT_ARGB, size.width(), size.height(),
                                     pixelFormat, SWS_BICUBIC | SWS_ACCURATE_RND);
    if (!scaler) {
        return fail(Result::ParameterError, QStringLiteral("The pixel format cannot be converted."));
    }
    // source is only a frame header that wraps each rendered bitmap in turn. picture owns the
    // converted planes and is reused for every frame.
    platform::ffmpeg::FramePtr source = platform::ffmpeg::makeFrame();
    platform::ffmpeg::FramePtr picture = platform::ffmpeg::makeFrame();
    platform::ffmpeg::PacketPtr packet = platform::ffmpeg::makePacket();
    if (!source || !picture || !packet) {
        return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
    }
    picture->width = size.width();
    picture->height = size.height();
    picture->format = pixelFormat;
    // The planes of picture are allocated once, before the loop.
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
    }
    // This is shared by the frame loop and the final flush, and its result is checked as an FFmpeg
    // error code.
    auto writePackets = [&] {
        return platform::ffmpeg::writeEncodedPackets(encoder.get(), packet.get(), format.get(), stream);
    };

    for (int64_t i = 0; i < frames; ++i) {
        // Frame i's movie time is start + i × scale / rate, rounded. At scale 600 and 24 fps,
        // frame 5 sits 125 units after start.
        const TimeValue time = start + TimeValue(std::llround(double(i) * scale / rate));
        // Rendering at the export size makes the renderer do any resizing.
        const imaging::Bitmap frame = renderer.renderMovie(movie, time, size, imaging::PixelLayout::ARGB, &rc);
        if (frame.isNull()) {
            return fail(rc, QStringLiteral("A frame could not be drawn."));
        }
        // The encoder may still hold the last picture; then it gets a fresh buffer.
        if (av_frame_make_writable(picture.get()) < 0) {
            return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
        }
        // The rendered bitmap, lent to swscale without a copy.
        av_frame_unref(source.get());
        source->width = frame.width();
        source->height = frame.height();
        source->format = AV_PIX_FMT_ARGB;
        // The buffer's free callback does nothing, so the bitmap keeps owning its memory. The
        // reference must be dropped before the bitmap is destroyed at the end of the iteration,
        // which the unref after the scale does.
        source->buf[0] = av_buffer_create(
            const_cast<uint8_t*>(frame.data()), int(frame.byteCount()), [](void*, uint8_t*) {}, nullptr,
            AV_BUFFER_FLAG_READONLY);
        if (!source->buf[0]) {
            return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
        }
        // The row stride comes from the bitmap, because its rows may be longer than width × 4
        // bytes.
        source->data[0] = const_cast<uint8_t*>(frame.data());
        source->linesize[0] = frame.rowBytes();
        const int scaled = sws_scale_frame(scaler.get(), picture.get(), source.get());
        // Unreferencing right after the conversion leaves no reference to the bitmap's memory once
        // the bitmap goes.
        av_frame_unref(source.get());
        if (scaled < 0) {
            return fail(Result::ParameterError, QStringLiteral("A frame could not be converted."));
        }
        // In movie units the pts is the offset from start, for example 125; otherwise it is the
        // frame index i.
        picture->pts = movieUnits ? time - start : i;
        // err is reused, so a failed send and a failed packet write are both reported through
        // errorText(err).
        if (int err = avcodec_send_frame(encoder.get(), picture.get()); err < 0 || (err = writePackets()) < 0) {
            return fail(Result::IOError, QStringLiteral("Encoding failed: %1").arg(platform::ffmpeg::errorText(err)));
        }
        // The sound follows the pictures, up to the end of this frame.
        if (sound) {
            // The sound is written up to the end of frame i, in seconds from start: (i + 1) /
            // rate, which is 0.04 after frame 0 at 25 fps.
            if (int err = sound->writeUntil(double(i + 1) / rate); err < 0) {
                return fail(Result::IOError,
                            QStringLiteral("Encoding the sound failed: %1").arg(platform::ffmpeg::errorText(err)));
            }
        }
        // The fraction reaches exactly 1 after the last frame. A false answer returns
        // UserCanceled, and the temporary file is removed.
        if (m_progress && !m_progress(double(i + 1) / double(frames))) {
            return fail(UserCanceled, QStringLiteral("The export was cancelled."));
        }
    }
    // A null frame puts the encoder into draining. writePackets then collects the packets it still
    // holds; the result of the send itself is not checked.
    avcodec_send_frame(encoder.get(), nullptr);
    if (int err = writePackets(); err < 0) {
        return fail(Result::IOError, QStringLiteral("Encoding failed: %1").arg(platform::ffmpeg::errorText(err)));
    }
    // The sound is finished only after the video encoder has been flushed.
    if (sound) {
        if (int err = sound->finish(); err < 0) {
            return fail(Result::IOError,
                        QStringLiteral("Encoding the sound failed: %1").arg(platform::ffmpeg::errorText(err)));
        }
    }
    // The trailer is where the muxer completes the file, for example the index of an mp4 or mov.
    if (int err = av_write_trailer(format.get()); err < 0) {
        return fail(Result::IOError,
                    QStringLiteral("The file could not be finished: %1").arg(platform::ffmpeg::errorText(err)));
    }
    format.reset(); // closes the file
    // rename() replaces an older file at the target in one step.
    if (::rename(QFile::encodeName(temporary.path()).constData(), QFile::encodeName(path).constData()) != 0) {
        // When the rename fails the temporary is deleted by its destructor, and any older file at
        // the target is left as it was.
        return fail(Result::IOError, QStringLiteral("The export could not be moved to %1.").arg(path));
    }
    // The temporary path no longer names a file after the rename, so the destructor is told to
    // leave it.
    temporary.keep();
    return Result::NoError;
}

} // namespace moviekit
