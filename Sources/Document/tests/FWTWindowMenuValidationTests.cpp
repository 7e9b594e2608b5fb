// The document window's menu validation: a table of menu tags against the states a user
// meets (no document, no frames, frames, a selection, capturing, a running time lapse, the
// preview playing) and the enabled state each gives; and the commands that act on the
// movie or the menu item themselves.
#include "DocumentTestSupport.h"

#include "ActionChain.h"
#include "FWTDocumentWindowPlaceholders.h"
#include "FWTMarkerController.h"
#include "FWTMovieDocumentWindowControllerActions.h"
#include "FWTSidebarController.h"
#include "MenuItem.h"
#include "UserDefaults.h"

#include <QCoreApplication>

using namespace fwdoc;
using platform::MenuItem;

namespace {

// What the owners of the delegated tags answer, as the real ones do in each state.
struct OwnerStates {
    bool capturing = false;        // the capture-source controller refuses its items
    bool timeLapseRunning = false; // so does it; the time-lapse item stays enabled
    bool previewPlaying = false;   // the transport bar enables only Play/Stop
};

// One OwnerStates shared by the three fakes and the tests through a function-local static. SetUp
// resets it, and so does each round of the state loop, so flags from one state or test never carry
// into the next.
OwnerStates& owners() {
    static OwnerStates states;
    return states;
}

class FakeCaptureSourceController : public FWTPlaceholderCaptureSourceController {
public:
    // The capture-source fake ignores the tag. It refuses every item it is asked about while
    // capturing or while a time lapse runs, which is why rows such as 4001 and 4041 turn false in
    // both of those states.
    bool validateMenuItem(MenuItem*) override { return !owners().capturing && !owners().timeLapseRunning; }
};

class FakePlayHeadController : public FWTPlaceholderPlayHeadController {
public:
    // Only tag 4002 stays enabled while the preview plays; every other tag is refused then. For
    // example, 4031 is false in PreviewPlaying but true in Capturing.
    bool validateMenuItem(MenuItem* item) override { return item->tag() == 4002 || !owners().previewPlaying; }
};

class FakeTimelapseController : public FWTPlaceholderTimelapseController {
public:
    // The time-lapse fake refuses items only while capturing with no time lapse running. The test
    // never sets both flags at once, so row 4005 is false for Capturing and true for TimeLapse.
    bool validateMenuItem(MenuItem*) override { return !owners().capturing || owners().timeLapseRunning; }
};

class WindowMenuValidation : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The shared flags are reset before the factories are installed. That way a previous
        // test's flags cannot reach the fakes built for this one.
        owners() = OwnerStates();
        // The factories in the shared parts registry are replaced with ones that build the fakes.
        // Each factory takes the window controller being built, so the documents each test creates
        // afterwards get fake owners for the delegated tags.
        FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
        parts.captureSourceController = [](FWTMovieDocumentWindowController*) {
            // The fake's unique_ptr is converted to the interface's unique_ptr, which is the type
            // the factory must return.
            return std::unique_ptr<FWTCaptureSourceControllerInterface>(
                std::make_unique<FakeCaptureSourceController>());
        };
        parts.playHeadController = [](FWTMovieDocumentWindowController*) {
            return std::unique_ptr<FWTPlayHeadControllerInterface>(std::make_unique<FakePlayHeadController>());
        };
        // The time-lapse factory is also handed a QWidget, which the fake does not use.
        parts.timelapseController = [](FWTMovieDocumentWindowController*, QWidget*) {
            return std::unique_ptr<FWTTimelapseControllerInterface>(std::make_unique<FakeTimelapseController>());
        };
    }
};

// The enum indexes the enabled array, and StateCount sizes it. The order matters: the loop below
// relies on every state from Frames on coming after NoFrames, so frames are added once and then
// kept.
enum State { NoDocument, NoFrames, Frames, Selection, Capturing, TimeLapse, PreviewPlaying, StateCount };

} // namespace

