// The window's size, title, timeline re-layout, keys and the wiring of the parts.
#include "DocumentTestSupport.h"

#include "DXProgressController.h"
#include "FWTDocumentWindowPlaceholders.h"

#include "OffscreenPlatform.h"
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <QKeyEvent>

using namespace fwdoc;

namespace {

// `zoomed` is left empty in rows where autoZoom is on.
struct FitRow {
    const char* name;
    bool autoZoom;
    QSizeF movie;
    QSizeF zoomed;
    qreal ratio;
    QRect expected;
};

TEST(WindowFit, FrameToFitTheMovie) {
    // Window 1000 × 800 at (100, 100) around a 800 × 500 compositor: 200 × 300 of window
    // around it; minimum 800 × 560; a 1920 × 1080 screen.
    const FitRow rows[] = {
        {"small movie: its size plus the window around it, centred", true, {640, 480}, {}, 1, {180, 110, 840, 780}},
        {"large movie on a standard screen: clamped to the screen", true, {1920, 1080}, {}, 1, {0, 0, 1920, 1080}},
        {"large movie at ratio 2: half its pixels in points", true, {1920, 1080}, {}, 2, {20, 80, 1160, 840}},
        {"exactly 1280 × 720 at ratio 2 counts as large", true, {1280, 720}, {}, 2, {180, 170, 840, 660}},
        {"one pixel narrower at ratio 2 is shown pixel for point", true, {1279, 720}, {}, 2, {-140, -10, 1480, 1020}},
        {"tiny movie: the minimum size, still centred", true, {160, 120}, {}, 1, {200, 220, 800, 560}},
        {"zoomed compositor: its zoomed size", false, {640, 480}, {500, 400}, 1, {200, 150, 800, 700}},
        {"taller than the screen: cut to it, at its top", true, {640, 2000}, {}, 1, {180, 0, 840, 1080}},
    };
    // Example from the first row: 640 × 480 plus the 200 × 300 around the compositor gives 840 ×
    // 780. Centred on the old window centre (600, 500) that is x = 600 − 420 = 180 and y = 500 −
    // 390 = 110.
    for (const FitRow& row : rows) {
        FWTWindowFitInput input;
        input.windowFrame = QRect(100, 100, 1000, 800);
        input.minimumSize = QSize(800, 560);
        input.visibleScreenFrame = QRect(0, 0, 1920, 1080);
        input.compositorScrollSize = QSize(800, 500);
        input.autoZoom = row.autoZoom;
        input.movieViewSize = row.movie;
        input.zoomedMovieViewSize = row.zoomed;
        input.devicePixelRatio = row.ratio;
        // Each row starts from the same window, screen and minimum, so only the movie size, zoom
        // and pixel ratio differ.
        EXPECT_EQ(FWTMovieDocumentWindowController::windowFrameToFitMovie(input), row.expected) << row.name;
    }
}

// Counts what the window asks of the capture side, and hands out sessions that note their
// settings.
class FakeSession : public FWTCaptureSessionInterface {
public:
    void setCaptureMode(int mode) override { this->mode = mode; }
    void setCaptureType(int type) override { this->type = type; }
    void setInsertFrameCount(unsigned count) override { this->count = count; }
    void startSession() override { started = true; }
    // -1, 0 and false mean the window never set that value.
    int mode = -1;
    int type = -1;
    unsigned count = 0;
    bool started = false;
};

// Counts the window's requests: every call to pause or unpause live previews is noted in order,
// and every session handed out is kept here.
class FakeCapture : public FWTPlaceholderCaptureSourceController {
public:
    // Appended in call order, so a pause followed by a resume shows as true, false.
    void setAllLivePreviewsToPaused(bool paused) override { pauses << paused; }
    // Owned here, so the pointer returned to the window and the test's later reads both stay
    // valid.
    FWTCaptureSessionInterface* createManualSessionWithCurrentSettings() override {
        sessions.push_back(std::make_unique<FakeSession>());
        return sessions.back().get();
    }
    QList<bool> pauses;
    std::vector<std::unique_ptr<FakeSession>> sessions;
};

class FakePreviewMovie : public FWTPlaceholderPreviewMovie {
public:
    void setWindowController(FWTMovieDocumentWindowController* controller) override { windowController = controller; }
    // The test sets `presenting` by hand to simulate full-screen playback.
    bool isPresentingFullScreen() const override { return presenting; }
    // Clears `presenting` and counts the call, so the test can see how many times playback was
    // stopped.
    void presentMovieStop(QObject*) override {
        presenting = false;
        ++stops;
    }
    FWTMovieDocumentWindowController* windowController = nullptr;
    bool presenting = false;
    int stops = 0;
};

class FakeCompositor : public FWTPlaceholderCompositorView {
public:
    using FWTPlaceholderCompositorView::FWTPlaceholderCompositorView;
    // `calls` must point at a list before this is called; the fixture's factory sets it as soon as
    // the view is created.
    void setPreviewHidden(bool hidden) override { *calls << QString::fromLatin1(hidden ? "hide" : "show"); }
    QStringList* calls = nullptr;
};

class FakeZoom : public FWTPlaceholderCompositorZoomController {
public:
    // A fixed 50, which is why the title test expects "@ 50%".
    int zoomIntValue() const override { return 50; }
};

class WindowLayout : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
        // The window owns the capture controller through the unique_ptr; the fixture keeps a raw
        // pointer to read afterwards, valid only while that window keeps it.
        parts.captureSourceController = [this](FWTMovieDocumentWindowController*) {
            auto capture = std::make_unique<FakeCapture>();
            this->capture = capture.get();
            return std::unique_ptr<FWTCaptureSourceControllerInterface>(std::move(capture));
        };
        parts.previewMovie = [this](FWTMovieDocumentWindowController*) {
            auto preview = std::make_unique<FakePreviewMovie>();
            this->preview = preview.get();
            return std::unique_ptr<FWTPreviewMovieControllerInterface>(std::move(preview));
        };
        // Created with `new` and a Qt parent, so the parent widget deletes it.
        parts.compositorView = [this](FWTMovieDocumentWindowController*, QWidget* parent) {
            auto* compositor = new FakeCompositor(parent);
            compositor->calls = &calls;
            return compositor;
        };
        // The zoom controller is initialised with the window and its view before it is handed
        // over.
        parts.compositorZoomController = [](FWTMovieDocumentWindowController* wc, QWidget* view) {
            auto zoom = std::make_unique<FakeZoom>();
            zoom->initWithWindowController(wc, view);
            return std::unique_ptr<FWTCompositorZoomControllerInterface>(std::move(zoom));
        };
    }

    FakeCapture* capture = nullptr;
    FakePreviewMovie* preview = nullptr;
    QStringList calls;
};

