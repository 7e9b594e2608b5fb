/*
 * Renders sound tracks into PCM through swresample and sums them. renderTrack walks a track's edit
 * list, reads each edit's uncompressed samples from storage in chunks, turns them into floats and
 * pushes them through one Converter per edit into the output, padding with silence or trimming at
 * every edit boundary. SoundMixer exposes that rendering as floats, as an 8-bit mono waveform, or
 * as the sum of all enabled sound tracks over a movie time window, scaled by each track's volume
 * and clamped.
 */
#include "SoundMixer.h"

#include "FFmpegPointers.h"
#include "Movie.h"
#include "SoundDescription.h"
#include "Storage.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace moviekit {

namespace {

// At most 32768 frames are read and converted per step, which bounds the read and float buffers.
constexpr int64_t kChunkFrames = 1 << 15;

// Source samples of one description as floats.
struct SourceFormat {
    FourCC format = 0;
    int channels = 0;
    int bytesPerSample = 0;
    double rate = 0;
};

// Accepts only uncompressed formats that toFloat can read; any other format or a zero channel
// count fails, and renderTrack treats that as invalid media.
bool describe(const SampleDescription& sd, SourceFormat* f) {
    const std::optional<SoundDescription> d = SoundDescription::fromSampleDescription(sd);
    if (!d || d->channels == 0) {
        return false;
    }
    f->format = d->format;
    f->channels = int(d->channels);
    f->rate = d->sampleRate;
    switch (d->format) {
    case fourCC("sowt"):
    case fourCC("twos"):
        // A sample size of 8 means one byte; every other size is read as 16 bits.
        f->bytesPerSample = d->bitsPerChannel == 8 ? 1 : 2;
        break;
    case fourCC("raw "):
        f->bytesPerSample = 1;
        break;
    case fourCC("in24"):
        f->bytesPerSample = 3;
        break;
    case fourCC("in32"):
    case fourCC("fl32"):
        f->bytesPerSample = 4;
        break;
    case fourCC("fl64"):
        f->bytesPerSample = 8;
        break;
    default:
        return false;
    }
    return true;
}

// count is the number of single channel samples (frames times channels); each becomes a float in
// [-1, 1).
void toFloat(const SourceFormat& f, const uint8_t* in, int64_t count, float* out) {
    switch (f.format) {
    case fourCC("sowt"):
        if (f.bytesPerSample == 1) {
            for (int64_t i = 0; i < count; ++i)
                out[i] = int8_t(in[i]) / 128.0f;
        } else {
            for (int64_t i = 0; i < count; ++i)
                out[i] = qFromLittleEndian<int16_t>(in + 2 * i) / 32768.0f;
        }
        break;
    case fourCC("twos"):
        if (f.bytesPerSample == 1) {
            for (int64_t i = 0; i < count; ++i)
                out[i] = int8_t(in[i]) / 128.0f;
        } else {
            for (int64_t i = 0; i < count; ++i)
                out[i] = qFromBigEndian<int16_t>(in + 2 * i) / 32768.0f;
        }
        break;
    case fourCC("raw "):
        for (int64_t i = 0; i < count; ++i)
            out[i] = (int(in[i]) - 128) / 128.0f;
        break;
    case fourCC("in24"):
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* p = in + 3 * i;
            // The three big-endian bytes go into the top of a 32-bit value so the sign comes from
            // the first byte; 0x80 0x00 0x00 gives -1.
            out[i] = float(int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8) / 2147483648.0);
        }
        break;
    case fourCC("in32"):
        for (int64_t i = 0; i < count; ++i)
            out[i] = float(qFromBigEndian<int32_t>(in + 4 * i) / 2147483648.0);
        break;
    case fourCC("fl32"):
        for (int64_t i = 0; i < count; ++i) {
            const uint32_t bits = qFromBigEndian<uint32_t>(in + 4 * i);
            // The big-endian bits are reinterpreted as a float without any scaling.
            std::memcpy(&out[i], &bits, 4);
        }
        break;
    case fourCC("fl64"):
        for (int64_t i = 0; i < count; ++i) {
            const uint64_t bits = qFromBigEndian<uint64_t>(in + 8 * i);
            double v;
            std::memcpy(&v, &bits, 8);
            out[i] = float(v);
        }
        break;
    default:
        break;
    }
}

