// Snapshot undo: random edit sequences restore the model exactly, and the cases that matter
// (capture, import, removal, preset, dropped steps).
#include "FWTMovieTestSupport.h"

#include "FWTMarkerController.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTrack.h"

#include "UndoSequenceTester.h"

#include <QDebug>
#include <QImage>

using namespace fwtest;

namespace {

// The defaulted == compares every field. `tracks` is sorted by role and ID before it is stored, so
// track array order never affects equality.
struct Snapshot {
    std::vector<int64_t> frames;
    int cut = 0;
    int view = 0;
    unsigned frameCount = 0;
    QVariantMap markers;
    QList<QPair<uint32_t, int>> tracks; // role and track ID of the active tracks
    bool operator==(const Snapshot&) const = default;
};

// Used for failure output; markers are reduced to their count.
QDebug operator<<(QDebug d, const Snapshot& s) {
    QStringList frames;
    for (int64_t f : s.frames)
        frames << QString::number(f);
    d << "frames [" << frames.join(",") << "] cut" << s.cut << "view" << s.view << "markers"
      << s.markers.value(FWTMarkersObjectsKey).toList().size() << "tracks" << s.tracks;
    return d;
}

Snapshot snapshot(FWTMovie& m) {
    Snapshot s;
    s.frames = frameSamples(m);
    s.cut = m.cutPoint();
    s.view = m.frameView();
    s.frameCount = m.frameCount();
    s.markers = m.markers();
    for (const auto& t : m.trackArray())
        s.tracks.append({t->trackRole(), t->trackId()});
    // Sorting makes two snapshots equal even when undo brings tracks back in a different array
    // order.
    std::sort(s.tracks.begin(), s.tracks.end());
    return s;
}

// The fixture is a 16 × 12 movie at 12 fps with a marker controller attached, so markers()
// includes markers made through `markers`, plus a green picture to import.
class Undo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(16, 12, 12), artifacts() + "/u.mov", false), 0);
        doc.movie.setMarkerController(&markers);
        png = artifacts() + "/picture.png";
        QImage picture(8, 6, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(png));
    }
    Document doc;
    // Declared after `doc`, so it is constructed with a movie that already exists.
    FWTMarkerController markers{&doc.movie};
    QString png;
};

} // namespace

TEST_F(Undo, RandomEditSequencesUndoAndRedoExactly) {
    using Engine = std::mt19937;
    // hi is raised to at least lo, so an empty range returns lo. For example, pick(e, 1, 0) gives
    // 1.
    auto pick = [](Engine& e, int lo, int hi) { return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(e); };
    int colour = 0;
    platform::testing::UndoSequenceTester<FWTMovie, Snapshot> tester(
        doc.movie, doc.undo, [](const FWTMovie& m) { return snapshot(const_cast<FWTMovie&>(m)); });
    tester.setSeed(11).setSequences(25).setMaxLength(10);
    tester.addEdit("capture", [&](FWTMovie& m, Engine& e) {
        const auto c = colourFor(++colour);
        // Each capture gets a new colour from a running counter, so its frames differ from earlier
        // ones in the frame comparison.
        m.insertFrame(solidImage(16, 12, c[0], c[1], c[2]), 1.0, unsigned(pick(e, 1, 3)), false);
    });
    tester.addEdit("delete", [&](FWTMovie& m, Engine& e) {
        if (m.frameCount() == 0)
            return;
        // The length is drawn from 1 to n − first + 1, so the removal stays within the frames. For
        // example, with n = 5 and first = 4, it removes 1 or 2.
        const int first = pick(e, 1, int(m.frameCount()));
        m.theCaptureTrack()->removeSelectionAtFrame(first, pick(e, 1, int(m.frameCount()) - first + 1));
    });
    tester.addEdit("move", [&](FWTMovie& m, Engine& e) {
        const int n = int(m.frameCount());
        if (n < 2)
            return;
        const int first = pick(e, 1, n);
        const int last = pick(e, first, n);
        const int point = pick(e, 0, n);
        m.theCaptureTrack()->moveFramesStarting(first, last, point, pick(e, 0, 1) == 1);
    });
    tester.addEdit("reverse", [&](FWTMovie& m, Engine& e) {
        const int n = int(m.frameCount());
        if (n < 2)
            return;
        // The start stops at n − 1 so the end range, start + 1 to n, is never empty.
        const int start = pick(e, 1, n - 1);
        m.setSelectionStart(start);
        m.setSelectionEnd(pick(e, start + 1, n));
        m.theCaptureTrack()->reverseFramesInSelection();
    });
    tester.addEdit("marker", [&](FWTMovie&, Engine& e) {
        // Marker starts run to 40, past the frame count, so markers beyond the movie are covered
        // too.
        const int start = pick(e, 0, 40);
        markers.createNewMarkerAtStartFrame(start, start + pick(e, 1, 5), true, false);
    });
    tester.addEdit("import", [&](FWTMovie& m, Engine&) { m.importMediaFromFilePath(png, 1, false, true); });
    tester.addEdit("remove track", [&](FWTMovie& m, Engine& e) {
        // The capture track is never removed; only imported media tracks are picked.
        std::vector<FWTMovieTrack*> media;
        for (const auto& t : m.trackArray())
            if (t->trackRole() != FWTMovieTrack::CaptureRole)
                media.push_back(t.get());
        if (!media.empty())
            media[size_t(pick(e, 0, int(media.size()) - 1))]->removeTrackWithNewUndo(true, true);
    });
    // The selection is left out of the comparison: the reverse edit sets it before its undo
    // point, as the window does. Restoring the selection is checked on its own below.
    const auto result = tester.run();
    // On failure, the message lists the edit names of the sequence that did not restore.
    EXPECT_TRUE(result.assertion()) << result.failingSequence.join(", ").toStdString();
    EXPECT_EQ(result.sequencesRun, 25);
}