// Each row is a menu tag with its action selector and the expected enabled state in each of the
// seven states. The row is checked first through the action chain with no document, then through
// the window controller in each other state.
TEST_F(WindowMenuValidation, TagsAgainstStates) {
    struct Row {
        int tag;
        const char* action;
        bool enabled[StateCount]; // NoDocument, NoFrames, Frames, Selection, Capturing, TimeLapse, PreviewPlaying
    } rows[] = {
        {2019, "exportTheMovie:", {false, false, true, true, true, true, true}},
        {2020, "sendToFinalCutPro:", {false, false, false, false, false, false, false}},
        {3101, "reverseSelection:", {false, false, false, true, false, false, false}},
        {3102, "exportFramesToMovie:", {false, false, false, true, false, false, false}},
        {3011, "openFrameWithGraphicsApp:", {false, false, false, false, false, false, false}},
        {4001, "captureButtonPressed:", {false, true, true, true, false, false, true}},
        {4041, "changeNoiseReductionLevel:", {false, true, true, true, false, false, true}},
        {4002, "startStopMovie:", {false, true, true, true, true, true, true}},
        {4031, "previousFrame:", {false, true, true, true, true, true, false}},
        {4005, "startStopTimeLapse:", {false, true, true, true, false, true, true}},
        {4008, "playBackLoopModeChanged:", {false, true, true, true, true, true, true}},
        {5004, "exportFramesToImages:", {false, false, true, true, true, true, true}},
        {504050, "doMenuPreviewOverlay:", {false, false, true, true, true, true, true}},
        {5038, "dummyAction:", {false, true, true, true, true, true, true}},
        {5061, "dummyAction:", {false, true, true, true, true, true, true}},
        {8002, "switchSidebarPanel:", {false, true, true, true, true, true, true}},
    };

    // No document: nothing in the action chain takes the window's commands.
    for (const Row& row : rows) {
        // Only the tag and the action string are set. The title plays no part in validation here.
        MenuItem item(QStringLiteral("item"), QString::fromLatin1(row.action));
        item.setTag(row.tag);
        // With no document, validation goes through the global action chain. Every row's first
        // column is false, so no item may be enabled.
        EXPECT_EQ(platform::ActionChain::validateMenuItem(&item), row.enabled[NoDocument]) << row.tag;
    }

    FWTMovieDocument* document = newProject(folder + QStringLiteral("/validation.mov"));
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = wc->theStopMotionMovie();
    ASSERT_NE(movie, nullptr);

    // The loop starts at NoFrames because NoDocument was covered above. The movie stays empty for
    // NoFrames; the first pass at Frames adds three frames, and later states keep them because
    // nothing removes frames.
    for (int state = NoFrames; state < StateCount; ++state) {
        owners() = OwnerStates();
        if (state >= Frames && !movie->hasStopMotionMovieFrames()) {
            addFrames(movie, 3);
        }
        // Every state starts with no selection, so that only the Selection state has one.
        movie->deselect();
        if (state == Selection) {
            // Selecting frames 1 to 2 is what enables the selection rows 3101 and 3102, and only
            // in this state.
            movie->setSelectionStart(1);
            movie->setSelectionEnd(2);
        }
        // At most one owner flag is set per state. NoFrames, Frames and Selection leave all three
        // false.
        owners().capturing = state == Capturing;
        owners().timeLapseRunning = state == TimeLapse;
        owners().previewPlaying = state == PreviewPlaying;
        for (const Row& row : rows) {
            MenuItem item(QStringLiteral("item"), QString::fromLatin1(row.action));
            item.setTag(row.tag);
            // The message carries both the tag and the state, so a failure points at one cell of
            // the table.
            EXPECT_EQ(wc->validateMenuItem(&item), row.enabled[state]) << "tag " << row.tag << " state " << state;
        }
    }
}

