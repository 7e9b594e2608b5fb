#pragma once
// Plays one movie (the playback movie or the preview movie) against a clock: the movie's
// current time follows the sound that has been heard when the movie has sound and plays at
// normal speed, and the given clock otherwise. task() is the periodic service: it feeds the
// audio output ahead of the listener and moves the movie's current time.
//
// Main thread (the audio output belongs to the thread that opened it).
#include "AudioOutput.h"
#include "Movie.h"
#include "PlaybackClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FWTPreviewPlayer {
public:
    // Nanoseconds of a monotonic time line (null: the steady clock).
    using Clock = std::function<int64_t()>;
    static constexpr int SoundSampleRate = 48000;
    static constexpr int SoundChannels = 2;

    // The pictures come from `movie`, the sound from the enabled sound tracks of `soundMovie`
    // at the same times (null: no sound); `audio` may be null (no sound is played). Both
    // movies must outlive the player.
    FWTPreviewPlayer(moviekit::Movie* movie, moviekit::Movie* soundMovie, Clock clock,
                     std::unique_ptr<platform::AudioOutput> audio);
    ~FWTPreviewPlayer();

    moviekit::Movie* movie() const { return m_movie; }
    // 16.16 fixed point; 0 stops. Sound plays only at the normal rate.
    void setRate(int32_t fixedRate);
    int32_t rate() const { return m_rate; }
    bool isPlaying() const { return m_rate != 0; }
    void setTime(moviekit::TimeValue time);
    moviekit::TimeValue time() const;
    moviekit::TimeValue duration() const { return m_movie->duration(); }
    bool isAtEnd() const { return time() >= duration(); }
    // Feeds the sound ahead and moves the movie's current time to the clock's.
    void task();
    bool playsSound() const { return m_soundOpen; }
    platform::AudioOutput* audioOutput() const { return m_audio.get(); }

private:
    void feedSound();
    bool movieHasSound() const;
    int64_t soundNanoseconds() const;

    moviekit::Movie* m_movie;
    moviekit::Movie* m_soundMovie;
    Clock m_clock;
    std::unique_ptr<platform::AudioOutput> m_audio;
    moviekit::PlaybackClock m_playbackClock;
    int32_t m_rate = 0;
    bool m_soundOpen = false;
    // Sound is written up to this movie time; the played frames map back from there.
    moviekit::TimeValue m_soundFedTime = 0;
    std::vector<float> m_mixBuffer;
};
