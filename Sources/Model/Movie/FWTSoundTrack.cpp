/*
 * Builds a sound track's waveform: it reads the sample rate from the track's first sound
 * description, has the mixer render the whole track as unsigned 8-bit mono, then reduces that to
 * PointsPerFrame min/max pairs per movie frame. reduceWaveform() smooths each point toward its
 * stretch's extremes and reshapes the result so quiet passages stay visible. isExtractingSoundWave
 * is true for the whole extraction, and a failed reduction clears the stored waveform.
 */
#include "FWTSoundTrack.h"

#include "FWTMovie.h"

#include "Media.h"
#include "SoundDescription.h"
#include "SoundMixer.h"
#include "Track.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr int16_t kErrNoSampleRate = moviekit::Result::InvalidMedia; // -2008
constexpr int16_t kErrMemory = moviekit::Result::MemoryFull;         // -108
constexpr int kMinimumSampleRate = 8000;
constexpr double kSmoothing = 0.2;
constexpr double kShapeSpan = 34.0;
constexpr double kQuarterTurn = 1.57079;

// The sine applied six times: flattens the loud end so that quiet passages still show.
double shapeCurve(double x) {
    for (int i = 0; i < 6; ++i)
        x = std::sin(x);
    return x;
}

// Maps a byte's distance from the middle 128 through shapeCurve, scaled so the peak lands on
// kQuarterTurn: the peak gives 128 ± 19 and half the peak 128 ± 17, so quiet parts gain most. No
// peak means silence, drawn at 128.
uint8_t shapeByte(uint8_t b, int peak) {
    const int d = int(b) - 128;
    if (peak <= 0 || d == 0)
        return 128;
    const int v = int(kShapeSpan * shapeCurve(double(std::abs(d)) / peak * kQuarterTurn));
    return uint8_t(d > 0 ? 128 + v : 128 - v);
}

} // namespace

FWTSoundTrack::FWTSoundTrack() : FWTMovieTrack(moviekit::MediaType::Sound) {}

void FWTSoundTrack::setIsExtractingSoundWave(bool extracting) {
    // Notifications go out only on a real change.
    if (extracting == m_isExtractingSoundWave)
        return;
    willChange(QStringLiteral("isExtractingSoundWave"));
    m_isExtractingSoundWave = extracting;
    didChange(QStringLiteral("isExtractingSoundWave"));
}

void FWTSoundTrack::reportError(long code, const char* text) const {
    std::fprintf(stderr, "error: %ld", code);
    std::fprintf(stderr, " %s self=%#x\n", text, unsigned(quintptr(this)));
}

int16_t FWTSoundTrack::reduceWaveform(const QByteArray& samples, double pointsPerSample, QByteArray* min,
                                      QByteArray* max) {
    min->clear();
    max->clear();
    // NaN, negative or above INT_MAX point counts fail as memory errors; both outputs are empty on
    // every failure.
    const double wanted = std::floor(double(samples.size()) * pointsPerSample);
    if (!(wanted >= 0) || wanted > double(INT_MAX))
        return kErrMemory;
    const qsizetype count = qsizetype(wanted);
    try {
        min->fill(char(0), count);
        max->fill(char(0), count);
    } catch (const std::bad_alloc&) {
        min->clear();
        max->clear();
        return kErrMemory;
    }
    if (count == 0)
        return 0;

    auto* lo = reinterpret_cast<uint8_t*>(min->data());
    auto* hi = reinterpret_cast<uint8_t*>(max->data());
    const auto* in = reinterpret_cast<const uint8_t*>(samples.constData());
    int runMin = 255;
    int runMax = 0;
    int overallMin = 255;
    int overallMax = 0;
    qsizetype lastPoint = -1;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // p is the point sample i falls in; a sample that opens a new point closes the previous
        // run. Example: at 0.25 points per sample, samples 4, 8, … open points 1, 2, …
        const qsizetype p = qsizetype(double(i) * pointsPerSample);
        if (p > lastPoint && p < count) {
            if (p == 0) {
                lo[0] = 128;
                hi[0] = 128;
            } else {
                // Each point moves a fifth of the way from the previous one toward its run's
                // extreme: 128 toward a minimum of 78 gives 118.
                lo[p] = uint8_t(lo[p - 1] + kSmoothing * (runMin - lo[p - 1]));
                hi[p] = uint8_t(hi[p - 1] + kSmoothing * (runMax - hi[p - 1]));
                overallMin = std::min(overallMin, int(lo[p]));
                overallMax = std::max(overallMax, int(hi[p]));
            }
            runMin = 255;
            runMax = 0;
            lastPoint = p;
        } else {
            runMin = std::min(runMin, int(in[i]));
            runMax = std::max(runMax, int(in[i]));
        }
    }

    // peak is the widest excursion from 128 among the smoothed points, which sets the scale for
    // shapeByte().
    const int peak = std::max(128 - overallMin, overallMax - 128);
    for (qsizetype p = 0; p < count; ++p) {
        // A stretch shorter than a period of a low tone can lie wholly above or below the
        // middle; the drawn span still reaches the middle line.
        lo[p] = std::min<uint8_t>(shapeByte(lo[p], peak), 128);
        hi[p] = std::max<uint8_t>(shapeByte(hi[p], peak), 128);
        // A flat point still gets a span of one, so something is drawn.
        if (hi[p] == lo[p])
            hi[p] = uint8_t(hi[p] + 1);
    }
    return 0;
}

