// The track's thumbnail table as the timeline and the editing code use it: lookups and
// requests, the table following every frame edit of the capture track, undo restoring it, a
// project opened with its table filled, and the image track's single thumbnail.
#include "FWTThumbnailTestSupport.h"

#include "FWTImageTrack.h"

#include "UndoSequenceTester.h"

#include <QDebug>
#include <QImage>

#include <map>
#include <random>

using namespace fwtest;

namespace {

// Stands in for the render thread (which stays idle here, thumbnails being off): every missing
// entry gets a fresh image, remembered as the picture of the sample the frame shows now.
struct FakeRenderer {
    // Fills every missing entry, up to the frame count, with a fresh image tagged with the sample
    // its frame shows, then drains the requests so the next edit's requests stand on their own;
    // entries already holding an image keep it.
    void renderMissing(FWTMovie& movie, FWTVideoTrack* track) {
        const std::vector<int64_t> samples = frameSamples(movie);
        track->thumbnailRenderThread()->withTable([&](FWTThumbnailTable& t) {
            // extendTo takes the last index, so frame count minus 1 grows a short table to at
            // least one entry per frame.
            t.extendTo(int(samples.size()) - 1);
            for (int i = 0; i < int(samples.size()); ++i) {
                if (t.entryAt(i) != -1)
                    continue;
                auto image = std::make_shared<DXImage>(QSizeF(96, 72));
                sampleOf[image.get()] = samples[size_t(i)];
                t.setEntry(i, t.appendImage(std::move(image)));
            }
            while (t.hasRequests())
                t.takeNextRequest();
        });
    }
    // Each entry shows the frame at its place: the sample its image was made from.
    ::testing::AssertionResult tableMatchesFrames(FWTMovie& movie, FWTVideoTrack* track) {
        const std::vector<int64_t> samples = frameSamples(movie);
        return track->thumbnailRenderThread()->withTable([&](FWTThumbnailTable& t) -> ::testing::AssertionResult {
            if (t.entryCount() != int(samples.size()))
                return ::testing::AssertionFailure()
                       << t.entryCount() << " entries for " << samples.size() << " frames";
            for (int i = 0; i < int(samples.size()); ++i) {
                const auto image = t.imageAt(i);
                if (!image)
                    continue; // missing: rendered anew on request
                if (sampleOf[image.get()] != samples[size_t(i)])
                    return ::testing::AssertionFailure() << "entry " << i << " shows sample " << sampleOf[image.get()]
                                                         << ", the frame is sample " << samples[size_t(i)];
            }
            return ::testing::AssertionSuccess();
        });
    }
    // Keyed by the image's address; the map owns none of the images.
    std::map<const DXImage*, int64_t> sampleOf;
};

class VideoTrackThumbnails : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(project.ok); }
    // Five captured frames at 12 fps with thumbnails off, so the table changes only through the
    // track's own bookkeeping and the test.
    ThumbnailProject project{5, 64, 48, 12, false};
    FWTVideoTrack* track() { return project.capture(); }
};

