// Playback of the preview movie against an injected clock: the played range, where playback
// starts, its rate, how the document's current frame follows, looping and the end; and the
// soundtrack heard at the right offset through a WAV-file output.
#include "DXPreviewMovie.h"

#include "FWTMovieTestSupport.h"

#include "FWTMovieTrack.h"

#include "KeyPathObserver.h"
#include "NullAudioOutput.h"
#include "UserDefaults.h"
#include "WavFileAudioOutput.h"

#include <QFile>

#include <gtest/gtest.h>

#include <climits>

namespace {

// The project's frame size and frame rate; at 12 frames per second, 6 frames are 0.5 s, which the
// soundtrack test relies on.
constexpr int Width = 32;
constexpr int Height = 24;
constexpr int Rate = 12;

// One table row: the arguments of selectionPlaybackRange in call order, then the start and end it
// must produce.
struct RangeCase {
    const char* name;
    int selectionStart, selectionEnd, frameView, frameCount;
    double rate, interval;
    int start, end;
};

TEST(DXPreviewMoviePlaybackRangeTest, SelectionOnlyRanges) {
    // In the rows without a usable selection, the expected values fit a window of rate × interval
    // frames around frameView, moved to stay inside 1…frameCount. For example, 10 × 1 around frame
    // 30 gives 25…35, frame 2 gives 1…11 and frame 99 gives 90…100. A one-frame selection with 25
    // × 2 = 50 frames exceeds the 40 frames and becomes 1…40. Two selected frames are kept as they
    // are.
    const RangeCase cases[] = {
        {"selection", 5, 9, 1, 40, 25, 2, 5, 9},
        {"single frame widened both ways", 10, 10, 10, 40, 25, 2, 1, 40},
        {"no selection, current frame", 0, 0, 30, 100, 10, 1, 25, 35},
        {"no selection near the start", 0, 0, 2, 100, 10, 1, 1, 11},
        {"no selection near the end", 0, 0, 99, 100, 10, 1, 90, 100},
        {"two frames are enough", 7, 8, 1, 20, 10, 1, 7, 8},
    };
    for (const RangeCase& c : cases) {
        int start = 0, end = 0;
        // The results come back through the pointers; both start at 0, so a case that writes
        // nothing fails instead of passing on old values.
        DXPreviewMovie::selectionPlaybackRange(c.selectionStart, c.selectionEnd, c.frameView, c.frameCount, c.rate,
                                               c.interval, &start, &end);
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
    }
}

TEST(DXPreviewMoviePlaybackRangeTest, RateIsFixedPointAndCapped) {
    // The rate is 16.16 fixed point: speed × 65536. At 40000 the product is about 2.6 × 10⁹, which
    // exceeds INT32_MAX, so it is capped.
    EXPECT_EQ(DXPreviewMovie::playbackRateForSpeed(1.0f), 65536);
    EXPECT_EQ(DXPreviewMovie::playbackRateForSpeed(2.0f), 131072);
    EXPECT_EQ(DXPreviewMovie::playbackRateForSpeed(0.5f), 32768);
    EXPECT_EQ(DXPreviewMovie::playbackRateForSpeed(40000.0f), INT32_MAX);
}

// A rendered project played against a clock the test steps.
struct PlayedProject {
    // The temporary folder and screen-size provider are static, so they are set before anything
    // renders. `ok` chains every step, so the first failure skips the rest.
    explicit PlayedProject(int frames) {
        folder = fwtest::artifacts();
        // With background rendering off, a render runs only when forceRendering asks for one.
        platform::UserDefaults::standardUserDefaults().setBool(false, DXPreviewRenderingInBackgroundKey);
        DXPreviewMovie::setTemporaryFolder(folder);
        DXPreviewMovie::setScreenSizeProvider([] { return QSize(1920, 1080); });
        // Returns 0 on success, as do capture and the render result below.
        ok = doc.movie.createQTMovieWithSettings(fwtest::preset(Width, Height, Rate), folder + QStringLiteral("/p.mov"),
                                                 false)
             == 0;
        for (int n = 1; n <= frames && ok; ++n)
            ok = doc.capture(n) == 0;
        // The playback settings are remembered across movies: each test starts from the plain ones.
        doc.movie.setPlayBackLoopMode(false);
        doc.movie.setPlayBackSelectionOnly(false);
        doc.movie.setPlayBackSpeed(1.0f);
        // The preview and the movie are linked both ways, and the destructor undoes this in
        // reverse.
        preview.setStopMotionMovie(&doc.movie);
        doc.movie.setTheDXPreviewMovie(&preview);
        // Both the playback clock and the audio output read `now`, so video and sound share one
        // stepped timeline. The lambdas capture `this`, so the object must stay at its address.
        preview.setPlaybackClock([this] { return now; });
        preview.setAudioOutputFactory(
            [this] { return std::make_unique<platform::NullAudioOutput>([this] { return now; }); });
        // Marks the whole movie dirty and renders it before any test starts playback, so a preview
        // file exists to play.
        preview.dirtyAll();
        preview.forceRendering();
        ok = ok && preview.lastRenderResult() == 0;
    }
    ~PlayedProject() {
        // Cleanup runs before the movie drops its link. The static folder and screen provider are
        // reset so later tests do not inherit them.
        preview.cleanup();
        doc.movie.setTheDXPreviewMovie(nullptr);
        DXPreviewMovie::setTemporaryFolder({});
        DXPreviewMovie::setScreenSizeProvider({});
    }
    // Moves the clock on and runs one playback tick.
    void tick(int64_t nanoseconds) {
        now += nanoseconds;
        preview.previewMovieTasking();
    }

