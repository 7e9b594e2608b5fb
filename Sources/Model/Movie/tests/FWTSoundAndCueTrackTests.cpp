// The soundtrack's waveform and the cue-video track's blend alpha, stored state and frame lead.
#include "FWTMovieTestSupport.h"
#include "FWTMovieTexture.h"

#include "FWTCueVideoTrack.h"
#include "FWTMovieConstants.h"
#include "FWTSoundTrack.h"

#include "ImageDescription.h"
#include "Media.h"
#include "SoundDescription.h"

#include <QFile>

#include <cmath>

using namespace fwtest;
using moviekit::MediaType::Sound;
using moviekit::MediaType::Video;

namespace {

// Signed 16-bit little-endian mono PCM: a sine of `amplitude` (0..1) at `frequency`, or silence.
QByteArray pcm16(int rate, double seconds, double amplitude, double frequency = 440.0) {
    // The sample count is the rounded product of rate and duration, so 44100 Hz for 10.0 s gives
    // 441000 samples and a buffer of 882000 bytes.
    const int count = int(std::lround(rate * seconds));
    QByteArray bytes(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        // The sine is scaled to at most 32767 times the amplitude and rounded into a signed 16-bit
        // value; an amplitude of 0 makes every sample 0, which is the silence case.
        const auto v = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        // The low byte is written first and the high byte second, so v = -1 is stored as 0xff 0xff
        // and v = 256 as 0x00 0x01.
        bytes[2 * i] = char(v & 0xff);
        bytes[2 * i + 1] = char((v >> 8) & 0xff);
    }
    return bytes;
}

// A movie in memory with one sound track of that sound.
std::unique_ptr<moviekit::Movie> soundMovie(int rate, double seconds, double amplitude, double frequency = 440.0) {
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* track = movie->newTrack(QSizeF(), 1.0);
    // The media is given the sample rate, and the count passed below is in samples.
    moviekit::Media* media = track->newMedia(Sound, rate);
    const QByteArray bytes = pcm16(rate, seconds, amplitude, frequency);
    moviekit::TimeValue at = 0;
    // Two bytes make one mono 16-bit sample, so the sample count is half the byte count.
    const int64_t count = bytes.size() / 2;
    // The whole buffer goes in as one call that covers `count` samples, and `at` receives the
    // media time where they landed; EXPECT lets the helper go on and return the movie even if this
    // fails.
    EXPECT_EQ(media->addSample(bytes.constData(), bytes.size(), 1, count,
                               moviekit::SoundDescription::pcm16LittleEndian(1, rate).toSampleDescription(), 0, &at),
              0);
    // The track is given the media from `at` onward, `count` units long, starting at track time 0.
    EXPECT_EQ(track->insertMedia(0, at, count), 0);
    return movie;
}

// A movie in memory with one raw video track of `frames` frames at 10 fps.
std::unique_ptr<moviekit::Movie> videoMovie(int frames) {
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* track = movie->newTrack(QSizeF(4, 4), 0);
    moviekit::Media* media = track->newMedia(Video, 600);
    // -1 means no sample has been added yet, so only the first sample's time is kept; the insert
    // below starts there.
    moviekit::TimeValue first = -1;
    for (int i = 0; i < frames; ++i) {
        moviekit::TimeValue t = 0;
        // Each frame is 60 units of the 600-unit media, which is 0.1 s; frame i is filled with the
        // value 10 * i as a uint8_t.
        media->addSample(solidFrameBytes(4, 4, uint8_t(10 * i), 2, 3), 60,
                         moviekit::ImageDescription::rawARGB(4, 4).toSampleDescription(), 0, &t);
        if (first < 0)
            first = t;
    }
    // Unlike soundMovie, the results of addSample and insertMedia are not checked here; for 5
    // frames the insert covers 300 units, which is 0.5 s.
    track->insertMedia(0, first, 60 * frames);
    return movie;
}

class SoundAndCue : public ::testing::Test {
protected:
    // ASSERT inside a void helper returns only from the helper, so a test that calls open keeps
    // running after a failure here.
    void open(unsigned frameRate) {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, frameRate), artifacts() + "/t.mov", false), 0);
        ASSERT_EQ(doc.capture(0), 0);
    }
    FWTSoundTrack* newSoundTrack() {
        // dynamic_cast gives null when the role builds a different class, and the callers assert
        // on that.
        return dynamic_cast<FWTSoundTrack*>(doc.movie.createTrackForRole(FWTMovieTrack::SoundTrackRole, Sound, true));
    }
    FWTCueVideoTrack* newCueTrack() {
        return dynamic_cast<FWTCueVideoTrack*>(doc.movie.createTrackForRole(FWTMovieTrack::CueVideoRole, Video, true));
    }

    Document doc;
};

