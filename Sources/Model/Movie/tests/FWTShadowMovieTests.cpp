// Shadow tracks and shadow movies through the track: rebuilding on the track's own changes
// and the capture track's edits, the shadow movie's position, its playback against a stepped
// clock, the picture it draws into the shadow texture, and its sound reaching an output.
#include "FWTMovieTestSupport.h"

#include "FWTBufferTexture.h"
#include "FWTCueVideoTrack.h"
#include "FWTMovieConstants.h"
#include "FWTSoundTrack.h"

#include "EventLoopSpin.h"
#include "ImageDescription.h"
#include "KeyPathObserver.h"
#include "Media.h"
#include "NotificationCenter.h"
#include "SoundDescription.h"
#include "WavFileAudioOutput.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace fwtest;
using moviekit::TimeValue;
using moviekit::MediaType::Sound;
using moviekit::MediaType::Video;

namespace {

// The colour of frame i of the cue videos below.
std::array<uint8_t, 3> cueColour(int i) { return {uint8_t(30 + 20 * i), uint8_t(200 - 15 * i), uint8_t(7 * i)}; }

// A movie in memory with one raw video track of `frames` frames of 0.1 s (time scale 600),
// each of its own colour.
std::unique_ptr<moviekit::Movie> cueMovie(int frames) {
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* track = movie->newTrack(QSizeF(4, 4), 0);
    moviekit::Media* media = track->newMedia(Video, 600);
    TimeValue first = -1;
    for (int i = 0; i < frames; ++i) {
        const auto c = cueColour(i);
        TimeValue t = 0;
        media->addSample(solidFrameBytes(4, 4, c[0], c[1], c[2]), 60,
                         moviekit::ImageDescription::rawARGB(4, 4).toSampleDescription(), 0, &t);
        if (first < 0)
            first = t;
    }
    track->insertMedia(0, first, 60 * frames);
    return movie;
}

// A movie in memory with one mono 16-bit sound track: a sine of `frequency`.
std::unique_ptr<moviekit::Movie> toneMovie(int rate, double seconds, double frequency) {
    const int count = int(std::lround(rate * seconds));
    QByteArray bytes(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const auto v = int16_t(std::lround(0.5 * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        bytes[2 * i] = char(v & 0xff);
        bytes[2 * i + 1] = char((v >> 8) & 0xff);
    }
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* track = movie->newTrack(QSizeF(), 1.0);
    moviekit::Media* media = track->newMedia(Sound, rate);
    TimeValue at = 0;
    EXPECT_EQ(media->addSample(bytes.constData(), bytes.size(), 1, count,
                               moviekit::SoundDescription::pcm16LittleEndian(1, rate).toSampleDescription(), 0, &at),
              0);
    EXPECT_EQ(track->insertMedia(0, at, count), 0);
    return movie;
}

// The edits of a track as (start, length, empty?).
std::vector<std::array<TimeValue, 3>> layout(const moviekit::Track& track) {
    std::vector<std::array<TimeValue, 3>> result;
    TimeValue at = 0;
    for (const moviekit::Edit& edit : track.edits()) {
        result.push_back({at, edit.duration, edit.isEmpty() ? 1 : 0});
        at += edit.duration;
    }
    return result;
}

// A time line stepped by hand, shared by the playback clock and the audio output.
struct SteppedClock {
    int64_t now = 5'000'000'000;
    std::function<int64_t()> source() {
        return [this] { return now; };
    }
};

// A project at 6 frames per second (time scale 600, 100 units a frame) with 12 frames (2 s).
class ShadowMovies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/shadows.mov", false), 0);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(doc.capture(i), 0);
        FWTMovieTrack::setShadowPlaybackTimeSource(clock.source());
    }
    void TearDown() override {
        FWTMovieTrack::setShadowPlaybackTimeSource({});
        FWTMovieTrack::setShadowAudioOutputMaker({});
    }

    FWTCueVideoTrack* cueTrack(int frames, int layerType = FWTMovieTrack::BackgroundLayer) {
        auto* track = dynamic_cast<FWTCueVideoTrack*>(doc.movie.createTrackForRole(2, Video, true));
        track->setTrackLayerType(layerType);
        auto source = cueMovie(frames);
        EXPECT_EQ(track->importFromMovie(source.get(), false), 0);
        return track;
    }
    FWTSoundTrack* soundTrack(double seconds, double frequency = 440.0, int rate = 22050) {
        auto* track = dynamic_cast<FWTSoundTrack*>(doc.movie.createTrackForRole(5, Sound, true));
        auto source = toneMovie(rate, seconds, frequency);
        EXPECT_EQ(track->importFromMovie(source.get(), false), 0);
        return track;
    }
    // One timer tick, `ms` later.
    void tick(FWTMovieTrack* track, int ms = 10) {
        clock.now += int64_t(ms) * 1'000'000;
        track->shadowMovieTasking();
    }
    void record(FWTMovieTrack* track) {
        QStringList* list = &posted;
        observations.push_back(platform::NotificationCenter::defaultCenter().addObserverForName(
            QString(), track, [list](const platform::Notification& n) { *list << n.name; }));
    }

    Document doc;
    SteppedClock clock;
    QStringList posted;
    std::vector<platform::Observation> observations;
};

} // namespace