TEST_F(WindowMenuValidation, TitlesAndCheckMarksFollowTheState) {
    FWTMovieDocument* document = newProject(folder + QStringLiteral("/titles.mov"));
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = wc->theStopMotionMovie();

    MenuItem loop(QStringLiteral("Loop"), QStringLiteral("playBackLoopModeChanged:"));
    loop.setTag(4008);
    // Validation updates the check mark to match the movie's loop mode, On for true and Off for
    // false. The loop ends with the mode off.
    for (bool on : {true, false}) {
        movie->setPlayBackLoopMode(on);
        EXPECT_TRUE(wc->validateMenuItem(&loop));
        EXPECT_EQ(loop.state(), on ? MenuItem::State::On : MenuItem::State::Off);
    }
    // The command flips the movie's mode.
    wc->playBackLoopModeChanged(&loop);
    EXPECT_TRUE(movie->playBackLoopMode());

    // The graphics helper: unset, a path naming nothing, then a program (a desktop entry).
    MenuItem helper(QStringLiteral("Edit"), QStringLiteral("openFrameWithGraphicsApp:"));
    helper.setTag(3011);
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // With no helper path, the item is disabled and keeps the generic title "Edit in Helper".
    defaults.removeObjectForKey(QStringLiteral("Graphics Application Path"));
    EXPECT_FALSE(wc->validateMenuItem(&helper));
    EXPECT_EQ(helper.title(), QStringLiteral("Edit in Helper"));
    // A path naming no file behaves like an unset one: the item stays disabled and the title stays
    // generic.
    defaults.setObject(QStringLiteral("/nonexistent/paint"), QStringLiteral("Graphics Application Path"));
    EXPECT_FALSE(wc->validateMenuItem(&helper));
    EXPECT_EQ(helper.title(), QStringLiteral("Edit in Helper"));
    const QString desktopFile = folder + QStringLiteral("/paint.desktop");
    QFile entry(desktopFile);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The helper's display name is read from the desktop entry's Name key, giving "Edit in Paint
    // Box".
    entry.write("[Desktop Entry]\nType=Application\nName=Paint Box\nExec=true\n");
    entry.close();
    defaults.setObject(desktopFile, QStringLiteral("Graphics Application Path"));
    addFrames(movie, 2);
    movie->deselect();
    // The title already follows the program's name, but the item stays disabled without a
    // selection.
    EXPECT_FALSE(wc->validateMenuItem(&helper)); // no selection
    EXPECT_EQ(helper.title(), QStringLiteral("Edit in Paint Box"));
    movie->setSelectionStart(1);
    movie->setSelectionEnd(1);
    // A one-frame selection (start and end both 1) is enough to enable the item.
    EXPECT_TRUE(wc->validateMenuItem(&helper));
    // The defaults object is shared, so the key is removed to keep it from reaching later tests.
    defaults.removeObjectForKey(QStringLiteral("Graphics Application Path"));

    // Send to iMovie needs the program and its preferences as well as frames.
    MenuItem iMovie(QStringLiteral("Send to iMovie"), QStringLiteral("sendToIMovie:"));
    iMovie.setTag(2021);
    // This is checked before the install check is overridden, with two frames already in the
    // movie, and the item is expected to be disabled.
    EXPECT_FALSE(wc->validateMenuItem(&iMovie));
    // The install check now reports only iMovie as installed. The outcome then rests on whether
    // the iApps preferences file already exists in the home folder; the test reads that rather
    // than creating the file.
    FWTDocumentWindowActions::applicationIsInstalled() = [](const QString& identifier) {
        return identifier == FWTDocumentWindowActions::IMovieBundleIdentifier;
    };
    const QString iApps = QDir::home().filePath(FWTDocumentWindowActions::IAppsPreferencesPath);
    const bool hadIApps = QFile::exists(iApps);
    EXPECT_EQ(wc->validateMenuItem(&iMovie), hadIApps);
    // The hook is reset to an empty function so later tests see the default check.
    FWTDocumentWindowActions::applicationIsInstalled() = {};
}

TEST_F(WindowMenuValidation, MarkersAndOverlayCommands) {
    FWTMovieDocument* document = newProject(folder + QStringLiteral("/markers.mov"));
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = wc->theStopMotionMovie();
    addFrames(movie, 3);
    // Frame view 0 is pinned so the sheet's target frame is known.
    movie->setFrameView(0);
    ASSERT_EQ(movie->frameView(), 0);
    // At frame view 0 the marker sheet opens on frame 1.
    wc->addMarker(nullptr);
    FWTMarkerController* markers = wc->markerController();
    ASSERT_TRUE(markers->isSheetOpen());
    // Closing the sheet with its own content records the marker. Frame view 1 is then selected so
    // that removeMarker acts on that marker's frame.
    ASSERT_TRUE(markers->closeEditMarkerSheet(markers->sheetContent()));
    movie->setFrameView(1);
    ASSERT_FALSE(movie->markerForFrameAtIndex(1).isEmpty());
    wc->removeMarker(nullptr);
    EXPECT_TRUE(movie->markerForFrameAtIndex(1).isEmpty());
    // Removing again when frame 1 has no marker is expected to change nothing. The call must
    // simply return.
    wc->removeMarker(nullptr); // none left: nothing happens

    // Switching the sidebar from something that is not a menu item only logs.
    QObject notAMenuItem;
    const int panel = wc->sidebarController()->panel();
    // A sender that is not a MenuItem leaves the panel as it was.
    wc->switchSidebarPanel(&notAMenuItem);
    EXPECT_EQ(wc->sidebarController()->panel(), panel);
    MenuItem compositing(QStringLiteral("Compositions"), QStringLiteral("switchSidebarPanel:"));
    compositing.setTag(8003);
    // Tag 8003 is expected to select panel 2.
    wc->switchSidebarPanel(&compositing);
    EXPECT_EQ(wc->sidebarController()->panel(), 2);
}
