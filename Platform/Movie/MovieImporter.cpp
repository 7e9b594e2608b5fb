/*
 * Turns a file FFmpeg can open into a new movie whose tracks hold decoded, uncompressed samples.
 * Pictures are stored as raw ARGB at each stream's coded size, and sound as 16-bit little-endian
 * PCM in mono or stereo. importFile sends still-image formats to importStill, which reads one
 * picture through Qt. Otherwise each decodable stream gets a VideoStream or SoundStream with its
 * own track, and packets are read in file order through that stream's decoder. takePicture holds
 * each converted picture as pending until the next one's time gives its duration; takeSound stores
 * each resampled chunk at once. After the read the decoders are flushed and each track is placed
 * at its stream's start.
 */
#include "MovieImporter.h"

#include "FFmpegPointers.h"
#include "FFmpegSteps.h"
#include "ImageDescription.h"
#include "Movie.h"
#include "SoundDescription.h"
#include "SpoolStorage.h"

#include "StandardPaths.h"

#include "Bitmap.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QThread>

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace moviekit {

namespace {

// Every imported movie counts 600 units a second, and stream start offsets are converted into this
// scale.
constexpr TimeScale kMovieScale = 600;

// Transcoded pictures are large (four bytes a pixel): they go to a spool file in the cache
// folder, so an import holds one picture in memory at a time. Memory only when no spool file
// can be made.
std::unique_ptr<Movie> newImportMovie() {
    ResultCode rc = Result::NoError;
    std::shared_ptr<SpoolStorage> spool =
        SpoolStorage::create(platform::StandardPaths::cachesDirectory() + QStringLiteral("/moviekit"), &rc);
    return spool ? Movie::newMovie(kMovieScale, std::move(spool)) : Movie::newMovie(kMovieScale);
}

// *error is always written, so the caller must pass it; the message is set only when one is given.
void fail(ResultCode code, const QString& text, ResultCode* error, QString* message) {
    *error = code;
    if (message) {
        *message = text;
    }
}

// Packs the pixels of an ARGB bitmap into one sample's bytes (rows of exactly width × 4).
QByteArray samplesBytes(const imaging::Bitmap& bitmap) {
    // Rows are copied one by one because the bitmap's scan lines may be padded. The result is
    // exactly width × 4 bytes a row, so a width of 3 gives 12-byte rows.
    QByteArray bytes(qsizetype(bitmap.width()) * bitmap.height() * 4, Qt::Uninitialized);
    for (int y = 0; y < bitmap.height(); ++y) {
        std::memcpy(bytes.data() + qsizetype(y) * bitmap.width() * 4, bitmap.scanLine(y), size_t(bitmap.width()) * 4);
    }
    return bytes;
}

// One video stream being transcoded: pictures are added one behind, once the next one's time
// says how long the previous lasts.
struct VideoStream {
    int index = -1;
    platform::ffmpeg::CodecContextPtr codec;
    platform::ffmpeg::ScalePtr scale;
    // These record the size and format the scaler was built for, and are compared with every
    // decoded frame.
    int scaleWidth = 0; // the pictures the scaler was made for
    int scaleHeight = 0;
    int scaleFormat = -1;
    platform::ffmpeg::FramePtr converted; // reused for every picture
    Track* track = nullptr;
    ImageDescription description;
    // The media time scale of the track. timeBase is kept at 1/scaleUnits, so packet times are
    // media units.
    TimeScale scaleUnits = 600;
    AVRational timeBase{1, 600};
    // The duration in timeBase units given to a picture that has no usable next time.
    int64_t defaultDuration = 1;
    QByteArray pending;
    // The pending picture's timestamp, AV_NOPTS_VALUE until the first picture arrives.
    int64_t pendingTime = AV_NOPTS_VALUE;
    int64_t firstTime = AV_NOPTS_VALUE;
    TimeValue mediaDuration = 0;
    int64_t frames = 0;
};

struct SoundStream {
    int index = -1;
    platform::ffmpeg::CodecContextPtr codec;
    platform::ffmpeg::ResamplePtr resample;
    Track* track = nullptr;
    SoundDescription description;
    // The output channels and rate, which the resampler converts to and the sound description
    // declares.
    int channels = 2;
    int rate = 44100;
    AVRational timeBase{1, 44100};
    int64_t firstTime = AV_NOPTS_VALUE;
    TimeValue mediaDuration = 0;
};

// Returns an empty pointer when there is no decoder or when copying the parameters or opening
// fails. The packet time base set here is replaced for video streams later.
platform::ffmpeg::CodecContextPtr openDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        return {};
    }
    platform::ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) {
        return {};
    }
    context->thread_count = std::min(QThread::idealThreadCount(), 8);
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return {};
    }
    return context;
}