TEST_F(VideoTrackThumbnails, LookupsScheduleMissingThumbnailsInsideTheTrackOnly) {
    // Five captures each inserted a scheduled missing entry.
    EXPECT_EQ(indexTable(track()), (std::vector<int>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(pendingRequests(track()), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(track()->thumbnailCount(), 5);

    EXPECT_EQ(track()->thumbnailAtFrame(4, true), nullptr);
    // Frames count from 1: frame 4 is index 3, lifted to the head.
    EXPECT_EQ(pendingRequests(track()), (std::vector<int>{3, 0, 1, 2, 4})) << "asked again: to the head";
    EXPECT_EQ(track()->thumbnailAtFrame(2, false), nullptr);
    EXPECT_EQ(pendingRequests(track()), (std::vector<int>{3, 0, 1, 2, 4})) << "not asked to render: nothing moves";
    // Frame 0 lies before the track and frame 6 after its five frames; neither gives an image nor
    // grows the table.
    EXPECT_EQ(track()->thumbnailAtFrame(0, true), nullptr);
    EXPECT_EQ(track()->thumbnailAtFrame(6, true), nullptr);
    EXPECT_EQ(indexTable(track()).size(), 5u) << "beyond the track: nothing added";
    EXPECT_EQ(pendingRequests(track()).size(), 5u);

    // 12 fps: 0.25 s is index 3, frame 4.
    track()->thumbnailAtTime(0.25, true);
    EXPECT_EQ(pendingRequests(track()).front(), 3);
    // 0.1 s at 12 fps is 1.2 frame durations, so index 1 (frame 2).
    track()->thumbnailAtTime(0.1, true);
    EXPECT_EQ(pendingRequests(track()).front(), 1);
    EXPECT_EQ(track()->thumbnailAtTime(-1.0, true), nullptr);

    // A table shorter than the track grows on demand, scheduling only what was asked for.
    track()->removeThumbnailsStarting(0, 5);
    EXPECT_TRUE(indexTable(track()).empty());
    EXPECT_TRUE(pendingRequests(track()).empty());
    // Frame 3 is index 2: the table grows to three missing entries, but only index 2 is scheduled.
    track()->thumbnailAtFrame(3, true);
    EXPECT_EQ(indexTable(track()), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(pendingRequests(track()), (std::vector<int>{2}));
}

TEST_F(VideoTrackThumbnails, GroupingBracketsADrawingPass) {
    track()->beginGrouping();
    // Frames 5 and 3 are indices 4 and 2, pulled out of the request list into the grouping list;
    // endGrouping then puts them ahead of {0, 1, 3}.
    track()->thumbnailAtFrame(5, true);
    track()->thumbnailAtFrame(3, true);
    EXPECT_EQ(pendingRequests(track()), (std::vector<int>{0, 1, 3})) << "collected aside while grouping";
    track()->endGrouping();
    EXPECT_EQ(pendingRequests(track()), (std::vector<int>{4, 2, 0, 1, 3}));
}

TEST_F(VideoTrackThumbnails, StoredThumbnailsAreAnsweredByFrameAndTime) {
    FakeRenderer renderer;
    renderer.renderMissing(project.doc.movie, track());
    const auto third = track()->thumbnailAtFrame(3, true);
    ASSERT_NE(third, nullptr);
    // 2/12 s starts index 2 (frame 3); the extra 0.01 s stays inside that frame, so the same
    // stored image comes back.
    EXPECT_EQ(track()->thumbnailAtTime(2.0 / 12 + 0.01, true), third);
    EXPECT_TRUE(pendingRequests(track()).empty()) << "present: nothing scheduled";
}

// Every frame edit of the capture track keeps each entry on its frame.
TEST_F(VideoTrackThumbnails, TheTableFollowsCaptureTrackEdits) {
    FakeRenderer renderer;
    FWTMovie& movie = project.doc.movie;
    auto* capture = movie.theCaptureTrack();
    renderer.renderMissing(movie, track());
    // The table must match the frames before any edit, or each step's check would start from a
    // wrong table.
    ASSERT_TRUE(renderer.tableMatchesFrames(movie, track()));

    struct Step {
        const char* name;
        std::function<void()> edit;
    };
    // Captures at the middle, start and end, moves and duplicates both ways, a move the track
    // refuses, and removals; after each one every entry must still show its frame.
    const std::vector<Step> steps{
        {"capture 2 at the cut point 2",
         [&] {
             // Captures two frames at frame view 2, inserting entries in the middle of the table.
             movie.setFrameView(2);
             project.doc.capture(20, 2);
         }},
        {"move 1…2 to 5", [&] { EXPECT_TRUE(capture->moveFramesStarting(1, 2, 5, false)); }},
        {"move 6…7 to 0", [&] { EXPECT_TRUE(capture->moveFramesStarting(6, 7, 0, false)); }},
        {"duplicate 2…3 to 7", [&] { EXPECT_TRUE(capture->moveFramesStarting(2, 3, 7, true)); }},
        {"duplicate 4 to 0", [&] { EXPECT_TRUE(capture->moveFramesStarting(4, 4, 0, true)); }},
        {"refused move", [&] { EXPECT_FALSE(capture->moveFramesStarting(2, 4, 3, false)); }},
        {"remove 3…5", [&] { capture->removeSelectionAtFrame(3, 3); }},
        {"remove the last", [&] { capture->removeSelectionAtFrame(int(movie.frameCount()), 1); }},
        {"capture at the start",
         [&] {
             movie.setFrameView(0);
             project.doc.capture(21);
         }},
        {"capture at the end",
         [&] {
             movie.setFrameView(int(movie.frameCount()));
             project.doc.capture(22);
         }},
    };
    // The check runs before renderMissing so the entries the edit carried along are tested, not
    // fresh ones; filling the gaps afterwards gives the next step a complete table.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        EXPECT_TRUE(renderer.tableMatchesFrames(movie, track()));
        renderer.renderMissing(movie, track());
    }
}

// The state compared after each undo and redo: the sample of each frame, the index table and the
// pending requests; the defaulted == compares all three.
struct TableSnapshot {
    std::vector<int64_t> frames;
    std::vector<int> entries;
    std::vector<int> requests;
    bool operator==(const TableSnapshot&) const = default;
};

// Writes the three lists to a QDebug stream, so a snapshot can be shown in debug output.
QDebug operator<<(QDebug d, const TableSnapshot& s) {
    d << "frames" << QList<qint64>(s.frames.begin(), s.frames.end()) << "entries"
      << QList<int>(s.entries.begin(), s.entries.end()) << "requests"
      << QList<int>(s.requests.begin(), s.requests.end());
    return d;
}

TEST_F(VideoTrackThumbnails, UndoRestoresTheTableAndRequestsOfEachStep) {
    FakeRenderer renderer;
    FWTMovie& movie = project.doc.movie;
    renderer.renderMissing(movie, track());
    auto* capture = movie.theCaptureTrack();
    int colour = 50;
    const auto frameCount = [&] { return int(movie.frameCount()); };

    // The lambda records the movie's frames and the track's table and requests as one snapshot.
    platform::testing::UndoSequenceTester<FWTMovie, TableSnapshot> tester(
        movie, project.doc.undo, [&](const FWTMovie&) {
            return TableSnapshot{frameSamples(movie), indexTable(track()), pendingRequests(track())};
        });
    tester
        .addEdit(QStringLiteral("capture"),
                 [&](FWTMovie& m, auto& rng) {
                     // The frame view lands anywhere from 0 to the frame count inclusive, so
                     // captures hit the start, the middle and the end.
                     m.setFrameView(int(rng() % unsigned(frameCount() + 1)));
                     // colour++ gives every capture a colour of its own; 1 + rng() % 2 captures
                     // one or two frames.
                     project.doc.capture(colour++, 1 + rng() % 2);
                     // Half of the new thumbnails arrive before the next edit.
                     if (rng() % 2)
                         renderer.renderMissing(movie, track());
                 })
        .addEdit(QStringLiteral("remove"),
                 [&](FWTMovie&, auto& rng) {
                     // Skipped below two frames; otherwise first runs from 1 to the frame count,
                     // and one or two frames go from there.
                     if (frameCount() < 2)
                         return;
                     const int first = 1 + int(rng() % unsigned(frameCount()));
                     capture->removeSelectionAtFrame(first, 1 + int(rng() % 2));
                 })
        .addEdit(QStringLiteral("move"),
                 [&](FWTMovie&, auto& rng) {
                     const int n = frameCount();
                     if (n < 3)
                         return;
                     // first runs from 1 to n-1 and last is first or first+1, capped at n; the
                     // point ranges over 0..n, and about half the moves duplicate.
                     const int first = 1 + int(rng() % unsigned(n - 1));
                     const int last = first + int(rng() % 2);
                     capture->moveFramesStarting(first, std::min(last, n), int(rng() % unsigned(n + 1)), rng() % 2);
                 })
        .setSeed(7)
        .setSequences(12)
        .setMaxLength(6);
    const auto result = tester.run();
    // On failure, the names of the edits in the failing sequence are joined into the message.
    EXPECT_TRUE(result.assertion()) << result.failingSequence.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(result.sequencesRun, 12);
}

// A track long enough that its table spans several shared chunks: edits at the start, across
// chunk borders and at the end, each undone and redone in turn, give back exactly the table and
// requests each step had, every entry still showing its frame.
TEST_F(VideoTrackThumbnails, UndoAcrossEditsOfALongTrackRestoresEachTable) {
    FakeRenderer renderer;
    FWTMovie& movie = project.doc.movie;
    auto* capture = movie.theCaptureTrack();
    movie.setFrameView(int(movie.frameCount()));
    // Adds 700 frames at the end, renders them all and clears the undo history, so the undo steps
    // below are only the five edits.
    project.doc.capture(30, 700);
    renderer.renderMissing(movie, track());
    project.doc.undo.removeAllActions();

    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"capture at the start",
         [&] {
             movie.setFrameView(0);
             project.doc.capture(31, 3);
         }},
        {"move across chunk borders",
         [&] { project.doc.edit([&] { EXPECT_TRUE(capture->moveFramesStarting(250, 270, 600, false)); }); }},
        {"remove across a chunk border", [&] { project.doc.edit([&] { capture->removeSelectionAtFrame(500, 40); }); }},
        {"duplicate to the end",
         [&] {
             project.doc.edit([&] { EXPECT_TRUE(capture->moveFramesStarting(1, 300, int(movie.frameCount()), true)); });
         }},
        {"capture at the end",
         [&] {
             movie.setFrameView(int(movie.frameCount()));
             project.doc.capture(32);
         }},
    };
    // tables[0] is the state before any edit and tables[k] the state after edit k, so undoing edit
    // k must give back tables[k-1] and redoing it tables[k].
    std::vector<std::pair<std::vector<int>, std::vector<int>>> tables{{indexTable(track()), pendingRequests(track())}};
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        // ASSERT stops at the first mismatch, since every later snapshot would build on a wrong
        // table.
        ASSERT_TRUE(renderer.tableMatchesFrames(movie, track()));
        // Half the new thumbnails arrive before the next edit, so both entries and requests vary.
        track()->thumbnailRenderThread()->withTable([&](FWTThumbnailTable& t) {
            // Every even index still missing is given a null image, so the entries recorded for
            // each step mix rendered, missing and null ones.
            for (int i = 0; i < t.entryCount(); i += 2)
                if (t.entryAt(i) == -1)
                    t.setEntry(i, t.appendImage(nullptr));
        });
        tables.emplace_back(indexTable(track()), pendingRequests(track()));
    }
    // Rendered entries pointing at null images stand for thumbnails on their way: ignore them
    // in the frame check, but not in the table comparison.
    for (size_t step = edits.size(); step-- > 0;) {
        SCOPED_TRACE(edits[step].first);
        ASSERT_TRUE(project.doc.undo.canUndo());
        project.doc.undo.undo();
        EXPECT_EQ(indexTable(track()), tables[step].first) << "undone";
        EXPECT_EQ(pendingRequests(track()), tables[step].second);
        EXPECT_TRUE(renderer.tableMatchesFrames(movie, track()));
    }
    for (size_t step = 0; step < edits.size(); ++step) {
        SCOPED_TRACE(edits[step].first);
        ASSERT_TRUE(project.doc.undo.canRedo());
        project.doc.undo.redo();
        EXPECT_EQ(indexTable(track()), tables[step + 1].first) << "redone";
        EXPECT_EQ(pendingRequests(track()), tables[step + 1].second);
    }
}