TEST_F(Undo, UndoingACaptureRestoresTrackPositionAndPreset) {
    FWTMovie& m = doc.movie;
    ASSERT_EQ(doc.capture(1), 0);
    ASSERT_EQ(doc.capture(2), 0);
    m.setFrameView(1);
    m.setSelectionStart(1);
    m.setSelectionEnd(1);
    const Snapshot before = snapshot(m);
    const auto selectionBefore = std::make_pair(m.selectionStart(), m.selectionEnd());
    const auto presetBefore = m.usedMoviePreset();
    // This capture is the step undone second; the preset change below is the step undone first.
    ASSERT_EQ(doc.capture(3, 2), 0);
    // Replacing the preset is undone; writing into the same preset object is not.
    doc.edit([&] {
        m.createNewUndoPoint();
        m.setUsedMoviePreset(preset(16, 12, 24));
    });
    // Writing into the old preset object is not an undoable change. Undo restores that same
    // object, so the new "Window Frame" entry is still there afterwards.
    presetBefore->dictonaryRepresentation().insert(QStringLiteral("Window Frame"), QStringLiteral("{{0, 0}, {1, 1}}"));
    const Snapshot after = snapshot(m);
    EXPECT_EQ(m.movieFrameRate(), 24u);

    // The first undo reverts only the preset, 24 back to 12 fps; the second reverts the capture,
    // including the selection.
    doc.undo.undo();
    EXPECT_EQ(m.movieFrameRate(), 12u);
    EXPECT_EQ(m.usedMoviePreset(), presetBefore);
    EXPECT_TRUE(m.usedMoviePreset()->dictonaryRepresentation().contains(QStringLiteral("Window Frame")));
    doc.undo.undo();
    EXPECT_EQ(snapshot(m), before);
    EXPECT_EQ(std::make_pair(m.selectionStart(), m.selectionEnd()), selectionBefore);
    // Two redos replay the capture and then the preset, giving the snapshot taken after both.
    doc.undo.redo();
    doc.undo.redo();
    EXPECT_EQ(snapshot(m), after);
}

TEST_F(Undo, UndoingAnImportRemovesTheNewTrack) {
    FWTMovie& m = doc.movie;
    doc.edit([&] { ASSERT_EQ(m.importMediaFromFilePath(png, 1, false, true), 0); });
    ASSERT_EQ(m.trackArray().size(), 2u);
    FWTMovieTrack* image = m.trackArray().back().get();
    // Undo moves the imported track to the trash instead of destroying it, so redo can return the
    // same object.
    doc.undo.undo();
    EXPECT_EQ(m.trackArray().size(), 1u);
    EXPECT_TRUE(m.isTrackObjectInTrash(image));
    EXPECT_FALSE(m.hasBackgroundTracks());
    doc.undo.redo();
    ASSERT_EQ(m.trackArray().size(), 2u);
    EXPECT_EQ(m.trackArray().back().get(), image);
    EXPECT_TRUE(m.hasBackgroundTracks());
}

TEST_F(Undo, StepsAreDroppedWhenTheWindowCloses) {
    ASSERT_EQ(doc.capture(1), 0);
    ASSERT_TRUE(doc.undo.canUndo());
    // Closing the window empties the undo stack.
    doc.movie.windowWillClose();
    EXPECT_FALSE(doc.undo.canUndo());
}

TEST_F(Undo, AThousandStepsUndoInTurn) {
    // A thousand steps over a long movie each stay usable; their memory is a benchmark figure.
    doc.undo.setLevelsOfUndo(0);
    ASSERT_EQ(doc.capture(1, 500), 0);
    for (int i = 0; i < 1000; ++i)
        doc.edit([&] { doc.movie.createNewUndoPoint(); });
    // The 500-frame capture adds one step and the loop adds 1000 more.
    EXPECT_EQ(doc.undo.undoCount(), 1001);
    for (int i = 0; i < 1001; ++i)
        doc.undo.undo();
    // Undoing every step, the capture included, leaves no frames.
    EXPECT_EQ(doc.movie.frameCount(), 0u);
}
