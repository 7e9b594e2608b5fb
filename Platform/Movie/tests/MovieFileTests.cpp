// Saving in place, crash safety of the file layout, flattening and the changed flag.
#include "MovieTestSupport.h"

#include "FileStorage.h"
#include "MemoryStorage.h"
#include "Movie.h"
#include "MovieFileScanner.h"
#include "TimeCodeTrack.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

using namespace moviekit;
using namespace movietest;

namespace {

// Frame width in pixels. Frames are packed four bytes a pixel, so one frame is 32 × 24 × 4 = 3072
// bytes, the unit behind the size checks below.
constexpr int kW = 32;
constexpr int kH = 24;

// The byte-exact checks run only when both tools are found. Otherwise the tests keep to the
// library's own reading of the file.
bool haveFFmpeg() {
    return !platform::testing::findTool("ffprobe").isEmpty() && !platform::testing::findTool("ffmpeg").isEmpty();
}

// Lets ffprobe decode and count the first video stream's frames, so the file is judged by an
// independent reader and not by the code under test.
int probedFrameCount(const QString& path) {
    bool ok = false;
    const QByteArray out = runTool(QStringLiteral("ffprobe"),
                                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                    "stream=nb_read_frames", "-of", "csv=p=0", path},
                                   &ok);
    // A failed run gives -1. That never equals a real frame count, so a comparison against it
    // fails rather than passing on 0.
    return ok ? out.trimmed().toInt() : -1;
}

// Captures `count` new frames at the end of the first track, as a capture session does.
QStringList capture(Movie& movie, int count, int seed) {
    // Collects one MD5 per captured frame, in capture order, for comparing with ffmpeg's decode of
    // the saved file.
    QStringList hashes;
    Track* video = movie.track(1);
    for (int i = 0; i < count; ++i) {
        // Both the colour and the last argument come from seed and i, so frames from different
        // calls differ and a misplaced frame shows up in the MD5 list.
        const QByteArray frame =
            makeFrame(kW, kH, 0xff000000u | uint32_t(seed * 0x10203 + i * 0x0a0b0c), seed * 100 + i);
        const TimeValue t = addFrame(video, frame, kW, kH);
        // A track time of -1 adds each 100-unit edit after the ones already there, so the frame
        // plays at the end of the track.
        EXPECT_EQ(video->insertMedia(-1, t, 100), Result::NoError);
        hashes.append(md5(frame));
    }
    return hashes;
}

int movieAtomsIn(const QString& path) {
    ResultCode rc = Result::NoError;
    auto file = FileStorage::open(path, false, &rc);
    // Counts the movie atoms the scanner still treats as live; -1 means the file could not be
    // opened.
    return file ? int(MovieFileScanner::scan(*file).movieAtoms.size()) : -1;
}

} // namespace

TEST(MovieFile, SaveInPlaceKeepsTheFileReadableAfterEverySave) {
    const QString path = artifactPath("save-in-place.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    ASSERT_EQ(rc, Result::NoError);
    movie->setTimeScale(1200);
    addVideoTrack(*movie, kW, kH);
    QStringList expected = capture(*movie, 3, 1);
    ASSERT_EQ(movie->save(), Result::NoError);
    movie.reset();

    // Each round reopens from disk, so every save must leave a file that the next open can read on
    // its own.
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<Movie> reopened = Movie::openFile(path, Movie::Permission::ReadWrite, &rc);
        ASSERT_EQ(rc, Result::NoError) << "round " << round;
        // Every entry in expected is one 100-unit edit. Round 0 opens the first save's 3 frames,
        // so it expects a duration of 300.
        ASSERT_EQ(reopened->track(1)->duration(), expected.size() * 100);
        expected += capture(*reopened, 2, round + 2);
        // One of the earlier frames again, in the middle: a shared sample reference.
        Track* video = reopened->track(1);
        // Copies the first 100 units to time 200. That is list position 2 at 100 units a frame,
        // which is why the first hash is inserted at index 2 next.
        ASSERT_EQ(video->insertSegment(*video, 0, 100, 200), Result::NoError);
        expected.insert(2, expected.first());
        EXPECT_TRUE(reopened->hasChanged());
        const qint64 sizeBefore = QFileInfo(path).size();
        // The file size is taken before the save so the check below can prove the save added
        // bytes.
        ASSERT_EQ(reopened->save(), Result::NoError);
        EXPECT_FALSE(reopened->hasChanged());
        // Appended, never rewritten: the file only grows, and holds one live movie atom.
        EXPECT_GT(QFileInfo(path).size(), sizeBefore);
        // A single live atom after every save means the previous movie atom was retired as the new
        // one was written.
        EXPECT_EQ(movieAtomsIn(path), 1);
        if (haveFFmpeg()) {
            EXPECT_EQ(probedFrameCount(path), expected.size()) << "round " << round;
            EXPECT_EQ(frameMD5s(path), expected) << "round " << round;
        }
    }
    std::unique_ptr<Movie> last = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    EXPECT_EQ(last->track(1)->duration(), expected.size() * 100);
    // The repeated segments add duration but no samples: 3 first frames plus 2 per round gives 9
    // samples. The 12 entries in expected give a duration of 1200.
    EXPECT_EQ(last->track(1)->media()->sampleCount(), 3 + 3 * 2);
}

