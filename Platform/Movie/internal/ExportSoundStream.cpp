/*
 * Encodes a movie's mixed sound into one audio stream of an FFmpeg output. open() picks and opens
 * the encoder, adds the stream, builds a converter from interleaved stereo float to the encoder's
 * sample format, and mixes the movie's sound into m_mix up front. writeUntil() then feeds encoder
 * frames up to a given time, so callers can interleave sound with other streams, and finish()
 * writes the rest and drains the encoder. m_written counts stereo sample frames already sent and
 * serves as the pts.
 */
#include "ExportSoundStream.h"

#include "Movie.h"
#include "SoundMixer.h"

#include "FFmpegSteps.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

namespace moviekit {

namespace {

constexpr int kChannels = 2;
constexpr int kDefaultRate = 48000;

// The rate the encoder takes that is nearest to the wanted one.
int supportedRate(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates) {
        return wanted;
    }
    int best = codec->supported_samplerates[0];
    for (const int* rate = codec->supported_samplerates; *rate; ++rate) {
        if (std::abs(*rate - wanted) < std::abs(best - wanted)) {
            best = *rate;
        }
    }
    return best;
}

// With no list, 16-bit interleaved is assumed; otherwise the first float format listed wins, else
// the encoder's first format.
AVSampleFormat sampleFormat(const AVCodec* codec) {
    if (!codec->sample_fmts) {
        return AV_SAMPLE_FMT_S16;
    }
    // Float input converts without loss where the encoder takes it.
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) {
            return *f;
        }
    }
    return codec->sample_fmts[0];
}

} // namespace

// Only an enabled sound track whose media has at least one sample counts; disabled or empty sound
// tracks are skipped.
bool ExportSoundStream::hasSound(const Movie& movie) {
    for (int i = 1; i <= movie.trackCount(); ++i) {
        const Track* track = movie.track(i);
        if (track->isEnabled() && track->mediaType() == MediaType::Sound && track->media()
            && track->media()->sampleCount() > 0) {
            return true;
        }
    }
    return false;
}

ResultCode ExportSoundStream::open(AVFormatContext* format, const ExportSetting& setting, const Movie& movie,
                                   TimeValue start, TimeValue duration, QString* message) {
    auto fail = [&](ResultCode code, const QString& text) {
        if (message) {
            *message = text;
        }
        return code;
    };
    const QString name = setting.effectiveAudioEncoder();
    // An empty encoder name skips the lookup and fails like an unknown encoder.
    const AVCodec* codec = name.isEmpty() ? nullptr : avcodec_find_encoder_by_name(name.toUtf8().constData());
    if (!codec) {
        return fail(Result::ParameterError, QStringLiteral("The file format takes no sound encoder \"%1\".").arg(name));
    }
    m_format = format;
    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_encoder) {
        return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
    }
    const int rate = supportedRate(codec, setting.audioSampleRate > 0 ? setting.audioSampleRate : kDefaultRate);
    m_encoder->sample_rate = rate;
    m_encoder->sample_fmt = sampleFormat(codec);
    av_channel_layout_default(&m_encoder->ch_layout, kChannels);
    m_encoder->time_base = AVRational{1, rate};
    // Only AAC gets a fixed 192 kbit/s; 0 leaves the bit rate to the encoder and its options.
    m_encoder->bit_rate = codec->id == AV_CODEC_ID_AAC ? 192000 : 0;
    // The flag has to be set before avcodec_open2(), which is where the encoder builds its
    // headers.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    platform::ffmpeg::Dictionary options = platform::ffmpeg::toDictionary(setting.audioEncoderOptions);
    if (const int opened = avcodec_open2(m_encoder.get(), codec, options.address()); opened < 0) {
        return fail(Result::ParameterError,
                    QStringLiteral("The sound encoder cannot start: %1").arg(platform::ffmpeg::errorText(opened)));
    }
    m_stream = avformat_new_stream(format, nullptr);
    if (!m_stream || avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()) < 0) {
        return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
    }
    // writeEncodedPackets() rescales each packet from the encoder's time base to whatever the
    // stream's time base is when it is written.
    m_stream->time_base = m_encoder->time_base;
    // Encoders that take any frame length, or report none, get 1024-sample frames; the others get
    // exactly their frame_size.
    m_frameSize = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || m_encoder->frame_size <= 0
                      ? 1024
                      : m_encoder->frame_size;

    SwrContext* convert = nullptr;
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, kChannels);
    // Both sides use the same rate, so the converter changes only the sample format and channel
    // layout. The mix is fed to it as interleaved stereo float.
    if (swr_alloc_set_opts2(&convert, &m_encoder->ch_layout, m_encoder->sample_fmt, rate, &stereo, AV_SAMPLE_FMT_FLT,
                            rate, 0, nullptr)
            < 0
        || swr_init(convert) < 0) {
        swr_free(&convert);
        return fail(Result::ParameterError, QStringLiteral("The sound cannot be converted for its encoder."));
    }
    m_convert.reset(convert);
    m_frame = platform::ffmpeg::makeFrame();
    m_packet = platform::ffmpeg::makePacket();
    if (!m_frame || !m_packet) {
        return fail(Result::MemoryFull, QStringLiteral("Out of memory."));
    }

    // The whole range is mixed now at the encoder's rate; writeUntil() and finish() only slice
    // m_mix afterwards.
    if (ResultCode rc = SoundMixer::mix(movie, start, duration, rate, kChannels, &m_mix); rc != Result::NoError) {
        return fail(rc, QStringLiteral("The sound tracks could not be mixed."));
    }
    return Result::NoError;
}

