// Playback in a real document window under the shared X server: the full-screen presentation
// (its window, its picture, an edit and a render while it plays, any key ending it) and the
// soundtrack panel. Screenshots go to build/test-artifacts/Playback/.
#include "DocumentTestSupport.h"

#include "DXPreviewMovie.h"
#include "FWTPlaybackInstaller.h"
#include "FWTSoundtrackController.h"

#include "FWTCompositorInstaller.h"
#include "FWTMovieTrack.h"

#include "EventLoopSpin.h"
#include "SurfaceFormat.h"
#include "MenuItem.h"
#include "NullAudioOutput.h"
#include "TestEnvironment.h"
#include "UndoManager.h"

#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// As the program does before its application object: views share the movie textures.
const bool kConfigured = platform::gl::configureApplication();

QString artifacts()
{
    const QString dir = platform::testing::artifactsDir(QStringLiteral("Playback"));
    QDir().mkpath(dir);
    return dir;
}

class PlaybackInWindow : public fwdoc::DocumentTest {
protected:
    void SetUp() override
    {
        fwdoc::DocumentTest::SetUp();
        platform::UserDefaults::standardUserDefaults().setBool(false, DXPreviewRenderingInBackgroundKey);
        FWTCompositorInstaller::install();
        FWTPlaybackInstaller::install();
        DXPreviewMovie::setTemporaryFolder(folder);
    }
    void TearDown() override
    {
        fwdoc::DocumentTest::TearDown();
        DXPreviewMovie::setTemporaryFolder({});
    }
};

bool makeTone(const QString& path)
{
    QProcess process;
    process.start(platform::testing::findTool(QStringLiteral("ffmpeg")),
                  {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"), path});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

TEST_F(PlaybackInWindow, PresentationCoversTheScreenPlaysFromASnapshotAndAnyKeyEndsIt)
{
    FWTMovieDocument* document = newProject(folder + "/Present.mov", 160, 120);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    auto* preview = dynamic_cast<DXPreviewMovie*>(wc->previewController());
    ASSERT_NE(preview, nullptr);
    FWTMovie* movie = document->theStopMotionMovie();
    addFrames(movie, 24);
    wc->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wc->window()));

    preview->presentMovieOnScreen(nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return preview->isPresentingFullScreen(); }, std::chrono::seconds(30)));
    QWidget* window = preview->fullScreenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->geometry(), wc->window()->screen()->geometry());
    EXPECT_FALSE(preview->isPreviewMovieRunning()); // a presentation is not playback

    // Edits and a render while it plays: nothing waits for the presentation.
    addFrames(movie, 2);
    EXPECT_TRUE(preview->previewIsDirty());
    preview->forceRendering();
    EXPECT_EQ(preview->lastRenderResult(), 0);
    EXPECT_TRUE(preview->isPresentingFullScreen());

    // Let a few frames show, then photograph the window.
    QTest::qWait(300);
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(artifacts() + QStringLiteral("/presentation.png"));
    const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    EXPECT_GT(centre.green(), 60) << "the movie's picture shows in the middle";
    const QColor corner = shot.pixelColor(2, 2);
    EXPECT_LT(corner.red() + corner.green() + corner.blue(), 30) << "black around the picture";

    // Any key ends it.
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_FALSE(preview->isPresentingFullScreen());
    flush();
    EXPECT_EQ(preview->fullScreenWindow(), nullptr);
}

TEST_F(PlaybackInWindow, PresentationEndsByItselfAfterOnePass)
{
    FWTMovieDocument* document = newProject(folder + "/Once.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    auto* preview = dynamic_cast<DXPreviewMovie*>(document->windowController()->previewController());
    ASSERT_NE(preview, nullptr);
    addFrames(document->theStopMotionMovie(), 3);
    int64_t now = 0;
    preview->setPlaybackClock([&] { return now; });
    preview->setAudioOutputFactory([&] { return std::make_unique<platform::NullAudioOutput>([&] { return now; }); });
    preview->presentMovieOnScreen(nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return preview->isPresentingFullScreen(); }, std::chrono::seconds(30)));
    preview->presentMovieTask();
    EXPECT_TRUE(preview->isPresentingFullScreen());
    now += 3 * 1'000'000'000LL / 12 + 1;
    preview->presentMovieTask();
    preview->presentMovieTask();
    EXPECT_FALSE(preview->isPresentingFullScreen());
}

TEST_F(PlaybackInWindow, SoundtrackPanelLoadsReplacesAndRemovesTheSoundtrack)
{
    FWTMovieDocument* document = newProject(folder + "/Sound.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = document->theStopMotionMovie();
    addFrames(movie, 12);
    auto panel = FWTViewController::makeViewController<FWTSoundtrackController>(wc, nullptr);
    QStringList usage;
    panel->setUsageRecorder([&](const QString& action, const QString& label) { usage << action + "/" + label; });
    panel->setWindowIsKeyFunction([] { return true; });
    QWidget* view = panel->view();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(panel->hasSoundTrack());
    EXPECT_EQ(panel->loadButton()->text(), QStringLiteral("Load…"));

    const QString tone = folder + QStringLiteral("/tone.wav");
    ASSERT_TRUE(makeTone(tone));
    QString chosen = tone;
    panel->setFileChooser([&](QWidget*) { return chosen; });
    panel->loadSoundTrack(nullptr);
    EXPECT_TRUE(panel->hasSoundTrack());
    EXPECT_EQ(panel->loadButton()->text(), QStringLiteral("Replace…"));
    EXPECT_EQ(movie->tracksForRole(5).size(), 1u);
    EXPECT_EQ(usage, QStringList{QStringLiteral("Added/Audio")});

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
    const qsizetype alertsBefore = alerts.size();
    panel->loadSoundTrack(nullptr);
    flush();
    EXPECT_GT(alerts.size(), alertsBefore);
    EXPECT_EQ(usage.size(), 2);

    // The menu: remove enabled only with a soundtrack; load titled by it.
    platform::MenuItem load(QStringLiteral("x"), QStringLiteral("loadSoundTrack:"));
    load.setTag(FWTSoundtrackController::LoadMenuTag);
    platform::MenuItem remove(QStringLiteral("y"), QStringLiteral("removeSoundTrack:"));
    remove.setTag(FWTSoundtrackController::RemoveMenuTag);
    EXPECT_TRUE(panel->validateMenuItem(&remove));
    EXPECT_TRUE(panel->validateMenuItem(&load));
    EXPECT_EQ(load.title(), QStringLiteral("Replace…"));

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
    panel->cleanup();
}

} // namespace