TEST_F(ShadowMovies, ShadowTracksFollowOffsetLoopsAndTheCaptureTrack) {
    struct Case {
        double offset;
        bool loops;
        TimeValue twelveFrames;  // the copy's length in a movie of 1200 units
        TimeValue sixteenFrames; // and after four more frames: 1600 units
    };
    // A 0.5 s cue video (300 units) of five frames.
    const std::vector<Case> cases{
        {0.0, false, 300, 300},   {0.0, true, 1200, 1600},   {0.25, true, 1200, 1600},
        {-0.25, false, 150, 150}, {1.75, false, 1200, 1350},
    };
    // The cue frame shown at movie time t (-1: nothing), as offset and looping place it.
    const auto expectedFrame = [](const Case& c, TimeValue t) -> int {
        TimeValue s = t - TimeValue(c.offset * 600);
        if (s < 0)
            return -1;
        if (s >= 300 && !c.loops)
            return -1;
        return int((s % 300) / 60);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << (c.loops ? ", looping" : ""));
        Document fresh;
        ASSERT_EQ(fresh.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/case.mov", false), 0);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(fresh.capture(i), 0);
        auto* track = dynamic_cast<FWTCueVideoTrack*>(fresh.movie.createTrackForRole(2, Video, true));
        track->setTrackLayerType(FWTMovieTrack::BackgroundLayer);
        auto source = cueMovie(5);
        ASSERT_EQ(track->importFromMovie(source.get(), false), 0);
        track->setTrackLoops(c.loops);
        track->setTrackOffset(c.offset, true);

        for (const auto& [frames, length] : {std::pair{12, c.twelveFrames}, std::pair{16, c.sixteenFrames}}) {
            // The capture track's edits reach the copy, which is cut at the new last frame.
            while (int(fresh.movie.frameCount()) < frames)
                ASSERT_EQ(fresh.capture(int(fresh.movie.frameCount())), 0);
            const moviekit::Track* shadow = track->shadowTrack();
            ASSERT_NE(shadow, nullptr);
            EXPECT_EQ(shadow->layer(), 30);
            EXPECT_EQ(shadow->duration(), length) << frames << " frames";
            for (TimeValue t = 15; t < TimeValue(frames) * 100; t += 30) {
                TimeValue mediaTime = 0;
                int shown = -1;
                QByteArray bytes;
                if (shadow->mediaTimeAt(t, &mediaTime)
                    && shadow->media()->readSample(shadow->media()->sampleIndexAtTime(mediaTime), &bytes) == 0)
                    shown = (uint8_t(bytes.at(1)) - 30) / 20;
                EXPECT_EQ(shown, expectedFrame(c, t)) << "at " << t << " of " << frames << " frames";
            }
            // Exactly one copy of the track lives in the project movie beside the track itself.
            int copies = 0;
            for (int i = 1; i <= fresh.movie.theMovie()->trackCount(); ++i) {
                const moviekit::Track* other = fresh.movie.theMovie()->track(i);
                copies += other->layer() == 30 && other != track->theTrack() ? 1 : 0;
            }
            EXPECT_EQ(copies, 1);
        }
    }
}