// Converts a stream of float frames to the output format through one resampler.
class Converter {
public:
    // Input is interleaved float frames with the default layout for the source's channel count;
    // output takes the requested rate, channel count and sample format.
    Converter(const SourceFormat& source, double inputRate, int rate, int channels, AVSampleFormat format)
        : m_channels(channels), m_bytes(av_get_bytes_per_sample(format)) {
        AVChannelLayout in{}, out{};
        av_channel_layout_default(&in, source.channels);
        av_channel_layout_default(&out, channels);
        SwrContext* context = nullptr;
        // The input rate is rounded to whole Hz before it reaches swresample.
        if (swr_alloc_set_opts2(&context, &out, format, rate, &in, AV_SAMPLE_FMT_FLT, int(std::lround(inputRate)), 0,
                                nullptr)
            >= 0) {
            m_context.reset(context);
            // Mono goes to every channel at full level and several channels fold into mono
            // as their mean, whatever the output format; swresample's own matrices would
            // lower mono by 3 dB and scale differently for integer and float output.
            const int ins = source.channels;
            // The matrix has one row per output channel and ins coefficients per row: stereo to
            // mono uses 0.5 and 0.5, mono to stereo 1.0 for each side. Other channel changes keep
            // swresample's default matrix.
            if (ins != channels && (ins == 1 || channels == 1)) {
                std::vector<double> matrix(size_t(ins) * size_t(channels), ins == 1 ? 1.0 : 1.0 / ins);
                swr_set_matrix(context, matrix.data(), ins);
            }
            // A failed init drops the context, so isValid turns false and renderTrack reports
            // invalid media.
            if (swr_init(context) < 0) {
                m_context.reset();
            }
        }
    }
    bool isValid() const { return m_context != nullptr; }
    // Appends the converted frames to out (bytes).
    void convert(const float* frames, int count, QByteArray* out) {
        // swr_get_out_samples bounds the frames this call can produce, counting what the resampler
        // still buffers.
        const int capacity = swr_get_out_samples(m_context.get(), count);
        if (capacity <= 0) {
            return;
        }
        const qsizetype at = out->size();
        // The buffer grows by the upper bound first and shrinks to the frames actually produced; a
        // negative result counts as none.
        out->resize(at + qsizetype(capacity) * m_channels * m_bytes);
        auto* dst = reinterpret_cast<uint8_t*>(out->data() + at);
        const auto* src = reinterpret_cast<const uint8_t*>(frames);
        // A null frames pointer asks swresample to drain what it still holds.
        const int got = swr_convert(m_context.get(), &dst, capacity, frames ? &src : nullptr, count);
        out->resize(at + qsizetype(std::max(got, 0)) * m_channels * m_bytes);
    }

private:
    platform::ffmpeg::ResamplePtr m_context;
    int m_channels;
    int m_bytes;
};

