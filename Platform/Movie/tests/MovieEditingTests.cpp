// Track editing with segment semantics, sample sharing, edit states and clones.
#include "MovieTestSupport.h"

#include "Movie.h"
#include "SoundDescription.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <thread>

using namespace moviekit;
using namespace movietest;

namespace {

// Every video track in these tests uses this frame size, so one raw frame is kW * kH * 4 = 512
// bytes, the growth the file-size checks expect when a sample is copied.
constexpr int kW = 16;
constexpr int kH = 8;

// Media time shown at each frame (100 units) of the track, -1 for empty.
std::vector<TimeValue> shown(const Track& track) {
    // Samples the track once per 100 units from 0 up to its duration; a 600-unit track gives six
    // entries. An empty segment makes mediaTimeAt return false, which is recorded as -1.
    std::vector<TimeValue> out;
    for (TimeValue t = 0; t < track.duration(); t += 100) {
        TimeValue media = -1;
        out.push_back(track.mediaTimeAt(t, &media) ? media : -1);
    }
    return out;
}

// Frames are only stored in the media here; the track shows nothing until a test inserts them with
// insertMedia.
struct Fixture {
    std::unique_ptr<Movie> movie = Movie::newMovie(1200);
    Track* video = addVideoTrack(*movie, kW, kH);
    std::vector<TimeValue> frames; // media times of stored frames 0..n-1

    explicit Fixture(int count) {
        for (int i = 0; i < count; ++i) {
            // Adding i to the colour makes every stored frame differ, so a wrong sample shows up
            // in comparisons.
            frames.push_back(addFrame(video, makeFrame(kW, kH, 0xff000000u + uint32_t(i), i), kW, kH));
        }
    }
};

} // namespace

TEST(TrackEditing, InsertMediaPlacesSegmentsAndRefusesBadArguments) {
    Fixture f(3);
    Track* t = f.video;
    // Trace: frame 0 at 0 gives [0]; -1 appends frame 1 to give [0,100]; 100 puts frame 2 between
    // them to give [0,200,100]. Inserting at 500 past the 300 end pads 300..500 with two empty
    // frames before frame 0.
    EXPECT_EQ(t->insertMedia(0, f.frames[0], 100), Result::NoError);
    EXPECT_EQ(t->insertMedia(-1, f.frames[1], 100), Result::NoError);  // at the end
    EXPECT_EQ(t->insertMedia(100, f.frames[2], 100), Result::NoError); // between
    EXPECT_EQ(t->insertMedia(500, f.frames[0], 100), Result::NoError); // past the end: a gap
    EXPECT_EQ(shown(*t), (std::vector<TimeValue>{0, 200, 100, -1, -1, 0}));
    struct Bad {
        TimeValue start, mediaTime, duration;
        Fixed rate;
        ResultCode expected;
    };
    // The media holds 300 units (three frames of 100). So media time 250 for 100 units runs past
    // its end, and 301 starts past it. Zero duration, a negative media time, a start below -1 and
    // a zero rate are parameter errors.
    const Bad bad[] = {
        {0, 0, 0, FixedOne, Result::ParameterError},    {0, -5, 100, FixedOne, Result::ParameterError},
        {-2, 0, 100, FixedOne, Result::ParameterError}, {0, 0, 100, 0, Result::ParameterError},
        {0, 250, 100, FixedOne, Result::InvalidTime}, // past the media's end
        {0, 301, 1, FixedOne, Result::InvalidTime},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(t->insertMedia(b.start, b.mediaTime, b.duration, b.rate), b.expected)
            << b.start << " " << b.mediaTime;
    }
    // The track is still 600 long, which shows a refused insert leaves the edits untouched.
    EXPECT_EQ(t->duration(), 600);
    // This track has no media, so there is nothing to insert from.
    Track* bare = f.movie->newTrack(QSizeF(1, 1), 0);
    EXPECT_EQ(bare->insertMedia(0, 0, 100), Result::InvalidMedia);
}

