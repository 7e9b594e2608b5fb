// Import of files that ffmpeg makes on the spot: frame counts, sizes and mean colours
// against ffmpeg's own decode, sound sample counts, still pictures with EXIF orientation,
// and damaged or foreign files.
#include "FrameRenderer.h"
#include "Movie.h"
#include "MovieImporter.h"
#include "MovieTestSupport.h"
#include "SoundDescription.h"
#include "StandardPaths.h"
#include "Storage.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <cmath>
#include <malloc.h>

using namespace moviekit;

namespace {

bool haveFfmpeg() { return !platform::testing::findTool("ffmpeg").isEmpty(); }

// Mean of each channel (A, R, G, B) over packed ARGB bytes.
std::array<double, 4> meanARGB(const uint8_t* bytes, qsizetype pixels) {
    std::array<double, 4> sum{};
    for (qsizetype i = 0; i < pixels; ++i) {
        for (int c = 0; c < 4; ++c) {
            sum[size_t(c)] += bytes[4 * i + c];
        }
    }
    for (double& s : sum) {
        s /= double(pixels);
    }
    return sum;
}

std::array<double, 4> meanOf(const imaging::Bitmap& bitmap) {
    std::array<double, 4> sum{};
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto row = meanARGB(bitmap.scanLine(y), bitmap.width());
        for (int c = 0; c < 4; ++c) {
            sum[size_t(c)] += row[size_t(c)] / bitmap.height();
        }
    }
    return sum;
}

// ffmpeg's ARGB decode of frame `index` of the file.
QByteArray ffmpegFrame(const QString& path, int index) {
    return movietest::runTool("ffmpeg",
                              {"-v", "error", "-i", path, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(index),
                               "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "argb", "-"});
}

struct VideoCase {
    const char* name;
    const char* file;
    QStringList encode;
};

} // namespace

TEST(MovieImport, VideoFilesGiveTheirFramesSizesAndColours) {
    ASSERT_TRUE(haveFfmpeg());
    const bool x264 = movietest::runTool("ffmpeg", {"-hide_banner", "-encoders"}).contains("libx264");
    const QStringList source{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1"};
    std::vector<VideoCase> cases{
        {"MJPEG", "import-mjpeg.mov", source + QStringList{"-c:v", "mjpeg", "-q:v", "3"}},
        {"PNG picture", "import-still.png", QStringList{"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1"}},
    };
    // H.264 through libx264 where it exists; the MPEG-4 part 2 encoder stands in otherwise.
    cases.push_back(
        x264 ? VideoCase{"H.264", "import-h264.mp4", source + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"}}
             : VideoCase{"MPEG-4", "import-mpeg4.mp4", source + QStringList{"-c:v", "mpeg4"}});
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = movietest::ffmpegFixture(c.file, c.encode);
        ASSERT_FALSE(path.isEmpty());
        ResultCode rc = Result::NoError;
        QString message;
        std::unique_ptr<Movie> movie = MovieImporter::importFile(path, &rc, &message);
        ASSERT_TRUE(movie) << message.toStdString();
        Track* track = movie->firstTrackOfMediaType(MediaType::Video);
        ASSERT_TRUE(track);
        const bool still = QString(c.file).endsWith(".png");
        EXPECT_EQ(track->media()->sampleCount(), still ? 1 : 10);
        EXPECT_EQ(track->dimensions(), QSizeF(64, 48));
        EXPECT_EQ(movie->duration(), 600) << "one second at scale 600";

        // The frame at 0.55 s is picture 5 (of 10 per second).
        const int index = still ? 0 : 5;
        FrameRenderer renderer;
        const imaging::Bitmap frame =
            renderer.renderMovie(*movie, still ? 0 : 330, {}, imaging::PixelLayout::ARGB, &rc);
        ASSERT_EQ(rc, Result::NoError);
        const QByteArray reference = ffmpegFrame(path, index);
        ASSERT_EQ(reference.size(), 64 * 48 * 4);
        const auto ours = meanOf(frame);
        const auto theirs = meanARGB(reinterpret_cast<const uint8_t*>(reference.constData()), 64 * 48);
        for (int ch = 0; ch < 4; ++ch) {
            // Both decode the same picture; the colour conversions differ in chroma filtering.
            EXPECT_NEAR(ours[size_t(ch)], theirs[size_t(ch)], 3.0) << "channel " << ch;
        }
        // A project copies the track and decodes nothing foreign afterwards.
        SampleDescription description;
        track->media()->description(1, &description);
        EXPECT_EQ(description.format(), fourCC("raw "));
        std::unique_ptr<Movie> project = Movie::newMovie();
        Track* copy = project->newTrack(track->dimensions(), 0);
        copy->newMedia(MediaType::Video, track->media()->timeScale());
        ASSERT_EQ(copy->insertSegment(*track, 0, movie->duration(), 0), Result::NoError);
        const imaging::Bitmap again =
            renderer.renderMovie(*project, still ? 0 : 330, {}, imaging::PixelLayout::ARGB, &rc);
        EXPECT_TRUE(again.samePixels(frame));
    }
}

TEST(MovieImport, SoundFileBecomesPcmTrack) {
    ASSERT_TRUE(haveFfmpeg());
    const QString path = movietest::ffmpegFixture(
        "import-sine.wav",
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.5", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(path.isEmpty());
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = MovieImporter::importFile(path, &rc);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->firstTrackOfMediaType(MediaType::Video), nullptr);
    Track* track = movie->firstTrackOfMediaType(MediaType::Sound);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->media()->timeScale(), 8000);
    EXPECT_EQ(track->media()->sampleCount(), 4000);
    EXPECT_EQ(movie->duration(), 300);
    SampleDescription sd;
    track->media()->description(1, &sd);
    const auto sound = SoundDescription::fromSampleDescription(sd);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->format, fourCC("sowt"));
    EXPECT_EQ(sound->channels, 1u);
    // The sine's peak: ffmpeg's source plays at 1/8 of full scale.
    QByteArray bytes;
    int peak = 0;
    for (int64_t i = 0; i < 80; ++i) {
        track->media()->readSample(i, &bytes);
        ASSERT_EQ(bytes.size(), 2);
        peak = std::max(peak, std::abs(int(int16_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8)))));
    }
    EXPECT_NEAR(peak, 32767 / 8, 200);
}

