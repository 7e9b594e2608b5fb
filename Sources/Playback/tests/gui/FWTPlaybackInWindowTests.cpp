// Playback in a real document window under the shared X server: the full-screen presentation
// (its window, its picture, an edit and a render while it plays, any key ending it) and the
// soundtrack panel. Screenshots go to build/test-artifacts/Playback/.
#include "DocumentTestSupport.h"

#include "FWTDocumentWindowPlaceholders.h"

#include "DXPreviewMovie.h"
#include "FWTCueVideoWindowController.h"
#include "FWTPlayHeadController.h"
#include "FWTPlaybackInstaller.h"
#include "FWTSoundtrackController.h"

#include "FWTCompositorInstaller.h"
#include "FWTMovieTrack.h"

#include "EventLoopSpin.h"
#include "MenuItem.h"
#include "NotificationCenter.h"
#include "NullAudioOutput.h"
#include "PulsatingProgress.h"
#include "SurfaceFormat.h"
#include "TestEnvironment.h"
#include "UndoManager.h"

#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// As the program does before its application object: views share the movie textures.
const bool kConfigured = platform::gl::configureApplication();

// Creates the Playback artifacts folder when missing and returns its path for the screenshots.
QString artifacts() {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("Playback"));
    QDir().mkpath(dir);
    return dir;
}

// Each test runs with foreground preview rendering, the compositor and playback parts installed,
// and preview temporaries kept in the test folder.
class PlaybackInWindow : public fwdoc::DocumentTest {
protected:
    void SetUp() override {
        fwdoc::DocumentTest::SetUp();
        // With background rendering off, the render forced in the first test can be checked right
        // after the call returns.
        platform::UserDefaults::standardUserDefaults().setBool(false, DXPreviewRenderingInBackgroundKey);
        FWTCompositorInstaller::install();
        // Both installers fill the shared parts table before any newProject call builds a window.
        FWTPlaybackInstaller::install();
        // TearDown resets this to empty after the base teardown has closed the documents.
        DXPreviewMovie::setTemporaryFolder(folder);
    }
    void TearDown() override {
        fwdoc::DocumentTest::TearDown();
        DXPreviewMovie::setTemporaryFolder({});
    }
};

// Writes a one-second 440 Hz sine through ffmpeg's lavfi source; -y overwrites and -v error keeps
// it quiet. Returns true only when ffmpeg exits with 0 within 60 s.
bool makeTone(const QString& path) {
    QProcess process;
    process.start(platform::testing::findTool(QStringLiteral("ffmpeg")),
                  {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"),
                   path});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Full-screen presentation: it covers the screen of the document window, does not count as
// playback, survives an edit and a forced render, shows the picture in the middle with black
// around it, and one key press ends it.
TEST_F(PlaybackInWindow, PresentationCoversTheScreenPlaysFromASnapshotAndAnyKeyEndsIt) {
    FWTMovieDocument* document = newProject(folder + "/Present.mov", 160, 120);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    auto* preview = dynamic_cast<DXPreviewMovie*>(wc->previewController());
    ASSERT_NE(preview, nullptr);
    FWTMovie* movie = document->theStopMotionMovie();
    addFrames(movie, 24);
    wc->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wc->window()));

    // A null sender; the presentation comes up asynchronously, hence the spin of up to 30 s.
    preview->presentMovieOnScreen(nullptr);
    ASSERT_TRUE(
        platform::testing::spinUntil([&] { return preview->isPresentingFullScreen(); }, std::chrono::seconds(30)));
    QWidget* window = preview->fullScreenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The window takes the full geometry of the screen the document window is on.
    EXPECT_EQ(window->geometry(), wc->window()->screen()->geometry());
    EXPECT_FALSE(preview->isPreviewMovieRunning()); // a presentation is not playback

    // Edits and a render while it plays: nothing waits for the presentation.
    addFrames(movie, 2);
    // The two new frames mark the preview dirty; the forced render returns 0 and the presentation
    // keeps running.
    EXPECT_TRUE(preview->previewIsDirty());
    preview->forceRendering();
    EXPECT_EQ(preview->lastRenderResult(), 0);
    EXPECT_TRUE(preview->isPresentingFullScreen());

    // Let a few frames show, then photograph the window.
    QTest::qWait(300);
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(artifacts() + QStringLiteral("/presentation.png"));
    // The centre pixel comes from the movie's picture and the corner from the border; a component
    // sum under 30 counts as black.
    const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    EXPECT_GT(centre.green(), 60) << "the movie's picture shows in the middle";
    const QColor corner = shot.pixelColor(2, 2);
    EXPECT_LT(corner.red() + corner.green() + corner.blue(), 30) << "black around the picture";

    // Any key ends it.
    QTest::keyClick(window, Qt::Key_A);
    // The flag drops at once on the key, but the window pointer is null only after flush has run
    // the pending events.
    EXPECT_FALSE(preview->isPresentingFullScreen());
    flush();
    EXPECT_EQ(preview->fullScreenWindow(), nullptr);
}

