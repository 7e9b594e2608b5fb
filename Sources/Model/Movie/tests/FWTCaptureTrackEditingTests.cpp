// Deleting, moving, duplicating, copying from another document and reversing stored frames:
// the order of the frames afterwards, what the preview movie is told, the delete
// notifications, and that one undo step puts everything back.
#include "FWTFrameEditingTestSupport.h"

#include "NotificationCenter.h"
#include "UndoSequenceTester.h"

#include <QDebug>
#include <QFile>

using namespace fwtest;

namespace {

// Converts a notification's frame list into numbers, so the recorded notifications compare
// directly against literal vectors.
std::vector<int> numbersOf(const QVariantList& frames) {
    std::vector<int> v;
    for (const QVariant& f : frames)
        v.push_back(f.toInt());
    return v;
}

// One row of the move table: the range first … last (from 1), the target position, whether to
// copy, the expected outcome and order, and the single call the preview movie should receive.
struct MoveCase {
    const char* name;
    int first;
    int last;
    int point;
    bool duplicating;
    bool done;
    std::vector<int> order; // empty: unchanged
    const char* preview;    // the preview movie's call, or null
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c) { return os << c.name; }

class MoveFrames : public ::testing::TestWithParam<MoveCase> {};

} // namespace

// Each case starts from ten frames numbered 1 to 10. The undo stack is cleared, so canUndo
// afterwards reflects only this move.
TEST_P(MoveFrames, MovesOrRefusesAndUndoes) {
    const MoveCase& c = GetParam();
    NumberedProject p(10);
    ASSERT_TRUE(p.ok);
    const std::vector<int> before = p.order();
    ASSERT_EQ(before, range(1, 10));
    p.doc.undo.removeAllActions();

    bool done = false;
    p.doc.edit([&] { done = p.track().moveFramesStarting(c.first, c.last, c.point, c.duplicating); });

    EXPECT_EQ(done, c.done);
    EXPECT_EQ(p.order(), c.order.empty() ? before : c.order);
    // A move keeps ten frames, while duplicating three of them gives thirteen.
    EXPECT_EQ(p.movie().frameCount(), unsigned(c.order.empty() ? before.size() : c.order.size()));
    if (c.preview)
        EXPECT_EQ(p.preview.calls, QStringList{QString::fromLatin1(c.preview)});
    else
        EXPECT_TRUE(p.preview.calls.isEmpty()) << p.preview.calls.join(", ").toStdString();
    // A refused move leaves no undo step behind.
    EXPECT_EQ(p.doc.undo.canUndo(), c.done);
    if (c.done) {
        p.doc.undo.undo();
        EXPECT_EQ(p.order(), before);
    }
}