// The whole track at the output format, as bytes. Frames land where their edits place them;
// rounding drift between edits is absorbed by padding or trimming to the edit's end.
ResultCode renderTrack(const Track& track, int rate, int channels, AVSampleFormat format, QByteArray* out) {
    // Only a sound media with at least one sample can be rendered.
    const Media* media = track.media();
    if (!media || media->mediaType() != MediaType::Sound || media->sampleCount() == 0) {
        return Result::InvalidMedia;
    }
    const Movie* movie = track.movie();
    // Without a movie, edit times are read at a scale of 600.
    const TimeScale movieScale = movie ? movie->timeScale() : 600;
    const int frameBytes = av_get_bytes_per_sample(format) * channels;
    // Unsigned 8-bit silence is the midpoint 0x80; every other format uses zero bytes.
    const char silence = format == AV_SAMPLE_FMT_U8 ? char(0x80) : 0;
    EditScales scales{movieScale, media->timeScale()};
    ResultCode result = Result::NoError;
    std::vector<float> floats;
    QByteArray bytes;
    track.editList().forEach([&](const Edit& edit, TimeValue editStart) {
        if (result != Result::NoError) {
            return;
        }
        // Edit bounds become output frames: an edit starting at 600 in scale 600 begins at frame
        // 48000 for 48000 Hz output.
        const int64_t begin = int64_t(std::llround(double(editStart) * rate / movieScale));
        const int64_t end = int64_t(std::llround(double(editStart + edit.duration) * rate / movieScale));
        // Silence up to where this edit begins.
        const int64_t have = out->size() / frameBytes;
        // The previous edit can end a few frames off through rounding, so the output is padded or
        // cut to this edit's start.
        if (have < begin) {
            out->append(QByteArray(qsizetype(begin - have) * frameBytes, silence));
        } else if (have > begin) {
            out->truncate(qsizetype(begin) * frameBytes);
        }
        // Empty edits and edits with a rate of zero or below add only the silence padding below.
        if (!edit.isEmpty() && edit.rate > 0) {
            TimeValue mediaTime = edit.mediaTime;
            const TimeValue mediaEnd = edit.mediaTime + mediaUnitsForMovieUnits(edit.duration, edit.rate, scales);
            // The converter is built from the first run of the edit and reused for the rest of
            // that edit.
            std::unique_ptr<Converter> converter;
            int64_t index = media->sampleIndexAtTime(mediaTime);
            while (index >= 0 && mediaTime < mediaEnd && result == Result::NoError) {
                const int64_t runIndex = media->sampleTable().runIndexForSample(index);
                if (runIndex < 0) {
                    break;
                }
                const SampleRun& run = media->sampleTable().run(size_t(runIndex));
                SampleDescription sd;
                SourceFormat source;
                if (media->description(run.descriptionIndex, &sd) != Result::NoError || !describe(sd, &source)
                    || run.size != uint32_t(source.bytesPerSample * source.channels) || run.duration == 0) {
                    result = Result::InvalidMedia;
                    break;
                }
                if (!converter) {
                    // One sample per duration units gives the source rate: scale 44100 and
                    // duration 1 give 44100 Hz. Multiplying by the edit rate makes a 2x edit look
                    // like 88200 Hz input, so it yields half as many output frames.
                    const double sourceRate = double(media->timeScale()) / run.duration;
                    converter =
                        std::make_unique<Converter>(source, sourceRate * fromFixed(edit.rate), rate, channels, format);
                    if (!converter->isValid()) {
                        result = Result::InvalidMedia;
                        break;
                    }
                }
                const std::shared_ptr<Storage> storage = media->storageForDescription(run.descriptionIndex);
                const int64_t first = index - run.firstSample;
                const int64_t available = int64_t(run.count) - first;
                // The remaining media time is rounded up to whole samples: 1000 units left at
                // duration 3 asks for 334.
                const int64_t wanted = (mediaEnd - mediaTime + run.duration - 1) / run.duration;
                const int64_t count = std::min({available, wanted, kChunkFrames});
                bytes.resize(qsizetype(count) * run.size);
                if (!storage
                    || storage->read(run.offset + first * run.size, bytes.size(), bytes.data()) != Result::NoError) {
                    result = Result::IOError;
                    break;
                }
                floats.resize(size_t(count) * size_t(source.channels));
                // floats.size() is frames times channels, the sample count toFloat expects.
                toFloat(source, reinterpret_cast<const uint8_t*>(bytes.constData()), int64_t(floats.size()),
                        floats.data());
                converter->convert(floats.data(), int(count), out);
                index += count;
                mediaTime += count * run.duration;
                // Stops at the end of the media even if the edit asks for more; the padding below
                // fills the rest.
                if (index >= media->sampleCount()) {
                    break;
                }
            }
            if (converter) {
                // Draining the resampler keeps the last frames of the edit, which would otherwise
                // stay in its buffer.
                converter->convert(nullptr, 0, out); // what the resampler still holds
            }
        }
        // The output is padded or cut to the edit's end, so the next edit starts at its own frame.
        const int64_t now = out->size() / frameBytes;
        if (now < end) {
            out->append(QByteArray(qsizetype(end - now) * frameBytes, silence));
        } else if (now > end) {
            out->truncate(qsizetype(end) * frameBytes);
        }
    });
    return result;
}

} // namespace

