// The dirty range of the preview movie, the render control's states and commands, and the
// preview movie's part in snapshot undo. The render itself is replaced by a scripted one.
#include "DXPreviewMovie.h"

#include "FWTFrameEditingTestSupport.h"
#include "FWTMovieTestSupport.h"

#include "Dispatch.h"
#include "FWTMovieTrack.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

// The three observable parts of the dirty state, compared as one value. Start and end bound a
// half-open span [start, end), as the per-frame check in EditGivesRange shows.
struct Range {
    bool dirty;
    int start;
    int end;
};

// Reads the flag and both bounds through the public getters, so each case can check all three
// against one expected Range.
Range rangeOf(const DXPreviewMovie& preview) {
    return {preview.previewIsDirty(), preview.previewDirtyStart(), preview.previewDirtyEnd()};
}

// Sets a range through the public edits: a clean preview extended over [s, e).
void setRange(DXPreviewMovie& preview, int start, int end) {
    // Clearing first makes the result independent of earlier state. An empty or reversed span,
    // such as setRange(p, 4, 4), leaves the preview clean, because no extend call is made.
    preview.setPreviewDirtyState(false);
    if (end > start)
        preview.extendDirtySegmentStarting(start, end - start);
}

// One table row: a name that becomes the test-name suffix, the range to set up, the edit under
// test, and the range expected afterwards.
struct DirtyCase {
    const char* name;
    Range before;
    std::function<void(DXPreviewMovie&)> edit;
    Range after;
};

class DirtyRangeTest : public ::testing::TestWithParam<DirtyCase> {};

TEST_P(DirtyRangeTest, EditGivesRange) {
    const DirtyCase& c = GetParam();
    // A fresh preview for every row. When before.dirty is false nothing is set up, so the clean
    // rows start from the default state.
    DXPreviewMovie preview;
    if (c.before.dirty)
        setRange(preview, c.before.start, c.before.end);
    c.edit(preview);
    const Range r = rangeOf(preview);
    EXPECT_EQ(r.dirty, c.after.dirty);
    EXPECT_EQ(r.start, c.after.start);
    EXPECT_EQ(r.end, c.after.end);
    // Checks frames 0 to 39 against the half-open rule. For after = {true, 10, 16}, frames 10 to
    // 15 must be dirty and frame 16 must not. When after.dirty is false, no frame may be dirty,
    // whatever start and end hold.
    for (int p = 0; p < 40; ++p)
        EXPECT_EQ(preview.isPreviewDirtyAtFrame(p), c.after.dirty && c.after.start <= p && p < c.after.end) << p;
}