TEST(TrackEditing, DeleteEmptyAndScaleSegments) {
    Fixture f(4);
    Track* t = f.video;
    for (TimeValue m : f.frames) {
        t->insertMedia(-1, m, 100);
    }
    // Removes the second frame (media 100) whole and pulls the later frames 100 units earlier.
    EXPECT_EQ(t->deleteSegment(100, 100), Result::NoError);
    EXPECT_EQ(shown(*t), (std::vector<TimeValue>{0, 200, 300}));
    EXPECT_EQ(t->insertEmptySegment(100, 200), Result::NoError);
    EXPECT_EQ(shown(*t), (std::vector<TimeValue>{0, -1, -1, 200, 300}));
    // Cuts 50..150, which is the second half of frame 0 and the first half of the empty stretch.
    // The track goes from 500 to 400.
    EXPECT_EQ(t->deleteSegment(50, 100), Result::NoError); // half a frame into each neighbour
    EXPECT_EQ(t->duration(), 400);
    EXPECT_EQ(t->deleteSegment(1000, 100), Result::NoError); // nothing there
    // Unlike insertMedia, -1 does not mean "the end" here; deleteSegment refuses it.
    EXPECT_EQ(t->deleteSegment(-1, 100), Result::ParameterError);
    EXPECT_EQ(t->insertEmptySegment(0, 0), Result::ParameterError);

    // Scaling a two-frame stretch to four frames halves its rate: each frame shows twice.
    Fixture g(2);
    // One segment covers both stored frames (media 0..200).
    g.video->insertMedia(0, 0, 200);
    // Rate = old length / new length = 200 / 400 = 1/2, so track time 100 maps to media 50.
    EXPECT_EQ(g.video->scaleSegment(0, 200, 400), Result::NoError);
    EXPECT_EQ(g.video->duration(), 400);
    EXPECT_EQ(shown(*g.video), (std::vector<TimeValue>{0, 50, 100, 150}));
    EXPECT_EQ(g.video->edits().front().rate, FixedOne / 2);
    // 0..500 reaches past the 400-unit track; a new length of zero is refused as a parameter.
    EXPECT_EQ(g.video->scaleSegment(0, 500, 100), Result::InvalidDuration);
    EXPECT_EQ(g.video->scaleSegment(0, 100, 0), Result::ParameterError);
}