// A null frame puts the encoder into draining. writeEncodedPackets() then answers 0 once the
// encoder wants more input or reports end of stream.
int ExportSoundStream::encode(const AVFrame* frame) {
    if (const int err = avcodec_send_frame(m_encoder.get(), frame); err < 0) {
        return err;
    }
    return platform::ffmpeg::writeEncodedPackets(m_encoder.get(), m_packet.get(), m_format, m_stream);
}

int ExportSoundStream::writeUntil(double seconds) {
    // Interleaved stereo, so half the values are sample frames: 96000 values at 48000 Hz is one
    // second.
    const int64_t total = int64_t(m_mix.size() / kChannels);
    // Rounded up and capped at the mix's end: at 48000 Hz, 0.5001 s gives 24005 frames.
    const int64_t until = std::min<int64_t>(total, int64_t(std::ceil(seconds * m_encoder->sample_rate)));
    while (m_written < until) {
        const int64_t count = std::min<int64_t>(m_frameSize, total - m_written);
        // A fixed-size encoder only takes a short frame at the very end.
        if (count < m_frameSize && until < total) {
            break;
        }
        // Unreferencing drops the buffer handed to the encoder last time, so every frame is given
        // a fresh buffer.
        av_frame_unref(m_frame.get());
        m_frame->nb_samples = int(count);
        m_frame->format = m_encoder->sample_fmt;
        m_frame->sample_rate = m_encoder->sample_rate;
        if (int err = av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout); err < 0) {
            return err;
        }
        if (int err = av_frame_get_buffer(m_frame.get(), 0); err < 0) {
            return err;
        }
        const auto* in = reinterpret_cast<const uint8_t*>(m_mix.data() + m_written * kChannels);
        const int converted = swr_convert(m_convert.get(), m_frame->extended_data, int(count), &in, int(count));
        if (converted < 0) {
            return converted;
        }
        // Only the samples the converter produced are encoded, while m_written still advances by
        // the count taken from the mix.
        m_frame->nb_samples = converted;
        // The pts counts samples, matching the encoder's 1/rate time base.
        m_frame->pts = m_written;
        m_written += count;
        if (int err = encode(m_frame.get()); err < 0) {
            return err;
        }
    }
    return 0;
}

int ExportSoundStream::finish() {
    // A target one second past the mix's end makes `until` equal the total, so the short last
    // frame is let through. The null frame that follows drains what the encoder still holds.
    if (int err = writeUntil(double(m_mix.size()) / kChannels / m_encoder->sample_rate + 1.0); err < 0) {
        return err;
    }
    return encode(nullptr);
}

} // namespace moviekit