// Expected results: an insert takes the dirty start down to its position and pushes the end by its
// length (InsertBefore at 5 with length 2 turns [10,20) into [5,22)). A remove shrinks the end by
// its length (RemoveInside 12 with length 4 gives [10,16)). Covering the whole range clears it.
// Extend forms the union, so ExtendBothSides gives [8,23). MoveJoinsRange dirties positions 0 to 3
// and joins them with [20,22) into [0,22), gap included. Row names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Edits, DirtyRangeTest,
                         ::testing::Values(DirtyCase{"InsertIntoClean",
                                                     {false, 0, 0},
                                                     [](DXPreviewMovie& p) { p.insertPreviewSegmentStarting(3, 2); },
                                                     {true, 3, 5}},
                                           DirtyCase{"InsertBefore",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.insertPreviewSegmentStarting(5, 2); },
                                                     {true, 5, 22}},
                                           DirtyCase{"InsertBehind",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.insertPreviewSegmentStarting(25, 2); },
                                                     {true, 10, 27}},
                                           DirtyCase{"RemoveInside",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.removePreviewSegmentStarting(12, 4); },
                                                     {true, 10, 16}},
                                           DirtyCase{"RemoveOverStart",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.removePreviewSegmentStarting(5, 10); },
                                                     {true, 5, 10}},
                                           DirtyCase{"RemoveAll",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.removePreviewSegmentStarting(8, 20); },
                                                     {false, 0, 0}},
                                           DirtyCase{"RemoveBehind",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.removePreviewSegmentStarting(30, 3); },
                                                     {true, 10, 20}},
                                           DirtyCase{"RemoveFromClean",
                                                     {false, 0, 0},
                                                     [](DXPreviewMovie& p) { p.removePreviewSegmentStarting(3, 3); },
                                                     {false, 0, 0}},
                                           DirtyCase{"ExtendInside",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.extendDirtySegmentStarting(12, 3); },
                                                     {true, 10, 20}},
                                           DirtyCase{"ExtendClean",
                                                     {false, 0, 0},
                                                     [](DXPreviewMovie& p) { p.extendDirtySegmentStarting(7, 2); },
                                                     {true, 7, 9}},
                                           DirtyCase{"ExtendBothSides",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.extendDirtySegmentStarting(8, 15); },
                                                     {true, 8, 23}},
                                           // Frames 4 … 6 (from 1) moved to position 10: positions 3 … 9 change.
                                           DirtyCase{"MoveForward",
                                                     {false, 0, 0},
                                                     [](DXPreviewMovie& p) { p.movePreviewFramesStarting(4, 6, 10); },
                                                     {true, 3, 10}},
                                           // Frames 8 … 9 moved to position 2: positions 2 … 8 change.
                                           DirtyCase{"MoveBackward",
                                                     {false, 0, 0},
                                                     [](DXPreviewMovie& p) { p.movePreviewFramesStarting(8, 9, 2); },
                                                     {true, 2, 9}},
                                           DirtyCase{"MoveJoinsRange",
                                                     {true, 20, 22},
                                                     [](DXPreviewMovie& p) { p.movePreviewFramesStarting(1, 1, 4); },
                                                     {true, 0, 22}},
                                           DirtyCase{"ClearState",
                                                     {true, 10, 20},
                                                     [](DXPreviewMovie& p) { p.setPreviewDirtyState(false); },
                                                     {false, 0, 0}}),
                         [](const ::testing::TestParamInfo<DirtyCase>& info) { return std::string(info.param.name); });

// Moving frames in a real project: the positions whose pictures changed are exactly the
// dirty ones.
TEST(DXPreviewMovieMoveTest, DirtyRangeCoversEveryMovedPosition) {
    // A block from first to last frame, counted from 1 as in the table above, moved to point.
    struct Move {
        int first, last, point;
    };
    // Two forward and two backward moves in a 12-frame project, including blocks at the very start
    // ({1, 3, 12}) and at the very end ({10, 12, 0}).
    for (const Move m : {Move{4, 6, 10}, Move{8, 9, 2}, Move{1, 3, 12}, Move{10, 12, 0}}) {
        fwtest::NumberedProject project(12);
        ASSERT_TRUE(project.ok);
        DXPreviewMovie preview;
        // The link goes both ways. The preview reads the movie, and the movie is given the preview
        // so that track edits reach its dirty range.
        preview.setStopMotionMovie(&project.movie());
        project.movie().setTheDXPreviewMovie(&preview);
        // A per-position snapshot taken before the move, so changed positions can be found by
        // comparing it with the order after the move.
        const std::vector<int> before = project.order();
        ASSERT_TRUE(project.track().moveFramesStarting(m.first, m.last, m.point, false));
        const std::vector<int> after = project.order();
        ASSERT_EQ(before.size(), after.size());
        // Only changed positions are checked. The test demands that the dirty range covers them,
        // not that unchanged positions stay clean.
        for (int p = 0; p < int(after.size()); ++p)
            if (before[size_t(p)] != after[size_t(p)]) {
                EXPECT_TRUE(preview.isPreviewDirtyAtFrame(p))
                    << m.first << "-" << m.last << "→" << m.point << " at " << p;
            }
        // Unlinked before this iteration's preview goes out of scope, so the movie is not left
        // holding its address.
        project.movie().setTheDXPreviewMovie(nullptr);
    }
}