TEST_F(ShadowMovies, DisablingASoundtrackRemovesItsShadowAndEnablingBuildsItAtTheCurrentOffset) {
    FWTSoundTrack* sound = soundTrack(1.0);
    sound->setTrackOffset(0.5, true);
    ASSERT_NE(sound->shadowTrack(), nullptr);
    EXPECT_EQ(layout(*sound->shadowTrack()), (std::vector<std::array<TimeValue, 3>>{{0, 300, 1}, {300, 600, 0}}));
    const uint32_t firstId = sound->shadowTrack()->id();
    record(sound);

    sound->setPlaybackEnabled(false);
    EXPECT_EQ(sound->shadowTrack(), nullptr);
    EXPECT_EQ(doc.movie.theMovie()->trackByID(firstId), nullptr) << "the copy leaves the project movie";
    EXPECT_TRUE(posted.contains(FWTTrackDisabledNotification));

    sound->setTrackOffset(0.25, true);
    EXPECT_EQ(sound->shadowTrack(), nullptr) << "no copy while playback is off";

    posted.clear();
    sound->setPlaybackEnabled(true);
    ASSERT_NE(sound->shadowTrack(), nullptr);
    EXPECT_EQ(layout(*sound->shadowTrack()), (std::vector<std::array<TimeValue, 3>>{{0, 150, 1}, {150, 600, 0}}));
    EXPECT_DOUBLE_EQ(sound->duration(), 1.0);
    EXPECT_EQ(posted, (QStringList{"Sound Track edited", "Sound Track finished editing", "Track enabled"}));
}

TEST_F(ShadowMovies, AShadowTrackNamedByAFileIsNeverTheFrames) {
    // A damaged or hostile project names the frames' own track as a track's shadow: the
    // rebuild forgets it instead of removing the frames.
    FWTMovieTrack* cue = cueTrack(5);
    const int frames = doc.movie.theCaptureTrack()->trackId();
    QVariantMap stored = cue->trackUserDataDictionary();
    stored.insert(FWTShadowTrackIDKey, frames);
    FWTMovieTrack* read = doc.movie.createTrackForRole(2, Video, true);
    read->setupWithUserDataDictionary(stored, doc.movie.theMovie());
    read->updateShadows();
    EXPECT_NE(doc.movie.theMovie()->trackByID(uint32_t(frames)), nullptr);
    EXPECT_EQ(doc.movie.videoTrack()->duration(), 1200);
    EXPECT_NE(read->shadowTrack(), nullptr);
    EXPECT_NE(read->shadowTrack(), doc.movie.videoTrack());
}