TEST(MovieFile, UnsavedFramesAndAnInterruptedSaveLeaveTheLastSavedState) {
    const QString path = artifactPath("interrupted.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    addVideoTrack(*movie, kW, kH);
    const QStringList saved = capture(*movie, 2, 1);
    // Only these two frames are covered by a saved movie atom. Everything captured later is sample
    // data with no movie atom pointing to it.
    ASSERT_EQ(movie->save(), Result::NoError);
    // New frames reach the file at once, behind the saved movie atom, without a save.
    capture(*movie, 2, 2);
    const QByteArray afterFrames = readAll(path);
    // Four frames take 4 × 3072 = 12288 bytes. A file larger than that shows the two unsaved
    // frames reached the disk before any save.
    EXPECT_GT(afterFrames.size(), 4 * kW * kH * 4);
    movie.reset(); // as if the process ended here

    // One damaged or partial file state, with a name shown through SCOPED_TRACE when a check
    // fails.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A movie atom whose writing stopped half-way, and one whose bytes are garbage.
    QByteArray partialAtom = afterFrames;
    partialAtom.append(QByteArray::fromHex("00010000") + "moov" + QByteArray(100, 'x'));
    QByteArray garbageAtom = afterFrames;
    garbageAtom.append(QByteArray::fromHex("00000010") + "moov" + QByteArray::fromHex("0000000c6d76686400000000"));
    const Case cases[] = {
        {"frames after the save", afterFrames},
        {"frames cut short", afterFrames.left(afterFrames.size() - 1000)},
        {"movie atom cut short", partialAtom},
        {"movie atom damaged", garbageAtom},
    };
    // Each case rewrites the file from its bytes first, so the save made by the case before does
    // not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.bytes);
        // Both permissions must find the same last saved state; the ReadWrite open is not allowed
        // to take the trailing bytes as part of the movie.
        for (const auto permission : {Movie::Permission::ReadOnly, Movie::Permission::ReadWrite}) {
            std::unique_ptr<Movie> reopened = Movie::openFile(path, permission, &rc);
            ASSERT_EQ(rc, Result::NoError);
            // 200 is the two saved frames of 100 units each; neither unsaved frame is counted.
            EXPECT_EQ(reopened->track(1)->duration(), 200);
            EXPECT_EQ(reopened->track(1)->media()->sampleCount(), 2);
        }
        // Opened for writing, it goes on from there, and saves.
        std::unique_ptr<Movie> resumed = Movie::openFile(path, Movie::Permission::ReadWrite, &rc);
        ASSERT_EQ(rc, Result::NoError);
        // A new capture after the open must also be saved correctly, whatever trailing bytes the
        // case left in the file.
        const QStringList more = capture(*resumed, 1, 9);
        ASSERT_EQ(resumed->save(), Result::NoError);
        resumed.reset();
        std::unique_ptr<Movie> check = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
        ASSERT_EQ(rc, Result::NoError);
        // 300 is the two saved frames plus the one new frame. The unsaved frames from before the
        // interruption are gone for good.
        EXPECT_EQ(check->track(1)->duration(), 300);
        if (haveFFmpeg()) {
            EXPECT_EQ(frameMD5s(path), saved + more);
        }
    }
}