// --- render control ----------------------------------------------------------------------

// The render control with a scripted preparation and a render that waits to be released.
class ScriptedPreviewMovie : public DXPreviewMovie {
public:
    // The value prepareRenderingStep returns. It chooses the path the render control takes after
    // preparation.
    int16_t prepareResult = 0;
    // Counts prepareRenderingStep calls; the next field counts renderStep calls.
    int prepares = 0;
    int renders = 0;
    // Set by renderStep from the thread it ran on, so tests can tell a main-thread render from a
    // worker render.
    bool renderOnMainThread = false;
    // The mutex, the condition variable and release form a one-shot latch that holds a
    // worker-thread render until letRenderEnd is called.
    std::mutex gate;
    std::condition_variable released;
    bool release = false;
    // True when checkRenderThreadState reported, after the release, that the render should stop.
    bool sawCancel = false;

    // The flag is set under the lock before notifying, so a render thread waiting in renderStep
    // cannot miss the wake-up. Calling this before any render starts lets later renders pass
    // straight through.
    void letRenderEnd() {
        {
            std::lock_guard<std::mutex> lock(gate);
            release = true;
        }
        released.notify_all();
    }

protected:
    // Counts the call and returns the scripted result without preparing anything.
    int16_t prepareRenderingStep() override {
        ++prepares;
        return prepareResult;
    }
    // On a worker thread the render blocks until letRenderEnd. On the main thread it does not
    // wait, because the test itself runs there and nothing could release it. Afterwards it reports
    // NothingToRender when a stop was asked for, and 0 otherwise.
    void renderStep() override {
        ++renders;
        renderOnMainThread = platform::isMainThread();
        if (!renderOnMainThread) {
            std::unique_lock<std::mutex> lock(gate);
            released.wait(lock, [this] { return release; });
        }
        sawCancel = !checkRenderThreadState();
        finishRender(sawCancel ? int16_t(NothingToRender) : int16_t(0));
    }
    // Counts sheet openings so tests can check which commands open one.
    void openProgressSheet() override { ++sheets; }
    void closeProgressSheet() override {}

public:
    int sheets = 0;
};

class RenderControlTest : public ::testing::Test {
protected:
    // Fixed defaults: the start timer waits 0.5 s and needs at least 5 dirty frames, background
    // rendering is on, and a running time-lapse must have an interval above 2.0. An empty provider
    // means no time-lapse is running.
    void SetUp() override {
        platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setFloat(0.5f, DXPreviewStartRenderingAfterSecondsKey);
        defaults.setInteger(5, DXPreviewStartRenderingMinFramesKey);
        defaults.setBool(true, DXPreviewRenderingInBackgroundKey);
        defaults.setDouble(2.0, DXPreviewRenderingTimelapseMinIntervalKey);
        DXPreviewMovie::setRunningTimelapseIntervalProvider({});
    }
    // The provider is static, so it is reset here to keep a case's lambda from reaching later
    // tests.
    void TearDown() override { DXPreviewMovie::setRunningTimelapseIntervalProvider({}); }
};

