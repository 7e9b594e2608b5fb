/*
 * Drives a movie's current time from a PlaybackClock whose time source switches between the given
 * clock and the count of audio frames played. setRate closes any open sound and reapplies the
 * rate. At exactly 1.0, with an audio output and an enabled sound track, it opens the output and
 * hands the clock over to the sound. feedSound then writes mixed samples up to 250 ms ahead of the
 * clock, and task() calls it before moving the movie to the clock's time.
 */
#include "FWTPreviewPlayer.h"

#include "SoundMixer.h"
#include "Track.h"

#include <algorithm>

namespace {

// 1.0 in 16.16 fixed point; this is the only rate at which setRate opens the sound.
constexpr int32_t FixedOne = 0x10000;
// How far the sound is written ahead of what has been heard.
constexpr int64_t SoundLeadNanoseconds = 250'000'000;

} // namespace

FWTPreviewPlayer::FWTPreviewPlayer(moviekit::Movie* movie, moviekit::Movie* soundMovie, Clock clock,
                                   std::unique_ptr<platform::AudioOutput> audio)
    : m_movie(movie), m_soundMovie(soundMovie),
      m_clock(clock ? std::move(clock) : Clock(&platform::AudioOutput::steadyNanoseconds)), m_audio(std::move(audio)),
      m_playbackClock(movie->timeScale(), m_clock) {
    m_playbackClock.setDuration(movie->duration());
}

FWTPreviewPlayer::~FWTPreviewPlayer() {
    if (m_audio)
        m_audio->stop();
}

bool FWTPreviewPlayer::movieHasSound() const {
    if (!m_soundMovie)
        return false;
    // Track indices run from 1 to trackCount inclusive; the first enabled sound track is enough.
    for (int i = 1; i <= m_soundMovie->trackCount(); ++i) {
        const moviekit::Track* track = m_soundMovie->track(i);
        if (track->isEnabled() && track->mediaType() == moviekit::MediaType::Sound)
            return true;
    }
    return false;
}

// Frames heard, converted to nanoseconds at 48 kHz: 24000 frames give 500'000'000 ns. This is only
// used as the clock source after a successful open, so m_audio is non-null then.
int64_t FWTPreviewPlayer::soundNanoseconds() const { return m_audio->framesPlayed() * 1'000'000'000 / SoundSampleRate; }

void FWTPreviewPlayer::setRate(int32_t fixedRate) {
    // Read before the clock changes source, so playback resumes at the same movie time.
    const moviekit::TimeValue now = time();
    if (m_soundOpen) {
        // The clock goes back to the given one: the sound's position stops with the sound.
        m_audio->stop();
        m_soundOpen = false;
        m_playbackClock.setTimeSource(m_clock);
    }
    m_rate = fixedRate;
    m_movie->setRate(fixedRate);
    m_playbackClock.setDuration(m_movie->duration());
    m_playbackClock.setTime(now);
    if (fixedRate == FixedOne && m_audio && movieHasSound()) {
        const platform::AudioFormat format{SoundSampleRate, SoundChannels, platform::AudioFormat::SampleType::Float32};
        platform::Error error;
        if (m_audio->open(format, &error)) {
            m_soundOpen = true;
            m_soundFedTime = now;
            // Picture follows the sound that has been heard.
            m_playbackClock.setTimeSource([this] { return soundNanoseconds(); });
            m_playbackClock.setTime(now);
            feedSound();
        } else {
            qInfo("Playback without sound: %s", qPrintable(error.localizedDescription()));
        }
    }
    // Applied last, after the source is settled: 0x8000 gives 0.5 and 0x10000 gives 1.0.
    m_playbackClock.setRate(double(fixedRate) / FixedOne);
}

void FWTPreviewPlayer::setTime(moviekit::TimeValue time) {
    m_playbackClock.setTime(time);
    if (m_soundOpen)
        m_soundFedTime = std::clamp<moviekit::TimeValue>(time, 0, duration());
    m_movie->setCurrentTime(m_playbackClock.time());
}

moviekit::TimeValue FWTPreviewPlayer::time() const { return m_playbackClock.time(); }

void FWTPreviewPlayer::feedSound() {
    if (!m_soundOpen)
        return;
    const moviekit::TimeScale scale = m_movie->timeScale();
    // 250 ms in movie units: at a time scale of 600 this adds 150.
    const moviekit::TimeValue ahead = time() + moviekit::TimeValue(SoundLeadNanoseconds * scale / 1'000'000'000);
    const moviekit::TimeValue until = std::min(duration(), ahead);
    if (until <= m_soundFedTime)
        return;
    // Whole sample frames for the stretch, counted from the movie's start so no rounding
    // accumulates from one stretch to the next.
    const int64_t firstFrame = m_soundFedTime * SoundSampleRate / scale;
    const int64_t lastFrame = until * SoundSampleRate / scale;
    if (lastFrame <= firstFrame)
        return;
    m_mixBuffer.clear();
    // A non-zero mix result empties the buffer, and the resize below then fills it with silence,
    // so the output still advances by the full stretch.
    if (moviekit::SoundMixer::mix(*m_soundMovie, m_soundFedTime, until - m_soundFedTime, SoundSampleRate, SoundChannels,
                                  &m_mixBuffer)
        != 0)
        m_mixBuffer.clear();
    // Pads or truncates the buffer to exactly frames × 2 channels, whatever the mixer produced.
    m_mixBuffer.resize(size_t(lastFrame - firstFrame) * SoundChannels, 0.0f);
    platform::Error error;
    if (!m_audio->writeFloat(m_mixBuffer.data(), lastFrame - firstFrame, &error))
        qInfo("Sound not written: %s", qPrintable(error.localizedDescription()));
    // Advanced even when the write failed, so the same stretch is never written twice.
    m_soundFedTime = until;
}

void FWTPreviewPlayer::task() {
    // Sound is fed first, and then the picture is moved to the clock's time.
    feedSound();
    m_movie->setCurrentTime(time());
}