TEST(MovieFile, FlattenKeepsTrackIDsAndOnlyThePlayedSamples) {
    const QString source = artifactPath("flatten-source.mov");
    const QString flat = artifactPath("flattened.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(source, &rc);
    movie->setTimeScale(1200);
    // Creating a track and then disposing of it below leaves a gap in the IDs. The flatten has to
    // keep the gap instead of renumbering.
    Track* scratch = addVideoTrack(*movie, kW, kH); // ID 1, removed below so IDs have a gap
    Track* video = addVideoTrack(*movie, kW, kH);
    QStringList hashes;
    std::vector<TimeValue> times;
    for (int i = 0; i < 4; ++i) {
        const QByteArray frame = makeFrame(kW, kH, 0xff000000u | uint32_t(0x405060 * (i + 1)), i);
        hashes.append(md5(frame));
        times.push_back(addFrame(video, frame, kW, kH));
    }
    // Frames 0 and 2 play (2 twice); 1 and 3 are stored but never shown.
    video->insertMedia(-1, times[0], 100);
    video->insertMedia(-1, times[2], 100);
    video->insertMedia(-1, times[2], 100);
    // Disposing of the scratch track leaves the video as track index 1, which the sample-count
    // check after the flatten relies on.
    ASSERT_EQ(movie->disposeTrack(scratch), Result::NoError);
    Track* timeCode =
        TimeCodeTrack::add(*movie, TimeCodeDefinition::forRate(1200, 100), {0, 0, 10, 0}, movie->duration());
    ASSERT_NE(timeCode, nullptr);
    // The user-data item checks that movie-level metadata goes into the flattened file as well.
    movie->userData().addItem(fourCC("DXaa"), QByteArrayLiteral("settings"));
    ASSERT_EQ(movie->save(), Result::NoError);

    ASSERT_EQ(movie->flattenToFile(flat), Result::NoError);
    // The source is left as it was.
    EXPECT_FALSE(movie->hasChanged());
    // The source still holds all four stored samples, including the two unplayed ones. Only the
    // output is trimmed.
    EXPECT_EQ(movie->track(1)->media()->sampleCount(), 4);
    // A flatten never writes over its own samples.
    EXPECT_EQ(movie->flattenToFile(source), Result::ParameterError);

    std::unique_ptr<Movie> flattened = Movie::openFile(flat, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    ASSERT_EQ(flattened->trackCount(), 2);
    // IDs are compared with the source tracks', not with 1 and 2, so a flatten that renumbered its
    // tracks would fail here.
    EXPECT_EQ(flattened->track(1)->id(), video->id());
    EXPECT_EQ(flattened->track(2)->id(), timeCode->id());
    EXPECT_EQ(flattened->nextTrackID(), movie->nextTrackID());
    // Frame 2 plays twice but is stored once, so 2 samples remain. Three 100-unit edits give the
    // duration of 300.
    EXPECT_EQ(flattened->track(1)->media()->sampleCount(), 2);
    EXPECT_EQ(flattened->track(1)->duration(), 300);
    EXPECT_EQ(TimeCodeTrack::startTimeCode(*flattened), (TimeCodeRecord{0, 0, 10, 0}));
    QByteArray settings;
    EXPECT_EQ(flattened->userData().item(fourCC("DXaa"), 1, &settings), Result::NoError);
    EXPECT_EQ(settings, "settings");
    // Two frames of data instead of four.
    EXPECT_LT(QFileInfo(flat).size(), QFileInfo(source).size() - 2 * kW * kH * 4 + 1024);
    EXPECT_GE(QFileInfo(flat).size(), 2 * kW * kH * 4);
    if (haveFFmpeg()) {
        EXPECT_EQ(frameMD5s(flat), (QStringList{hashes[0], hashes[2], hashes[2]}));
    }
}

TEST(MovieFile, FlattenOfAMemoryMovieAndOfAClone) {
    std::unique_ptr<Movie> memory = Movie::newMovie(600);
    Track* video = addVideoTrack(*memory, kW, kH);
    const QByteArray frame = makeFrame(kW, kH, 0xff336699, 5);
    video->insertMedia(0, addFrame(video, frame, kW, kH), 100);
    EXPECT_FALSE(memory->hasFile());
    // A memory movie has no file to save into. It can still be written out in full by
    // flattenToFile.
    EXPECT_EQ(memory->save(), Result::InvalidMovie);
    const QString path = artifactPath("flattened-memory.mov");
    ASSERT_EQ(memory->flattenToFile(path), Result::NoError);

    // A clone of a file-backed movie shares its samples; flattening it copies them out.
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> opened = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    // The clone refers to the opened file's samples and does not own them. Flattening it must read
    // them out of that file.
    std::unique_ptr<Movie> clone = opened->clone();
    // Repeating the first 100 units at time 100 doubles the duration to 200 and keeps a single
    // sample.
    clone->track(1)->insertSegment(*clone->track(1), 0, 100, 100);
    const QString clonePath = artifactPath("flattened-clone.mov");
    ASSERT_EQ(clone->flattenToFile(clonePath), Result::NoError);
    std::unique_ptr<Movie> check = Movie::openFile(clonePath, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    EXPECT_EQ(check->track(1)->duration(), 200);
    EXPECT_EQ(check->track(1)->media()->sampleCount(), 1);
    QByteArray pixels;
    // The sample's bytes must equal the frame exactly, showing the copy out of the shared file
    // kept the data unchanged.
    ASSERT_EQ(check->track(1)->media()->readSample(0, &pixels), Result::NoError);
    EXPECT_EQ(pixels, frame);
}

TEST(MovieFile, UnknownAtomsSurviveASave) {
    const QString path = artifactPath("unknown-atoms.mov");
    ResultCode rc = Result::NoError;
    {
        std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
        Track* video = addVideoTrack(*movie, kW, kH);
        video->insertMedia(0, addFrame(video, makeFrame(kW, kH, 0xff112233), kW, kH), 100);
        ASSERT_EQ(movie->save(), Result::NoError);
    }
    // Put atoms no reader here knows into the movie atom and the track atom, the way
    // another program would, by rewriting the file with them added.
    QByteArray bytes = readAll(path);
    // Four bytes before the type found is the size field where the atom begins. back() takes the
    // last, live occurrence.
    const qsizetype moov = findAtoms(bytes, "moov").back() - 4;
    const qsizetype trak = findAtoms(bytes, "trak").back() - 4;
    // movieExtra is 4 + 4 + 4 = 12 bytes and trackExtra is 4 + 4 + 5 = 13 bytes, matching the size
    // fields at their starts.
    const QByteArray movieExtra = QByteArray::fromHex("0000000c") + "zzmv" + "MOVI";
    const QByteArray trackExtra = QByteArray::fromHex("0000000d") + "zztk" + "TRACK";
    // Adds `by` to the 32-bit big-endian size at `at` and writes it back in place. A size of 0x100
    // grown by 13 becomes 0x10D.
    auto grow = [&](qsizetype at, qsizetype by) {
        const uint32_t size = qFromBigEndian<uint32_t>(bytes.constData() + at) + uint32_t(by);
        const uint32_t be = qToBigEndian(size);
        bytes.replace(at, 4, reinterpret_cast<const char*>(&be), 4);
    };
    // The track atom is changed first because it lies after the movie header. Inserting into the
    // movie atom first would shift the trak offset and invalidate it.
    bytes.insert(trak + 8, trackExtra);
    grow(trak, trackExtra.size());
    bytes.insert(moov + 8 + 108, movieExtra); // after the movie header
    // The movie atom contains the track atom, so it grows by both insertions: 13 + 12 = 25 bytes.
    grow(moov, trackExtra.size() + movieExtra.size());
    writeAll(path, bytes);

    std::unique_ptr<Movie> movie = Movie::openFile(path, Movie::Permission::ReadWrite, &rc);
    ASSERT_EQ(rc, Result::NoError);
    // Adding a user-data item gives the save something to write, so a new movie atom is produced.
    // It must still carry the unknown atoms.
    movie->userData().addItem(fourCC("DXab"), QByteArray::fromHex("00000004"));
    ASSERT_EQ(movie->save(), Result::NoError);
    movie.reset();
    const QByteArray saved = readAll(path);
    // Everything from the last movie atom to the end of the file is searched, so the unknown atoms
    // must be in the new atom, not only in the retired one.
    const QByteArray liveMovie = saved.mid(findAtoms(saved, "moov").back() - 4);
    EXPECT_TRUE(liveMovie.contains(movieExtra));
    EXPECT_TRUE(liveMovie.contains(trackExtra));
    movie = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    EXPECT_EQ(movie->track(1)->duration(), 100);
}

TEST(MovieFile, OpenErrorsAndPermissions) {
    ResultCode rc = Result::NoError;
    EXPECT_EQ(Movie::openFile(artifactPath("missing.mov"), Movie::Permission::ReadOnly, &rc), nullptr);
    EXPECT_EQ(rc, Result::FileNotFound);
    const QString notAMovie = artifactPath("not-a-movie.mov");
    // A file type atom with no movie atom after it is a readable file that holds no movie.
    writeAll(notAMovie, QByteArray::fromHex("00000010") + "ftypqt  " + QByteArray(4, '\0'));
    EXPECT_EQ(Movie::openFile(notAMovie, Movie::Permission::ReadOnly, &rc), nullptr);
    EXPECT_EQ(rc, Result::NoMovieFound);
    EXPECT_FALSE(Movie::canOpenFile(notAMovie));

    const QString path = artifactPath("read-only.mov");
    {
        std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
        addVideoTrack(*movie, kW, kH);
        ASSERT_EQ(movie->save(), Result::NoError);
    }
    EXPECT_TRUE(Movie::canOpenFile(path));
    std::unique_ptr<Movie> readOnly = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    // Adding a frame to a read-only movie fails and returns -1 instead of a sample time.
    EXPECT_EQ(addFrame(readOnly->track(1), makeFrame(kW, kH, 0xff000000), kW, kH), -1);
    EXPECT_EQ(readOnly->save(), Result::WritePermission);
    EXPECT_EQ(Movie::deleteFile(path), Result::NoError);
    // The second delete finds nothing, showing the first really removed the file.
    EXPECT_EQ(Movie::deleteFile(path), Result::FileNotFound);
}

TEST(MovieFile, SyncFlagsAndSeveralDescriptionsRoundTrip) {
    const QString path = artifactPath("sync-flags.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    Track* video = addVideoTrack(*movie, kW, kH);
    Media* media = video->media();
    // Frames of two sizes (two descriptions); the second and third are not key frames.
    const SampleDescription small = ImageDescription::rawARGB(kW, kH).toSampleDescription();
    const SampleDescription large = ImageDescription::rawARGB(kW * 2, kH).toSampleDescription();
    // Zero marks a sync sample, so frames 0 and 3 are key frames and 1 and 2 are not.
    const uint32_t flags[] = {0, SampleFlags::NotSync, SampleFlags::NotSync, 0};
    for (int i = 0; i < 4; ++i) {
        const bool wide = i % 2;
        const QByteArray frame = makeFrame(wide ? kW * 2 : kW, kH, 0xff000000u + uint32_t(i));
        ASSERT_EQ(media->addSample(frame, 100, wide ? large : small, flags[i], nullptr), Result::NoError);
    }
    video->insertMedia(0, 0, 400);
    ASSERT_EQ(movie->save(), Result::NoError);
    std::unique_ptr<Movie> back = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    const Media* read = back->track(1)->media();
    ASSERT_EQ(read->sampleCount(), 4);
    EXPECT_EQ(read->descriptionCount(), 2);
    for (int i = 0; i < 4; ++i) {
        SampleInfo info;
        ASSERT_TRUE(read->sampleInfo(i, &info));
        EXPECT_EQ(info.sync, flags[i] == 0) << i;
        // Description indexes start at 1 in order of first use: the narrow frames get 1 and the
        // wide ones get 2.
        EXPECT_EQ(info.descriptionIndex, i % 2 ? 2 : 1) << i;
        // The sizes expected are 32 × 24 × 4 = 3072 and 64 × 24 × 4 = 6144 bytes.
        EXPECT_EQ(info.size, uint32_t((i % 2 ? kW * 2 : kW) * kH * 4)) << i;
    }
}

TEST(MovieFile, ClosedMovieStaysUsableInMemory) {
    const QString path = artifactPath("closed.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    Track* video = addVideoTrack(*movie, kW, kH);
    const QByteArray frame = makeFrame(kW, kH, 0xff123456);
    video->insertMedia(0, addFrame(video, frame, kW, kH), 100);
    ASSERT_EQ(movie->save(), Result::NoError);
    // After closeFile the movie has no storage to save to, but its tracks and their samples stay
    // usable.
    ASSERT_EQ(movie->closeFile(), Result::NoError);
    EXPECT_FALSE(movie->hasFile());
    EXPECT_EQ(movie->save(), Result::InvalidMovie);
    const qint64 size = QFileInfo(path).size();
    video->insertMedia(-1, addFrame(video, makeFrame(kW, kH, 0xff000000), kW, kH), 100);
    // An unchanged file size after adding a frame shows that nothing was written to the closed
    // file.
    EXPECT_EQ(QFileInfo(path).size(), size); // new samples stay in memory
    QByteArray pixels;
    ASSERT_EQ(video->media()->readSample(0, &pixels), Result::NoError);
    EXPECT_EQ(pixels, frame);
    // A flatten still works on the closed movie, taking its samples from what the movie still
    // holds.
    ASSERT_EQ(movie->flattenToFile(artifactPath("closed-flattened.mov")), Result::NoError);
}

TEST(MovieFile, SamplesPastFourGigabytesUse64BitOffsets) {
    // A sparse file: a free atom with a 64-bit size spans 4.3 GB of hole, then the frame.
    const QString path = artifactPath("large-offsets.mov");
    ResultCode rc = Result::NoError;
    {
        std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
        // An empty saved movie gives the file a valid movie atom to reopen before the hole is
        // added after it.
        ASSERT_EQ(movie->save(), Result::NoError);
    }
    // 2^32 + 4096 = 4294971392 bytes, so anything appended after the hole starts beyond what a
    // 32-bit offset can hold.
    const qint64 hole = (qint64(1) << 32) + 4096;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 at = file.size();
        QByteArray header = QByteArray::fromHex("00000001") + "free";
        const quint64 be = qToBigEndian(quint64(hole));
        // The 64-bit size follows the 8-byte header, making the free atom cover the whole hole,
        // header included.
        header.append(reinterpret_cast<const char*>(&be), 8);
        file.seek(at);
        file.write(header);
        // resize fills the rest of the hole without writing it. Where the file system cannot do
        // this, the test is skipped rather than failed.
        if (!file.resize(at + hole)) {
            GTEST_SKIP() << "no sparse files here";
        }
    }
    std::unique_ptr<Movie> movie = Movie::openFile(path, Movie::Permission::ReadWrite, &rc);
    ASSERT_EQ(rc, Result::NoError);
    Track* video = addVideoTrack(*movie, kW, kH);
    const QByteArray frame = makeFrame(kW, kH, 0xff654321, 4);
    video->insertMedia(0, addFrame(video, frame, kW, kH), 100);
    ASSERT_EQ(movie->save(), Result::NoError);
    movie.reset();
    // Saves append the movie atom at the end of the file, so the last 4096 bytes hold its
    // chunk-offset table.
    const QByteArray tail = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        file.seek(file.size() - 4096);
        return file.read(4096);
    }();
    EXPECT_TRUE(tail.contains("co64"));
    std::unique_ptr<Movie> back = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    SampleInfo info;
    ASSERT_TRUE(back->track(1)->media()->sampleInfo(0, &info));
    // The frame was stored after the hole, so its offset must be above 2^32 and must have survived
    // the save and reopen.
    EXPECT_GT(info.offset, qint64(1) << 32);
    QByteArray pixels;
    ASSERT_EQ(back->track(1)->media()->readSample(0, &pixels), Result::NoError);
    EXPECT_EQ(pixels, frame);
    if (haveFFmpeg()) {
        EXPECT_EQ(frameMD5s(path), QStringList{md5(frame)});
    }
    back.reset();
    QFile::remove(path); // do not leave a 4 GB file among the artifacts
}

TEST(MovieFile, ReferencesInputMapAndAperturesRoundTrip) {
    const QString path = artifactPath("references.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    Track* video = addVideoTrack(*movie, kW, kH);
    Track* sound = movie->newTrack(QSizeF(0, 0), 1.0);
    sound->newMedia(MediaType::Sound, 44100);
    Track* tween = movie->newTrack(QSizeF(0, 0), 0.0);
    tween->newMedia(fourCC("twen"), 44100);
    // The test expects 1 as the result of adding the first ssrc reference.
    EXPECT_EQ(sound->addReference(fourCC("ssrc"), tween->id()), 1);
    // The input map is saved and read back as opaque bytes; the check below compares them byte for
    // byte.
    const QByteArray inputMap = QByteArray::fromHex("0000002c") + "  in" + QByteArray(36, '\0');
    sound->setInputMap(inputMap);
    ImageDescription d = ImageDescription::rawARGB(kW, kH);
    // A 3:2 pixel aspect ratio makes the production width 32 × 1.5 = 48, while the encoded size
    // stays 32 × 24.
    d.setPixelAspectRatio(3, 2);
    video->setApertureUsingSampleDescription(d);
    movie->setApertureMode(ApertureMode::ProductionAperture);
    ASSERT_EQ(movie->save(), Result::NoError);
    std::unique_ptr<Movie> back = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    EXPECT_EQ(back->trackByID(sound->id())->references(fourCC("ssrc")), std::vector<uint32_t>{tween->id()});
    EXPECT_EQ(back->trackByID(sound->id())->inputMap(), inputMap);
    EXPECT_EQ(back->trackByID(tween->id())->mediaType(), fourCC("twen"));
    const Track* v = back->trackByID(video->id());
    ASSERT_TRUE(v->aperture().has_value());
    EXPECT_EQ(v->aperture()->production, QSizeF(kW * 1.5, kH));
    EXPECT_EQ(v->aperture()->encodedPixels, QSizeF(kW, kH));
    // Saved in the production mode, the header holds the production size.
    EXPECT_EQ(v->dimensions(), QSizeF(kW * 1.5, kH));
    back.reset();
    // Removing the movie's aperture dimensions clears them from the video track as well.
    movie->removeApertureDimensions();
    EXPECT_FALSE(video->aperture().has_value());
}

TEST(MovieFile, EveryFileWithEmptyTracksOpensInFfprobe) {
    // This test is about ffprobe accepting the file, so a missing tool fails it instead of
    // skipping the checks.
    ASSERT_TRUE(haveFFmpeg()) << "ffprobe and ffmpeg are needed (scripts/install-deps)";
    // Tracks that never got a sample, alone and beside one that did: a sound track, a video
    // track, a volume envelope ('twen' referred to by the sound) and a time-code media.
    const struct {
        const char* name;
        bool withFrame;
    } cases[] = {{"empty-tracks.mov", false}, {"empty-tracks-and-frames.mov", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = artifactPath(c.name);
        ResultCode rc = Result::NoError;
        std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
        ASSERT_TRUE(movie);
        Track* video = addVideoTrack(*movie, kW, kH);
        if (c.withFrame) {
            capture(*movie, 2, 3);
        }
        Track* sound = movie->newTrack(QSizeF(0, 0), 1.0);
        sound->newMedia(MediaType::Sound, 44100);
        Track* tween = movie->newTrack(QSizeF(0, 0), 0.0);
        tween->newMedia(fourCC("twen"), 44100);
        sound->addReference(fourCC("ssrc"), tween->id());
        // The time-code track, like the sound and 'twen' tracks, is saved with no samples at all.
        movie->newTrack(QSizeF(0, 0), 0.0)->newMedia(MediaType::TimeCode, 2500);
        ASSERT_EQ(movie->save(), Result::NoError);

        bool ok = false;
        const QByteArray streams =
            runTool(QStringLiteral("ffprobe"),
                    {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path}, &ok);
        EXPECT_TRUE(ok) << "ffprobe refuses the file";
        EXPECT_TRUE(streams.contains("video"));
        EXPECT_TRUE(streams.contains("audio"));
        // ffprobe must count 0 frames for the empty case and exactly the two captured frames for
        // the other.
        EXPECT_EQ(probedFrameCount(path), c.withFrame ? 2 : 0);

        // Our reader takes it back, with the samples where they were, and saves it again.
        const uint32_t videoID = video->id();
        const uint32_t soundID = sound->id();
        movie.reset();
        std::unique_ptr<Movie> back = Movie::openFile(path, Movie::Permission::ReadWrite, &rc);
        ASSERT_TRUE(back) << rc;
        // All four tracks come back, including the three that never held a sample.
        EXPECT_EQ(back->trackCount(), 4);
        EXPECT_EQ(back->trackByID(videoID)->media()->sampleCount(), c.withFrame ? 2 : 0);
        EXPECT_EQ(back->trackByID(soundID)->media()->sampleCount(), 0);
        // Marking the movie changed gives the save something to write, so the reader's tables are
        // written out again and checked by ffprobe.
        back->markChanged();
        ASSERT_EQ(back->save(), Result::NoError);
        runTool(QStringLiteral("ffprobe"), {"-v", "error", path}, &ok);
        EXPECT_TRUE(ok) << "ffprobe refuses the file saved again";
    }
}

// A save that ended between appending its movie atom and retiring the old one leaves two live
// ones. Opening for writing retires the older at once: other readers take the first movie atom
// they meet, and a second interruption before the next save must not leave them an older state.
TEST(MovieFile, OpeningForWritingRetiresAMovieAtomAnInterruptedSaveLeft) {
    const QString path = artifactPath("two-movie-atoms.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    ASSERT_EQ(rc, Result::NoError);
    addVideoTrack(*movie, kW, kH);
    QStringList expected = capture(*movie, 2, 1);
    ASSERT_EQ(movie->save(), Result::NoError);
    // The first save's movie atom offset is kept so that atom can be brought back to life after
    // the second save has retired it.
    int64_t firstAtom = -1;
    {
        auto file = FileStorage::open(path, false, &rc);
        ASSERT_TRUE(file);
        const auto atoms = MovieFileScanner::scan(*file).movieAtoms;
        ASSERT_EQ(atoms.size(), 1u);
        firstAtom = atoms.front().offset;
    }
    expected += capture(*movie, 2, 2);
    ASSERT_EQ(movie->save(), Result::NoError);
    movie.reset();
    // Undo the retiring of the first save's atom, as if the program had ended just before it.
    QByteArray bytes = readAll(path);
    // The second save retired the first atom by changing its type to free. This confirms it before
    // the change is undone.
    ASSERT_EQ(bytes.mid(firstAtom + 4, 4), QByteArray("free"));
    // Restoring the old type gives two live movie atoms, the state a save interrupted between its
    // two steps leaves behind.
    bytes.replace(firstAtom + 4, 4, "moov");
    writeAll(path, bytes);
    ASSERT_EQ(movieAtomsIn(path), 2);

    // Read-only opening changes nothing; opening for writing retires the older atom, no save needed.
    EXPECT_NE(Movie::openFile(path, Movie::Permission::ReadOnly, &rc), nullptr);
    // A read-only open must not change the file, so both atoms are still there.
    EXPECT_EQ(movieAtomsIn(path), 2);
    std::unique_ptr<Movie> reopened = Movie::openFile(path, Movie::Permission::ReadWrite, &rc);
    ASSERT_EQ(rc, Result::NoError);
    // 400 is four frames of 100 units, which shows the newer movie atom was chosen over the older
    // one.
    EXPECT_EQ(reopened->track(1)->duration(), 400);
    // The older atom is retired by the open itself, before any save, so a later interruption
    // cannot bring back its state.
    EXPECT_EQ(movieAtomsIn(path), 1);
    reopened.reset();
    if (haveFFmpeg()) {
        EXPECT_EQ(probedFrameCount(path), 4);
        EXPECT_EQ(frameMD5s(path), expected);
    }
}