TEST(TrackEditing, SegmentsFromOtherTracksShareSamplesInOneFileAndCopyAcrossFiles) {
    const QString path = artifactPath("editing-share.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    movie->setTimeScale(1200);
    Track* capture = addVideoTrack(*movie, kW, kH);
    const QByteArray frame = makeFrame(kW, kH, 0xff445566, 7);
    capture->insertMedia(0, addFrame(capture, frame, kW, kH), 100);
    capture->insertMedia(-1, addFrame(capture, makeFrame(kW, kH, 0xff000000), kW, kH), 100);
    // Recorded after both capture frames are written, so later size checks measure only what the
    // inserts below add.
    const qint64 size = QFileInfo(path).size();

    // Another track of the same movie: references into the same bytes, nothing written.
    Track* skin = addVideoTrack(*movie, kW, kH);
    // The arguments are source track, source start, duration and destination time, as the foreign
    // insert further down shows.
    ASSERT_EQ(skin->insertSegment(*capture, 0, 200, 0), Result::NoError);
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_EQ(skin->media()->sampleCount(), 2);
    SampleInfo original, shared;
    capture->media()->sampleInfo(0, &original);
    skin->media()->sampleInfo(0, &shared);
    EXPECT_EQ(shared.offset, original.offset);

    // With the media's edits open the bytes are copied (into the media data still open at
    // the end of the file), as importing media does.
    Track* imported = addVideoTrack(*movie, kW, kH);
    // Between beginEdits and endEdits the inserted sample is written again rather than shared, so
    // the file grows by exactly one frame.
    imported->media()->beginEdits();
    ASSERT_EQ(imported->insertSegment(*capture, 0, 100, 0), Result::NoError);
    imported->media()->endEdits();
    EXPECT_EQ(QFileInfo(path).size(), size + kW * kH * 4);

    // A track of a movie in memory: copied into the file, because the file must hold it.
    std::unique_ptr<Movie> other = Movie::newMovie(600);
    Track* otherVideo = addVideoTrack(*other, kW, kH);
    const QByteArray otherFrame = makeFrame(kW, kH, 0xff010203, 9);
    otherVideo->insertMedia(0, addFrame(otherVideo, otherFrame, kW, kH), 50);
    const qint64 beforeForeign = QFileInfo(path).size();
    // The other movie's 50 units at scale 600 are 100 units at 1200. They go in at 100, so capture
    // now runs frame 0, the foreign frame, then frame 1.
    ASSERT_EQ(capture->insertSegment(*otherVideo, 0, 50, 100), Result::NoError); // 50 at 600 = 100 at 1200
    EXPECT_EQ(QFileInfo(path).size(), beforeForeign + kW * kH * 4);
    EXPECT_EQ(capture->duration(), 300);
    // Destroying the source movie before reading proves the copied bytes live in this file.
    other.reset(); // the source may go: the bytes are ours now
    TimeValue media = -1;
    // 150 falls inside the inserted stretch 100..200.
    ASSERT_TRUE(capture->mediaTimeAt(150, &media));
    QByteArray pixels;
    ASSERT_EQ(capture->media()->readSample(capture->media()->sampleIndexAtTime(media), &pixels), Result::NoError);
    EXPECT_EQ(pixels, otherFrame);

    Track* sound = movie->newTrack(QSizeF(), 1.0);
    sound->newMedia(MediaType::Sound, 8000);
    EXPECT_EQ(sound->insertSegment(*capture, 0, 100, 0), Result::MediaTypesDontMatch);
    // The source range 250..350 runs past capture's 300-unit end.
    EXPECT_EQ(skin->insertSegment(*capture, 250, 100, 0), Result::InvalidDuration);
    ASSERT_EQ(movie->save(), Result::NoError);
}

TEST(TrackEditing, SoundSegmentsKeepTheirMediaScale) {
    std::unique_ptr<Movie> source = Movie::newMovie(600);
    Track* from = source->newTrack(QSizeF(), 1.0);
    Media* media = from->newMedia(MediaType::Sound, 44100);
    QByteArray pcm(44100 * 2, '\x11');
    TimeValue at = 0;
    // One second of mono 16-bit PCM at 44100 Hz, added in a single call.
    media->addSample(pcm.constData(), pcm.size(), 1, 44100,
                     SoundDescription::pcm16LittleEndian(1, 44100).toSampleDescription(), 0, &at);
    // The duration is in media units: 44100 at scale 44100 is one second, which is 600 at the
    // movie's scale of 600.
    from->insertMedia(0, 0, 44100);
    EXPECT_EQ(from->duration(), 600);
    std::unique_ptr<Movie> target = Movie::newMovie(1200);
    Track* to = target->newTrack(QSizeF(), 1.0);
    to->newMedia(MediaType::Sound, 44100);
    // Half a second from the middle.
    ASSERT_EQ(to->insertSegment(*from, 150, 300, 0), Result::NoError);
    EXPECT_EQ(to->duration(), 600);
    EXPECT_EQ(to->media()->sampleCount(), 22050);
    TimeValue m = -1;
    ASSERT_TRUE(to->mediaTimeAt(0, &m));
    EXPECT_EQ(m, 0);
    // The copied samples start at media time 0 in the new media, so 599 / 1200 s × 44100 ≈ 22013.
    ASSERT_TRUE(to->mediaTimeAt(599, &m));
    EXPECT_NEAR(double(m), 22050 - 37, 1);
}

TEST(EditStates, TrackAndMovieStatesPutEditsBack) {
    Fixture f(3);
    Track* t = f.video;
    // Taken before any edit, so applying it empties the track.
    const TrackEditState empty = t->newEditState();
    t->insertMedia(0, f.frames[0], 100);
    t->insertMedia(-1, f.frames[1], 100);
    const TrackEditState two = t->newEditState();
    // Captures every track of the movie at this moment; a track made later has no entry in it.
    const MovieEditState movieTwo = f.movie->newEditState();
    t->deleteSegment(0, 100);
    t->insertMedia(0, f.frames[2], 100);
    // Frame 0 was deleted and frame 2 (media 200) was put in front of frame 1.
    EXPECT_EQ(shown(*t), (std::vector<TimeValue>{200, 100}));
    ASSERT_EQ(t->useEditState(two), Result::NoError);
    EXPECT_EQ(shown(*t), (std::vector<TimeValue>{0, 100}));
    ASSERT_EQ(t->useEditState(empty), Result::NoError);
    EXPECT_EQ(t->duration(), 0);
    // A track made after the movie state goes empty when it is applied.
    Track* later = addVideoTrack(*f.movie, kW, kH);
    later->insertSegment(*t, 0, 100, 0);
    // Applying the movie state restores t to two frames and empties `later`, which did not exist
    // when the state was taken.
    ASSERT_EQ(f.movie->useEditState(movieTwo), Result::NoError);
    EXPECT_EQ(shown(*t), (std::vector<TimeValue>{0, 100}));
    EXPECT_EQ(later->duration(), 0);
    // A track state belongs to the track it came from; another track refuses it.
    EXPECT_EQ(later->useEditState(two), Result::NonMatchingEditState);
}

TEST(EditStates, OneStatePerCapturedFrameStaysCheapAndExact) {
    // The undo pattern of a capture session: a state before every frame.
    Fixture f(1);
    std::vector<TrackEditState> states;
    for (int i = 0; i < 10000; ++i) {
        states.push_back(f.video->newEditState());
        // The insert point cycles 0..600 but falls back to the end (-1) while the track is
        // shorter, so no gap is ever padded in. Each call adds 100 units and one edit, giving
        // 10000 × 100.
        f.video->insertMedia(TimeValue(i % 7) * 100 <= f.video->duration() ? TimeValue(i % 7) * 100 : -1, 0, 100);
    }
    EXPECT_EQ(f.video->duration(), 1000000);
    EXPECT_EQ(f.video->editList().count(), 10000u);
    // State i was taken before insert i, so it restores a duration of i × 100, even after a later
    // state has been applied.
    for (int i : {9999, 5000, 1, 0}) {
        ASSERT_EQ(f.video->useEditState(states[size_t(i)]), Result::NoError);
        EXPECT_EQ(f.video->duration(), TimeValue(i) * 100);
    }
}

TEST(Clone, KeepsIDsAndIsIndependent) {
    const QString path = artifactPath("clone-source.mov");
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(path, &rc);
    Track* first = addVideoTrack(*movie, kW, kH);
    Track* second = addVideoTrack(*movie, kW, kH);
    // Disposing the first track leaves a track that was not made first, so the ID check below is
    // meaningful.
    movie->disposeTrack(first);
    const QByteArray frame = makeFrame(kW, kH, 0xff9988aa, 3);
    second->insertMedia(0, addFrame(second, frame, kW, kH), 100);
    second->setLayer(22);
    movie->userData().addItem(fourCC("DXaa"), "x");
    ASSERT_EQ(movie->save(), Result::NoError);

    // The clone is made after the save, so it starts unchanged and without a file of its own.
    std::unique_ptr<Movie> clone = movie->clone();
    EXPECT_FALSE(clone->hasFile());
    EXPECT_FALSE(clone->hasChanged());
    ASSERT_EQ(clone->trackCount(), 1);
    // Track indexes count from 1.
    Track* copy = clone->track(1);
    EXPECT_EQ(copy->id(), second->id());
    EXPECT_EQ(copy->layer(), 22);
    EXPECT_EQ(clone->userData(), movie->userData());
    EXPECT_EQ(clone->nextTrackID(), movie->nextTrackID());

    // Edits on either side stay on that side; samples the clone adds stay in memory.
    const qint64 size = QFileInfo(path).size();
    // A sample the clone adds is held in memory, so the original's file does not grow.
    copy->insertMedia(-1, addFrame(copy, makeFrame(kW, kH, 0xff000000), kW, kH), 100);
    EXPECT_EQ(QFileInfo(path).size(), size);
    second->insertMedia(-1, addFrame(second, makeFrame(kW, kH, 0xffffffff), kW, kH), 100);
    // Appends sample 0 again, so second reaches 300 units with still only two samples.
    second->insertMedia(-1, 0, 100);
    EXPECT_EQ(copy->duration(), 200);
    EXPECT_EQ(second->duration(), 300);
    EXPECT_EQ(copy->media()->sampleCount(), 2);
    EXPECT_EQ(second->media()->sampleCount(), 2);
    QByteArray pixels;
    // The clone's first sample still reads the original frame's bytes.
    ASSERT_EQ(copy->media()->readSample(0, &pixels), Result::NoError);
    EXPECT_EQ(pixels, frame);
    EXPECT_TRUE(clone->hasChanged());

    // A clone may be read on another thread while the original goes on capturing.
    std::unique_ptr<Movie> forThread = movie->clone();
    QByteArray readThere;
    // Reads sample 0 repeatedly while the original writes new frames at the same time.
    std::thread reader([&] {
        for (int i = 0; i < 50; ++i) {
            forThread->track(1)->media()->readSample(0, &readThere);
        }
    });
    for (int i = 0; i < 50; ++i) {
        second->insertMedia(-1, addFrame(second, makeFrame(kW, kH, 0xff000000u + uint32_t(i)), kW, kH), 100);
    }
    reader.join();
    EXPECT_EQ(readThere, frame);
    EXPECT_EQ(forThread->track(1)->duration(), 300);
}

TEST(Movie, HeaderBoxTimeScaleAndChangedFlag) {
    std::unique_ptr<Movie> movie = Movie::newMovie(600);
    EXPECT_FALSE(movie->hasChanged());
    Track* video = addVideoTrack(*movie, 640, 480);
    EXPECT_TRUE(movie->hasChanged());
    movie->clearChanged();
    // Without a matrix, the box is the natural size of the single track.
    EXPECT_EQ(movie->box(), QRectF(0, 0, 640, 480));
    // The movie box follows the matrix; setting the box sets the matrix.
    movie->setMatrix(Matrix::scale(1.0926, 1.0));
    // 640 × 1.0926 ≈ 699.26.
    EXPECT_NEAR(movie->box().width(), 699.26, 0.01);
    movie->setBox(QRectF(0, 0, 640, 480));
    EXPECT_TRUE(movie->matrix().isIdentity());
    movie->setBox(QRectF(10, 20, 320, 240));
    // A box of 320x240 at (10,20) gives scale 0.5 and translation (10,20). The translation sits in
    // matrix row 2.
    EXPECT_DOUBLE_EQ(movie->matrix().element(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(movie->matrix().element(2, 1), 20.0);
    EXPECT_EQ(movie->box(), QRectF(10, 20, 320, 240));
    // Disabled tracks do not count.
    video->setEnabled(false);
    // The only track is disabled, so the bounds are empty.
    EXPECT_TRUE(movie->naturalBounds().isEmpty());
    video->setEnabled(true);
    // Aperture modes: what the track shows as its size.
    ImageDescription d = ImageDescription::rawARGB(640, 480);
    d.setPixelAspectRatio(1092, 1000);
    video->setApertureUsingSampleDescription(d);
    // Production aperture widens by the pixel aspect 1092/1000: 640 × 1.092 = 698.88. Classic
    // ignores it.
    EXPECT_EQ(video->dimensionsForApertureMode(ApertureMode::ProductionAperture), QSizeF(640 * 1.092, 480));
    EXPECT_EQ(video->dimensionsForApertureMode(ApertureMode::Classic), QSizeF(640, 480));
    movie->clearChanged();

    // User data counts as a change; a new time scale converts every edit.
    movie->userData().addItem(fourCC("DXab"), "1");
    EXPECT_TRUE(movie->hasChanged());
    movie->clearChanged();
    video->insertMedia(0, addFrame(video, makeFrame(640, 480, 0xff000000), 640, 480), 100);
    video->insertMedia(-1, 0, 100);
    video->insertMedia(-1, 0, 100);
    // Three frames of 100 at 600 are 300 units; at 1200 they become 600.
    ASSERT_EQ(movie->setTimeScale(1200), Result::NoError);
    EXPECT_EQ(video->duration(), 600);
    EXPECT_EQ(movie->setTimeScale(0), Result::ParameterError);
    TimeValue media = -1;
    ASSERT_TRUE(video->mediaTimeAt(599, &media));
    // Movie time 599 lies in the third frame, which shows media 0..99 again, so the media time
    // stays in the media's own units.
    EXPECT_EQ(media, 99); // the media keeps its own scale
    EXPECT_EQ(movie->disposeTrack(nullptr), Result::TrackNotInMovie);
}