// Each waveform point must sit around the centre byte 128: the minimum is at or below it and the
// maximum at or above it, both within 19 of it (the maximum may reach 148), and the maximum is
// always at least one above the minimum.
void expectWaveformShape(const FWTSoundTrack& track) {
    const QByteArray& lo = track.getSoundDataMin();
    const QByteArray& hi = track.getSoundDataMax();
    ASSERT_EQ(lo.size(), track.getSoundDataSize());
    ASSERT_EQ(hi.size(), track.getSoundDataSize());
    for (int p = 0; p < lo.size(); ++p) {
        // The bytes are read as uint8_t because QByteArray elements are char, and a char may be
        // signed.
        const int a = uint8_t(lo[p]);
        const int b = uint8_t(hi[p]);
        ASSERT_LE(a, 128) << p;
        ASSERT_GE(b, 128) << p;
        ASSERT_GE(a, 128 - 19) << p;
        ASSERT_LE(b, 128 + 19 + 1) << p;
        ASSERT_GE(b, a + 1) << p;
    }
}

} // namespace

TEST(SoundWaveform, ReductionOfAShortRun) {
    // Four samples per point. The sample that starts a point writes it from the extremes
    // gathered since the last one and is itself dropped; samples after the last point are
    // never written; the extremes move only a fifth of the way each point.
    const uint8_t in[] = {0, 28, 128, 228, 0, 128, 128, 128, 0, 118, 138, 128, 0, 128, 128, 128, 0, 0, 255, 0};
    QByteArray lo;
    QByteArray hi;
    // Twenty samples at 0.25 points per sample give the five points the expectations hold.
    ASSERT_EQ(FWTSoundTrack::reduceWaveform(QByteArray(reinterpret_cast<const char*>(in), sizeof in), 0.25, &lo, &hi),
              0);
    // Before shaping: minima 128 108 112 113 116, maxima 128 148 144 142 139; peak 20.
    EXPECT_EQ(lo, QByteArray::fromHex("806d6d6d6e"));
    EXPECT_EQ(hi, QByteArray::fromHex("8193939392"));
}

TEST(SoundWaveform, EdgeInputs) {
    // The outputs start out non-empty, so the checks show that they are cleared and not just left
    // alone.
    QByteArray lo("old");
    QByteArray hi("old");
    EXPECT_EQ(FWTSoundTrack::reduceWaveform(QByteArray(), 0.25, &lo, &hi), 0);
    EXPECT_TRUE(lo.isEmpty());
    EXPECT_TRUE(hi.isEmpty());
    // A point count past what an array can hold is refused, not attempted.
    EXPECT_EQ(FWTSoundTrack::reduceWaveform(QByteArray(16, char(128)), 1e12, &lo, &hi), -108);
    EXPECT_TRUE(lo.isEmpty());
    EXPECT_TRUE(hi.isEmpty());
}

TEST_F(SoundAndCue, WaveformOfASineAndOfSilence) {
    // The points are 50 per movie frame in each case: 10 s at 25 fps is 250 frames and 12500
    // points, 2 s at 12 fps is 24 frames and 1200 points, and 1 s at 25 fps is 25 frames and 1250
    // points.
    struct Case {
        unsigned frameRate;
        int sampleRate;
        double seconds;
        double amplitude;
        int points;
    } cases[] = {
        {25, 44100, 10.0, 0.8, 12500}, // 50 points per frame
        {12, 22050, 2.0, 0.3, 1200},
        {25, 48000, 1.0, 0.0, 1250}, // silence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz at " << c.frameRate << " fps");
        Document d;
        // Each case has its own Document and a file named after its sample rate.
        ASSERT_EQ(d.movie.createQTMovieWithSettings(preset(64, 48, c.frameRate),
                                                    artifacts() + QStringLiteral("/w%1.mov").arg(c.sampleRate), false),
                  0);
        auto* track = dynamic_cast<FWTSoundTrack*>(d.movie.createTrackForRole(5, Sound, true));
        ASSERT_NE(track, nullptr);
        // 2 500 Hz: every point's stretch of samples holds whole periods.
        auto source = soundMovie(c.sampleRate, c.seconds, c.amplitude, 2500.0);
        ASSERT_EQ(track->importFromMovie(source.get(), false), 0);
        // The extraction has finished by the time the import returns, so the size can be checked
        // straight away.
        EXPECT_FALSE(track->isExtractingSoundWave());
        EXPECT_EQ(track->getSoundDataSize(), c.points);
        expectWaveformShape(*track);
        const auto lo = track->getSoundDataMin();
        const auto hi = track->getSoundDataMax();
        if (c.amplitude == 0) {
            // For silence the minimum is 128 and the maximum 129, one above it, as
            // expectWaveformShape requires.
            EXPECT_EQ(lo, QByteArray(c.points, char(128)));
            EXPECT_EQ(hi, QByteArray(c.points, char(129)));
        } else {
            // A steady tone: once the smoothing has caught up every point is at the peak.
            for (int p = 10; p < c.points; ++p) {
                ASSERT_EQ(uint8_t(lo[p]), 128 - 19) << p;
                ASSERT_EQ(uint8_t(hi[p]), 128 + 19) << p;
            }
        }
    }
}