// With a manual clock, the presentation's end depends only on the test's now value.
TEST_F(PlaybackInWindow, PresentationEndsByItselfAfterOnePass) {
    FWTMovieDocument* document = newProject(folder + "/Once.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    auto* preview = dynamic_cast<DXPreviewMovie*>(document->windowController()->previewController());
    ASSERT_NE(preview, nullptr);
    addFrames(document->theStopMotionMovie(), 3);
    int64_t now = 0;
    // The playback clock and the null audio output both read the same now, so time moves only when
    // the test moves it.
    preview->setPlaybackClock([&] { return now; });
    preview->setAudioOutputFactory([&] { return std::make_unique<platform::NullAudioOutput>([&] { return now; }); });
    preview->presentMovieOnScreen(nullptr);
    ASSERT_TRUE(
        platform::testing::spinUntil([&] { return preview->isPresentingFullScreen(); }, std::chrono::seconds(30)));
    // At now 0, a task call leaves the presentation on.
    preview->presentMovieTask();
    EXPECT_TRUE(preview->isPresentingFullScreen());
    // 3 frames at the 12 frames per second these tests assume last 250'000'000 ns; one more
    // nanosecond puts the clock past the end.
    now += 3 * 1'000'000'000LL / 12 + 1;
    // Two task calls after the jump; afterwards the presentation has ended by itself, with no key
    // pressed.
    preview->presentMovieTask();
    preview->presentMovieTask();
    EXPECT_FALSE(preview->isPresentingFullScreen());
}

// Soundtrack panel: a load, a second load into the same track, a failed import, menu validation,
// removal, and undo of the removal.
TEST_F(PlaybackInWindow, SoundtrackPanelLoadsReplacesAndRemovesTheSoundtrack) {
    FWTMovieDocument* document = newProject(folder + "/Sound.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = document->theStopMotionMovie();
    addFrames(movie, 12);
    // The view argument is null, yet view() below is expected to return the panel's own view.
    auto panel = FWTViewController::makeViewController<FWTSoundtrackController>(wc, nullptr);
    QStringList usage;
    // Usage events are collected as "action/label" strings, so the test can count them and read
    // their order.
    panel->setUsageRecorder([&](const QString& action, const QString& label) { usage << action + "/" + label; });
    // Forces the window-is-key path, so validateMenuItem checks the tags instead of returning
    // early.
    panel->setWindowIsKeyFunction([] { return true; });
    QWidget* view = panel->view();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(panel->hasSoundTrack());
    EXPECT_EQ(panel->loadButton()->text(), QStringLiteral("Load…"));

    const QString tone = folder + QStringLiteral("/tone.wav");
    // A real WAV from ffmpeg; the test stops here when ffmpeg is missing or fails.
    ASSERT_TRUE(makeTone(tone));
    QString chosen = tone;
    // The chooser returns whatever chosen holds at call time, so later loads can switch files.
    panel->setFileChooser([&](QWidget*) { return chosen; });
    panel->loadSoundTrack(nullptr);
    EXPECT_TRUE(panel->hasSoundTrack());
    EXPECT_EQ(panel->loadButton()->text(), QStringLiteral("Replace…"));
    // Exactly one role-5 track after the first load.
    EXPECT_EQ(movie->tracksForRole(5).size(), 1u);
    EXPECT_EQ(usage, QStringList{QStringLiteral("Added/Audio")});

    // Shown and photographed after the load, so the screenshot carries the "Replace…" title.
    view->resize(240, 40);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->grab().save(artifacts() + QStringLiteral("/soundtrack-panel.png"));

    // A second load goes into the same track.
    panel->loadSoundTrack(nullptr);
    EXPECT_EQ(movie->tracksForRole(5).size(), 1u);

    // A file that is no sound: the error is shown, no usage is recorded.
    const QString text = folder + QStringLiteral("/notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a sound");
    file.close();
    chosen = text;
    // The alert count is taken first, so the presented error shows as growth after flush.
    const qsizetype alertsBefore = alerts.size();
    panel->loadSoundTrack(nullptr);
    flush();
    EXPECT_GT(alerts.size(), alertsBefore);
    // Still two, one "Added" for each successful load and none for the failed import.
    EXPECT_EQ(usage.size(), 2);

    // The menu: remove enabled only with a soundtrack; load titled by it.
    platform::MenuItem load(QStringLiteral("x"), QStringLiteral("loadSoundTrack:"));
    load.setTag(FWTSoundtrackController::LoadMenuTag);
    platform::MenuItem remove(QStringLiteral("y"), QStringLiteral("removeSoundTrack:"));
    remove.setTag(FWTSoundtrackController::RemoveMenuTag);
    EXPECT_TRUE(panel->validateMenuItem(&remove));
    EXPECT_TRUE(panel->validateMenuItem(&load));
    EXPECT_EQ(load.title(), QStringLiteral("Replace…"));

    // Removal updates hasSoundTrack, the button title and the validation at once, without a flush.
    panel->removeSoundTrack(nullptr);
    EXPECT_FALSE(panel->hasSoundTrack());
    EXPECT_EQ(panel->loadButton()->text(), QStringLiteral("Load…"));
    EXPECT_FALSE(panel->validateMenuItem(&remove));
    EXPECT_TRUE(panel->validateMenuItem(&load));
    EXPECT_EQ(load.title(), QStringLiteral("Load File…"));
    EXPECT_EQ(usage.last(), QStringLiteral("Removed/Audio"));

    // Undoing the removal brings the title back through the track's notification.
    document->undoManager()->undo();
    flush();
    EXPECT_TRUE(panel->hasSoundTrack());
    EXPECT_EQ(panel->loadButton()->text(), QStringLiteral("Replace…"));
    // Ends the panel's work while the window controller still exists.
    panel->cleanup();
}

// A capture-source controller that counts what the transport bar forwards.
class CountingCaptureSourceController : public FWTPlaceholderCaptureSourceController {
    Q_OBJECT
public:
    using FWTPlaceholderCaptureSourceController::FWTPlaceholderCaptureSourceController;
    // Incremented by the slots below, which the transport bar reaches by method name.
    int captures = 0;
    int stills = 0;
public slots:
    // Named like the capture-source slots the bar forwards to, so each count shows which
    // forwarding happened.
    void captureButtonPressed(QObject*) { ++captures; }
    void capturePreviewButtonPressed(QObject*) { ++stills; }
};

// Table test of the button pictures: the base picture comes first, then the indicators in the
// order noise, live recording, time lapse.
TEST(FWTPlayHeadControllerImages, CaptureButtonLayers) {
    using State = FWTPlayHeadController::CaptureImageState;
    struct Case {
        const char* name;
        State state;
        QStringList layers;
    };
    // State fields in order: pressed, time lapse running, has source, plays live preview, noise
    // level, live recording mode, time lapse enabled. The still-camera case shows that without a
    // live preview only the insert indicator appears, despite noise 2 and live recording.
    const Case cases[] = {
        {"idle, no source", State{}, {"capture-normal-empty"}},
        {"pressed", State{true, false, true, true, 0, false, false}, {"capture-pressed-empty"}},
        {"time lapse running and enabled",
         State{false, true, true, true, 0, false, true},
         {"capture-active-empty", "indicator-timelapse"}},
        {"still camera",
         State{false, false, true, false, 2, true, false},
         {"capture-normal-empty", "indicator-insert"}},
        {"live source, noise and live recording",
         State{false, false, true, true, 2, true, true},
         {"capture-normal-empty", "indicator-noise", "indicator-liverecording", "indicator-timelapse"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FWTPlayHeadController::captureButtonLayers(c.state), c.layers) << c.name;
    // The playback picture is the base, then loop, then selection.
    EXPECT_EQ(FWTPlayHeadController::playbackButtonLayers(QStringLiteral("play-normal"), true, true),
              (QStringList{"play-normal", "indicator-loop", "indicator-selection"}));
    // Both bounds, 10 and 20, are inclusive; 9 and 21 fall outside.
    EXPECT_FALSE(FWTPlayHeadController::doesCaptureSourcePlayingLivePreview(9));
    EXPECT_TRUE(FWTPlayHeadController::doesCaptureSourcePlayingLivePreview(10));
    EXPECT_TRUE(FWTPlayHeadController::doesCaptureSourcePlayingLivePreview(20));
    EXPECT_FALSE(FWTPlayHeadController::doesCaptureSourcePlayingLivePreview(21));
}

// Transport bar with a counting capture source: menu validation, frame stepping, the still-preview
// cell, the capture-session progress and cancel sheet, playback, and a running time lapse.
TEST_F(PlaybackInWindow, TransportBarInsertsTheStillPreviewCellAndForwardsItsActions) {
    // Replaced before newProject, so the window's factory builds the counting controller.
    FWTDocumentWindowParts::shared().captureSourceController = [](FWTMovieDocumentWindowController*) {
        return std::unique_ptr<FWTCaptureSourceControllerInterface>(
            std::make_unique<CountingCaptureSourceController>());
    };
    FWTMovieDocument* document = newProject(folder + "/Transport.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    auto* bar = dynamic_cast<FWTPlayHeadController*>(wc->playHeadController());
    ASSERT_NE(bar, nullptr);
    auto* capture = dynamic_cast<CountingCaptureSourceController*>(wc->captureSourceController());
    ASSERT_NE(capture, nullptr);
    FWTMovie* movie = document->theStopMotionMovie();
    wc->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wc->window()));
    // Connects the bar to this window's movie and capture state before anything is validated or
    // set.
    bar->bindValues();

    // The menu on an empty movie: nothing to play, at the start and at the end.
    platform::MenuItem play(QStringLiteral("Play"), QStringLiteral("startStopMovie:"));
    play.setTag(FWTPlayHeadController::PlayStopMenuTag);
    platform::MenuItem back(QStringLiteral("Back"), QStringLiteral("previousFrame:"));
    back.setTag(4031);
    platform::MenuItem forward(QStringLiteral("Forward"), QStringLiteral("nextFrame:"));
    forward.setTag(4033);
    EXPECT_FALSE(bar->validateMenuItem(&play));
    EXPECT_FALSE(bar->validateMenuItem(&back));

    addFrames(movie, 6);
    // Frame 3 of 6 leaves room both ways, so play, back and forward are all enabled.
    movie->setFrameView(3);
    EXPECT_TRUE(bar->validateMenuItem(&play));
    EXPECT_EQ(play.title(), QStringLiteral("Play"));
    EXPECT_TRUE(bar->validateMenuItem(&back));
    EXPECT_TRUE(bar->validateMenuItem(&forward));

    // Stepping: one frame, Option one second, Shift extends the selection.
    bar->setModifiersFunction([] { return Qt::KeyboardModifiers(); });
    bar->nextFrame(nullptr);
    EXPECT_EQ(movie->frameView(), 4);
    bar->gotoBeginning(nullptr);
    EXPECT_EQ(movie->frameView(), 0);
    EXPECT_FALSE(bar->validateMenuItem(&back));
    // With 6 frames, gotoEnd lands on 6, where forward is disabled as back was at 0.
    bar->gotoEnd(nullptr);
    EXPECT_EQ(movie->frameView(), 6);
    EXPECT_FALSE(bar->validateMenuItem(&forward));

    // A still camera without live picture: the still-preview cell comes, 36 points wider.
    const int width = bar->view()->width();
    // A source, authorization, still capability and a live-preview state of 0 (outside 10 … 20)
    // together bring the still-preview cell.
    bar->setHasCaptureSource(true);
    bar->setIsCaptureDeviceAuthorized(true);
    bar->setCanCapturePreview(true);
    bar->setLivePreviewState(0);
    ASSERT_NE(bar->previewButton(), nullptr);
    // The bar grows by exactly CellWidth, 36.
    EXPECT_EQ(bar->view()->width(), width + FWTPlayHeadController::CellWidth);
    EXPECT_EQ(bar->captureButton()->toolTip(), QStringLiteral("Insert preview image into movie"));
    bar->view()->grab().save(artifacts() + QStringLiteral("/transport-bar-still-camera.png"));
    // The preview cell's click reaches capturePreviewButtonPressed, and the capture cell's click
    // reaches captureButtonPressed.
    bar->previewButton()->click();
    EXPECT_EQ(capture->stills, 1);
    bar->captureButton()->click();
    EXPECT_EQ(capture->captures, 1);

    // A capture session: the progress over the capture cell is only pending at first; a
    // session that ends at once never shows it.
    int cancels = 0;
    bar->setSessionCanceller([&] { ++cancels; });
    bar->setIsCaptureSessionRunning(true);
    // The pending progress is registered against the still-preview cell and is dropped when the
    // session ends at once.
    EXPECT_EQ(PulsatingProgress::progressCell(bar->view()), bar->previewButton());
    bar->setIsCaptureSessionRunning(false);
    EXPECT_EQ(PulsatingProgress::progressCell(bar->view()), nullptr);
    EXPECT_FALSE(bar->isShowingStopProgress());
    // A longer one shows it; cancelling from it shows the sheet until the session ends.
    bar->setIsCaptureSessionRunning(true);
    // Spins up to 5 s for the delayed progress to show; capture is disabled while it does.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return bar->isShowingStopProgress(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(bar->captureButton()->isEnabled());
    // Clicking the progress calls the injected canceller once and swaps to the cancel sheet, which
    // enables capture again.
    PulsatingProgress::progressIndicatorDidClicked(bar->view(), nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(bar->isShowingCancelProgress());
    EXPECT_TRUE(bar->captureButton()->isEnabled());
    // The end of the session hides the sheet and clears the progress.
    bar->setIsCaptureSessionRunning(false);
    EXPECT_FALSE(bar->isShowingCancelProgress());
    EXPECT_EQ(PulsatingProgress::progressCell(bar->view()), nullptr);

    // A video source: the cell goes again.
    bar->setLivePreviewState(15);
    flush();
    EXPECT_EQ(bar->previewButton(), nullptr);
    EXPECT_EQ(bar->view()->width(), width);
    // The capture tooltip follows the source type back to "Capture frame".
    EXPECT_EQ(bar->captureButton()->toolTip(), QStringLiteral("Capture frame"));

    // Playing: capture does nothing, the live-preview state leaves the cells alone, and the
    // play item says Stop.
    movie->setFrameView(1);
    bar->startStopMovie(nullptr);
    // Playback starts asynchronously, hence the spin of up to 30 s.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return wc->isPreviewMovieRunning(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(bar->isPlaybackRunning());
    bar->captureButton()->click();
    bar->captureButtonPressed(nullptr);
    // Neither the click nor the direct call is forwarded while playing, so the count stays 1.
    EXPECT_EQ(capture->captures, 1);
    bar->setLivePreviewState(0);
    // State 0 would bring the cell back outside playback, but while playing the cell stays away.
    EXPECT_EQ(bar->previewButton(), nullptr);
    EXPECT_TRUE(bar->validateMenuItem(&play));
    EXPECT_EQ(play.title(), QStringLiteral("Stop"));
    bar->view()->grab().save(artifacts() + QStringLiteral("/transport-bar-playing.png"));
    bar->startStopMovie(nullptr);
    // Stopping takes effect at once, with no spin.
    EXPECT_FALSE(wc->isPreviewMovieRunning());

    // A running time lapse disables playback.
    bar->setIsTimeLapseRunning(true);
    // playbackButtonEnabled turns false, which also disables the button and the play item.
    EXPECT_FALSE(bar->playbackButtonEnabled());
    EXPECT_FALSE(bar->playBackButton()->isEnabled());
    EXPECT_FALSE(bar->validateMenuItem(&play));
}

// Cue-video window under a manual clock: doing nothing without a clip, the import, opening once,
// playing from the end, stopping at the end, frame steps, following preview playback, removal
// while playing, and the close notification.
TEST_F(PlaybackInWindow, CueVideoWindowShowsAndPlaysTheCueVideo) {
    FWTMovieDocument* document = newProject(folder + "/Cue.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = document->theStopMotionMovie();
    addFrames(movie, 4);
    auto* cue = dynamic_cast<FWTCueVideoWindowController*>(wc->cueVideoWindowController());
    ASSERT_NE(cue, nullptr);
    int64_t now = 0;
    cue->setPlaybackClock([&] { return now; });
    cue->setAudioOutputFactory([&] { return std::make_unique<platform::NullAudioOutput>([&] { return now; }); });

    // Without a cue video the transport does nothing.
    cue->startStopCueVideoMovie(nullptr);
    EXPECT_FALSE(cue->isCueVideoMovieRunning());

    const QString clip = folder + QStringLiteral("/reference.mov");
    QProcess ffmpeg;
    // A 1 s, 10 fps, 64×48 test pattern in yuv420p, written by ffmpeg.
    ffmpeg.start(platform::testing::findTool(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=64x48:rate=10:duration=1"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    // The clip is imported into the project; 0 means success, and flush lets the cue controller
    // see it.
    ASSERT_EQ(movie->importMediaFromFilePath(clip, 4, 0, false, true), 0);
    flush();

    QStringList closings;
    // The token in closed keeps the observer alive for the whole test; each close records its name
    // and checks that it was posted by the cue controller.
    auto closed = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTCueVideoWindowWillCloseNotification, nullptr, [&](const platform::Notification& n) {
            closings << n.name;
            EXPECT_EQ(n.object, cue);
        });
    cue->openCueVideoWindow(nullptr);
    ASSERT_NE(cue->window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cue->window()));
    // The title carries the clip's file name.
    EXPECT_EQ(cue->window()->windowTitle(), QStringLiteral("Rotoscope/Lip-Sync (reference.mov)"));
    ASSERT_NE(cue->cueVideoMovie(), nullptr);
    // Opening it again changes nothing.
    cue->window()->setWindowTitle(QStringLiteral("kept"));
    cue->openCueVideoWindow(nullptr);
    EXPECT_EQ(cue->window()->windowTitle(), QStringLiteral("kept"));

    // At the end, play starts again from the beginning, and stops by itself at the end.
    moviekit::Movie* clipMovie = cue->cueVideoMovie();
    cue->gotoEnd(nullptr);
    EXPECT_EQ(clipMovie->currentTime(), clipMovie->duration());
    // Starting from the end rewinds to 0 first.
    cue->startStopCueVideoMovie(nullptr);
    EXPECT_TRUE(cue->isCueVideoMovieRunning());
    EXPECT_EQ(clipMovie->currentTime(), 0);
    // Half a second on the manual clock; one tasking call moves the clip to 0.5 s, within 0.02.
    now += 500'000'000;
    cue->cueVideoMovieTasking();
    EXPECT_NEAR(double(clipMovie->currentTime()) / clipMovie->timeScale(), 0.5, 0.02);
    QTest::qWait(100);
    cue->window()->grab().save(artifacts() + QStringLiteral("/cue-video-window.png"));
    // Another 0.6 s passes the 1 s end, so the clip stops and its task timer is gone.
    now += 600'000'000;
    cue->cueVideoMovieTasking();
    EXPECT_FALSE(cue->isCueVideoMovieRunning());
    EXPECT_EQ(cue->movieTaskTimer(), nullptr);

    // Frame steps.
    cue->gotoBeginning(nullptr);
    // One step forward and one back return to exactly 0.
    cue->nextFrame(nullptr);
    EXPECT_GT(clipMovie->currentTime(), 0);
    cue->previousFrame(nullptr);
    EXPECT_EQ(clipMovie->currentTime(), 0);

    // Preview playback moves the document's current frame, and the cue video follows it.
    auto* preview = dynamic_cast<DXPreviewMovie*>(wc->previewController());
    ASSERT_NE(preview, nullptr);
    // The preview shares the cue's clock, so both advance together under the test's control.
    preview->setPlaybackClock([&] { return now; });
    preview->setAudioOutputFactory([&] { return std::make_unique<platform::NullAudioOutput>([&] { return now; }); });
    // Plain playback at speed 1, with no loop and no selection, from frame 1.
    movie->setPlayBackLoopMode(false);
    movie->setPlayBackSelectionOnly(false);
    movie->setPlayBackSpeed(1.0f);
    movie->setFrameView(1);
    const moviekit::TimeValue cueAtStart = clipMovie->currentTime();
    preview->startPreviewMovie();
    ASSERT_TRUE(
        platform::testing::spinUntil([&] { return preview->isPreviewMovieRunning(); }, std::chrono::seconds(30)));
    const int frameBefore = movie->frameView();
    // 2 frames at 12 fps are 166'666'666 ns; the extra 1'000'000 ns keeps the count at exactly 2.
    now += 2 * 1'000'000'000LL / 12 + 1'000'000;
    preview->previewMovieTasking();
    const int framesMoved = movie->frameView() - frameBefore;
    EXPECT_EQ(framesMoved, 2);
    // The clip moves by the same time as the frames, 2/12 s, within 0.01 s.
    EXPECT_NEAR(double(clipMovie->currentTime() - cueAtStart) / clipMovie->timeScale(), framesMoved / 12.0, 0.01);
    preview->stopPreviewMovie();

    // Removing the cue video while it plays stops it and empties the view.
    cue->startStopCueVideoMovie(nullptr);
    ASSERT_TRUE(cue->isCueVideoMovieRunning());
    // Removing the role-4 track with its undo point stops the playing cue video, and flush lets
    // the controller drop its movie.
    movie->firstTrackForRole(4)->removeTrackWithNewUndo(true, true);
    flush();
    EXPECT_FALSE(cue->isCueVideoMovieRunning());
    EXPECT_EQ(cue->cueVideoMovie(), nullptr);

    // Closing the window (as the user does) posts its notification.
    cue->window()->close();
    EXPECT_FALSE(cue->isWindowVisible());
    EXPECT_EQ(closings, QStringList{FWTCueVideoWindowWillCloseNotification});
}

} // namespace

#include "FWTPlaybackInWindowTests.moc"