    QString folder;
    // Clock reading in nanoseconds, the unit tick adds.
    int64_t now = 1'000'000'000'000;
    DXPreviewMovie preview;
    fwtest::Document doc;
    bool ok = false;
};

// One frame duration, rounded up so that a tick of it always reaches the next frame.
constexpr int64_t Frame = (1'000'000'000 + Rate - 1) / Rate;

TEST(DXPreviewMoviePlaybackTest, PlaysFromTheCurrentFrameToTheEndAndStops) {
    // Ten frames, viewed at frame 4: the range is the whole movie (offset 1, 10 frames), and
    // playback starts at the cut point.
    PlayedProject project(10);
    ASSERT_TRUE(project.ok);
    project.doc.movie.setFrameView(4);
    ASSERT_EQ(project.doc.movie.cutPoint(), 4);
    project.preview.startStopPreviewMovie();
    ASSERT_TRUE(project.preview.isPreviewMovieRunning());
    EXPECT_EQ(project.preview.playBackOffset(), 1);
    EXPECT_EQ(project.preview.playBackFrameDuration(), 10);
    EXPECT_EQ(project.preview.playBackStartTime(), 1);
    EXPECT_EQ(project.preview.playBackEndTime(), 10);
    // Cut point 4: playback begins after frame 3.
    EXPECT_EQ(project.preview.getCurrentPlayBackFrame(), 4);
    EXPECT_EQ(project.preview.player()->rate(), 65536);

    std::vector<int> shown;
    // Seven frames at four quarter-frame ticks each need 28 ticks; 200 only bounds the loop if
    // playback never stops.
    for (int i = 0; i < 200 && project.preview.isPreviewMovieRunning(); ++i) {
        project.tick(Frame / 4);
        // Only changes are recorded, so each frame appears once however many ticks it stays on
        // screen.
        if (shown.empty() || shown.back() != project.doc.movie.frameView())
            shown.push_back(project.doc.movie.frameView());
    }
    EXPECT_FALSE(project.preview.isPreviewMovieRunning());
    EXPECT_EQ(shown, (std::vector<int>{4, 5, 6, 7, 8, 9, 10}));
    // Stopped at the end: the last frame of the range.
    EXPECT_EQ(project.doc.movie.frameView(), 10);
    // Reaching the end stops playback and releases the playback movie.
    EXPECT_EQ(project.preview.playBackMovie(), nullptr);
}

TEST(DXPreviewMoviePlaybackTest, StartsAtTheRangeStartFromTheLastFrameOrInSelectionMode) {
    PlayedProject project(10);
    ASSERT_TRUE(project.ok);
    // Frame 10 is the range end, so playback restarts from frame 1 instead of playing nothing.
    project.doc.movie.setFrameView(10);
    project.preview.startPreviewMovie();
    EXPECT_EQ(project.preview.getCurrentPlayBackFrame(), 1);
    project.preview.stopPreviewMovie();

    // In selection mode, the range is selection 5…8: 4 frames of 100 time units each. It starts at
    // 5 even though frame 7 is viewed.
    project.doc.movie.setPlayBackSelectionOnly(true);
    project.doc.movie.setSelectionStart(5);
    project.doc.movie.setSelectionEnd(8);
    project.doc.movie.setFrameView(7);
    project.preview.startPreviewMovie();
    EXPECT_EQ(project.preview.playBackOffset(), 5);
    EXPECT_EQ(project.preview.playBackFrameDuration(), 4);
    EXPECT_EQ(project.preview.getCurrentPlayBackFrame(), 5);
    EXPECT_EQ(project.preview.playBackMovie()->duration(), 4 * 100);
    project.preview.stopPreviewMovie();
}

TEST(DXPreviewMoviePlaybackTest, LoopingRepeatsTheRangeAndMapsEveryPassOntoIt) {
    PlayedProject project(6);
    ASSERT_TRUE(project.ok);
    project.doc.movie.setPlayBackLoopMode(true);
    project.doc.movie.setPlayBackSelectionOnly(true);
    project.doc.movie.setSelectionStart(2);
    project.doc.movie.setSelectionEnd(4);
    project.preview.startPreviewMovie();
    // Looping builds a longer movie: the 3-frame range repeated 20 times, 100 units per frame.
    EXPECT_EQ(project.preview.playBackMovie()->duration(), 20 * 3 * 100);
    std::vector<int> frames;
    // Each tick of one frame duration advances one frame, so the eight readings wrap from 4 back
    // to 2.
    for (int i = 0; i < 8; ++i) {
        frames.push_back(project.preview.getCurrentPlayBackFrame());
        project.tick(Frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 4, 2, 3, 4, 2, 3}));
    EXPECT_TRUE(project.preview.isPreviewMovieRunning());
    // Toggles, so on a running preview this stops it.
    project.preview.startStopPreviewMovie();
    EXPECT_FALSE(project.preview.isPreviewMovieRunning());
}

TEST(DXPreviewMoviePlaybackTest, SpeedSetsTheRateAndTheFrameViewFollowsAtMostTwicePerFrame) {
    PlayedProject project(12);
    ASSERT_TRUE(project.ok);
    project.doc.movie.setFrameView(1);
    project.doc.movie.setPlayBackSpeed(2.0f);
    project.preview.startPreviewMovie();
    // Speed 2.0 gives 2 × 65536.
    EXPECT_EQ(project.preview.player()->rate(), 131072);
    int changes = 0;
    // Counts every frameView change notification while `observation` lives.
    auto observation = platform::observe(&project.doc.movie, QStringLiteral("frameView"), platform::ObservingOptions{},
                                         [&](const QVariant&, const QVariant&) { ++changes; });
    // Ten ticks within one half frame duration: at most one update.
    for (int i = 0; i < 10; ++i)
        project.tick(Frame / 25);
    EXPECT_LE(changes, 1);
    // One real frame duration at double speed moves two frames.
    const int before = project.preview.getCurrentPlayBackFrame();
    // One frame of real time at rate 2 covers two movie frames.
    project.tick(Frame);
    EXPECT_EQ(project.preview.getCurrentPlayBackFrame(), before + 2);
    project.preview.stopPreviewMovie();
}

TEST(DXPreviewMoviePlaybackTest, NoPreviewMovieMeansNothingPlays) {
    fwtest::Document doc;
    const QString folder = fwtest::artifacts();
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(fwtest::preset(Width, Height, Rate),
                                                  folder + QStringLiteral("/p.mov"), false),
              0);
    ASSERT_EQ(doc.capture(1), 0);
    // Records presented error codes instead of showing them, and stubs the progress sheet so
    // starting needs no window.
    struct RecordingPreview : DXPreviewMovie {
        std::vector<int32_t> errors;
        void presentError(int32_t code) override { errors.push_back(code); }
        void openProgressSheet() override {}
        void closeProgressSheet() override {}
    } preview;
    preview.setStopMotionMovie(&doc.movie);
    // Rendering cannot produce a file without a temporary folder.
    DXPreviewMovie::setTemporaryFolder(QStringLiteral("/nonexistent/folder"));
    preview.dirtyAll();
    preview.continueStartPreviewMovie();
    DXPreviewMovie::setTemporaryFolder({});
    EXPECT_FALSE(preview.isPreviewMovieRunning());
    EXPECT_EQ(preview.playBackMovie(), nullptr);
    // Exactly one error is presented, and nothing is left playing.
    EXPECT_EQ(preview.errors, std::vector<int32_t>{1001});
    preview.cleanup();
}