// Stores the pending picture. Its duration is the next time minus its own when both are known and
// increasing, otherwise the default: pending 3000 and next 6003 give 3003. The duration is clamped
// to 1…INT32_MAX. An empty pending picture is a no-op that succeeds; the pending bytes are cleared
// even when storing fails.
bool addPicture(VideoStream& v, int64_t nextTime) {
    if (v.pending.isEmpty()) {
        return true;
    }
    int64_t duration = v.defaultDuration;
    if (nextTime != AV_NOPTS_VALUE && v.pendingTime != AV_NOPTS_VALUE && nextTime > v.pendingTime) {
        duration = nextTime - v.pendingTime;
    }
    duration = std::clamp<int64_t>(duration, 1, INT32_MAX);
    TimeValue at = 0;
    const ResultCode rc = v.track->media()->addSample(v.pending, duration, v.description.toSampleDescription(), 0, &at);
    v.pending.clear();
    v.mediaDuration += duration;
    ++v.frames;
    return rc == Result::NoError;
}

bool takePicture(VideoStream& v, AVFrame* frame) {
    // A stream may change its picture size or format on the way (a new sequence header):
    // the scaler follows, and every picture lands at the track's size.
    if (v.scale && (v.scaleWidth != frame->width || v.scaleHeight != frame->height || v.scaleFormat != frame->format)) {
        // The scaler is dropped here and rebuilt just below for the new input.
        v.scale.reset();
    }
    if (!v.scale) {
        v.scaleWidth = frame->width;
        v.scaleHeight = frame->height;
        v.scaleFormat = frame->format;
        // Any input size and format is scaled to the description's size in ARGB, so a stream that
        // changes size midway keeps its first size.
        v.scale = platform::ffmpeg::makeScaler(frame->width, frame->height, frame->format, v.description.width,
                                               v.description.height, AV_PIX_FMT_ARGB,
                                               SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
        if (!v.scale) {
            return false;
        }
    }
    // The output frame is allocated once, at the description's size, and reused for every picture.
    if (!v.converted) {
        v.converted = platform::ffmpeg::makeFrame();
        if (!v.converted) {
            return false;
        }
        v.converted->width = v.description.width;
        v.converted->height = v.description.height;
        v.converted->format = AV_PIX_FMT_ARGB;
        if (av_frame_get_buffer(v.converted.get(), 0) < 0) {
            return false;
        }
    }
    AVFrame* out = v.converted.get();
    if (sws_scale_frame(v.scale.get(), out, frame) < 0) {
        return false;
    }
    // This timestamp is in the stream's timeBase, because video packets are rescaled into it
    // before decoding.
    const int64_t time = frame->best_effort_timestamp;
    // The previous picture is stored first, ending at this picture's time; only then does this one
    // become pending.
    if (!addPicture(v, time)) {
        return false;
    }
    // Rows are copied into a tight buffer because linesize may exceed width × 4.
    QByteArray bytes(qsizetype(out->width) * out->height * 4, Qt::Uninitialized);
    for (int y = 0; y < out->height; ++y) {
        std::memcpy(bytes.data() + qsizetype(y) * out->width * 4, out->data[0] + qsizetype(y) * out->linesize[0],
                    size_t(out->width) * 4);
    }
    v.pending = bytes;
    v.pendingTime = time;
    if (v.firstTime == AV_NOPTS_VALUE) {
        v.firstTime = time;
    }
    // The last packet duration seen becomes the default, which mainly decides the length of the
    // final picture.
    if (frame->pkt_duration > 0) {
        v.defaultDuration = frame->pkt_duration;
    }
    return true;
}

bool takeSound(SoundStream& s, AVFrame* frame) {
    if (s.firstTime == AV_NOPTS_VALUE) {
        s.firstTime = frame->best_effort_timestamp;
    }
    // The resampler is made once, from the first frame's channel layout, format and rate, to
    // interleaved 16-bit samples in the default layout for the output channel count at s.rate.
    if (!s.resample) {
        AVChannelLayout out{};
        av_channel_layout_default(&out, s.channels);
        SwrContext* context = nullptr;
        if (swr_alloc_set_opts2(&context, &out, AV_SAMPLE_FMT_S16, s.rate, &frame->ch_layout,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr)
            < 0) {
            return false;
        }
        // The context is owned before swr_init runs, so it is freed even when init fails.
        s.resample.reset(context);
        if (swr_init(context) < 0) {
            return false;
        }
    }
    // Room for as many output sample frames as this input can yield, including any the resampler
    // still holds, at channels × 2 bytes each.
    const int capacity = swr_get_out_samples(s.resample.get(), frame->nb_samples);
    QByteArray bytes(qsizetype(std::max(capacity, 0)) * s.channels * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    const int got = swr_convert(s.resample.get(), &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got < 0) {
        return false;
    }
    // got is 0 when the resampler keeps everything for now, and nothing is stored.
    if (got == 0) {
        return true;
    }
    TimeValue at = 0;
    // The got sample frames are stored, channels × 2 bytes each, so 1024 stereo frames take 4096
    // bytes. mediaDuration counts sample frames, matching the media time scale of s.rate.
    const ResultCode rc = s.track->media()->addSample(bytes.constData(), int64_t(got) * s.channels * 2, 1, got,
                                                      s.description.toSampleDescription(), 0, &at);
    s.mediaDuration += got;
    return rc == Result::NoError;
}

bool isStillPicture(const AVFormatContext* format) {
    const char* name = format->iformat->name;
    // Substring matches on the demuxer name cover image2 as well as every name containing "_pipe".
    return std::strstr(name, "image2") || std::strstr(name, "_pipe");
}

std::unique_ptr<Movie> importStill(const QString& path, ResultCode* error, QString* message) {
    QImageReader reader(path);
    reader.setAutoTransform(true); // EXIF orientation
    const QImage image = reader.read();
    if (image.isNull()) {
        fail(Result::InvalidMovie, QStringLiteral("The picture cannot be read: %1").arg(reader.errorString()), error,
             message);
        return {};
    }
    const imaging::Bitmap bitmap = imaging::Bitmap::fromQImage(image, imaging::PixelLayout::ARGB);
    std::unique_ptr<Movie> movie = newImportMovie();
    // The track has the picture's size and volume 0. One sample lasting kMovieScale units in a
    // media of scale kMovieScale plays for one second from movie time 0.
    Track* track = movie->newTrack(QSizeF(bitmap.width(), bitmap.height()), 0.0);
    track->newMedia(MediaType::Video, kMovieScale);
    const ImageDescription description = ImageDescription::rawARGB(uint16_t(bitmap.width()), uint16_t(bitmap.height()));
    TimeValue at = 0;
    if (ResultCode rc =
            track->media()->addSample(samplesBytes(bitmap), kMovieScale, description.toSampleDescription(), 0, &at);
        rc != Result::NoError) {
        fail(rc, QStringLiteral("The picture could not be stored."), error, message);
        return {};
    }
    track->insertMedia(0, at, kMovieScale);
    *error = Result::NoError;
    return movie;
}

} // namespace

std::unique_ptr<Movie> MovieImporter::importFile(const QString& path, ResultCode* error, QString* message) {
    // A missing path or a folder both fail here, before FFmpeg is asked.
    if (!QFileInfo(path).isFile()) {
        fail(Result::FileNotFound, QStringLiteral("There is no file at %1.").arg(path), error, message);
        return {};
    }
    AVFormatContext* raw = nullptr;
    if (int rc = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr); rc < 0) {
        fail(Result::InvalidMovie,
             QStringLiteral("The file cannot be read as a movie: %1").arg(platform::ffmpeg::errorText(rc)), error,
             message);
        return {};
    }
    // From here the input context is closed by InputFormatPtr on every return, including the
    // hand-off to importStill.
    platform::ffmpeg::InputFormatPtr format(raw);
    if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) {
        fail(Result::InvalidMovie,
             QStringLiteral("The file's streams cannot be read: %1").arg(platform::ffmpeg::errorText(rc)), error,
             message);
        return {};
    }
    if (isStillPicture(format.get())) {
        return importStill(path, error, message);
    }

    std::unique_ptr<Movie> movie = newImportMovie();
    std::vector<std::unique_ptr<VideoStream>> videos;
    std::vector<std::unique_ptr<SoundStream>> sounds;
    // -1 marks an ignored stream, k ≥ 0 indexes videos, and k ≤ -2 indexes sounds at -2 - k, so
    // the first sound is -2 and the second -3.
    std::vector<int> kind(format->nb_streams, -1); // index into videos (>= 0) or sounds (<= -2)
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        // Attached pictures such as cover art are not video and are skipped.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            auto v = std::make_unique<VideoStream>();
            v->codec = openDecoder(stream);
            // Undecodable streams, and sizes outside 1…65535 that would not fit the 16-bit
            // description fields, are skipped without error.
            if (!v->codec || par->width <= 0 || par->height <= 0 || par->width > 65535 || par->height > 65535) {
                continue;
            }
            v->index = int(i);
            v->description = ImageDescription::rawARGB(uint16_t(par->width), uint16_t(par->height));
            // The stream's aspect ratio wins over the codec's. A non-square ratio is recorded in
            // the description and widens the track: 720 at 64/45 gives 1024.
            const AVRational sar =
                stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio : par->sample_aspect_ratio;
            double width = par->width;
            if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
                v->description.setPixelAspectRatio(uint32_t(sar.num), uint32_t(sar.den));
                width = par->width * av_q2d(sar);
            }
            v->timeBase = stream->time_base;
            // A time base of 1/N gives N units; any other gives 90000, and the time base becomes
            // 1/90000 so that rescaled packets count in media units. 1001/30000, for example,
            // becomes 1/90000.
            v->scaleUnits = (stream->time_base.num == 1 && stream->time_base.den > 0) ? stream->time_base.den : 90000;
            if (v->scaleUnits != stream->time_base.den || stream->time_base.num != 1) {
                v->timeBase = AVRational{1, v->scaleUnits};
            }
            v->codec->pkt_timebase = v->timeBase;
            const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            // One frame at the stream's rate in timeBase units: 25 fps at 1/12800 gives 512.
            v->defaultDuration = rate.num ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), v->timeBase)) : 1;
            // The track width is the display width computed above; video tracks get volume 0.
            v->track = movie->newTrack(QSizeF(width, par->height), 0.0);
            v->track->newMedia(MediaType::Video, v->scaleUnits);
            kind[i] = int(videos.size());
            videos.push_back(std::move(v));
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            auto s = std::make_unique<SoundStream>();
            s->codec = openDecoder(stream);
            if (!s->codec || par->sample_rate <= 0) {
                continue;
            }
            s->index = int(i);
            s->timeBase = stream->time_base;
            // More than two channels are mixed down to stereo by the resampler, and rates above
            // 65535 are resampled to 48000.
            s->channels = std::clamp(par->ch_layout.nb_channels, 1, 2);
            s->rate = par->sample_rate > 65535 ? 48000 : par->sample_rate;
            s->description = SoundDescription::pcm16LittleEndian(uint32_t(s->channels), s->rate);
            // Sound tracks have no size and full volume; the media time scale equals the rate, one
            // unit a sample frame.
            s->track = movie->newTrack(QSizeF(), 1.0);
            s->track->newMedia(MediaType::Sound, s->rate);
            kind[i] = -2 - int(sounds.size());
            sounds.push_back(std::move(s));
        }
    }
    if (videos.empty() && sounds.empty()) {
        fail(Result::NoMovieFound, QStringLiteral("The file holds no video or sound that can be decoded."), error,
             message);
        return {};
    }

    platform::ffmpeg::PacketPtr packet = platform::ffmpeg::makePacket();
    platform::ffmpeg::FramePtr frame = platform::ffmpeg::makeFrame();
    if (!packet || !frame) {
        fail(Result::MemoryFull, QStringLiteral("There is not enough memory to import the file."), error, message);
        return {};
    }
    bool broken = false;
    // Pulls every frame the decoder has ready. A frame that cannot be stored sets broken, which
    // stops both draining and reading.
    auto drain = [&](int streamIndex) {
        const int k = kind[size_t(streamIndex)];
        AVCodecContext* codec = k >= 0 ? videos[size_t(k)]->codec.get() : sounds[size_t(-2 - k)]->codec.get();
        while (!broken && avcodec_receive_frame(codec, frame.get()) >= 0) {
            const bool ok =
                k >= 0 ? takePicture(*videos[size_t(k)], frame.get()) : takeSound(*sounds[size_t(-2 - k)], frame.get());
            av_frame_unref(frame.get());
            if (!ok) {
                broken = true;
            }
        }
    };
    // Sends a packet (null: the end of the stream); a decoder that is full (EAGAIN) gives its
    // pictures first and takes the packet then.
    auto decode = [&](int streamIndex, const AVPacket* p) {
        const int k = kind[size_t(streamIndex)];
        AVCodecContext* codec = k >= 0 ? videos[size_t(k)]->codec.get() : sounds[size_t(-2 - k)]->codec.get();
        int rc = avcodec_send_packet(codec, p);
        while (rc == AVERROR(EAGAIN) && !broken) {
            drain(streamIndex);
            rc = avcodec_send_packet(codec, p);
        }
        // A damaged packet is skipped, as players do; the pictures around it still count.
        drain(streamIndex);
    };
    int readResult = 0;
    bool lastCut = false; // the last packet read came short of its declared size
    while (!broken && (readResult = av_read_frame(format.get(), packet.get())) >= 0) {
        // Only the flag of the very last packet read decides whether the file was cut short.
        lastCut = packet->flags & AV_PKT_FLAG_CORRUPT;
        const int index = packet->stream_index;
        // Packets of ignored or unknown streams are dropped.
        if (index >= 0 && index < int(kind.size()) && kind[size_t(index)] != -1) {
            const int k = kind[size_t(index)];
            if (k >= 0) {
                // Video timestamps move into the stream's media time base; sound packets stay in
                // the stream's own time base, which s.timeBase equals.
                av_packet_rescale_ts(packet.get(), format->streams[index]->time_base, videos[size_t(k)]->timeBase);
            }
            decode(index, packet.get());
        }
        av_packet_unref(packet.get());
    }
    // The end of the file ends the import; any other failure to read (a read error, a file
    // cut short: its last packet incomplete) is an error, not a shorter movie.
    if (!broken && (readResult != AVERROR_EOF || lastCut)) {
        fail(Result::InvalidMovie,
             QStringLiteral("The file could not be read to its end: %1")
                 .arg(readResult != AVERROR_EOF ? platform::ffmpeg::errorText(readResult)
                                                : QStringLiteral("it is cut short")),
             error, message);
        return {};
    }
    // A null packet flushes each decoder, so frames it still held are stored too.
    for (auto& v : videos) {
        decode(v->index, nullptr);
    }
    for (auto& s : sounds) {
        decode(s->index, nullptr);
    }
    if (broken) {
        fail(Result::InvalidMovie, QStringLiteral("The file's pictures or sound could not be converted."), error,
             message);
        return {};
    }
    // Where each stream starts against the file's start: a picture that begins after its
    // sound (an empty edit, a start time) keeps its place.
    const int64_t origin = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    auto leadingOffset = [&](int64_t firstTime, AVRational timeBase) -> TimeValue {
        if (firstTime == AV_NOPTS_VALUE) {
            return 0;
        }
        const int64_t start = av_rescale_q(firstTime, timeBase, AV_TIME_BASE_Q) - origin;
        return std::max<int64_t>(0, av_rescale(start, kMovieScale, AV_TIME_BASE));
    };
    bool any = false;
    for (auto& v : videos) {
        // The last pending picture has no next time, so it takes the default duration.
        if (!addPicture(*v, AV_NOPTS_VALUE)) {
            fail(Result::InvalidMovie, QStringLiteral("The file's pictures could not be stored."), error, message);
            return {};
        }
        if (v->frames > 0) {
            // The track plays all its media from its stream's offset; a stream that produced
            // nothing has its track disposed.
            v->track->insertMedia(leadingOffset(v->firstTime, v->timeBase), 0, v->mediaDuration);
            any = true;
        } else {
            movie->disposeTrack(v->track);
        }
    }
    for (auto& s : sounds) {
        if (s->mediaDuration > 0) {
            s->track->insertMedia(leadingOffset(s->firstTime, s->timeBase), 0, s->mediaDuration);
            any = true;
        } else {
            movie->disposeTrack(s->track);
        }
    }
    if (!any) {
        fail(Result::InvalidMovie, QStringLiteral("Nothing in the file could be decoded."), error, message);
        return {};
    }
    // A fresh import is not marked as changed.
    movie->clearChanged();
    *error = Result::NoError;
    return movie;
}

} // namespace moviekit