TEST_F(ShadowMovies, GoingToAFrameOrATime) {
    FWTCueVideoTrack* cue = cueTrack(5); // shadow movie of 300 units
    ASSERT_NE(cue->shadowMovie(), nullptr);
    EXPECT_EQ(cue->shadowMovie()->timeScale(), 600);
    EXPECT_EQ(cue->shadowMovie()->duration(), 300);
    EXPECT_EQ(cue->shadowMovieSize(), QSizeF(32, 24));

    struct FrameCase {
        int frame;
        bool ahead;
        TimeValue expected;
    };
    for (const FrameCase& c : std::vector<FrameCase>{{1, false, 0}, {1, true, 100}, {3, false, 200}, {3, true, 300}}) {
        cue->setShadowMovieIsOneFrameAhead(c.ahead);
        cue->shadowMovieGotoFrame(c.frame);
        EXPECT_EQ(cue->shadowMovie()->currentTime(), c.expected) << "frame " << c.frame << (c.ahead ? " ahead" : "");
    }

    struct TimeCase {
        double seconds;
        double offset;
        bool loops;
        TimeValue expected;
    };
    const std::vector<TimeCase> times{
        {0.375, 0.0, false, 225}, {1.375, 0.25, true, 75}, {1.375, 0.25, false, 675}, {0.125, 0.25, true, 0},
        {0.75, 0.25, true, 0},    {0.875, 0.0, true, 225}, {2.0, -0.5, false, 1500},  {2.0, -0.5, true, 0},
    };
    for (const TimeCase& c : times) {
        cue->setTrackLoops(c.loops);
        cue->setOffset(c.offset);
        cue->shadowMovieGotoTime(c.seconds);
        EXPECT_EQ(cue->shadowMovie()->currentTime(), c.expected)
            << c.seconds << " s at offset " << c.offset << (c.loops ? ", looping" : "");
    }

    cue->shadowMovieGotoEnd();
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 300);
    cue->shadowMoviePreviousFrame();
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 240);
    cue->shadowMovieGotoStart();
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 0);
    cue->shadowMovieNextFrame();
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 60);
    // The displayed frame moves every shadow movie.
    cue->setOffset(0);
    cue->setShadowMovieIsOneFrameAhead(false);
    doc.movie.setFrameView(2);
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 100);
}