// A background command is posted only with at least 5 dirty frames, the background setting on, and
// no running time-lapse, or one whose interval is above 2.0. So 4 frames, 1.0 and 2.0 give no
// command, while 5 frames and 3.0 give background. The state stays idle because firing only posts
// a command.
TEST_F(RenderControlTest, StartTimerPostsBackgroundCommandOnlyWhenAllowed) {
    struct Case {
        const char* name;
        int dirtyFrames;
        bool background;
        double runningInterval; // 0: none runs
        int expectedCommand;
    };
    const Case cases[] = {
        {"enough frames", 5, true, 0, DXPreviewMovie::CommandBackground},
        {"too few frames", 4, true, 0, DXPreviewMovie::CommandNone},
        {"clean", 0, true, 0, DXPreviewMovie::CommandNone},
        {"background off", 10, false, 0, DXPreviewMovie::CommandNone},
        {"fast time-lapse", 10, true, 1.0, DXPreviewMovie::CommandNone},
        {"equal time-lapse", 10, true, 2.0, DXPreviewMovie::CommandNone},
        {"slow time-lapse", 10, true, 3.0, DXPreviewMovie::CommandBackground},
    };
    for (const Case& c : cases) {
        // Written again in every case, because the "background off" row changes a setting that
        // outlives the loop body.
        platform::UserDefaults::standardUserDefaults().setBool(c.background, DXPreviewRenderingInBackgroundKey);
        if (c.runningInterval > 0)
            DXPreviewMovie::setRunningTimelapseIntervalProvider([v = c.runningInterval] { return v; });
        else
            DXPreviewMovie::setRunningTimelapseIntervalProvider({});
        // A new preview per case, so no command from an earlier case carries over.
        ScriptedPreviewMovie preview;
        if (c.dirtyFrames > 0)
            preview.extendDirtySegmentStarting(0, c.dirtyFrames);
        preview.fireStartRenderingCommand();
        EXPECT_EQ(preview.renderControlCommand(), c.expectedCommand) << c.name;
        EXPECT_EQ(preview.renderControlState(), DXPreviewMovie::StateIdle) << c.name;
    }
}

TEST_F(RenderControlTest, EditsRearmTheStartTimer) {
    ScriptedPreviewMovie preview;
    // Inactive until the first edit arms it. Its 500 ms interval comes from the 0.5 s default set
    // in SetUp.
    EXPECT_FALSE(preview.startRenderCommandTimer()->isActive());
    preview.insertPreviewSegmentStarting(0, 1);
    ASSERT_TRUE(preview.startRenderCommandTimer()->isActive());
    EXPECT_EQ(preview.startRenderCommandTimer()->interval(), 500);
    // The render-control tick runs every 0.1 s from creation.
    EXPECT_TRUE(preview.renderCommandTimer()->isActive());
    EXPECT_EQ(preview.renderCommandTimer()->interval(), 100);
}

TEST_F(RenderControlTest, StateTable) {
    using P = DXPreviewMovie;
    // Idle, command 1, preparation 0: a render thread starts; an edit meanwhile asks it to
    // stop; it winds down (state 3) and the tick brings the control back to idle.
    {
        ScriptedPreviewMovie preview;
        preview.extendDirtySegmentStarting(0, 10);
        preview.fireStartRenderingCommand();
        ASSERT_EQ(preview.renderControlCommand(), P::CommandBackground);
        // The tick consumes the command: the state becomes rendering, the command returns to none,
        // and preparation has run once.
        preview.renderControl();
        EXPECT_EQ(preview.renderControlState(), P::StateRendering);
        EXPECT_EQ(preview.renderControlCommand(), P::CommandNone);
        EXPECT_EQ(preview.prepares, 1);
        // Any edit while rendering: command 3.
        preview.extendDirtySegmentStarting(20, 1);
        EXPECT_EQ(preview.renderControlCommand(), P::CommandCancel);
        // The start timer firing while rendering also cancels.
        preview.fireStartRenderingCommand();
        EXPECT_EQ(preview.renderControlCommand(), P::CommandCancel);
        // Releases the waiting worker render, which then finds the cancel through
        // checkRenderThreadState and ends with NothingToRender.
        preview.letRenderEnd();
        preview.waitUntilRenderingFinished();
        EXPECT_TRUE(preview.sawCancel);
        EXPECT_FALSE(preview.isRenderingPreview());
        EXPECT_EQ(preview.renderControlState(), P::StateIdle);
        // The range is still there for the next render.
        EXPECT_TRUE(preview.previewIsDirty());
    }
    // Killing a running render: cancel, wait for its end.
    {
        ScriptedPreviewMovie preview;
        preview.extendDirtySegmentStarting(0, 10);
        preview.fireStartRenderingCommand();
        preview.renderControl();
        ASSERT_EQ(preview.renderControlState(), P::StateRendering);
        // Releases the render only after the kill has posted its cancel, so the render is sure to
        // see it. Released earlier, the render could end normally and sawCancel would be false.
        std::thread releaser([&] {
            while (preview.renderControlCommand() != P::CommandCancel)
                std::this_thread::yield();
            preview.letRenderEnd();
        });
        // Blocks until the render has ended, so the release has to come from the other thread.
        preview.killRenderPreviewMovieThread();
        releaser.join();
        EXPECT_TRUE(preview.sawCancel);
        EXPECT_EQ(preview.renderControlState(), P::StateIdle);
        EXPECT_EQ(preview.renderControlCommand(), P::CommandNone);
    }
}