TEST(MovieImport, JpegIsTurnedUprightByItsExifOrientation) {
    // 32×16, left half red, right half blue; orientation 6 means "turn 90° clockwise to show".
    QImage image(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            image.setPixel(x, y, x < 16 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG", 95));
    // An APP1 segment with a big-endian TIFF header and one IFD entry: Orientation = 6.
    const QByteArray exif = QByteArray("Exif\0\0", 6)
                            + QByteArray::fromHex("4d4d002a00000008"
                                                  "0001"
                                                  "011200030000000100060000"
                                                  "00000000");
    QByteArray app1 = QByteArray::fromHex("ffe1");
    app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    jpeg.insert(2, app1);
    const QString path = movietest::artifactPath("import-exif.jpg");
    movietest::writeAll(path, jpeg);

    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = MovieImporter::importFile(path, &rc);
    ASSERT_TRUE(movie);
    Track* track = movie->firstTrackOfMediaType(MediaType::Video);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->dimensions(), QSizeF(16, 32));
    FrameRenderer renderer;
    const imaging::Bitmap frame = renderer.renderMovie(*movie, 0, {}, imaging::PixelLayout::ARGB, &rc);
    ASSERT_EQ(frame.height(), 32);
    EXPECT_GT(frame.pixel(8, 4).r, 200); // the red half is now on top
    EXPECT_LT(frame.pixel(8, 4).b, 60);
    EXPECT_GT(frame.pixel(8, 28).b, 200); // the blue half below
}

TEST(MovieImport, DamagedAndForeignFilesGiveErrors) {
    ResultCode rc = Result::NoError;
    QString message;
    EXPECT_FALSE(MovieImporter::importFile(movietest::artifactPath("no-such-file.mov"), &rc, &message));
    EXPECT_EQ(rc, Result::FileNotFound);

    const QString garbage = movietest::artifactPath("import-garbage.mov");
    QByteArray bytes(4096, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char((i * 7919) ^ (i >> 3));
    }
    movietest::writeAll(garbage, bytes);
    EXPECT_FALSE(MovieImporter::importFile(garbage, &rc, &message));
    EXPECT_NE(rc, Result::NoError);
    EXPECT_FALSE(message.isEmpty());

    const QString text = movietest::artifactPath("import-text.txt");
    movietest::writeAll(text, "just some words, not a movie\n");
    EXPECT_FALSE(MovieImporter::importFile(text, &rc, &message));
    EXPECT_NE(rc, Result::NoError);

    ASSERT_TRUE(haveFfmpeg()) << "ffmpeg is needed (scripts/install-deps)";
    // Movies cut short in the middle of their data, as a copy that stopped half way leaves
    // them: an error, never a shorter movie reported as the whole.
    // The .mov has its movie atom first, as files for streaming have.
    const std::pair<const char*, QStringList> wholes[] = {{"import-whole.avi", {}},
                                                          {"import-whole.mov", {"-movflags", "faststart"}}};
    for (const auto& [name, extra] : wholes) {
        SCOPED_TRACE(name);
        const QString whole = movietest::ffmpegFixture(
            name, QStringList{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-c:v", "mjpeg"} + extra);
        ASSERT_FALSE(whole.isEmpty());
        ASSERT_TRUE(MovieImporter::importFile(whole, &rc, &message)) << message.toStdString();
        const QByteArray all = movietest::readAll(whole);
        const QString cut = movietest::artifactPath(QStringLiteral("cut-") + name);
        movietest::writeAll(cut, all.left(all.size() / 2));
        message.clear();
        EXPECT_FALSE(MovieImporter::importFile(cut, &rc, &message));
        EXPECT_EQ(rc, Result::InvalidMovie);
        EXPECT_FALSE(message.isEmpty());
    }
}

TEST(MovieImport, AStreamThatStartsLateKeepsItsPlace) {
    ASSERT_TRUE(haveFfmpeg()) << "ffmpeg is needed (scripts/install-deps)";
    // The picture starts half a second after the sound (an empty edit in the file).
    const QString video = movietest::ffmpegFixture(
        "import-late-video.mov", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1.5", "-c:v", "mjpeg"});
    ASSERT_FALSE(video.isEmpty());
    const QString path = movietest::ffmpegFixture(
        "import-late.mov", {"-f", "lavfi", "-i", "sine=duration=2", "-itsoffset", "0.5", "-i", video, "-map", "0:a",
                            "-map", "1:v", "-c:v", "copy", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(path.isEmpty());
    ResultCode rc = Result::NoError;
    QString message;
    std::unique_ptr<Movie> movie = MovieImporter::importFile(path, &rc, &message);
    ASSERT_TRUE(movie) << message.toStdString();
    const Track* picture = movie->firstTrackOfMediaType(MediaType::Video);
    const Track* sound = movie->firstTrackOfMediaType(MediaType::Sound);
    ASSERT_TRUE(picture && sound);
    const std::vector<Edit> edits = picture->edits();
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_TRUE(edits[0].isEmpty());
    EXPECT_EQ(edits[0].duration, 300) << "half a second at 600 a second";
    EXPECT_EQ(picture->duration(), 1200);
    EXPECT_FALSE(sound->edits().front().isEmpty()) << "the sound starts at once";
    EXPECT_EQ(sound->duration(), 1200);
    // Nothing is shown before the picture starts; its first picture then.
    FrameRenderer renderer;
    const imaging::Bitmap before = renderer.renderMovie(*movie, 150, {}, imaging::PixelLayout::ARGB, &rc);
    EXPECT_EQ(meanOf(before)[0], 0.0) << "transparent";
    const imaging::Bitmap first = renderer.renderMovie(*movie, 330, {}, imaging::PixelLayout::ARGB, &rc);
    const QByteArray reference = ffmpegFrame(video, 0);
    ASSERT_EQ(reference.size(), 64 * 48 * 4);
    const auto ours = meanOf(first);
    const auto theirs = meanARGB(reinterpret_cast<const uint8_t*>(reference.constData()), 64 * 48);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_NEAR(ours[size_t(ch)], theirs[size_t(ch)], 3.0) << "channel " << ch;
    }
}

TEST(MovieImport, PicturesThatChangeSizeMidStreamLandAtTheTracksSize) {
    ASSERT_TRUE(haveFfmpeg()) << "ffmpeg is needed (scripts/install-deps)";
    // Ten pictures of 64 × 48, then ten of 32 × 24, in one stream.
    const QString large = movietest::ffmpegFixture(
        "import-size-a.avi", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-c:v", "mjpeg"});
    const QString small = movietest::ffmpegFixture(
        "import-size-b.avi", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1", "-c:v", "mjpeg"});
    ASSERT_FALSE(large.isEmpty());
    ASSERT_FALSE(small.isEmpty());
    const QString list = movietest::artifactPath("import-size.txt");
    movietest::writeAll(list, QStringLiteral("file '%1'\nfile '%2'\n").arg(large, small).toUtf8());
    const QString path =
        movietest::ffmpegFixture("import-size.mkv", {"-f", "concat", "-safe", "0", "-i", list, "-c", "copy"});
    ASSERT_FALSE(path.isEmpty());
    ResultCode rc = Result::NoError;
    QString message;
    std::unique_ptr<Movie> movie = MovieImporter::importFile(path, &rc, &message);
    ASSERT_TRUE(movie) << message.toStdString();
    const Track* track = movie->firstTrackOfMediaType(MediaType::Video);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->media()->sampleCount(), 20);
    EXPECT_EQ(track->dimensions(), QSizeF(64, 48));
    // A picture of the small half, scaled up as ffmpeg scales it to the stream's first size.
    FrameRenderer renderer;
    const imaging::Bitmap frame = renderer.renderMovie(*movie, 15 * 60 + 30, {}, imaging::PixelLayout::ARGB, &rc);
    ASSERT_EQ(rc, Result::NoError);
    ASSERT_EQ(frame.width(), 64);
    // ffmpeg remakes its filters when the size changes, so the picture is taken from the
    // whole decode rather than picked by number.
    const QByteArray all =
        movietest::runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "argb", "-"});
    ASSERT_EQ(all.size(), 20 * 64 * 48 * 4);
    const QByteArray reference = all.mid(15 * 64 * 48 * 4, 64 * 48 * 4);
    const auto ours = meanOf(frame);
    const auto theirs = meanARGB(reinterpret_cast<const uint8_t*>(reference.constData()), 64 * 48);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_NEAR(ours[size_t(ch)], theirs[size_t(ch)], 3.0) << "channel " << ch;
    }
}

TEST(MovieImport, PicturesGoToAnUnnamedSpoolFileNotToMemory) {
    ASSERT_TRUE(haveFfmpeg());
    // 40 pictures of 640×480: 49 MB once transcoded to raw ARGB.
    const QString path =
        movietest::ffmpegFixture("import-long.mov", {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=20:duration=2",
                                                     "-c:v", "mjpeg", "-q:v", "5"});
    ASSERT_FALSE(path.isEmpty());
    const qsizetype rawBytes = qsizetype(40) * 640 * 480 * 4;
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qsizetype(info.uordblks + info.hblkhd);
    };
    const qsizetype before = heapInUse();
    ResultCode rc = Result::NoError;
    QString message;
    std::unique_ptr<Movie> movie = MovieImporter::importFile(path, &rc, &message);
    ASSERT_TRUE(movie) << message.toStdString();
    const qsizetype grown = heapInUse() - before;
    EXPECT_LT(grown, rawBytes / 8) << "the pictures stayed in memory";

    const std::shared_ptr<Storage> home = movie->homeStorage();
    EXPECT_TRUE(home->identity().startsWith("spool:")) << home->identity().toStdString();
    EXPECT_GE(home->size(), rawBytes);
    // The spool has no name in the cache folder: nothing is left behind, even by a crash.
    const QDir spoolFolder(platform::StandardPaths::cachesDirectory() + "/moviekit");
    EXPECT_TRUE(spoolFolder.entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Pictures read back from the spool, and a project copies them into its own file.
    Track* track = movie->firstTrackOfMediaType(MediaType::Video);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->media()->sampleCount(), 40);
    FrameRenderer renderer;
    const imaging::Bitmap frame = renderer.renderMovie(*movie, 15 * 30, {}, imaging::PixelLayout::ARGB, &rc);
    ASSERT_EQ(rc, Result::NoError);
    const QString projectPath = movietest::artifactPath("import-long-project.mov");
    std::unique_ptr<Movie> project = Movie::createFile(projectPath, &rc);
    ASSERT_TRUE(project);
    Track* copy = project->newTrack(track->dimensions(), 0);
    copy->newMedia(MediaType::Video, track->media()->timeScale());
    ASSERT_EQ(copy->insertSegment(*track, 0, movie->duration(), 0), Result::NoError);
    ASSERT_EQ(project->save(), Result::NoError);
    movie.reset(); // the spool goes; the project holds its own bytes
    std::unique_ptr<Movie> reopened = Movie::openFile(projectPath, Movie::Permission::ReadOnly, &rc);
    ASSERT_TRUE(reopened);
    FrameRenderer fresh;
    EXPECT_TRUE(fresh.renderMovie(*reopened, 15 * 30, {}, imaging::PixelLayout::ARGB, &rc).samePixels(frame));
}
