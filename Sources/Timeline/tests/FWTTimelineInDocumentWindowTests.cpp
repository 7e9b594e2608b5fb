// The timeline and its label column in a real document window: installed through the
// window's part factories, connected to the document's movie, sized by the height they ask
// for; and a photograph of the whole window with a 200-frame project, markers, a soundtrack
// and a cue video (build/test-artifacts/Document/).
#include "DocumentTestSupport.h"

#include "FWTExchangeInstaller.h"
#include "FWTTimelineParts.h"
#include "FWTTimelineView.h"
#include "FWTTrackLabelView.h"

#include "FWTCaptureTrack.h"
#include "FWTMarkerController.h"
#include "FWTMovieConstants.h"
#include "FWTVideoTrack.h"
#include "NotificationCenter.h"

#include "Application.h"
#include "Menu.h"
#include "MenuItem.h"
#include "MenuLoader.h"

#include "EventLoopSpin.h"

#include <QMimeData>
#include <QScrollArea>
#include <QVariantAnimation>

namespace {

// Looks up ffmpeg with findTool and records a test failure if it is not found. It runs the tool
// with the given arguments and waits up to 60 s. It returns true only if the process finished and
// exited with code 0. On any other outcome, the tool's stderr is attached to the failure.
bool runFfmpeg(const QStringList& arguments) {
    const QString ffmpeg = platform::testing::findTool(QStringLiteral("ffmpeg"));
    EXPECT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed (scripts/install-deps installs it)";
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    // The prepended "-v error" limits stderr to errors, so a failure message stays short. "-y"
    // lets a rerun overwrite outputs left in the folder.
    process.start(ffmpeg, QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    // waitForFinished is false on a timeout or a failed start, so a hung or missing process counts
    // as a failure, like a nonzero exit.
    const bool ok = process.waitForFinished(60000) && process.exitCode() == 0;
    EXPECT_TRUE(ok) << process.readAllStandardError().toStdString();
    return ok;
}

// Each test first runs the base document setup, then registers the timeline defaults, then
// installs the timeline parts and the exchange installer. All of this happens before the test
// calls newProject, so every window a test creates is built after the installation.
class TimelineInWindow : public fwdoc::DocumentTest {
protected:
    void SetUp() override {
        fwdoc::DocumentTest::SetUp();
        // Thumbnails and magnification are switched on and the zoom factor is 1.0. This gives the
        // checked layout and the photograph fixed settings to work from.
        platform::UserDefaults::standardUserDefaults().registerDefaults({{FWTDisplayThumbnailsDefaultKey, true},
                                                                         {FWTTimelineMagnificationDefaultsKey, true},
                                                                         {FWTTimelineZoomFactorDefaultsKey, 1.0}});
        FWTTimelineParts::installIntoDocumentWindow();
        FWTExchangeInstaller::install();
    }
};

} // namespace

TEST_F(TimelineInWindow, TheWindowShowsTheTimelineAndItsLabelsForTheDocumentsMovie) {
    FWTMovieDocument* document = newProject(folder + "/Window.mov", 160, 120);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    // dynamic_cast yields null if the window's parts are not the timeline classes, and the next
    // two assertions stop the test there.
    auto* timeline = dynamic_cast<FWTTimelineView*>(wc->timelineView());
    auto* labels = dynamic_cast<FWTTrackLabelView*>(wc->trackLabelView());
    ASSERT_NE(timeline, nullptr);
    ASSERT_NE(labels, nullptr);
    // The label column must point at the same timeline, and both views must hold the document's
    // own movie rather than a copy.
    EXPECT_EQ(labels->timelineView(), timeline);
    FWTMovie* movie = document->theStopMotionMovie();
    EXPECT_EQ(timeline->stopMotionMovie(), movie);
    EXPECT_EQ(labels->stopMotionMovie(), movie);

    // The timeline's area takes the height the timeline asks for.
    addFrames(movie, 12);
    // flush lets the window relayout after the frames are added, before any size is measured.
    flush();
    // The scroll view must be at least as tall as the top of the foreground track plus 5.
    const double needed = FWTTimelineGeometry::topOf(timeline->rectForForegroundTrack()) + 5;
    EXPECT_GE(wc->timelineScrollView()->height(), int(needed));
    // The slot count is derived from the content width, so a resize that did not reach the
    // timeline would show up as a count mismatch.
    EXPECT_EQ(timeline->frameSlots().count(),
              FWTTimelineGeometry::slotCountForWidth(timeline->contentSize().width(), 0));

    // The window's menu validation and keys reach the timeline.
    movie->setFrameView(6);
    // Starting from frame 6, Left is handled (true) and steps to 5. Shift with Right then steps
    // back to 6 and leaves a selection.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    EXPECT_TRUE(timeline->processKeyDownEvent(&left));
    EXPECT_EQ(movie->frameView(), 5);
    QKeyEvent extend(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_TRUE(timeline->processKeyDownEvent(&extend));
    EXPECT_EQ(movie->frameView(), 6);
    EXPECT_TRUE(movie->hasSelection());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A plain letter returns false, so the timeline leaves it unhandled for the rest of the
    // window.
    EXPECT_FALSE(timeline->processKeyDownEvent(&letter));
}

TEST_F(TimelineInWindow, APictureFileDroppedOnTheTimelineBecomesOneFrameAtTheCutPoint) {
    FWTMovieDocument* document = newProject(folder + "/Drop.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    FWTMovie* movie = document->theStopMotionMovie();
    addFrames(movie, 6);
    // As a drag over the timeline leaves it: the cut point under the pointer.
    movie->setFrameView(3);
    auto* timeline = dynamic_cast<FWTTimelineView*>(document->windowController()->timelineView());
    ASSERT_NE(timeline, nullptr);
    // The picture has the project's 64×48 size and a solid fill, so its content is unambiguous.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(250, 20, 20));
    const QString path = folder + "/dropped.png";
    ASSERT_TRUE(picture.save(path));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    // The false flag is the one used for drags from outside the program, as a file from the
    // desktop would be.
    ASSERT_EQ(timeline->dropActionFor(&files, Qt::CopyAction, false), Qt::CopyAction);
    ASSERT_TRUE(timeline->performDrop(&files, Qt::CopyAction, false));
    // The frame count changes only after the drop returns, so the event loop is spun until the
    // count is 7 or 20 s pass. The following check reports the actual count if the wait timed out.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return movie->frameCount() == 7; }, std::chrono::seconds(20)));
    EXPECT_EQ(movie->frameCount(), 7u);
    // The new frame is frame 4, selected, with the cut point after it.
    EXPECT_EQ(movie->cutPoint(), 4);
    EXPECT_EQ(movie->selectionStart(), 4);
    EXPECT_EQ(movie->selectionEnd(), 4);
}

// The frame menu's Delete sends the action of the Edit menu's Delete along the window's chain,
// where the window controller removes the selected frames.
TEST_F(TimelineInWindow, TheFrameMenusDeleteRemovesTheSelectedFrames) {
    FWTMovieDocument* document = newProject(folder + "/Delete.mov", 64, 48);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = document->theStopMotionMovie();
    addFrames(movie, 10);
    flush();
    auto* timeline = dynamic_cast<FWTTimelineView*>(wc->timelineView());
    ASSERT_NE(timeline, nullptr);
    platform::Error error;
    // The main menu is loaded from the resource plist so the test uses the real action name of
    // Delete, not a literal.
    const std::unique_ptr<platform::Menu> mainMenu =
        platform::MenuLoader::menuFromFile(platform::testing::resourcesDir() + "/MainMenu.plist", &error);
    ASSERT_TRUE(mainMenu) << error.localizedDescription().toStdString();
    QString mainMenuDelete;
    // If several items are titled Delete, the last one found wins.
    for (platform::MenuItem* item : mainMenu->allItems())
        if (item->title() == QStringLiteral("Delete"))
            mainMenuDelete = item->actionName();
    ASSERT_FALSE(mainMenuDelete.isEmpty());

    // The window becomes the main window for the right click only, so the action sent along the
    // chain reaches its responders. It is cleared straight after, so later tests don't see it as
    // main.
    platform::Application::setMainWindow(wc->window());
    movie->setSelectionStart(3);
    movie->setSelectionEnd(5);
    QString contextDelete;
    bool performed = false;
    // The hook replaces showing the menu. It finds the Delete item, checks that it validates and
    // performs it, and records the action name for comparison.
    timeline->windowHooks().popUpContextMenu = [&](QMenu* menu, QPoint) {
        for (QAction* action : menu->actions()) {
            auto* item = qobject_cast<platform::MenuItem*>(action);
            if (item && item->title() == QStringLiteral("Delete")) {
                contextDelete = item->actionName();
                EXPECT_TRUE(item->validate());
                performed = item->performAction();
            }
        }
    };
    // Slot originIndex + 3 holds frame 4. The point is moved 2 down into the capture track row
    // before its centre is taken.
    const QPointF frame4 = timeline->frameSlots()
                               .rect(timeline->originIndex() + 3)
                               .translated(0, timeline->rectForCaptureTrack().y() + 2)
                               .center();
    // Frame 4 lies inside the selection 3…5, so the click keeps that selection and Delete removes
    // three frames: 10 − 3 = 7.
    timeline->rightMouseDownAt(frame4, Qt::NoModifier);
    platform::Application::setMainWindow(nullptr);
    EXPECT_EQ(contextDelete, mainMenuDelete);
    EXPECT_TRUE(performed) << "a responder of the window's chain takes the action";
    flush();
    EXPECT_EQ(movie->frameCount(), 7u);
    EXPECT_EQ(movie->selectionEnd(), 0) << "the deleted selection is gone";
}

TEST_F(TimelineInWindow, FramesDraggedFromAnotherDocumentAreCopiedAfterTheCutPoint) {
    // Both projects are open at once, so the timeline can find the source movie through its
    // document.
    FWTMovieDocument* target = newProject(folder + "/Target.mov", 64, 48);
    FWTMovieDocument* source = newProject(folder + "/Source.mov", 64, 48);
    ASSERT_TRUE(target && source);
    addFrames(target->theStopMotionMovie(), 4);
    addFrames(source->theStopMotionMovie(), 6);
    auto* from = dynamic_cast<FWTTimelineView*>(source->windowController()->timelineView());
    auto* to = dynamic_cast<FWTTimelineView*>(target->windowController()->timelineView());
    ASSERT_TRUE(from && to);
    // The selection 2…4 is three frames. The target's frame view at 1 puts the cut point after
    // frame 1, where the copies go.
    source->theStopMotionMovie()->setSelectionStart(2);
    source->theStopMotionMovie()->setSelectionEnd(4);
    target->theStopMotionMovie()->setFrameView(1);
    // What the source's drag carries, as it carries it.
    const QVariantMap plist = from->frameSelectionPropertyList();
    EXPECT_EQ(QUrl(plist.value("FileURL").toString()), source->fileUrl());
    QMimeData data;
    data.setData(FWTFrameSelectionMimeType, FWTTimelineView::encodeFrameSelection(plist));
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    // The same selection is a copy when dropped on the other document and a move when dropped on
    // its own timeline.
    EXPECT_EQ(to->dropActionFor(&data, both, true), Qt::CopyAction);
    EXPECT_EQ(from->dropActionFor(&data, both, true), Qt::MoveAction);
    ASSERT_TRUE(to->performDrop(&data, both, true));
    // The target has 4 + 3 = 7 frames, and the inserted frames 2…4 are selected.
    EXPECT_EQ(target->theStopMotionMovie()->frameCount(), 7u);
    EXPECT_EQ(target->theStopMotionMovie()->selectionStart(), 2);
    EXPECT_EQ(target->theStopMotionMovie()->selectionEnd(), 4);
    // The source keeps all 6 frames and loses its selection.
    EXPECT_EQ(source->theStopMotionMovie()->frameCount(), 6u);
    EXPECT_FALSE(source->theStopMotionMovie()->hasSelection());
}

TEST_F(TimelineInWindow, PhotographOfATwoHundredFrameProject) {
    FWTMovieDocument* document = newProject(folder + "/Photograph.mov", 160, 120);
    ASSERT_NE(document, nullptr);
    FWTMovie* movie = document->theStopMotionMovie();
    // Each of the 20 calls adds 10 frames, as the count of 200 confirms. Each scene gets its own
    // solid colour. The channels stay within a byte: red runs 40…211, green 200…67, and blue 90 +
    // (scene·53 mod 150) stays in 90…239.
    for (int scene = 0; scene < 20; ++scene)
        ASSERT_EQ(movie->insertFrame(fwdoc::solidImage(160, 120, uint8_t(40 + scene * 9), uint8_t(200 - scene * 7),
                                                       uint8_t(90 + (scene * 53) % 150)),
                                     1.0, 10, false),
                  0);
    ASSERT_EQ(movie->frameCount(), 200u);
    const QString sound = folder + "/soundtrack.wav";
    // The soundtrack is an 18 s, 220 Hz tone at 22050 Hz mono. Its volume swings between 0.2 and
    // 1.0 with abs(sin(1.7·t)), evaluated per frame, so the waveform row shows changing heights.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=220:duration=18", "-af",
                           "volume='0.2+0.8*abs(sin(t*1.7))':eval=frame", "-ar", "22050", "-ac", "1", sound}));
    ASSERT_EQ(movie->importMediaFromFilePath(sound, FWTMovieTrack::SoundTrackRole, 0, false, false), 0);
    const QString cue = folder + "/cue.mov";
    // The cue video is a 160×120 test pattern at 12 fps for 10 s, encoded as MJPEG.
    ASSERT_TRUE(runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=12:duration=10", "-c:v", "mjpeg", "-q:v", "5", cue}));
    // Both imports start at 0 and must return 0.
    ASSERT_EQ(movie->importMediaFromFilePath(cue, FWTMovieTrack::CueVideoSyncRole, 0, false, false), 0);
    QVariantList markers;
    // Builds one marker's dictionary with its frame range, text, colour index and timeline
    // visibility.
    const auto marker = [](int start, int end, const char* text, int colour) {
        return QVariantMap{{FWTMarkerFrameStartKey, start},
                           {FWTMarkerFrameEndKey, end},
                           {FWTMarkerTextKey, QString::fromUtf8(text)},
                           {FWTMarkerColorKey, colour},
                           {FWTMarkerVisibleInTimelineKey, true}};
    };
    markers << marker(0, 36, "Opening", 1) << marker(70, 110, "Jump", 3) << marker(150, 190, "Landing", 5);
    movie->setMarkersArray(markers);
    // The array is set directly on the movie, so the change notification is posted by hand, naming
    // the window's marker controller as its object.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FWTMarkersDidChangeNotification, document->windowController()->markerController());
    // Deselecting first ensures the 40…48 range is the only selection. The cut point at 62 then
    // sits past it.
    movie->deselect();
    movie->setSelectionStart(40);
    movie->setSelectionEnd(48);
    movie->setCutPoint(62);

    FWTMovieDocumentWindowController* wc = document->windowController();
    QWidget* window = wc->window();
    // The window gets a fixed 1280×800 size so photographs from different runs are the same size.
    // flush lets the layout settle after it is shown.
    window->resize(1280, 800);
    window->show();
    flush();
    auto* timeline = dynamic_cast<FWTTimelineView*>(wc->timelineView());
    ASSERT_NE(timeline, nullptr);
    // The override makes the timeline draw as in the key window without the window being focused.
    timeline->setKeyWindowOverride(true);
    timeline->scrollToX(0);
    // Magnified around frame 58, as under a resting pointer.
    timeline->setLastMouseMovedPoint(QPointF(48 + 8 * 57 + 2, 40));
    timeline->setMagnifying(true);
    // Moving the animation to 500 ms and stopping it gives the magnified state at once instead of
    // waiting on the animation's timer. The factor is then validated and the frames are laid out
    // around the stored pointer.
    timeline->magnificationAnimation()->setCurrentTime(500);
    timeline->magnificationAnimation()->stop();
    timeline->validateMagnificationFactor();
    timeline->relayoutFrames(timeline->lastMouseMovedPoint());

    FWTCaptureTrack* capture = movie->theCaptureTrack();
    auto* cueTrack = dynamic_cast<FWTVideoTrack*>(movie->firstTrackForRole(FWTMovieTrack::CueVideoSyncRole));
    ASSERT_NE(cueTrack, nullptr);
    // Each check repaints first, since painting is what requests thumbnails. The scene is ready
    // only when frames 56–61, under the magnified area, and cue seconds 0–8 all have thumbnails.
    const auto ready = [&] {
        timeline->viewport()->repaint();
        for (int frame = 56; frame <= 61; ++frame)
            if (!capture->thumbnailAtFrame(frame, false))
                return false;
        for (int second = 0; second <= 8; ++second)
            if (!cueTrack->thumbnailAtTime(second, false))
                return false;
        return true;
    };
    // After up to 20 s the photograph is taken even if some thumbnails are still missing; the
    // expectation records the timeout.
    EXPECT_TRUE(platform::testing::spinUntil(ready, std::chrono::seconds(20)));
    timeline->viewport()->repaint();
    const QString path = folder + "/document-window-timeline.png";
    // The grab covers the whole window, label column and timeline together. On failure the message
    // shows where it tried to save.
    ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
    // The timeline shows its bands: it is at least as tall as the four rows it needs.
    EXPECT_GE(timeline->height(), int(FWTTimelineGeometry::topOf(timeline->rectForCueVideoTrack())));
}