// The rate comes from description 1, truncated to whole Hz; 0 when there is no media or no
// readable description.
int SoundMixer::sampleRate(const Track& track) {
    SampleDescription sd;
    if (!track.media() || track.media()->description(1, &sd) != Result::NoError) {
        return 0;
    }
    const std::optional<SoundDescription> d = SoundDescription::fromSampleDescription(sd);
    return d ? int(d->sampleRate) : 0;
}

ResultCode SoundMixer::trackSamples(const Track& track, int rate, int channels, std::vector<float>* out) {
    QByteArray bytes;
    const ResultCode rc = renderTrack(track, rate, channels, AV_SAMPLE_FMT_FLT, &bytes);
    // Whatever renderTrack produced is kept even on failure; the result code tells the caller
    // whether it is complete.
    out->assign(reinterpret_cast<const float*>(bytes.constData()),
                reinterpret_cast<const float*>(bytes.constData()) + bytes.size() / qsizetype(sizeof(float)));
    return rc;
}

ResultCode SoundMixer::waveformSamples(const Track& track, int rate, QByteArray* out) {
    const int own = sampleRate(track);
    // A rate below 8000 Hz, including 0 for a missing description, is refused.
    if (own < 8000) {
        return Result::InvalidMedia;
    }
    out->clear();
    // A rate of 0 or below means the track's own rate; the output is one 8-bit channel.
    return renderTrack(track, rate > 0 ? rate : own, 1, AV_SAMPLE_FMT_U8, out);
}

ResultCode SoundMixer::mix(const Movie& movie, TimeValue start, TimeValue duration, int rate, int channels,
                           std::vector<float>* out) {
    if (duration < 0 || start < 0 || rate <= 0 || channels <= 0) {
        return Result::ParameterError;
    }
    // The window uses the same rounding as renderTrack's edit bounds, so its first frame lines up
    // with the rendered tracks.
    const int64_t first = int64_t(std::llround(double(start) * rate / movie.timeScale()));
    const int64_t frames = int64_t(std::llround(double(start + duration) * rate / movie.timeScale())) - first;
    // The output starts as silence of exactly the window's length.
    out->assign(size_t(frames) * size_t(channels), 0.0f);
    std::vector<float> samples;
    for (int i = 1; i <= movie.trackCount(); ++i) {
        const Track* track = movie.track(i);
        if (!track->isEnabled() || track->mediaType() != MediaType::Sound) {
            continue;
        }
        // One failing track stops the whole mix, leaving out partly summed.
        if (ResultCode rc = trackSamples(*track, rate, channels, &samples); rc != Result::NoError) {
            return rc;
        }
        const float volume = float(track->volume());
        const size_t from = size_t(first) * size_t(channels);
        // Each track is rendered whole and only its part from first onward is added; a track that
        // ends early adds nothing after its end.
        for (size_t k = 0; k < out->size() && from + k < samples.size(); ++k) {
            (*out)[k] += samples[from + k] * volume;
        }
    }
    // Clamping comes after all tracks are summed, so loud overlaps saturate at ±1 instead of
    // wrapping.
    for (float& v : *out) {
        v = std::clamp(v, -1.0f, 1.0f);
    }
    return Result::NoError;
}

} // namespace moviekit