// An untitled document shows no zoom; once the save panel gives it a file, the title gains " @
// 50%" from FakeZoom.
TEST_F(WindowLayout, TheTitleShowsTheZoomOnlyOnceTheProjectHasItsFile) {
    platform::Error error;
    auto* document = qobject_cast<FWTMovieDocument*>(
        platform::DocumentController::sharedDocumentController().openUntitledDocumentAndDisplay(true, &error));
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    EXPECT_EQ(wc->windowTitleForDocumentDisplayName(QStringLiteral("Untitled")), QStringLiteral("Untitled"));
    FWTNewDocumentPanelController* sheet = wc->newDocumentPanelController();
    sheet->savePanel()->selectFile(folder + "/Zoomed.mov");
    sheet->savePanel()->accept();
    // Lets the save panel's acceptance finish before the title is read.
    flush();
    EXPECT_EQ(wc->windowTitleForDocumentDisplayName(QStringLiteral("Zoomed")), QStringLiteral("Zoomed @ 50%"));
    // The window title carries Qt's "[*]" placeholder for the modified mark.
    EXPECT_EQ(wc->window()->windowTitle(), QStringLiteral("Zoomed @ 50%[*]"));
}

TEST_F(WindowLayout, TheTimelinesHeightTakesFromTheUpperAreaAndTheSameHeightChangesNothing) {
    FWTMovieDocument* document = newProject(folder + "/Layout.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    // Resized, then flushed, so the layout has settled before the first measurement.
    wc->window()->resize(1100, 800);
    flush();
    EXPECT_EQ(wc->storedTimelineHeight(), FWTPlaceholderTimelineView::Height) << "the timeline reports at window load";

    // The upper area's top must stay fixed while the timeline height changes.
    const int upperTop = wc->upperView()->y();
    capture->pauses.clear();
    const struct { float height; } heights[] = {{150}, {60}, {220}};
    float current = FWTPlaceholderTimelineView::Height;
    for (const auto& step : heights) {
        // Example: from 150 to 60, d = −90, so the upper area grows by 90 and the middle bar moves
        // down by 90.
        const int d = int(step.height - current);
        const int upperBefore = wc->upperView()->height();
        const int middleBefore = wc->middleView()->y();
        wc->adjustWindowContentsToNewTimelineHeight(step.height);
        EXPECT_EQ(wc->timelineScrollView()->height(), int(step.height));
        EXPECT_EQ(wc->trackLabelView()->widget()->height(), int(step.height));
        EXPECT_EQ(wc->upperView()->height(), upperBefore - d) << step.height;
        EXPECT_EQ(wc->middleView()->y(), middleBefore - d) << "the bar moves with the upper area's edge";
        EXPECT_EQ(wc->upperView()->y(), upperTop);
        EXPECT_EQ(wc->storedTimelineHeight(), step.height);
        current = step.height;
    }
    // Six entries: one pause and one resume around each of the three changes.
    EXPECT_EQ(capture->pauses, (QList<bool>{true, false, true, false, true, false}))
        << "live previews pause around each";
    capture->pauses.clear();
    // Asking for the stored height again does no layout work, so live previews are not even
    // paused.
    wc->adjustWindowContentsToNewTimelineHeight(current);
    EXPECT_TRUE(capture->pauses.isEmpty()) << "the stored height changes nothing";
}

TEST_F(WindowLayout, ThePreviewMovieKnowsItsWindowAndPlaybackHidesTheLivePreview) {
    FWTMovieDocument* document = newProject(folder + "/Preview.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    ASSERT_NE(preview, nullptr);
    // The window hands itself to the preview movie when it is set up.
    EXPECT_EQ(preview->windowController, wc);
    capture->pauses.clear();
    wc->movieStarted();
    wc->movieStopped();
    // Playback hides the live preview at start and shows it again at stop.
    EXPECT_EQ(calls, (QStringList{"hide", "show"}));
    EXPECT_EQ(capture->pauses, (QList<bool>{true, false}));
}

TEST_F(WindowLayout, KeypadDigitsCaptureThatManyFramesAndAnyKeyEndsFullScreen) {
    FWTMovieDocument* document = newProject(folder + "/Keys.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    // Builds a key event and hands it straight to the window, returning whether the window handled
    // it.
    const auto press = [&](Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return wc->processKeyDownEvent(&event);
    };
    EXPECT_TRUE(press(Qt::Key_7, QStringLiteral("7"), Qt::KeypadModifier));
    // The keypad 0 is expected to capture 10 frames, as sessions[1] shows.
    EXPECT_TRUE(press(Qt::Key_0, QStringLiteral("0"), Qt::KeypadModifier));
    ASSERT_EQ(capture->sessions.size(), 2u);
    EXPECT_EQ(capture->sessions[0]->count, 7u);
    EXPECT_EQ(capture->sessions[0]->mode, 0);
    EXPECT_TRUE(capture->sessions[0]->started);
    EXPECT_EQ(capture->sessions[1]->count, 10u);
    // The return value is not checked; only the session count matters here.
    press(Qt::Key_7, QStringLiteral("7"), Qt::NoModifier);
    EXPECT_EQ(capture->sessions.size(), 2u) << "the main keyboard's digits are not keypad keys";
    // The keypad "*" is handled but opens the panel instead of starting a session.
    EXPECT_TRUE(press(Qt::Key_Asterisk, QStringLiteral("*"), Qt::KeypadModifier));
    EXPECT_EQ(capture->sessions.size(), 2u);

    preview->presenting = true;
    // With playback presenting full screen, any key stops it.
    EXPECT_TRUE(press(Qt::Key_A, QStringLiteral("a"), Qt::NoModifier));
    EXPECT_EQ(preview->stops, 1);
    preview->presenting = true;
    // A keypad digit while presenting both stops playback and captures.
    EXPECT_TRUE(press(Qt::Key_3, QStringLiteral("3"), Qt::KeypadModifier));
    EXPECT_EQ(preview->stops, 2);
    ASSERT_EQ(capture->sessions.size(), 3u) << "a keypad digit in that moment also captures";
    EXPECT_EQ(capture->sessions[2]->count, 3u);
}

TEST_F(WindowLayout, TheCueVideoSideStartsHiddenAndOpensAtTheMiddle) {
    FWTMovieDocument* document = newProject(folder + "/Cue.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    wc->window()->resize(1100, 800);
    flush();
    EXPECT_FALSE(wc->isCueVideoTextureViewOpen());
    wc->showCueVideoTextureView();
    flush();
    EXPECT_TRUE(wc->isCueVideoTextureViewOpen());
    const QList<int> sizes = wc->cueVideoSplitView()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The two halves may differ by at most the splitter handle's width plus one pixel.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), wc->cueVideoSplitView()->handleWidth() + 1);
    wc->hideCueVideoTextureView();
    EXPECT_FALSE(wc->isCueVideoTextureViewOpen());
}

} // namespace

namespace {

class FakeRotoscope : public FWTPlaceholderRotoscopeController {
public:
    // Every call is appended, so the test can see it happened exactly once.
    void setShowInMainWindow(bool show) override { shows << show; }
    QList<bool> shows;
};

class WindowDetails : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The fixture keeps a raw pointer to the panel, which the window owns.
        FWTDocumentWindowParts::shared().rotoscopeController = [this](FWTMovieDocumentWindowController* wc,
                                                                      QWidget* view) {
            auto panel = std::make_unique<FakeRotoscope>();
            rotoscope = panel.get();
            panel->initWithWindowController(wc, view);
            return std::unique_ptr<FWTRotoscopeControllerInterface>(std::move(panel));
        };
    }
    FakeRotoscope* rotoscope = nullptr;
};

TEST_F(WindowDetails, CollapsingTheCueVideoSideTellsTheRotoscopePanel) {
    FWTMovieDocument* document = newProject(folder + "/Collapse.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    wc->window()->resize(1100, 800);
    wc->showCueVideoTextureView();
    flush();
    QSplitter* split = wc->cueVideoSplitView();
    // Collapses the cue video pane to zero width.
    split->setSizes({split->width(), 0});
    // Emitted by hand, because setSizes does not emit splitterMoved; the window reacts only to the
    // signal.
    emit split->splitterMoved(split->width(), 1);
    EXPECT_EQ(rotoscope->shows, QList<bool>{false});
}

TEST_F(WindowDetails, SpeechStatusShowsListeningBrieflyAndACommandForASecond) {
    FWTMovieDocument* document = newProject(folder + "/Speech.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    // -1 before any status is set: no timer is pending yet.
    EXPECT_EQ(wc->speechStatusTimerInterval(), -1);
    wc->updateSpeechRecognitionStatus(QStringLiteral("Speech Listening"));
    EXPECT_FALSE(wc->speechListeningStatus()->isHidden());
    // The listening indicator is scheduled for 500 ms.
    EXPECT_EQ(wc->speechStatusTimerInterval(), 500);
    wc->updateSpeechRecognitionStatus(QStringLiteral("Capture Frame"));
    EXPECT_EQ(wc->speechRecognitionStatus()->text(), QStringLiteral("Capture Frame"));
    EXPECT_EQ(wc->speechStatusTimerInterval(), 1000) << "the new status replaces the pending timer";
    wc->removeSpeechStatus(); // the listening indicator goes first
    EXPECT_TRUE(wc->speechListeningStatus()->isHidden());
    EXPECT_EQ(wc->speechRecognitionStatus()->text(), QStringLiteral("Capture Frame"));
    wc->removeSpeechStatus(); // then the text
    EXPECT_TRUE(wc->speechRecognitionStatus()->text().isEmpty());
    wc->updateSpeechRecognitionStatus(QString());
    // Empty text leaves the interval that was already set.
    EXPECT_EQ(wc->speechStatusTimerInterval(), 1000) << "an empty text schedules nothing new";

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Turning on the "Speech Recognition" default shows the indicator, and turning it off hides it
    // again.
    defaults.setInteger(1, QStringLiteral("Speech Recognition"));
    EXPECT_FALSE(wc->speechRecognitionIndicator()->isHidden());
    defaults.setInteger(0, QStringLiteral("Speech Recognition"));
    EXPECT_TRUE(wc->speechRecognitionIndicator()->isHidden());
}

TEST_F(WindowDetails, ProgressTitlesFollowTheOperationAndGroupedModeKeepsOneSheet) {
    FWTMovieDocument* document = newProject(folder + "/Progress.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    // A shared controller, so its state carries over between rows and must end hidden after each
    // one.
    DXProgressController* progress = DXProgressController::sharedController();
    const struct {
        int operation;
        const char* preparing;
        const char* working;
        const char* notification;
    } rows[] = {
        {1, "Preparing to save movie…", "Saving movie…", ""},
        {2, "Preparing to import a track…", "Importing a track…", "Import finished"},
        {12, "Preparing to export movie…", "Exporting movie…", ""},
        {20, "Preparing to export frames…", "Exporting frames…", "Export Finished"},
        {21, "Preparing to open movie file…", "Open movie file…", ""},
        {22, "Preparing to importing images…", "Importing Images…", ""},
        {99, "Preparing…", "Working…", ""},
    };
    for (const auto& row : rows) {
        // A phase of 0 opens the sheet with the "preparing" text, 1 sets the "working" text and
        // the value, and 2 closes the sheet.
        wc->setProgress(0, 0, row.operation);
        EXPECT_TRUE(progress->isProgressVisible());
        EXPECT_EQ(progress->progressText(), QString::fromUtf8(row.preparing)) << row.operation;
        wc->setProgress(40, 1, row.operation);
        EXPECT_EQ(progress->progressText(), QString::fromUtf8(row.working)) << row.operation;
        EXPECT_EQ(wc->initialNotificationTitle(), QString::fromUtf8(row.notification)) << row.operation;
        // A value of 40 is shown as 0.4.
        EXPECT_FLOAT_EQ(progress->progressValue().toFloat(), 0.4f);
        wc->setProgress(100, 2, row.operation);
        EXPECT_FALSE(progress->isProgressVisible()) << row.operation;
    }
    // A phase of 7 is none of 0, 1 or 2, so the sheet stays closed.
    wc->setProgress(10, 7, 1); // outside the three messages: ignored
    EXPECT_FALSE(progress->isProgressVisible());

    // In grouped mode the sheet's title is the group's text, and a close does not hide the sheet.
    wc->beginGroupedProgressMode(QStringLiteral("Saving project file"));
    wc->setProgress(0, 0, 1);
    EXPECT_EQ(progress->titleText(), QStringLiteral("Saving project file"));
    wc->setProgress(100, 2, 1);
    EXPECT_TRUE(progress->isProgressVisible()) << "grouped: a close leaves the sheet up";
    wc->setProgress(0, 0, 21);
    EXPECT_EQ(progress->progressText(), QStringLiteral("Preparing to open movie file…"));
    // Ending the mode hides the sheet and clears the flag.
    wc->endGroupedProgressMode();
    EXPECT_FALSE(progress->isProgressVisible());
    EXPECT_FALSE(wc->groupedProgressMode());
}

} // namespace

namespace {

class WindowFrameDefaults : public DocumentTest {
protected:
    // The stored frame is removed here, so it cannot reach other tests; this runs even after a
    // failed ASSERT.
    void TearDown() override {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            FWTMovieDocumentWindowController::WindowFrameKey);
        DocumentTest::TearDown();
    }
};

TEST_F(WindowFrameDefaults, AStoredFrameIsTakenByTheFirstWindowOnlyAndOtherwiseTheWindowIsCentred) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    auto& controller = platform::DocumentController::sharedDocumentController();
    platform::Error error;
    // Cleared first, so the first window has no stored frame to take.
    defaults.removeObjectForKey(FWTMovieDocumentWindowController::WindowFrameKey);
    auto* first = qobject_cast<FWTMovieDocument*>(controller.openUntitledDocumentAndDisplay(true, &error));
    ASSERT_NE(first, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect centred = first->windowController()->window()->frameGeometry();
    // The first window is centred on the primary screen's available area, within 2 pixels.
    EXPECT_LE(std::abs(centred.center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(centred.center().y() - screen.center().y()), 2);
    first->close();
    flush();
    // Closing the window stores its frame.
    EXPECT_TRUE(defaults.objectForKey(FWTMovieDocumentWindowController::WindowFrameKey).isValid()) << "kept at close";

    const QRect stored(30, 40, 900, 620);
    // The frame is stored in the string form the window reads back.
    defaults.setObject(FWTMovieDocumentWindowController::stringFromWindowFrame(stored),
                       FWTMovieDocumentWindowController::WindowFrameKey);
    auto* second = qobject_cast<FWTMovieDocument*>(controller.openUntitledDocumentAndDisplay(true, &error));
    ASSERT_NE(second, nullptr);
    // The next window takes the stored frame exactly.
    EXPECT_EQ(second->windowController()->window()->geometry(), stored);
    auto* third = qobject_cast<FWTMovieDocument*>(controller.openUntitledDocumentAndDisplay(true, &error));
    ASSERT_NE(third, nullptr);
    // A later window does not reuse the stored frame and is placed elsewhere.
    EXPECT_NE(third->windowController()->window()->geometry(), stored) << "the name is taken: centred instead";
}

} // namespace