TEST_F(SoundAndCue, LowSampleRateImportsWithoutWaveform) {
    open(25);
    FWTSoundTrack* track = newSoundTrack();
    ASSERT_NE(track, nullptr);
    // A 6000 Hz source gets no waveform, but the import must still succeed.
    auto source = soundMovie(6000, 1.0, 0.5);
    testing::internal::CaptureStderr();
    ASSERT_EQ(track->importFromMovie(source.get(), false), 0) << "the track still imports";
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the start of the message is matched, because the pointer value that follows 0x changes
    // from run to run.
    EXPECT_NE(err.find("error: -2008 Can't extract SampleRate from Track self=0x"), std::string::npos) << err;
    EXPECT_NE(track->theTrack(), nullptr);
    EXPECT_EQ(track->getSoundDataSize(), 0);
    // Asking again gives the same -2008 and still leaves no points.
    EXPECT_EQ(track->extractSoundGraph(), -2008);
    EXPECT_FALSE(track->isExtractingSoundWave());
    // Without a toolbox track there is nothing to do and nothing wrong.
    FWTSoundTrack bare;
    EXPECT_EQ(bare.extractSoundGraph(), 0);
}

TEST_F(SoundAndCue, ImportSwitchesPlaybackOn) {
    open(25);
    FWTSoundTrack* track = newSoundTrack();
    ASSERT_NE(track, nullptr);
    // Playback is switched off first so that the import's switching it back on can be seen.
    track->setPlaybackEnabled(false);
    auto source = soundMovie(44100, 0.5, 0.5);
    ASSERT_EQ(track->importFromMovie(source.get(), false), 0);
    EXPECT_TRUE(track->playbackEnabled());
    EXPECT_TRUE(doc.movie.hasSoundTrack());
}

TEST_F(SoundAndCue, AWaveFileImportsAsTheSoundtrack) {
    open(25);
    // A hand-made RIFF file: FFmpeg reads it, not our own writer.
    const QByteArray pcm = pcm16(16000, 1.0, 0.5);
    // The header is 44 bytes; the RIFF size counts everything after that field, so it is 36 plus
    // the data: 4 for "WAVE", 24 for the fmt chunk and 8 for the data chunk header.
    QByteArray wav("RIFF");
    // The value is written least significant byte first, as RIFF needs.
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto le16 = [&](uint16_t v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    le32(uint32_t(36 + pcm.size()));
    wav.append("WAVEfmt ");
    // The fmt chunk is 16 bytes: format 1 (PCM), 1 channel, 16000 Hz, 32000 bytes per second
    // (16000 times 2 bytes), a block of 2 bytes and 16 bits per sample.
    le32(16);
    le16(1);
    le16(1);
    le32(16000);
    le32(32000);
    le16(2);
    le16(16);
    wav.append("data");
    le32(uint32_t(pcm.size()));
    wav.append(pcm);
    const QString path = artifacts() + "/tone.wav";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    file.close();

    ASSERT_EQ(doc.movie.importMediaFromFilePath(path, FWTMovieTrack::SoundTrackRole, 0, false, false), 0);
    auto* track = dynamic_cast<FWTSoundTrack*>(doc.movie.firstTrackForRole(FWTMovieTrack::SoundTrackRole));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->originalMediaFilePath(), path);
    // One second at 25 fps with 50 points per frame gives 1250 points.
    EXPECT_EQ(track->getSoundDataSize(), 1250);
    expectWaveformShape(*track);
}

TEST_F(SoundAndCue, TheWaveformIsRebuiltWhenTheProjectOpens) {
    const QString path = artifacts() + "/saved.mov";
    QByteArray lo;
    QByteArray hi;
    {
        Document d;
        ASSERT_EQ(d.movie.createQTMovieWithSettings(preset(64, 48, 25), path, false), 0);
        ASSERT_EQ(d.capture(0), 0);
        auto* track = dynamic_cast<FWTSoundTrack*>(d.movie.createTrackForRole(5, Sound, true));
        ASSERT_NE(track, nullptr);
        auto source = soundMovie(44100, 2.0, 0.5);
        ASSERT_EQ(track->importFromMovie(source.get(), false), 0);
        lo = track->getSoundDataMin();
        hi = track->getSoundDataMax();
        // Two seconds at 25 fps is 50 frames, and 50 frames times 50 points is 2500.
        ASSERT_EQ(lo.size(), 2500);
        ASSERT_EQ(d.movie.updateMovieStorage(), 0);
    }

    Document reopened;
    ASSERT_EQ(reopened.movie.openDocumentAtFilePath(path), 0);
    auto* again = dynamic_cast<FWTSoundTrack*>(reopened.movie.firstTrackForRole(FWTMovieTrack::SoundTrackRole));
    ASSERT_NE(again, nullptr);
    // The reopened track's waveform must match the imported one byte for byte.
    EXPECT_EQ(again->getSoundDataMin(), lo);
    EXPECT_EQ(again->getSoundDataMax(), hi);
}