// The soundtrack: a file of 1 s silence then a tone, played from 0.5 s into the movie, is
// heard in the WAV output 0.5 s after the start.
TEST(DXPreviewMoviePlaybackTest, SoundtrackIsHeardAtTheRightOffset) {
    // 24 frames at 12 fps make a 2 s movie, the same length as the generated tone file.
    PlayedProject project(24);
    ASSERT_TRUE(project.ok);
    const QString tone = project.folder + QStringLiteral("/tone.wav");
    const fwtest::ToolResult made = fwtest::runTool(
        QStringLiteral("ffmpeg"), {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("aevalsrc=if(gte(t\\,1)\\,0.8*sin(2*PI*1000*t)\\,0):s=48000:d=2"),
                                   QStringLiteral("-ac"), QStringLiteral("2"), tone});
    ASSERT_TRUE(made.ran) << "ffmpeg is missing";
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The tone is imported into a new sound track, so the player has sound to route to the output.
    FWTMovieTrack* sound = project.doc.movie.createTrackForRole(5, moviekit::MediaType::Sound, false);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->importFromPath(tone, false), 0);

    const QString heard = project.folder + QStringLiteral("/heard.wav");
    // The WAV output reads the same stepped clock, so its samples line up with the ticks.
    project.preview.setAudioOutputFactory(
        [&] { return std::make_unique<platform::WavFileAudioOutput>(heard, [&] { return project.now; }); });
    project.doc.movie.setFrameView(7); // cut point 7: playback starts at 6 frames = 0.5 s
    project.preview.startPreviewMovie();
    ASSERT_TRUE(project.preview.isPreviewMovieRunning());
    ASSERT_TRUE(project.preview.player()->playsSound());
    // 10 ms ticks; 1000 of them allow 10 s, far more than the 1.5 s left to play.
    for (int i = 0; i < 1000 && project.preview.isPreviewMovieRunning(); ++i)
        project.tick(10'000'000);
    EXPECT_FALSE(project.preview.isPreviewMovieRunning());
    EXPECT_EQ(project.doc.movie.frameView(), 24);

    QFile file(heard);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The WAV data chunk starts with the id "data" and a 4-byte size, so samples begin 8 bytes
    // later. They are read as 32-bit floats.
    const int data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    const auto* samples = reinterpret_cast<const float*>(bytes.constData() + data + 8);
    const int64_t count = (bytes.size() - data - 8) / int64_t(sizeof(float));
    int64_t first = -1;
    // Samples are interleaved stereo, so i / 2 is the sample frame. The first magnitude above 0.2
    // marks where the tone begins.
    for (int64_t i = 0; i < count && first < 0; ++i)
        if (std::abs(samples[i]) > 0.2f)
            first = i / 2;
    ASSERT_GE(first, 0) << "no tone heard";
    // The tone starts 1 s into the file and playback started at 0.5 s, so it is heard 0.5 s after
    // the start: 24000 sample frames at 48 kHz.
    EXPECT_NEAR(double(first) / 48000.0, 0.5, 0.005);
    // The whole rest of the movie: 1.5 s.
    EXPECT_NEAR(double(count / 2) / 48000.0, 1.5, 0.01);
}

} // namespace