TEST_F(ShadowMovies, PlaybackRunsOnTheClockAndStopsAtTheEnd) {
    FWTCueVideoTrack* cue = cueTrack(5); // 0.5 s
    cue->setOffset(0.25);
    doc.movie.setFrameView(2);
    std::vector<bool> running;
    auto observation =
        platform::observe(cue, QStringLiteral("shadowMovieIsRunning"), platform::ObservingOption::New,
                          [&](const QVariant&, const QVariant& now) { running.push_back(now.toBool()); });
    record(cue);
    const QString playhead = QStringLiteral("Cue Video Shadow Movie Playhead Position changed");

    // Standing at the end, it starts again from the start.
    cue->shadowMovieGotoEnd();
    cue->shadowMovieStart();
    EXPECT_TRUE(cue->shadowMovieIsRunning());
    EXPECT_EQ(running, std::vector<bool>{true});
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 0);

    std::vector<int64_t> toldAt;
    int ticks = 0;
    while (cue->shadowMovieIsRunning() && ticks < 200) {
        const int before = int(posted.count(playhead));
        tick(cue);
        ++ticks;
        if (posted.count(playhead) > before && cue->shadowMovieIsRunning())
            toldAt.push_back(clock.now);
        if (cue->shadowMovieIsRunning()) {
            // The time told is the movie's own plus the offset.
            EXPECT_DOUBLE_EQ(cue->shadowMovieTime(), double(cue->shadowMovie()->currentTime()) / 600.0 + 0.25);
        }
    }
    // 0.5 s at 10 ms a tick; the tick that reaches the end stops it.
    EXPECT_EQ(ticks, 50);
    EXPECT_FALSE(cue->shadowMovieIsRunning());
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_EQ(cue->shadowMovieTime(), 0.0);
    // Back at the displayed frame: frame 2, one frame ahead as a cue video is, less the offset.
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 50);
    // The playhead is told at once, then at most every 0.05 s, and once more at the stop.
    ASSERT_FALSE(toldAt.empty());
    EXPECT_EQ(toldAt.front(), 5'000'000'000 + 10'000'000);
    for (size_t i = 1; i < toldAt.size(); ++i)
        EXPECT_GT(toldAt[i] - toldAt[i - 1], 50'000'000);
    EXPECT_GE(toldAt.size(), 7u);
    EXPECT_EQ(posted.last(), playhead);

    // A stop request ends playback at the next tick.
    cue->shadowMovieStartStop();
    EXPECT_TRUE(cue->shadowMovieIsRunning());
    EXPECT_EQ(cue->shadowMovie()->currentTime(), 50) << "from where the stop left it";
    tick(cue);
    tick(cue);
    cue->setShadowMovieShouldStop(true);
    EXPECT_TRUE(cue->shadowMovieIsRunning());
    tick(cue);
    EXPECT_FALSE(cue->shadowMovieIsRunning());
    EXPECT_FALSE(cue->shadowMovieShouldStop());
    // And the switch stops a running one.
    cue->shadowMovieStartStop();
    cue->shadowMovieStartStop();
    EXPECT_FALSE(cue->shadowMovieIsRunning());
    EXPECT_EQ(running, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(ShadowMovies, TheShadowTextureShowsTheShadowMoviesFrame) {
    FWTCueVideoTrack* cue = cueTrack(5);
    auto* texture = dynamic_cast<FWTBufferTexture*>(cue->shadowDXTexture());
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->isTextureOk());
    EXPECT_EQ(texture->name(), QStringLiteral("Cue Video"));
    EXPECT_EQ(texture->textureMovie(), cue->shadowMovie());
    EXPECT_EQ(texture->pixels().width(), 32);
    EXPECT_EQ(texture->pixels().height(), 24);
    EXPECT_DOUBLE_EQ(texture->texturePixelAspectRatio(), 1.0);

    // B, G, R, A in the middle of the picture.
    const auto middle = [&] {
        const uint8_t* p = texture->pixels().scanLine(12) + 16 * 4;
        return std::array<uint8_t, 4>{p[2], p[1], p[0], p[3]};
    };
    for (int frame : {3, 0, 4}) {
        cue->shadowMovieGotoTime(frame * 0.1 + 0.05);
        // The drawing is asked of the main thread without waiting.
        platform::testing::spinOnce();
        const auto c = cueColour(frame);
        EXPECT_EQ(middle(), (std::array<uint8_t, 4>{c[0], c[1], c[2], 255})) << "frame " << frame;
    }
    // Playback draws each tick.
    cue->shadowMovieGotoStart();
    cue->shadowMovieStart();
    const int draws = texture->drawCount();
    for (int i = 0; i < 25; ++i)
        tick(cue);
    EXPECT_GE(texture->drawCount(), draws + 25);
    const auto c = cueColour(2);
    EXPECT_EQ(middle(), (std::array<uint8_t, 4>{c[0], c[1], c[2], 255}));
    cue->shadowMovieStop();

    doc.movie.setMoviePixelAspectRatio(0.9);
    EXPECT_DOUBLE_EQ(texture->texturePixelAspectRatio(), 0.9);

    // Without a shadow movie the texture stops drawing.
    record(cue);
    cue->shadowMovieDispose();
    EXPECT_EQ(texture->textureMovie(), nullptr);
    EXPECT_EQ(posted, QStringList{"Cue Video Shadow Movie Changed"});
    EXPECT_EQ(middle(), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(ShadowMovies, ASoundtracksShadowMovieIsHeard) {
    const QString wav = artifacts() + "/heard.wav";
    FWTMovieTrack::setShadowAudioOutputMaker(
        [&] { return std::make_unique<platform::WavFileAudioOutput>(wav, clock.source()); });
    FWTSoundTrack* sound = soundTrack(0.75, 440.0, 22050);
    ASSERT_NE(sound->shadowMovie(), nullptr);
    EXPECT_EQ(sound->shadowDXTexture(), nullptr) << "sound draws nothing";
    EXPECT_EQ(sound->shadowMovieSize(), QSizeF(0, 0));

    sound->shadowMovieStart();
    int ticks = 0;
    while (sound->shadowMovieIsRunning() && ticks < 500) {
        tick(sound);
        ++ticks;
    }
    EXPECT_FALSE(sound->shadowMovieIsRunning());
    EXPECT_NEAR(ticks, 75, 2);

    const QString script = QStringLiteral(R"(
import json, sys, wave, struct
w = wave.open(sys.argv[1], 'rb')
ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
vals = struct.unpack('<%dh' % (n * ch), w.readframes(n))
left = vals[0::ch]
ups = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
freq = (len(ups) - 1) * rate / (ups[-1] - ups[0]) if len(ups) > 1 else 0
print(json.dumps({'channels': ch, 'rate': rate, 'seconds': n / rate, 'frequency': freq,
                  'peak': max(abs(v) for v in left) / 32767}))
)");
    // The system's own interpreter: its wave module is the independent reader.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    const ToolResult read = runTool(python, {QStringLiteral("-c"), script, wav});
    ASSERT_TRUE(read.ran) << "python3 is not installed: scripts/install-deps installs it";
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QJsonObject heard = QJsonDocument::fromJson(read.out).object();
    EXPECT_EQ(heard.value("rate").toInt(), 22050);
    EXPECT_EQ(heard.value("channels").toInt(), 2);
    EXPECT_NEAR(heard.value("seconds").toDouble(), 0.75, 0.0075);
    EXPECT_NEAR(heard.value("frequency").toDouble(), 440.0, 4.4);
    EXPECT_NEAR(heard.value("peak").toDouble(), 0.5, 0.02);
}

TEST_F(ShadowMovies, PlaybackGoesOnWhenTheSoundCannotBeHeard) {
    FWTMovieTrack::setShadowAudioOutputMaker([&] {
        return std::make_unique<platform::WavFileAudioOutput>(artifacts() + "/no/such/folder/x.wav", clock.source());
    });
    FWTSoundTrack* sound = soundTrack(0.5);
    sound->shadowMovieStart();
    EXPECT_TRUE(sound->shadowMovieIsRunning());
    int ticks = 0;
    while (sound->shadowMovieIsRunning() && ticks < 500) {
        tick(sound);
        ++ticks;
    }
    EXPECT_EQ(ticks, 50) << "the clock alone runs it to its end";
    EXPECT_FALSE(QFileInfo::exists(artifacts() + "/no"));
}

TEST_F(ShadowMovies, ACueVideosSoundComesWithItsShadowMovie) {
    // A cue movie with pictures and sound: the sound becomes the cue track's child, and the
    // cue's shadow movie carries both.
    auto source = cueMovie(5);
    auto tone = toneMovie(22050, 0.5, 330.0);
    moviekit::Track* sound = source->newTrack(QSizeF(), 1.0);
    ASSERT_NE(sound->newMedia(Sound, 22050), nullptr);
    ASSERT_EQ(sound->insertSegment(*tone->track(1), 0, tone->track(1)->duration(), 0), 0);
    auto* cue = dynamic_cast<FWTCueVideoTrack*>(doc.movie.createTrackForRole(2, Video, true));
    cue->setTrackLayerType(FWTMovieTrack::BackgroundLayer);
    ASSERT_EQ(cue->importFromMovie(source.get(), false), 0);
    ASSERT_NE(cue->childTrack(), nullptr);
    ASSERT_NE(cue->shadowMovie(), nullptr);
    std::vector<moviekit::FourCC> types;
    for (int i = 1; i <= cue->shadowMovie()->trackCount(); ++i)
        types.push_back(cue->shadowMovie()->track(i)->mediaType());
    EXPECT_EQ(types, (std::vector<moviekit::FourCC>{Video, Sound}));

    // Playing it feeds the sound to the output while the pictures run.
    platform::WavFileAudioOutput* output = nullptr;
    FWTMovieTrack::setShadowAudioOutputMaker([&] {
        auto made = std::make_unique<platform::WavFileAudioOutput>(artifacts() + "/cue.wav", clock.source());
        output = made.get();
        return made;
    });
    cue->shadowMovieGotoStart();
    cue->shadowMovieStart();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isOpen());
    tick(cue, 100);
    EXPECT_GT(output->framesWritten(), 22050 / 10);
    cue->shadowMovieStop();
    EXPECT_TRUE(QFileInfo::exists(artifacts() + "/cue.wav")) << "stopping completes the output";
}

TEST_F(ShadowMovies, TheTimerDrivesPlayback) {
    FWTCueVideoTrack* cue = cueTrack(5);
    cue->shadowMovieGotoStart();
    cue->shadowMovieStart();
    // The time line passes the whole movie at once; the next tick of the 0.01 s timer sees it.
    clock.now += 1'000'000'000;
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !cue->shadowMovieIsRunning(); }, std::chrono::seconds(5)));
}

