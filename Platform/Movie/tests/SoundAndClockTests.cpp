// Sound: PCM of edited tracks, mixing, the 8-bit mono waveform source; the playback clock
// with a hand-stepped time source.
#include "MovieTestSupport.h"
#include "PlaybackClock.h"
#include "SoundDescription.h"
#include "SoundMixer.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>

using namespace moviekit;

namespace {

// A sound track of `seconds` of a constant 16-bit value per channel at `rate`.
Track* addConstantSound(Movie& movie, int rate, int channels, double seconds, int16_t value) {
    Track* track = movie.newTrack(QSizeF(), 1.0);
    track->newMedia(MediaType::Sound, rate);
    const int frames = int(seconds * rate);
    QByteArray bytes(frames * channels * 2, Qt::Uninitialized);
    for (int i = 0; i < frames * channels; ++i) {
        qToLittleEndian<int16_t>(value, bytes.data() + 2 * i);
    }
    TimeValue at = 0;
    track->media()->addSample(bytes.constData(), bytes.size(), 1, frames,
                              SoundDescription::pcm16LittleEndian(uint32_t(channels), rate).toSampleDescription(), 0,
                              &at);
    track->insertMedia(0, at, frames);
    return track;
}

} // namespace

TEST(Sound, WaveformIsUnsignedMonoAtTheAskedRate) {
    std::unique_ptr<Movie> movie = Movie::newMovie(600);
    // Half of full scale: 8-bit unsigned puts it at 128 + 64.
    Track* track = addConstantSound(*movie, 8000, 2, 1.0, 16384);
    QByteArray wave;
    ASSERT_EQ(SoundMixer::waveformSamples(*track, 0, &wave), Result::NoError);
    EXPECT_EQ(wave.size(), 8000);
    EXPECT_NEAR(uint8_t(wave[4000]), 192, 1);
    ASSERT_EQ(SoundMixer::waveformSamples(*track, 11025, &wave), Result::NoError);
    EXPECT_EQ(wave.size(), 11025);
    EXPECT_NEAR(uint8_t(wave[5000]), 192, 1);

    // An empty segment of 0.5 s in front shifts the sound and is silence (128).
    track->insertEmptySegment(0, 300);
    ASSERT_EQ(SoundMixer::waveformSamples(*track, 8000, &wave), Result::NoError);
    EXPECT_EQ(wave.size(), 12000);
    EXPECT_EQ(uint8_t(wave[100]), 128);
    EXPECT_NEAR(uint8_t(wave[8000]), 192, 1);

    // Below 8000 Hz there is no waveform.
    Track* low = addConstantSound(*movie, 4000, 1, 0.1, 0);
    EXPECT_EQ(SoundMixer::waveformSamples(*low, 0, &wave), Result::InvalidMedia);
}

TEST(Sound, MixAddsEnabledTracksByVolumeAndClips) {
    std::unique_ptr<Movie> movie = Movie::newMovie(600);
    addConstantSound(*movie, 8000, 1, 1.0, 8192);             // 0.25
    Track* b = addConstantSound(*movie, 8000, 2, 0.5, 16384); // 0.5, first half second only
    b->setVolume(0.5);
    std::vector<float> pcm;
    ASSERT_EQ(SoundMixer::mix(*movie, 0, 600, 8000, 2, &pcm), Result::NoError);
    ASSERT_EQ(pcm.size(), 16000u);
    EXPECT_NEAR(pcm[2 * 1000], 0.25f + 0.25f, 0.01); // a (mono spread to both) + b at half volume
    EXPECT_NEAR(pcm[2 * 6000 + 1], 0.25f, 0.01);     // b has ended
    // A range, and a disabled track left out.
    b->setEnabled(false);
    ASSERT_EQ(SoundMixer::mix(*movie, 300, 150, 8000, 1, &pcm), Result::NoError);
    ASSERT_EQ(pcm.size(), 2000u);
    EXPECT_NEAR(pcm[10], 0.25f, 0.01);
    // Loud tracks clip at full scale.
    b->setEnabled(true);
    b->setVolume(4.0);
    ASSERT_EQ(SoundMixer::mix(*movie, 0, 60, 8000, 1, &pcm), Result::NoError);
    EXPECT_FLOAT_EQ(pcm[0], 1.0f);
    // A video track is not sound.
    Track* video = movietest::addVideoTrack(*movie, 2, 2);
    std::vector<float> none;
    EXPECT_EQ(SoundMixer::trackSamples(*video, 8000, 1, &none), Result::InvalidMedia);
}

TEST(PlaybackClock, AdvancesAtItsRateAndLoops) {
    int64_t now = 0;
    PlaybackClock clock(2500, [&] { return now; });
    clock.setDuration(2500); // one second
    std::vector<TimeValue> drawn;
    clock.setDraw([&](TimeValue t) { drawn.push_back(t); });
    EXPECT_FALSE(clock.task());
    EXPECT_EQ(drawn, std::vector<TimeValue>{0});

    clock.start();
    now += 400'000'000; // 0.4 s
    EXPECT_TRUE(clock.task());
    EXPECT_EQ(clock.time(), 1000);
    EXPECT_TRUE(clock.task()); // nothing moved: no second draw
    EXPECT_EQ(drawn.size(), 2u);

    clock.setRate(-0.5);
    now += 400'000'000;
    EXPECT_EQ(clock.time(), 500);
    clock.stop();
    now += 1'000'000'000;
    EXPECT_EQ(clock.time(), 500);

    // Without a loop the clock stops at the end.
    clock.start(2.0);
    now += 1'000'000'000;
    EXPECT_FALSE(clock.task());
    EXPECT_EQ(clock.time(), 2500);
    EXPECT_EQ(drawn.back(), 2500);

    // Looping wraps; back and forth turns round.
    clock.setLoopMode(PlaybackClock::LoopMode::Loop);
    clock.setTime(2000);
    clock.start();
    now += 300'000'000;
    EXPECT_TRUE(clock.task());
    EXPECT_EQ(clock.time(), 250);
    clock.setLoopMode(PlaybackClock::LoopMode::BackAndForth);
    clock.setTime(2400);
    now += 200'000'000;
    EXPECT_TRUE(clock.task());
    EXPECT_EQ(clock.time(), 2100);
    EXPECT_LT(clock.rate(), 0);
}