// Outcomes by preparation result: 0 renders on a worker thread. ComponentNotThreadSafe renders on
// the main thread for on-demand requests but not at all in the background. A failure such as -50,
// or NothingToRender, gives no render. Every path ends idle with no command pending.
TEST_F(RenderControlTest, PreparationResults) {
    using P = DXPreviewMovie;
    struct Case {
        const char* name;
        int command;
        int16_t prepare;
        int renders;
        bool onMainThread;
    };
    const Case cases[] = {
        {"background, thread", P::CommandBackground, 0, 1, false},
        {"on demand, thread", P::CommandOnDemand, 0, 1, false},
        {"on demand, main thread only", P::CommandOnDemand, P::ComponentNotThreadSafe, 1, true},
        {"background, main thread only", P::CommandBackground, P::ComponentNotThreadSafe, 0, false},
        {"failure", P::CommandBackground, -50, 0, false},
        {"nothing to render", P::CommandOnDemand, P::NothingToRender, 0, false},
    };
    for (const Case& c : cases) {
        ScriptedPreviewMovie preview;
        preview.prepareResult = c.prepare;
        // Opened before any render starts, so worker renders do not block and
        // waitUntilRenderingFinished returns.
        preview.letRenderEnd();
        preview.extendDirtySegmentStarting(0, 10);
        if (c.command == P::CommandOnDemand)
            ASSERT_TRUE(preview.forceRenderingWithProgress()) << c.name;
        else {
            preview.fireStartRenderingCommand();
            preview.renderControl();
        }
        preview.waitUntilRenderingFinished();
        EXPECT_EQ(preview.renders, c.renders) << c.name;
        EXPECT_EQ(preview.renderOnMainThread, c.onMainThread) << c.name;
        EXPECT_EQ(preview.renderControlCommand(), P::CommandNone) << c.name;
        EXPECT_EQ(preview.renderControlState(), P::StateIdle) << c.name;
        // Only the on-demand path opens a progress sheet, and opens exactly one.
        EXPECT_EQ(preview.sheets, c.command == P::CommandOnDemand ? 1 : 0) << c.name;
    }
}

TEST_F(RenderControlTest, OnDemandWithoutDirtyRangeAsksNothing) {
    // With no dirty range, the progress variant returns false without a sheet, and the plain
    // variant does not even prepare.
    ScriptedPreviewMovie preview;
    EXPECT_FALSE(preview.forceRenderingWithProgress());
    EXPECT_EQ(preview.sheets, 0);
    preview.forceRendering();
    EXPECT_EQ(preview.prepares, 0);
}