TEST_F(ShadowMovies, SaveAsGivesTheTrackANewShadowMovie) {
    FWTCueVideoTrack* cue = cueTrack(5);
    const moviekit::Movie* before = cue->shadowMovie();
    ASSERT_NE(before, nullptr);
    record(cue);
    ASSERT_EQ(doc.movie.saveMovieFileAtPath(artifacts() + "/saved-as.mov"), 0);
    ASSERT_NE(cue->shadowMovie(), nullptr);
    // The texture draws the new shadow movie, made from the track in the new project movie.
    EXPECT_EQ(cue->shadowDXTexture()->textureMovie(), cue->shadowMovie());
    EXPECT_EQ(cue->shadowMovie()->duration(), 300);
    // Dropped quietly while the project movie changes, told once it is made again.
    EXPECT_EQ(posted.count(QStringLiteral("Cue Video Shadow Movie Changed")), 1);
    ASSERT_NE(cue->shadowTrack(), nullptr);
    EXPECT_EQ(cue->shadowTrack()->movie(), doc.movie.theMovie());
}

namespace {

// A texture whose storage can never be made.
class RefusingTexture : public FWTBufferTexture {
public:
    using FWTBufferTexture::FWTBufferTexture;
    int32_t createTextureWithSize(QSizeF, moviekit::FourCC, const QString&, double) override {
        ++attempts;
        return moviekit::Result::MemoryFull;
    }
    int attempts = 0;
};

} // namespace

