// Long-GOP movies as phones and cameras write them (H.264 with and without B-frames, edit
// lists, .mp4), made by ffmpeg on the spot: every picture the toolbox shows must be the one
// ffmpeg shows, however many processors decode, and editing such a file in place must leave
// a file ffmpeg decodes with the expected pictures.

#include "MovieTestSupport.h"

#include "FrameRenderer.h"
#include "Movie.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

using namespace moviekit;

namespace {

const QStringList kSource{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=3"};
const QStringList kH264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "10"};
// B-frames in every stretch between pictures they refer to, not only where x264 finds them
// worth it.
const QStringList kBFrames{"-bf", "3", "-x264-params", "b-adapt=0"};

void requireTools() {
    ASSERT_FALSE(QStandardPaths::findExecutable("ffmpeg").isEmpty()) << "ffmpeg is needed (scripts/install-deps)";
    ASSERT_FALSE(QStandardPaths::findExecutable("ffprobe").isEmpty()) << "ffprobe is needed (scripts/install-deps)";
}

// Runs the body with the process limited to one processor, then with all it had: decoders
// with frame threads give pictures in another rhythm on each.
template <typename F>
void onOneAndAllProcessors(F&& body) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    {
        SCOPED_TRACE("one processor");
        body();
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    SCOPED_TRACE("all processors");
    body();
}

// The orders in which the pictures are asked for: forwards (one decode going on), backwards
// (every picture on its own), and a shuffle that mixes going on, jumping ahead and back.
enum class Order { Forwards, Backwards, Shuffled };

// The first picture (index) of `frames` whose pixels differ from the toolbox's render at its
// shown time; -1 when all match.
int firstMismatch(const Movie& movie, const std::vector<movietest::ShownFrame>& frames, Order order = Order::Forwards) {
    std::vector<size_t> indexes(frames.size());
    std::iota(indexes.begin(), indexes.end(), size_t(0));
    if (order == Order::Backwards) {
        std::reverse(indexes.begin(), indexes.end());
    } else if (order == Order::Shuffled) {
        std::shuffle(indexes.begin(), indexes.end(), std::mt19937(22));
    }
    FrameRenderer renderer;
    for (const size_t i : indexes) {
        // The middle of the picture's showing, clear of rounding at its edges.
        const double end = i + 1 < frames.size() ? frames[i + 1].time : frames[i].time + 0.1;
        const TimeValue time = TimeValue((frames[i].time + end) / 2 * movie.timeScale());
        ResultCode rc = Result::NoError;
        const imaging::Bitmap picture = renderer.renderMovie(movie, time, {}, imaging::PixelLayout::ARGB, &rc);
        if (picture.isNull() || qsizetype(picture.width()) * picture.height() * 4 != frames[i].argb.size()) {
            return int(i);
        }
        for (int y = 0; y < picture.height(); ++y) {
            if (std::memcmp(picture.scanLine(y), frames[i].argb.constData() + qsizetype(y) * picture.width() * 4,
                            size_t(picture.width()) * 4)
                != 0) {
                return int(i);
            }
        }
    }
    return -1;
}

struct Fixtures {
    QString ip, ipb, mp4, bare, negative, cut, late, other;
};

// The long-GOP fixtures, made once per run of the tests.
const Fixtures& fixtures() {
    static const Fixtures f = [] {
        Fixtures made;
        made.ip = movietest::ffmpegFixture("foreign-ip.mov", kSource + kH264 + QStringList{"-bf", "0"});
        made.ipb = movietest::ffmpegFixture("foreign-ipb.mov", kSource + kH264 + kBFrames);
        made.mp4 = movietest::ffmpegFixture("foreign-ipb.mp4", kSource + kH264 + kBFrames);
        // No edit list: the pictures are shown at their composition times, the first one a
        // little after the start.
        made.bare = movietest::ffmpegFixture("foreign-bare.mp4",
                                             kSource + kH264 + kBFrames + QStringList{"-use_editlist", "0"});
        // Signed offsets (a version 1 table), some of them negative.
        made.negative = movietest::ffmpegFixture(
            "foreign-negative.mp4", kSource + kH264 + kBFrames + QStringList{"-movflags", "+negative_cts_offsets"});
        if (!made.ipb.isEmpty()) {
            // Cut by stream copy inside a group of pictures: the edit starts on a B-frame
            // whose sync sample lies before it.
            made.cut =
                movietest::ffmpegFixture("foreign-cut.mov", {"-ss", "1.25", "-i", made.ipb, "-c", "copy", "-t", "1"});
            // The picture starts half a second into the movie: an empty edit first.
            made.late =
                movietest::ffmpegFixture("foreign-late.mov", {"-itsoffset", "0.5", "-i", made.ipb, "-c", "copy"});
        }
        made.other = movietest::ffmpegFixture("foreign-other.mov",
                                              QStringList{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3"}
                                                  + kH264 + kBFrames);
        return made;
    }();
    return f;
}

} // namespace

TEST(ForeignMovie, EveryShownPictureIsFfmpegsOnAnyNumberOfProcessors) {
    requireTools();
    const Fixtures& f = fixtures();
    const struct {
        const char* name;
        QString path;
        size_t frames;
    } cases[] = {
        {"H.264 without B-frames", f.ip, 30},
        {"H.264 with B-frames", f.ipb, 30},
        {".mp4 with B-frames", f.mp4, 30},
        {".mp4 with B-frames and no edit list", f.bare, 30},
        {".mp4 with negative composition offsets", f.negative, 30},
        {"edit list into a group of pictures", f.cut, 0},
        {"leading empty edit", f.late, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty()) << "ffmpeg could not make the fixture";
        const std::vector<movietest::ShownFrame> frames = movietest::ffmpegShownFrames(c.path);
        ASSERT_FALSE(frames.empty());
        if (c.frames) {
            EXPECT_EQ(frames.size(), c.frames);
        }
        ResultCode rc = Result::NoError;
        std::unique_ptr<Movie> movie = Movie::openFile(c.path, Movie::Permission::ReadOnly, &rc);
        ASSERT_TRUE(movie) << rc;
        onOneAndAllProcessors([&] {
            for (Order order : {Order::Forwards, Order::Backwards, Order::Shuffled}) {
                EXPECT_EQ(firstMismatch(*movie, frames, order), -1) << "order " << int(order);
            }
        });
    }
}

TEST(ForeignMovie, CompositionOffsetsSurviveSaveAndPlayInShownOrder) {
    requireTools();
    const Fixtures& f = fixtures();
    ASSERT_FALSE(f.ipb.isEmpty());
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::openFile(f.ipb, Movie::Permission::ReadOnly, &rc);
    ASSERT_TRUE(movie) << rc;
    const Media* media = movie->firstTrackOfMediaType(MediaType::Video)->media();
    ASSERT_TRUE(media->sampleTable().hasCompositionOffsets());
    // Shown order differs from decode order: some sample is shown before one stored ahead of it.
    bool reordered = false;
    for (int64_t i = 1; i < media->sampleCount(); ++i) {
        SampleInfo a, b;
        media->sampleInfo(i - 1, &a);
        media->sampleInfo(i, &b);
        reordered = reordered || b.displayTime() < a.displayTime();
    }
    EXPECT_TRUE(reordered);

    // Flattened, the offsets and the pictures stay: ffmpeg decodes the same pictures from
    // the copy, and so does the toolbox.
    for (const QString& path : {f.ipb, f.negative, f.bare, f.cut}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_FALSE(path.isEmpty());
        std::unique_ptr<Movie> original = Movie::openFile(path, Movie::Permission::ReadOnly, &rc);
        ASSERT_TRUE(original) << rc;
        const QString flat = movietest::artifactPath("flat-" + QFileInfo(path).fileName() + ".mov");
        ASSERT_EQ(original->flattenToFile(flat), Result::NoError);
        const std::vector<movietest::ShownFrame> frames = movietest::ffmpegShownFrames(path);
        const std::vector<movietest::ShownFrame> copied = movietest::ffmpegShownFrames(flat);
        ASSERT_EQ(copied.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(copied[i].argb, frames[i].argb) << "picture " << i;
        }
        std::unique_ptr<Movie> reopened = Movie::openFile(flat, Movie::Permission::ReadOnly, &rc);
        ASSERT_TRUE(reopened) << rc;
        EXPECT_EQ(firstMismatch(*reopened, frames), -1);
    }

    // Shown times reach past the decode duration: a range of them can be inserted whole.
    Track* track = movie->firstTrackOfMediaType(MediaType::Video);
    const Edit played = track->edits().front();
    EXPECT_GT(media->sampleTable().displayEnd(), media->duration());
    EXPECT_EQ(track->insertMedia(-1, played.mediaTime, media->duration()), Result::NoError);
}

TEST(ForeignMovie, InsertingIntoAGroupOfPicturesKeepsTheFileDecodable) {
    requireTools();
    const Fixtures& f = fixtures();
    ASSERT_FALSE(f.ipb.isEmpty());
    ASSERT_FALSE(f.other.isEmpty());
    const QString edited = movietest::artifactPath("foreign-edited.mov");
    ASSERT_TRUE(QFile::copy(f.ipb, edited));
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::openFile(edited, Movie::Permission::ReadWrite, &rc);
    ASSERT_TRUE(movie) << rc;
    std::unique_ptr<Movie> other = Movie::openFile(f.other, Movie::Permission::ReadOnly, &rc);
    ASSERT_TRUE(other) << rc;
    Track* track = movie->firstTrackOfMediaType(MediaType::Video);
    const Track* source = other->firstTrackOfMediaType(MediaType::Video);
    // Pictures 3 to 5 of the other movie (B-frames and a P-frame, none of them a sync sample)
    // go in after picture 9.
    const TimeValue tenth = other->timeScale() / 10;
    ASSERT_EQ(track->insertSegment(*source, 3 * tenth, 3 * tenth, movie->timeScale()), Result::NoError);
    ASSERT_EQ(movie->save(), Result::NoError);
    movie.reset();

    const std::vector<movietest::ShownFrame> before = movietest::ffmpegShownFrames(f.ipb);
    const std::vector<movietest::ShownFrame> inserted = movietest::ffmpegShownFrames(f.other);
    const std::vector<movietest::ShownFrame> after = movietest::ffmpegShownFrames(edited);
    ASSERT_EQ(before.size(), 30u);
    ASSERT_EQ(after.size(), 33u) << "ffmpeg decodes every picture of the edited file";
    for (size_t i = 0; i < after.size(); ++i) {
        const QByteArray& expected = i < 10 ? before[i].argb : i < 13 ? inserted[i - 10 + 3].argb : before[i - 3].argb;
        EXPECT_EQ(after[i].argb, expected) << "picture " << i;
    }
    // ffmpeg's times across edits of B-frame media are its own guess; the pictures follow
    // each other at ten a second.
    std::vector<movietest::ShownFrame> timed = after;
    for (size_t i = 0; i < timed.size(); ++i) {
        timed[i].time = double(i) / 10;
    }
    std::unique_ptr<Movie> reopened = Movie::openFile(edited, Movie::Permission::ReadOnly, &rc);
    ASSERT_TRUE(reopened) << rc;
    for (Order order : {Order::Forwards, Order::Shuffled}) {
        EXPECT_EQ(firstMismatch(*reopened, timed, order), -1) << "order " << int(order);
    }
}