TEST_F(VideoTrackThumbnails, UndoDataIsKeyedByTheTrackId) {
    QVariantMap undo;
    track()->addUndoDataToDictionary(undo);
    const QString id = QString::number(track()->trackId());
    // Both lists are stored under keys that end with the track id: one for the index table, one
    // for the requests.
    ASSERT_TRUE(undo.contains("Thumbnail Index Table Undo Data for Track ID " + id));
    ASSERT_TRUE(undo.contains("Thumbnail To Create Undo Data for Track ID " + id));
    EXPECT_EQ(undo.value("Thumbnail Index Table Undo Data for Track ID " + id).value<FWTSharedIntList>().toVector(),
              (std::vector<int>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(undo.value("Thumbnail To Create Undo Data for Track ID " + id).value<FWTSharedIntList>().toVector(),
              (std::vector<int>{0, 1, 2, 3, 4}));
}

// Undo points taken while nothing of the track changed hold the same entry and the same lists,
// not copies of their own: what keeps a long session's undo history small. An edit gives the
// next point entries of its own, and the earlier point keeps what it saw.
TEST_F(VideoTrackThumbnails, UndoPointsWithNothingChangedShareTheirData) {
    const QString entryKey = track()->undoDictionaryString();
    const QString tableKey = track()->thumbnailIndexTableUndoKey();
    QVariantMap first, second;
    track()->addUndoDataToDictionary(first);
    track()->addUndoDataToDictionary(second);
    const QVariantMap firstEntry = first.value(entryKey).toMap();
    EXPECT_TRUE(firstEntry.isSharedWith(second.value(entryKey).toMap()));
    EXPECT_TRUE(first.value(tableKey).value<FWTSharedIntList>().sharesStorageWith(
        second.value(tableKey).value<FWTSharedIntList>()));

    // One capture adds a sixth entry, so the third point gets a table of 6 while the first keeps
    // its 5.
    project.doc.capture(40);
    QVariantMap third;
    track()->addUndoDataToDictionary(third);
    EXPECT_FALSE(firstEntry.isSharedWith(third.value(entryKey).toMap())) << "the track's edits changed";
    EXPECT_FALSE(first.value(tableKey).value<FWTSharedIntList>().sharesStorageWith(
        third.value(tableKey).value<FWTSharedIntList>()));
    EXPECT_EQ(first.value(tableKey).value<FWTSharedIntList>().size(), 5);
    EXPECT_EQ(third.value(tableKey).value<FWTSharedIntList>().size(), 6);
}

TEST(VideoTrackThumbnailsOpen, OpeningAProjectFillsTheTableAndSchedulesEveryThumbnail) {
    QString path;
    {
        // The saved project goes out of scope before opening, so the reopened table comes only
        // from the file.
        ThumbnailProject made(10, 64, 48, 12, false);
        ASSERT_TRUE(made.ok);
        path = artifacts() + "/saved.mov";
        ASSERT_EQ(made.doc.movie.saveMovieFileAtPath(path), 0);
    }
    setDisplayThumbnails(false);
    Document doc;
    ASSERT_EQ(doc.movie.openDocumentAtFilePath(path), 0);
    FWTVideoTrack* track = doc.movie.theCaptureTrack();
    ASSERT_NE(track, nullptr);
    // An opened track starts with one missing entry per frame, every one scheduled in frame order.
    EXPECT_EQ(indexTable(track), std::vector<int>(10, -1));
    EXPECT_EQ(pendingRequests(track), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    track->thumbnailAtFrame(1, true);
    EXPECT_EQ(pendingRequests(track).front(), 0) << "frame 1 is index 0";
    track->thumbnailAtFrame(7, true);
    // Frame 7 is index 6, now at the head.
    EXPECT_EQ(pendingRequests(track).front(), 6);
}

TEST(VideoTrackThumbnailsImage, AnImageTrackAnswersTheFirstFramesThumbnailForEveryRequest) {
    ThumbnailProject project(4, 64, 48, 12, false);
    ASSERT_TRUE(project.ok);
    const QString png = artifacts() + "/picture.png";
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    ASSERT_EQ(project.doc.movie.importMediaFromFilePath(png, FWTMovieTrack::ImageTrackRole, 1, false, false), 0);
    auto* image = dynamic_cast<FWTImageTrack*>(project.doc.movie.firstTrackForRole(FWTMovieTrack::ImageTrackRole));
    ASSERT_NE(image, nullptr);
    ASSERT_GE(image->thumbnailCount(), 1);

    // Frames up to 40 and times up to 5 s all map to entry 0, which is scheduled only once.
    for (int frame : {1, 3, 4, 40})
        EXPECT_EQ(image->thumbnailAtFrame(frame, true), nullptr);
    for (double seconds : {0.0, 0.2, 5.0})
        EXPECT_EQ(image->thumbnailAtTime(seconds, true), nullptr);
    EXPECT_EQ(pendingRequests(image), (std::vector<int>{0}));

    // Storing one picture at entry 0 makes the later lookups by frame 3 and by 9.5 s answer that
    // same image.
    auto stored = image->thumbnailRenderThread()->withTable([](FWTThumbnailTable& t) {
        auto picture = std::make_shared<DXImage>(QSizeF(96, 72));
        t.setEntry(0, t.appendImage(picture));
        return picture;
    });
    EXPECT_EQ(image->thumbnailAtFrame(3, false), stored);
    EXPECT_EQ(image->thumbnailAtTime(9.5, false), stored);
}

} // namespace
