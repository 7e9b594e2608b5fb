/*
 * Drives one shadow movie: a PlaybackClock moves the movie's time, and when the movie has sound
 * the whole soundtrack is mixed once into memory and written to an audio output in slices just
 * ahead of the clock. A process-wide time source and output maker sit behind one mutex. The
 * constructor sets up sound before starting the clock, so the clock follows the output from the
 * first tick; task() then advances the movie and feeds the output.
 */
#include "FWTShadowPlayback.h"

#include "DXLog.h"

#include "AudioOutputFactory.h"
#include "Movie.h"
#include "SoundMixer.h"
#include "Track.h"

#include <QMutex>

#include <algorithm>

namespace {

struct Environment {
    QMutex lock;
    FWTShadowPlayback::TimeSource source;
    FWTShadowPlayback::OutputMaker maker;
};

Environment& environment() {
    static Environment e;
    return e;
}

constexpr int kDefaultSoundRate = 44100;

// The rate of the movie's first enabled sound track with media; 0 without sound.
int soundRateOf(const moviekit::Movie& movie) {
    // Tracks are numbered from 1; a rate outside 8000…192000 Hz falls back to 44100.
    for (int i = 1; i <= movie.trackCount(); ++i) {
        const moviekit::Track* track = movie.track(i);
        if (track->isEnabled() && track->mediaType() == moviekit::MediaType::Sound && track->duration() > 0) {
            const int rate = moviekit::SoundMixer::sampleRate(*track);
            return rate >= 8000 && rate <= 192000 ? rate : kDefaultSoundRate;
        }
    }
    return 0;
}

} // namespace

void FWTShadowPlayback::setTimeSource(TimeSource source) {
    QMutexLocker locker(&environment().lock);
    environment().source = std::move(source);
}

FWTShadowPlayback::TimeSource FWTShadowPlayback::timeSource() {
    QMutexLocker locker(&environment().lock);
    if (environment().source)
        return environment().source;
    return &moviekit::PlaybackClock::monotonicNanoseconds;
}

void FWTShadowPlayback::setOutputMaker(OutputMaker maker) {
    QMutexLocker locker(&environment().lock);
    environment().maker = std::move(maker);
}

FWTShadowPlayback::FWTShadowPlayback(moviekit::Movie& movie)
    : m_movie(movie), m_clock(movie.timeScale(), timeSource()) {
    m_clock.setDuration(movie.duration());
    m_clock.setTime(movie.currentTime());
    // startSound() may give the clock the output's pace, so it runs before start(); feedSound()
    // then hands on the first lead of sound.
    startSound();
    m_clock.start(1.0);
    feedSound();
}

FWTShadowPlayback::~FWTShadowPlayback() { endSound(); }

int64_t FWTShadowPlayback::frameForTime(moviekit::TimeValue time) const {
    // Widened to 128 bits so time × rate cannot overflow: time 300 at scale 600 and 44100 Hz gives
    // 22050. Negative times count as 0 and the result is capped at the end of m_pcm.
    const int64_t frame = int64_t(__int128(std::max<moviekit::TimeValue>(0, time)) * m_rate / m_movie.timeScale());
    return std::min<int64_t>(frame, int64_t(m_pcm.size()) / m_channels);
}

void FWTShadowPlayback::startSound() {
    // A rate of 0 leaves m_output null, which every other sound method checks first.
    m_rate = soundRateOf(m_movie);
    if (m_rate == 0)
        return;
    // The whole sound is mixed once, as an export does: ticks then only hand slices on.
    if (const moviekit::ResultCode error =
            moviekit::SoundMixer::mix(m_movie, 0, m_movie.duration(), m_rate, m_channels, &m_pcm);
        error != moviekit::Result::NoError) {
        DXLog(QStringLiteral("%s - The sound of the shadow movie could not be mixed (Error %d)."), __func__,
              int(error));
        m_pcm.clear();
        return;
    }
    OutputMaker maker;
    {
        QMutexLocker locker(&environment().lock);
        maker = environment().maker;
    }
    m_output = maker ? maker() : platform::AudioOutputFactory::create({}, timeSource());
    platform::Error error;
    // Any failure leaves the playback silent, the clock keeping its previous time source.
    if (!m_output || !m_output->open({m_rate, m_channels, platform::AudioFormat::SampleType::Int16}, &error)) {
        if (m_output)
            DXLog(QStringLiteral("%s - The shadow movie plays without sound: %@"), __func__,
                  error.localizedDescription());
        m_output.reset();
        m_pcm.clear();
        return;
    }
    m_fedFrames = frameForTime(m_movie.currentTime());
    // The clock follows what has been heard; its origin does not matter, only its pace.
    platform::AudioOutput* output = m_output.get();
    const int rate = m_rate;
    // Frames played become nanoseconds: 22050 at 44100 Hz is 500000000. The lambda keeps a raw
    // pointer, so endSound() detaches it before freeing the output.
    m_clock.setTimeSource([output, rate] { return int64_t(__int128(output->framesPlayed()) * 1000000000 / rate); });
}

void FWTShadowPlayback::endSound() {
    if (!m_output)
        return;
    // The clock leaves the output's pace while the output still answers.
    m_clock.setTimeSource(timeSource());
    platform::Error error;
    if (!m_output->stop(&error))
        DXLog(QStringLiteral("%s - The sound output could not be completed: %@"), __func__,
              error.localizedDescription());
    m_output.reset();
    m_pcm.clear();
}

void FWTShadowPlayback::feedSound() {
    if (!m_output)
        return;
    const int64_t total = int64_t(m_pcm.size()) / m_channels;
    // The lead in movie units: 0.2 s at scale 600 is 120.
    const moviekit::TimeValue lead = moviekit::TimeValue(SoundLeadSeconds * m_movie.timeScale());
    const int64_t until = std::min(total, frameForTime(m_clock.time() + lead));
    if (until > m_fedFrames) {
        platform::Error error;
        // Samples are interleaved, so the start is m_fedFrames × channels floats in.
        if (!m_output->writeFloat(m_pcm.data() + m_fedFrames * m_channels, until - m_fedFrames, &error)) {
            DXLog(QStringLiteral("%s - The sound output failed: %@"), __func__, error.localizedDescription());
            endSound();
            return;
        }
        m_fedFrames = until;
    }
    // All handed on and heard: the pictures go on without the sound's pace.
    if (m_fedFrames >= total && m_output->framesPlayed() >= m_output->framesWritten())
        endSound();
}

bool FWTShadowPlayback::task() {
    const bool running = m_clock.task();
    m_movie.setCurrentTime(m_clock.time());
    feedSound();
    return running;
}

void FWTShadowPlayback::jumpTo(moviekit::TimeValue time) {
    m_clock.setTime(time);
    // Only the feed position moves; the next feedSound() writes on from the new frame.
    if (m_output)
        m_fedFrames = frameForTime(m_clock.time());
}