TEST_F(ShadowMovies, AShadowMovieWithoutAUsableTextureStillPlays) {
    RefusingTexture* made = nullptr;
    FWTMovieTexture::setFactory([&](const QString& name) {
        auto texture = std::make_shared<RefusingTexture>(name);
        made = texture.get();
        return texture;
    });
    FWTCueVideoTrack* cue = cueTrack(5);
    FWTMovieTexture::setFactory({});
    ASSERT_NE(made, nullptr);
    EXPECT_GE(made->attempts, 1);
    EXPECT_FALSE(made->isTextureOk());
    EXPECT_EQ(made->textureMovie(), nullptr) << "nothing draws into a texture without storage";
    ASSERT_NE(cue->shadowMovie(), nullptr);

    cue->shadowMovieGotoTime(0.25);
    platform::testing::spinOnce();
    EXPECT_EQ(made->drawCount(), 0);
    cue->shadowMovieGotoStart();
    cue->shadowMovieStart();
    int ticks = 0;
    while (cue->shadowMovieIsRunning() && ticks < 100) {
        tick(cue);
        ++ticks;
    }
    EXPECT_EQ(ticks, 50);
}

TEST_F(ShadowMovies, AnImageIsShownOverTheWholeMovieAndOneFrameMore) {
    // Ten frames; the picture's copy lasts eleven, whatever its offset or loop setting.
    Document ten;
    ASSERT_EQ(ten.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/ten.mov", false), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(ten.capture(i), 0);
    FWTMovieTrack* image = ten.movie.createTrackForRole(FWTMovieTrack::ImageTrackRole, Video, true);
    image->setTrackLayerType(FWTMovieTrack::ForegroundLayer);
    auto picture = cueMovie(1);
    ASSERT_EQ(image->importFromMovie(picture.get(), false), 0);
    image->setTrackOffset(0.5, true);
    ASSERT_NE(image->shadowTrack(), nullptr);
    EXPECT_EQ(image->shadowTrack()->duration(), 1100);
    EXPECT_EQ(image->shadowTrack()->layer(), 1);
    ASSERT_EQ(ten.capture(10), 0);
    EXPECT_EQ(image->shadowTrack()->duration(), 1200) << "it follows the capture track";
}
