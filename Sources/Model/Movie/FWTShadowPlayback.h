#pragma once
// The running playback of one shadow movie: the clock that moves the movie's time forward
// at rate 1, and, when the movie has sound, the audio output its sound is fed to a little
// ahead of the clock. While sound plays the clock follows what the output has played, so
// pictures keep with the sound; once the sound is over (or the output failed) the clock goes
// on with the time source alone.
#include "AudioOutput.h"
#include "MovieTypes.h"
#include "PlaybackClock.h"

#include <functional>
#include <memory>
#include <vector>

namespace moviekit {
class Movie;
}

class FWTShadowPlayback {
public:
    using TimeSource = moviekit::PlaybackClock::TimeSource;
    using OutputMaker = std::function<std::unique_ptr<platform::AudioOutput>()>;

    // How far ahead of the clock sound is handed to the output.
    static constexpr double SoundLeadSeconds = 0.2;

    // The time source of every shadow playback (tests step one by hand) and the maker of audio
    // outputs; empty restores the monotonic clock and the output the environment chooses.
    static void setTimeSource(TimeSource source);
    static TimeSource timeSource();
    static void setOutputMaker(OutputMaker maker);

    // Starts at the movie's current time, rate 1; the movie must outlive the playback.
    explicit FWTShadowPlayback(moviekit::Movie& movie);
    // Stops the output (a file output is completed).
    ~FWTShadowPlayback();
    FWTShadowPlayback(const FWTShadowPlayback&) = delete;
    FWTShadowPlayback& operator=(const FWTShadowPlayback&) = delete;

    // Advances: the movie takes the clock's time and sound is fed up to the lead. Answers
    // whether the clock still runs (it stops at the movie's end).
    bool task();
    // The movie jumped to `time` (a go-to while playing): the clock and the sound follow.
    void jumpTo(moviekit::TimeValue time);
    // Whether sound goes to an output.
    bool playsSound() const { return m_output != nullptr; }
    const platform::AudioOutput* output() const { return m_output.get(); }

private:
    void startSound();
    void feedSound();
    void endSound();
    int64_t frameForTime(moviekit::TimeValue time) const;

    moviekit::Movie& m_movie;
    moviekit::PlaybackClock m_clock;
    std::unique_ptr<platform::AudioOutput> m_output;
    std::vector<float> m_pcm; // the movie's whole sound, interleaved, from time 0
    int m_channels = 2;
    int m_rate = 0;
    int64_t m_fedFrames = 0;
};