TEST_F(SoundAndCue, CueVideoAlpha) {
    open(10);
    FWTCueVideoTrack* cue = newCueTrack();
    ASSERT_NE(cue, nullptr);
    EXPECT_FLOAT_EQ(cue->alphaValue(), 0.5f) << "a new track";
    EXPECT_EQ(cue->thumbnailsFramerateFactor(), 10);
    ASSERT_NE(cue->shadowDXTexture(), nullptr);
    EXPECT_FLOAT_EQ(cue->shadowDXTexture()->alphaValue(), 0.5f) << "the compositor draws with the track's alpha";

    std::vector<float> handedOn;
    // The lambda records every value the signal hands on; handedOn lives until the end of the
    // test.
    QObject::connect(cue, &FWTCueVideoTrack::alphaValueChanged, [&](float a) { handedOn.push_back(a); });
    cue->setAlphaValue(0.75f);
    // A second call with the same value must not emit anything.
    cue->setAlphaValue(0.75f);
    EXPECT_EQ(handedOn, std::vector<float>{0.75f}) << "only a change is handed on";
    EXPECT_FLOAT_EQ(cue->shadowDXTexture()->alphaValue(), 0.75f);

    QVariantMap d = cue->trackUserDataDictionary();
    EXPECT_FLOAT_EQ(d.value(FWTTrackVirtualBlendAlphaKey).toFloat(), 0.75f);
    // A cue track stores role 2, the same role number used below to build one.
    EXPECT_EQ(d.value(FWTTrackRoleKey).toInt(), 2) << "the base keys follow";

    // Read back: the stored value, or 0 for a dictionary without the key.
    struct Case {
        bool withKey;
        float expected;
    } cases[] = {{true, 0.75f}, {false, 0.0f}};
    for (const Case& c : cases) {
        // Each case starts from its own copy of the dictionary written above.
        QVariantMap stored = d;
        if (!c.withKey)
            stored.remove(FWTTrackVirtualBlendAlphaKey);
        // The factory builds a new track for role 2 and video; the cast gives null if it builds
        // another class.
        auto other = std::dynamic_pointer_cast<FWTCueVideoTrack>(FWTMovieTrack::movieTrackForRole(2, Video));
        ASSERT_NE(other, nullptr);
        other->setupWithUserDataDictionary(stored, doc.movie.theMovie());
        EXPECT_FLOAT_EQ(other->alphaValue(), c.expected) << c.withKey;
        EXPECT_TRUE(other->sendingNotificationAndUpdateShadowTracksEnabeld())
            << "reading leaves later edits free to reach the shadows";
    }
}

TEST_F(SoundAndCue, CueVideoImportShowsItsShadowOneFrameAheadAndSurvivesSaving) {
    const QString path = artifacts() + "/saved.mov";
    {
        Document d;
        ASSERT_EQ(d.movie.createQTMovieWithSettings(preset(64, 48, 10), path, false), 0);
        ASSERT_EQ(d.capture(0), 0);
        auto* cue = dynamic_cast<FWTCueVideoTrack*>(d.movie.createTrackForRole(2, Video, true));
        ASSERT_NE(cue, nullptr);
        // The layer type is set before the import, and the import turns the one-frame lead on.
        cue->setTrackLayerType(FWTMovieTrack::BackgroundLayer);
        EXPECT_FALSE(cue->shadowMovieIsOneFrameAhead());
        auto source = videoMovie(5);
        ASSERT_EQ(cue->importFromMovie(source.get(), false), 0);
        EXPECT_TRUE(cue->shadowMovieIsOneFrameAhead());
        // The alpha is changed after the import, so the saved value must come from this call.
        cue->setAlphaValue(0.25f);
        ASSERT_EQ(d.movie.updateMovieStorage(), 0);
    }

    Document reopened;
    ASSERT_EQ(reopened.movie.openDocumentAtFilePath(path), 0);
    auto* again = dynamic_cast<FWTCueVideoTrack*>(reopened.movie.firstTrackForRole(FWTMovieTrack::CueVideoRole));
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->alphaValue(), 0.25f);
    EXPECT_TRUE(again->shadowMovieIsOneFrameAhead());
    EXPECT_NE(again->theTrack(), nullptr);
}