// The point is the frame after which the range lands (0 means the start). Moving 3–5 to 9 gives 1
// 2 6 7 8 9 3 4 5 10. Points 2, 4 and 5 would leave the frames where they are, so the move is
// refused. Duplicating to 5 is allowed, but duplicating to 2 or 4 is refused. A reversed range is
// always refused.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveFrames,
    ::testing::Values(
        MoveCase{"move_3_5_to_9", 3, 5, 9, false, true, {1, 2, 6, 7, 8, 9, 3, 4, 5, 10}, "move 3 5 9"},
        MoveCase{"move_3_5_to_10", 3, 5, 10, false, true, {1, 2, 6, 7, 8, 9, 10, 3, 4, 5}, "move 3 5 10"},
        MoveCase{"move_3_5_to_0", 3, 5, 0, false, true, {3, 4, 5, 1, 2, 6, 7, 8, 9, 10}, "move 3 5 0"},
        MoveCase{"move_3_5_to_1", 3, 5, 1, false, true, {1, 3, 4, 5, 2, 6, 7, 8, 9, 10}, "move 3 5 1"},
        MoveCase{"move_3_5_to_2_refused", 3, 5, 2, false, false, {}, nullptr},
        MoveCase{"move_3_5_to_4_refused", 3, 5, 4, false, false, {}, nullptr},
        MoveCase{"move_3_5_to_5_refused", 3, 5, 5, false, false, {}, nullptr},
        MoveCase{"move_backwards_range_refused", 5, 3, 9, false, false, {}, nullptr},
        MoveCase{"duplicate_3_5_to_5", 3, 5, 5, true, true, {1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 9, 10}, "insert 5 3"},
        MoveCase{"duplicate_3_5_to_1", 3, 5, 1, true, true, {1, 3, 4, 5, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "insert 1 3"},
        MoveCase{"duplicate_3_5_to_10", 3, 5, 10, true, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 4, 5}, "insert 10 3"},
        MoveCase{"duplicate_3_5_to_2_refused", 3, 5, 2, true, false, {}, nullptr},
        MoveCase{"duplicate_3_5_to_4_refused", 3, 5, 4, true, false, {}, nullptr},
        MoveCase{"duplicate_backwards_range_refused", 5, 3, 0, true, false, {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class FrameEditing : public ::testing::Test {
protected:
    // Both delete notifications from this track are recorded in order, each with the frame numbers
    // it carries. Earlier preview calls from building the project are cleared first.
    void SetUp() override {
        ASSERT_TRUE(p.ok);
        p.preview.calls.clear();
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const QString& name : {FWTCaptureTrackWillDeleteFrames, FWTCaptureTrackDidDeleteFrames})
            observations.push_back(center.addObserverForName(name, &p.track(), [this](const platform::Notification& n) {
                notes.push_back({n.name, numbersOf(n.userInfo.value(FWTCaptureTrackFramesKey).toList())});
            }));
    }

    NumberedProject p{6};
    std::vector<std::pair<QString, std::vector<int>>> notes;
    std::vector<platform::Observation> observations;
};

TEST_F(FrameEditing, DeleteWithoutSelectionDeletesTheFrameBeforeTheCutPoint) {
    // With no selection, frame view 4 deletes frame 4 itself. The preview is told "remove 3 1",
    // and the view lands on the frame before it.
    p.movie().setFrameView(4);
    p.movie().deselect();
    p.doc.edit([&] { p.track().deleteSelection(); });

    const std::vector<std::pair<QString, std::vector<int>>> expected{{FWTCaptureTrackWillDeleteFrames, {4}},
                                                                     {FWTCaptureTrackDidDeleteFrames, {4}}};
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(p.order(), (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(p.preview.calls, QStringList{"remove 3 1"});
    EXPECT_EQ(p.movie().frameView(), 3);
    EXPECT_EQ(p.movie().selectionStart(), 3);
    p.doc.undo.undo();
    EXPECT_EQ(p.order(), range(1, 6));
}

TEST_F(FrameEditing, DeleteSelectionDeletesItsFramesAndMovesTheFrameView) {
    p.movie().setFrameView(6);
    p.select(2, 4);
    p.doc.edit([&] { p.track().deleteSelection(); });

    const std::vector<std::pair<QString, std::vector<int>>> expected{{FWTCaptureTrackWillDeleteFrames, {2, 3, 4}},
                                                                     {FWTCaptureTrackDidDeleteFrames, {2, 3, 4}}};
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(p.order(), (std::vector<int>{1, 5, 6}));
    EXPECT_EQ(p.preview.calls, QStringList{"remove 1 3"});
    // The cut point was behind the deleted frames: it moves back by their count.
    EXPECT_EQ(p.movie().frameView(), 3);
}

TEST_F(FrameEditing, DeleteSelectionOfOneFrameDeletesThatFrame) {
    // A one-frame selection puts the frame view at 1 here, not at 6 − 1 as in the three-frame case
    // above.
    p.movie().setFrameView(6);
    p.select(2, 2);
    p.doc.edit([&] { p.track().deleteSelection(); });
    EXPECT_EQ(p.order(), (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(p.movie().frameView(), 1);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].second, std::vector<int>{2});
}

TEST_F(FrameEditing, DeleteWithNothingAtAllDoesNothing) {
    // Frame view 0 with no selection has nothing to delete: no notifications and no undo step.
    p.movie().setFrameView(0);
    p.movie().deselect();
    p.doc.undo.removeAllActions();
    p.doc.edit([&] { p.track().deleteSelection(); });
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(p.order(), range(1, 6));
    EXPECT_FALSE(p.doc.undo.canUndo());
}

TEST_F(FrameEditing, RemovingAtFrameViewZeroOnlyMakesTheUndoPoint) {
    p.movie().setFrameView(0);
    p.doc.undo.removeAllActions();
    p.doc.edit([&] { p.track().removePictureAtFrameView(); });
    // At frame view 0 the order and the preview movie are left untouched.
    EXPECT_EQ(p.order(), range(1, 6));
    EXPECT_TRUE(p.preview.calls.isEmpty());
}

TEST_F(FrameEditing, ReverseTurnsTheSelectionAroundInPlace) {
    // Reversing frames 2–4 marks the preview range "dirty 1 3" rather than removing and inserting
    // frames.
    p.select(2, 4);
    int16_t result = -1;
    p.doc.edit([&] { result = p.track().reverseFramesInSelection(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p.order(), (std::vector<int>{1, 4, 3, 2, 5, 6}));
    EXPECT_EQ(p.preview.calls, QStringList{"dirty 1 3"});
    // The temporary track is gone again: the project movie holds the capture track alone.
    EXPECT_EQ(p.movie().theMovie()->trackCount(), 1);
    p.doc.undo.undo();
    EXPECT_EQ(p.order(), range(1, 6));
}

TEST_F(FrameEditing, ReversingOneFrameDoesNothing) {
    p.select(3, 3);
    // The stack is cleared, so canUndo shows whether reversing a single frame registered a step.
    p.doc.undo.removeAllActions();
    int16_t result = -1;
    p.doc.edit([&] { result = p.track().reverseFramesInSelection(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p.order(), range(1, 6));
    EXPECT_TRUE(p.preview.calls.isEmpty());
    EXPECT_FALSE(p.doc.undo.canUndo());
}

TEST_F(FrameEditing, ReversingTheWholeMovie) {
    p.select(1, 6);
    p.doc.edit([&] { EXPECT_EQ(p.track().reverseFramesInSelection(), 0); });
    EXPECT_EQ(p.order(), (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

TEST(FrameCopying, CopiesFramesFromAnotherDocumentIntoThisOne) {
    NumberedProject target(4, QStringLiteral("target.mov"));
    ASSERT_TRUE(target.ok);
    const QString sourcePath = artifacts() + QStringLiteral("/source.mov");
    {
        // The source frames are numbered 21 to 25, so copied frames can be told apart from the
        // target's own. Frames 2–3 land after target frame 1, and the view moves to the end of the
        // inserted frames, 3.
        NumberedProject source(5, QStringLiteral("source.mov"), 21);
        ASSERT_TRUE(source.ok);
        target.movie().setFrameView(1);
        target.preview.calls.clear();
        bool done = false;
        target.doc.edit([&] { done = target.track().copyFramesFromTrack(&source.track(), 2, 3, 1); });
        EXPECT_TRUE(done);
        EXPECT_EQ(source.order(), range(21, 25));
    }
    // The copied pictures live in this project: the other document and its file are gone.
    QFile::remove(sourcePath);
    EXPECT_EQ(target.order(), (std::vector<int>{1, 22, 23, 2, 3, 4}));
    EXPECT_EQ(target.preview.calls, QStringList{"insert 1 2"});
    EXPECT_EQ(target.movie().frameView(), 3);
    target.doc.undo.undo();
    EXPECT_EQ(target.order(), range(1, 4));
    target.doc.undo.redo();
    EXPECT_EQ(target.order(), (std::vector<int>{1, 22, 23, 2, 3, 4}));

    // And they survive a save and reopening.
    ASSERT_EQ(target.movie().saveMovieFileAtPath(artifacts() + QStringLiteral("/target.mov")), 0);
    Document reopened;
    ASSERT_EQ(reopened.movie.openDocumentAtFilePath(artifacts() + QStringLiteral("/target.mov")), 0);
    const auto bytes = frameBytes(reopened.movie);
    ASSERT_EQ(bytes.size(), 6u);
    const auto c = colourFor(23);
    // Entry 2 of the reopened movie must hold the colour of source frame 23, at the project's 16 ×
    // 12 size.
    EXPECT_EQ(bytes[2], solidFrameBytes(16, 12, c[0], c[1], c[2]));
}

TEST(FrameCopying, CopiesWithinTheSameTrackAndRefusesEmptyRanges) {
    NumberedProject p(4);
    ASSERT_TRUE(p.ok);
    p.movie().setFrameView(4);
    bool done = false;
    // Copying frames 1–2 after frame 4 of the same track appends them, and the frame view follows
    // to 6.
    p.doc.edit([&] { done = p.track().copyFramesFromTrack(&p.track(), 1, 2, 4); });
    EXPECT_TRUE(done);
    EXPECT_EQ(p.order(), (std::vector<int>{1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(p.movie().frameView(), 6);

    p.doc.undo.removeAllActions();
    // A reversed range and a null source are both refused without adding an undo step or changing
    // the frames.
    EXPECT_FALSE(p.track().copyFramesFromTrack(&p.track(), 3, 2, 0));
    EXPECT_FALSE(p.track().copyFramesFromTrack(nullptr, 1, 2, 0));
    EXPECT_FALSE(p.doc.undo.canUndo());
    EXPECT_EQ(p.order(), (std::vector<int>{1, 2, 3, 4, 1, 2}));
}

namespace {

// The position is left out: the edits choose a selection and a frame view first, as the window
// does, and an edit that is then refused registers nothing.
struct FramesSnapshot {
    std::vector<int> order;
    unsigned frameCount = 0;
    bool operator==(const FramesSnapshot&) const = default;
};

// Prints a snapshot as its frame numbers and count, so any mismatch the tester reports can be
// read.
QDebug operator<<(QDebug d, const FramesSnapshot& s) {
    QStringList numbers;
    for (int n : s.order)
        numbers << QString::number(n);
    d << "frames [" << numbers.join(",") << "] count" << s.frameCount;
    return d;
}

} // namespace

TEST(FrameEditingUndo, RandomSequencesOfFrameEditsUndoAndRedoExactly) {
    using Engine = std::mt19937;
    MemoryPasteboard board;
    NumberedProject p(6);
    ASSERT_TRUE(p.ok);
    // The upper bound is raised to at least lo, so a movie with fewer frames still yields a valid
    // distribution.
    auto pick = [](Engine& e, int lo, int hi) { return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(e); };
    auto selectSome = [&](FWTMovie& m, Engine& e) {
        const int n = int(m.frameCount());
        const int start = pick(e, 1, n);
        p.select(start, pick(e, start, n));
        m.setFrameView(pick(e, 0, n));
    };
    platform::testing::UndoSequenceTester<FWTMovie, FramesSnapshot> tester(
        p.movie(), p.doc.undo, [&](const FWTMovie& m) {
            return FramesSnapshot{p.order(), m.frameCount()};
        });
    // The fixed seed makes the 20 sequences of up to 8 edits repeat exactly from run to run.
    tester.setSeed(7).setSequences(20).setMaxLength(8);
    tester.addEdit("delete", [&](FWTMovie& m, Engine& e) {
        // Deletes only when more than one frame remains, so the movie never becomes empty.
        if (m.frameCount() > 1) {
            selectSome(m, e);
            p.track().deleteSelection();
        }
    });
    tester.addEdit("copy within", [&](FWTMovie& m, Engine& e) {
        const int n = int(m.frameCount());
        const int first = pick(e, 1, n);
        p.track().copyFramesFromTrack(&p.track(), first, pick(e, first, n), pick(e, 0, n));
    });
    tester.addEdit("cut and paste", [&](FWTMovie& m, Engine& e) {
        if (m.frameCount() < 2)
            return;
        selectSome(m, e);
        // Pastes only after the cut returned 0; the coin flip chooses between inserting and
        // replacing.
        if (p.track().cutSelectionToPasteboard() == 0)
            p.track().pastePictFromPasteboardReplace(pick(e, 0, 1) == 1);
    });
    tester.addEdit("copy and paste", [&](FWTMovie& m, Engine& e) {
        selectSome(m, e);
        if (p.track().copySelectionToPasteboard() == 0) {
            selectSome(m, e);
            p.track().pastePictFromPasteboardReplace(pick(e, 0, 1) == 1);
        }
    });
    tester.addEdit("reverse", [&](FWTMovie& m, Engine& e) {
        selectSome(m, e);
        p.track().reverseFramesInSelection();
    });
    const auto result = tester.run();
    // On failure the edit names of the failing sequence are printed.
    EXPECT_TRUE(result.assertion()) << result.failingSequence.join(", ").toStdString();
}