int16_t FWTSoundTrack::extractSoundGraph() {
    moviekit::Track* track = theTrack();
    if (!track)
        return 0;
    // From here every return goes through finish(), which clears the flag again.
    setIsExtractingSoundWave(true);
    int16_t error = 0;
    const auto finish = [&](int16_t code) {
        setIsExtractingSoundWave(false);
        return code;
    };

    // The sample rate of the first sound description, whatever its layout (versions 0 and 1
    // keep it as 16.16, version 2 as a double).
    moviekit::SampleDescription description;
    const bool described = track->media() && track->media()->description(1, &description) == moviekit::Result::NoError;
    const auto sound = described ? moviekit::SoundDescription::fromSampleDescription(description)
                                 : std::optional<moviekit::SoundDescription>();
    if (!sound) {
        error = moviekit::Result::InvalidSampleDescription;
        reportError(error, "Unable to extract QTSoundDescriptionGetProperty");
        return finish(error);
    }
    const double rate = std::trunc(sound->sampleRate);
    // The negated test also rejects a NaN rate.
    if (!(rate >= kMinimumSampleRate)) {
        reportError(kErrNoSampleRate, "Can't extract SampleRate from Track");
        return finish(kErrNoSampleRate);
    }

    // The whole track as unsigned 8-bit mono at its own rate.
    QByteArray samples;
    error = moviekit::SoundMixer::waveformSamples(*track, int(rate), &samples);
    if (error != 0) {
        reportError(error, "Can't extract wave form");
        return finish(error);
    }

    const FWTMovie* movie = theStopMotionMovie();
    // Without a movie the rate is 0, so no points are made and an empty waveform counts as
    // success.
    const double frameRate = movie ? double(movie->movieFrameRate()) : 0.0;
    // Points per sample = frames per second ÷ samples per second × points per frame.
    const double pointsPerSample = frameRate * (1.0 / rate) * PointsPerFrame;
    QByteArray min;
    QByteArray max;
    error = reduceWaveform(samples, pointsPerSample, &min, &max);
    if (error != 0) {
        // The old waveform is gone with the failed allocation.
        m_soundDataMin.clear();
        m_soundDataMax.clear();
        m_soundDataSize = 0;
        reportError(error, "Can't allocate memory for min buffer");
        return finish(error);
    }
    m_soundDataMin = std::move(min);
    m_soundDataMax = std::move(max);
    m_soundDataSize = int32_t(m_soundDataMin.size());
    return finish(0);
}

void FWTSoundTrack::setupWithUserDataDictionary(const QVariantMap& dictionary, moviekit::Movie* movie) {
    FWTMovieTrack::setupWithUserDataDictionary(dictionary, movie);
    extractSoundGraph();
}

void FWTSoundTrack::postTrackImport() {
    extractSoundGraph();
    if (playbackEnabled())
        updateShadowTrack();
    else
        setPlaybackEnabled(true); // rebuilds the shadow track and posts "Track enabled"
}