// The preview setting and the visual tracks of any document: everything is rendered anew.
TEST(DXPreviewMovieNotificationTest, PreviewSettingAndVisualTrackChangesDirtyEverything) {
    fwtest::NumberedProject project(5);
    ASSERT_TRUE(project.ok);
    DXPreviewMovie preview;
    preview.setStopMotionMovie(&project.movie());
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();

    preview.setPreviewDirtyState(false);
    // A notification with a null sender leaves the preview clean.
    center.postNotification({QStringLiteral("MoviePreviewSettingDidChange"), nullptr, {}});
    EXPECT_FALSE(preview.previewIsDirty()) << "a change without a sender names no setting";
    // Any non-null sender counts, and the whole movie becomes dirty; its end is 5, the project's
    // frame count.
    QObject sender;
    center.postNotification({QStringLiteral("MoviePreviewSettingDidChange"), &sender, {}});
    EXPECT_TRUE(preview.previewIsDirty());
    EXPECT_EQ(preview.previewDirtyEnd(), 5);

    // The capture track shows pictures; a sound track does not.
    FWTMovieTrack* sound = project.movie().createTrackForRole(5, moviekit::MediaType::Sound, false);
    ASSERT_NE(sound, nullptr);
    preview.setPreviewDirtyState(false);
    // The sound track's notification leaves the preview clean.
    center.postNotification({QStringLiteral("Track disabled"), sound, {}});
    EXPECT_FALSE(preview.previewIsDirty());
    // Each of the four track notifications on the capture track dirties the full range [0, 5).
    for (const char* name : {"Track imported", "Track removed", "Track enabled", "Track disabled"}) {
        preview.setPreviewDirtyState(false);
        center.postNotification({QString::fromLatin1(name), project.movie().theCaptureTrack(), {}});
        EXPECT_TRUE(preview.previewIsDirty()) << name;
        EXPECT_EQ(preview.previewDirtyStart(), 0) << name;
        EXPECT_EQ(preview.previewDirtyEnd(), 5) << name;
    }
}

TEST(DXPreviewMovieTempFileTest, NamesCarryTheProcessAndAFreshNumber) {
    // Applies only to the two names built next. The folder is reset afterwards so later tests do
    // not use it.
    DXPreviewMovie::setTemporaryFolder(QStringLiteral("/tmp/x"));
    const QString a = DXPreviewMovie::createTempFilePathForFileName(QStringLiteral("fwtPreview"));
    const QString b = DXPreviewMovie::createTempFilePathForFileName(QStringLiteral("fwtPrevRender"));
    DXPreviewMovie::setTemporaryFolder({});
    const QString pid = QString::number(QCoreApplication::applicationPid());
    EXPECT_TRUE(a.startsWith(QStringLiteral("/tmp/x/.fwtPreview_") + pid + QLatin1Char('_'))) << a.toStdString();
    EXPECT_TRUE(a.endsWith(QStringLiteral(".mov.noindex")));
    EXPECT_TRUE(b.startsWith(QStringLiteral("/tmp/x/.fwtPrevRender_") + pid + QLatin1Char('_'))) << b.toStdString();
    // Section 2 onward is the part after the process id, "<number>.mov.noindex" for the first
    // name. The two must differ, so each call takes a new number.
    EXPECT_NE(a.section(QLatin1Char('_'), 2), b.section(QLatin1Char('_'), 2));
}

// --- undo --------------------------------------------------------------------------------

TEST(DXPreviewMovieUndoTest, YouDontExistYetOnlyLogs) {
    // Only logging is expected, so the range [2, 5) set here must survive the call.
    DXPreviewMovie preview;
    preview.extendDirtySegmentStarting(2, 3);
    preview.youDontExistYet();
    EXPECT_EQ(preview.previewDirtyStart(), 2);
    EXPECT_EQ(preview.previewDirtyEnd(), 5);
}

TEST(DXPreviewMovieUndoTest, StaleOrMissingUndoIdMarksEverythingDirty) {
    // Neither id is expected to match this fresh preview's undo id. The stored range [3, 4) is
    // therefore ignored and everything from frame 0 is marked dirty.
    for (qulonglong id : {0ULL, 77ULL}) {
        DXPreviewMovie preview;
        QVariantMap data{{DXPreviewMovieUndoIDKey, id},
                         {DXPreviewMovieUndoStateKey, 1ULL},
                         {DXPreviewMovieIsDirtyKey, 1},
                         {DXPreviewMovieDirtyStartKey, 3},
                         {DXPreviewMovieDirtyEndKey, 4}};
        preview.useUndoData(data);
        EXPECT_TRUE(preview.previewIsDirty());
        EXPECT_EQ(preview.previewDirtyStart(), 0) << id;
    }
}

} // namespace
