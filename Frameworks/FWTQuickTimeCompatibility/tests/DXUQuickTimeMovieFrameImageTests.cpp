// Frame images and poster images of movies, pictures rendered into movie files by a program's
// procedures, the volume-envelope tween track, and the toolbox version the launch checks read.
#include "DXUQuickTimeMovie.h"
#include "UQuickTimeMovie.h"

#include "DXSystemInformation.h"
#include "DXSystemProfiler.h"

#include "AtomContainer.h"
#include "ExportSettingsFile.h"
#include "ImageDescription.h"
#include "Movie.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <array>

using moviekit::fourCC;

namespace {

// A video track of `seconds` one-second raw frames of width × height, frame i of colour
// colours(i) (0xAARRGGBB), placed by `matrix`.
moviekit::Track* addColourTrack(moviekit::Movie& movie, int width, int height, int seconds,
                                const std::function<std::uint32_t(int)>& colours,
                                const moviekit::Matrix& matrix = moviekit::Matrix()) {
    // The media takes the movie's time scale, so a sample of timeScale() units lasts exactly one
    // second.
    moviekit::Track* track = nullptr;
    moviekit::Media* media = nullptr;
    EXPECT_EQ(UQuickTimeMovie::CreateNewVideoTrack(&movie, width, height, 0, movie.timeScale(), &track, &media), 0);
    track->setMatrix(matrix);
    const auto description = moviekit::ImageDescription::rawARGB(std::uint16_t(width), std::uint16_t(height));
    for (int i = 0; i < seconds; ++i) {
        // Four bytes per pixel; qToBigEndian writes 0xAARRGGBB as the bytes A, R, G, B, the byte
        // order the raw ARGB description expects.
        QByteArray pixels(width * height * 4, Qt::Uninitialized);
        for (int p = 0; p < width * height; ++p)
            qToBigEndian(colours(i), pixels.data() + 4 * p);
        moviekit::TimeValue at = 0;
        // Each frame becomes its own sample; inserting at -1 appends it, so frame i covers seconds
        // i to i + 1.
        EXPECT_EQ(media->addSample(pixels, movie.timeScale(), description.toSampleDescription(), 0, &at), 0);
        EXPECT_EQ(track->insertMedia(-1, at, movie.timeScale()), 0);
    }
    return track;
}

// Both colours are fully opaque in the 0xAARRGGBB form addColourTrack takes.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// The R,G,B,A bytes of the image's biggest representation at (x, y) as 0xRRGGBBAA.
std::uint32_t rgbaAt(const DXImage& image, int x, int y) {
    const auto rep = image.biggestBitmapImageRep();
    // Assumes 4 bytes a pixel and rows bytesPerRow apart; reading the four bytes big-endian turns
    // R, G, B, A into 0xRRGGBBAA, so opaque red reads as 0xFF0000FF.
    return qFromBigEndian<std::uint32_t>(rep->bitmapData() + y * rep->bytesPerRow() + x * 4);
}

// Red 4 × 4 at the origin, blue 2 × 2 beside it at (4, 0): 6 × 4, the lower right 2 × 2 bare.
std::unique_ptr<moviekit::Movie> twoTrackMovie() {
    auto movie = moviekit::Movie::newMovie(600);
    addColourTrack(*movie, 4, 4, 2, [](int) { return kRed; });
    // The translation by (4, 0) puts the blue track right of the red one, so the movie's bounds
    // are 6 × 4.
    addColourTrack(
        *movie, 2, 2, 2, [](int) { return kBlue; }, moviekit::Matrix::translation(4, 0));
    return movie;
}

QString artifacts() {
    const QString dir = platform::testing::artifactsDir("FWTQuickTimeCompatibility");
    // mkpath creates the artifacts directory when it is missing and leaves an existing one alone.
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TEST(DXUQuickTimeMovieFrameImageTest, WholeMovieWithAndWithoutAlpha) {
    auto movie = twoTrackMovie();
    // At 0.5 s both tracks are in their first one-second frame.
    const auto image = DXUQuickTimeMovie::frameImageAtTime(0.5, movie.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(6, 4));
    EXPECT_EQ(image->size(), QSizeF(6, 4));
    EXPECT_EQ(rgbaAt(*image, 0, 0), 0xFF0000FFu); // red, R,G,B,A order
    EXPECT_EQ(rgbaAt(*image, 3, 3), 0xFF0000FFu);
    // Blue covers x 4 to 5 and y 0 to 1, so (5, 1) is blue and (5, 3) below it is covered by
    // neither track.
    EXPECT_EQ(rgbaAt(*image, 5, 1), 0x0000FFFFu); // blue
    EXPECT_EQ(rgbaAt(*image, 5, 3), 0x00000000u) << "uncovered stays transparent";

    const auto opaque = DXUQuickTimeMovie::frameImageAtTime(0.5, nullptr, movie.get(), false, QSizeF());
    ASSERT_TRUE(opaque);
    EXPECT_EQ(rgbaAt(*opaque, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(rgbaAt(*opaque, 5, 3), 0xFFFFFFFFu) << "uncovered shows white without alpha";

    // A requested size scales the picture; the caller's movie is left as it was.
    const auto big = DXUQuickTimeMovie::frameImageAtTime(0.5, nullptr, movie.get(), true, QSizeF(12.9, 8.2));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixelSize(), QSize(12, 8));
    EXPECT_EQ(rgbaAt(*big, 2, 2), 0xFF0000FFu);
    // At twice the size blue covers x 8 to 11 and y 0 to 3, so (10, 1) is inside it.
    EXPECT_EQ(rgbaAt(*big, 10, 1), 0x0000FFFFu);
    // Resampling rings a little into the bare corner; covered pixels are opaque.
    EXPECT_LT(rgbaAt(*big, 11, 7) & 0xFFu, 0x20u);
    // Both tracks remain enabled after the frame images, so the caller's movie is unchanged.
    EXPECT_TRUE(movie->track(1)->isEnabled());
    EXPECT_TRUE(movie->track(2)->isEnabled());
}

TEST(DXUQuickTimeMovieFrameImageTest, OneTrackAloneAndAnamorphicPictures) {
    auto movie = twoTrackMovie();
    const moviekit::Track* blue = movie->track(2);
    // The track's movie stands in when none is given.
    const auto image = DXUQuickTimeMovie::frameImageAtTime(0.0, blue, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(rgbaAt(*image, x, y), 0x0000FFFFu);
    EXPECT_TRUE(movie->track(1)->isEnabled()) << "only the copy's tracks are switched off";

    // A track showing 2 × 2 pictures at 4 × 2: drawn at the picture's size, scaled back to the
    // size the movie shows it at, or to the size asked for.
    auto wide = moviekit::Movie::newMovie(600);
    moviekit::Track* track = addColourTrack(*wide, 2, 2, 1, [](int) { return 0xFF00FF00u; });
    // The track shows its 2 × 2 pictures stretched to 4 × 2, so (3, 1) lies in the stretched part.
    track->setDimensions(QSizeF(4, 2));
    const auto shown = DXUQuickTimeMovie::frameImageAtTime(0.0, track, wide.get());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelSize(), QSize(4, 2));
    EXPECT_EQ(rgbaAt(*shown, 3, 1), 0x00FF00FFu);
    const auto asked = DXUQuickTimeMovie::frameImageAtTime(0.0, track, wide.get(), true, QSizeF(8, 6));
    ASSERT_TRUE(asked);
    // The size asked for, 8 × 6, wins over the track's 4 × 2 display size.
    EXPECT_EQ(asked->pixelSize(), QSize(8, 6));
}

TEST(DXUQuickTimeMovieFrameImageTest, TimesPostersAndFiles) {
    // Frame i shows grey level 10 × i, so the picture tells the time it was taken at.
    auto greyAt = [](const std::shared_ptr<DXImage>& image) { return image ? int(rgbaAt(*image, 0, 0) >> 24) : -1; };
    // Frame i is 0xFF000000 plus 10 × i in each of R, G and B; frame 7 is 0xFF464646, whose red is
    // 70.
    auto grey = [](int i) { return 0xFF000000u | std::uint32_t(10 * i) * 0x010101u; };
    auto movie = moviekit::Movie::newMovie(600);
    addColourTrack(*movie, 2, 2, 20, grey);
    // 7.99 s still lies in frame 7; only at 8.0 s does frame 8 begin.
    EXPECT_EQ(greyAt(DXUQuickTimeMovie::frameImageAtTime(7.99, movie.get())), 70);
    EXPECT_EQ(greyAt(DXUQuickTimeMovie::frameImageAtTime(8.0, movie.get())), 80);
    // The cast picks the overload that takes a movie, with a null movie, which gives no image.
    EXPECT_FALSE(DXUQuickTimeMovie::frameImageAtTime(1.0, static_cast<const moviekit::Movie*>(nullptr)));

    auto save = [&](const moviekit::Movie& m, const QString& name) {
        const QString path = artifacts() + "/" + name;
        // Removing the file first means flattenToFile always writes a new one.
        QFile::remove(path);
        EXPECT_EQ(m.flattenToFile(path), 0);
        return path;
    };
    // 20 s without a poster time: the frame at 3 s. With a poster time of 4.9 s: whole seconds, 4.
    const QString twenty = save(*movie, "poster-20s.mov");
    EXPECT_EQ(greyAt(DXUQuickTimeMovie::posterImageOfMovieAtPath(twenty)), 30);
    // 600 × 49 / 10 = 2940 units, 4.9 s at scale 600.
    movie->setPosterTime(600 * 49 / 10);
    EXPECT_EQ(greyAt(DXUQuickTimeMovie::posterImageOfMovieAtPath(save(*movie, "poster-set.mov"))), 40);
    // 5 s: the frame at 2.5 s.
    auto five = moviekit::Movie::newMovie(600);
    addColourTrack(*five, 2, 2, 5, grey);
    EXPECT_EQ(greyAt(DXUQuickTimeMovie::posterImageOfMovieAtPath(save(*five, "poster-5s.mov"))), 20);

    // 12.5 s lies in frame 12 of the flattened file, grey 120.
    EXPECT_EQ(greyAt(DXUQuickTimeMovie::frameImageAtTimeOfMovieAtPath(12.5, twenty)), 120);
    EXPECT_FALSE(DXUQuickTimeMovie::frameImageAtTimeOfMovieAtPath(1.0, artifacts() + "/no-such.mov"));
    EXPECT_FALSE(DXUQuickTimeMovie::posterImageOfMovieAtPath(artifacts() + "/no-such.mov"));
}

namespace {

// A program's pictures for RenderMovie: `count` frames of 32 × 24, frame i grey 20 × i,
// 100 units each; an error instead of frame `failAt`.
struct Pictures {
    // The number of frames served before EndOfFile.
    int count = 10;
    // The frame index answered with IOError instead of a picture; -1 never matches, so no error.
    int failAt = -1;
    // Counts every call to pictureData, including the one answered with EndOfFile or an error.
    int asked = 0;
};

moviekit::ResultCode pictureProperty(void*, moviekit::FourCC property, QVariant* value) {
    // Only the dimensions property is answered; any other is a ParameterError.
    if (property != UQuickTimeMovie::kRenderMoviePropertyDimensions)
        return moviekit::Result::ParameterError;
    *value = QSize(32, 24);
    return moviekit::Result::NoError;
}

moviekit::ResultCode pictureData(void* context, UQuickTimeMovie::RenderMovieFrame* frame) {
    auto* pictures = static_cast<Pictures*>(context);
    // The index comes from the time asked for: time 300 is frame 3.
    const int i = int(frame->time / 100);
    // Checks that the render asks for times in order without gaps: the n-th call must ask for 100
    // × n.
    EXPECT_EQ(frame->time, pictures->asked * 100);
    ++pictures->asked;
    // The failure is checked before the count, so failAt applies even at or past count.
    if (i == pictures->failAt)
        return moviekit::Result::IOError;
    if (i >= pictures->count)
        return moviekit::Result::EndOfFile;
    // RGBA pixels at the 32 × 24 the property procedure reports; frame i is grey 20 × i, so frame
    // 5 is 100.
    frame->picture = imaging::Bitmap(32, 24, imaging::PixelLayout::RGBA);
    frame->picture.fill({std::uint8_t(20 * i), std::uint8_t(20 * i), std::uint8_t(20 * i), 255});
    frame->duration = 100;
    return moviekit::Result::NoError;
}

QJsonObject probeVideo(const QString& path) {
    QProcess p;
    // -count_frames makes ffprobe decode the first video stream to count its frames; the result is
    // that stream's JSON object, empty when the output does not parse.
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height,nb_read_frames,duration", "-of", "json", path});
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("streams").toArray().at(0).toObject();
}

} // namespace

TEST(UQuickTimeMovieRenderTest, ProceduresBecomeAMovieFile) {
    const auto settings = moviekit::ExportSettingsFile::named("Preview");
    ASSERT_TRUE(settings);
    const auto setting = settings->settingForID("com.draxo.Framewright.Preview.Default");
    ASSERT_TRUE(setting);
    const QString path = artifacts() + "/rendered.mov";
    QFile::remove(path);
    Pictures pictures;
    // Scale 1000: ten frames of 100 units make 1000 units, the 1.0 s duration checked below.
    ASSERT_EQ(UQuickTimeMovie::RenderMovie(path, 1000, &*setting, pictureProperty, pictureData, &pictures), 0);
    // Ten pictures plus the one call answered with EndOfFile make eleven.
    EXPECT_EQ(pictures.asked, 11);
    ASSERT_FALSE(platform::testing::findTool("ffprobe").isEmpty());
    const QJsonObject stream = probeVideo(path);
    EXPECT_EQ(stream.value("width").toInt(), 32);
    EXPECT_EQ(stream.value("height").toInt(), 24);
    // ffprobe reports nb_read_frames and duration as strings, hence toString before the numeric
    // conversion.
    EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), 10);
    EXPECT_NEAR(stream.value("duration").toString().toDouble(), 1.0, 0.001);
    // Frame 5 is the procedure's grey 100.
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-vf", "select=eq(n\\,5)", "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "gray", "-"});
    ffmpeg.waitForFinished(30000);
    const QByteArray grey = ffmpeg.readAllStandardOutput();
    ASSERT_EQ(grey.size(), 32 * 24);
    // The centre pixel of the grey frame, row 12 and column 16, must lie within 4 of 100.
    EXPECT_NEAR(int(std::uint8_t(grey[32 * 12 + 16])), 100, 4);
}

TEST(UQuickTimeMovieRenderTest, MissingPartsAndFailuresLeaveNoFile) {
    const auto setting =
        moviekit::ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default");
    ASSERT_TRUE(setting);
    const QString dir = artifacts() + "/render-failures";
    QDir().mkpath(dir);
    Pictures pictures;
    // A null context gives -50 before anything is written, as do the missing setting, procedures
    // and path below.
    EXPECT_EQ(UQuickTimeMovie::RenderMovie(dir + "/a.mov", 1000, &*setting, pictureProperty, pictureData, nullptr),
              -50);
    EXPECT_EQ(UQuickTimeMovie::RenderMovie(dir + "/a.mov", 1000, nullptr, pictureProperty, pictureData, &pictures),
              -50);
    EXPECT_EQ(UQuickTimeMovie::RenderMovie(dir + "/a.mov", 1000, &*setting, nullptr, pictureData, &pictures), -50);
    EXPECT_EQ(UQuickTimeMovie::RenderMovie(dir + "/a.mov", 1000, &*setting, pictureProperty, nullptr, &pictures), -50);
    EXPECT_EQ(UQuickTimeMovie::RenderMovie(QString(), 1000, &*setting, pictureProperty, pictureData, &pictures), -50);
    Pictures failing;
    failing.failAt = 4;
    // The procedure's error comes back unchanged as the render's result.
    EXPECT_EQ(UQuickTimeMovie::RenderMovie(dir + "/b.mov", 1000, &*setting, pictureProperty, pictureData, &failing),
              moviekit::Result::IOError);
    // Frames 0 to 3 were served and frame 4 failed, five calls in all.
    EXPECT_EQ(failing.asked, 5);
    // Hidden files are listed too, so neither a movie nor a spool file may remain after the
    // failure.
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(UQuickTimeMovieTweenTest, VolumeEnvelopeTrack) {
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* sound = nullptr;
    moviekit::Media* media = nullptr;
    ASSERT_EQ(UQuickTimeMovie::CreateNewAudioTrack(movie.get(), 44100, &sound, &media), 0);

    const double wrongOrder[4] = {1, 0, 2, 3};
    // A first time after the second is out of order and gives -50.
    EXPECT_EQ(UQuickTimeMovie::CreateNewTweenTrackForAudioTrack(movie.get(), sound, wrongOrder, 1.0), -50);
    const double times[4] = {0, 0, 5, 6};
    EXPECT_EQ(UQuickTimeMovie::CreateNewTweenTrackForAudioTrack(nullptr, sound, times, 1.0), -50);
    EXPECT_EQ(UQuickTimeMovie::CreateNewTweenTrackForAudioTrack(movie.get(), nullptr, times, 1.0), -50);
    // None of the rejected calls left a tween track behind.
    EXPECT_EQ(UQuickTimeMovie::GetTweenTrackCount(movie.get()), 0);

    ASSERT_EQ(UQuickTimeMovie::CreateNewTweenTrackForAudioTrack(movie.get(), sound, times, 1.0), 0);
    ASSERT_EQ(UQuickTimeMovie::GetTweenTrackCount(movie.get()), 1);
    const moviekit::Track* tween = UQuickTimeMovie::GetTweenTrackAtIndex(movie.get(), 1);
    // The tween media takes the sound track's 44100 scale, not the movie's 600.
    EXPECT_EQ(tween->media()->timeScale(), 44100);
    // No rise (its length is 0): a hold of 5 s at 255 and a fall of 1 s from 255 to 0.
    ASSERT_EQ(tween->media()->sampleCount(), 2);
    struct Expected {
        moviekit::TimeValue duration;
        std::int16_t from, to;
    };
    // The hold lasts 5 s × 44100 = 220500 units and the fall 1 s = 44100; volume 1.0 becomes 255.
    const Expected expected[] = {{220500, 255, 255}, {44100, 255, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        moviekit::SampleInfo info;
        ASSERT_TRUE(tween->media()->sampleInfo(i, &info));
        EXPECT_EQ(info.duration, expected[i].duration);
        QByteArray bytes;
        ASSERT_EQ(tween->media()->readSample(i, &bytes), 0);
        // Each sample is 12 zero bytes followed by an atom container holding the 'twen' atom.
        EXPECT_EQ(bytes.left(12), QByteArray(12, '\0'));
        const auto container = moviekit::AtomContainer::fromBytes(bytes);
        ASSERT_TRUE(container);
        const auto twen = container->findChild(moviekit::AtomContainer::Root, fourCC("twen"), 1);
        ASSERT_TRUE(twen);
        const auto type = container->findChild(*twen, fourCC("twnt"), 1);
        const auto data = container->findChild(*twen, fourCC("data"), 1);
        ASSERT_TRUE(type && data);
        EXPECT_EQ(container->data(*type), QByteArray::fromHex("00000001"));
        QByteArray values(4, '\0');
        // The data atom is the start and end values as two big-endian 16-bit numbers.
        qToBigEndian(expected[i].from, values.data());
        qToBigEndian(expected[i].to, values.data() + 2);
        EXPECT_EQ(container->data(*data), values);
    }
    // The tween track spans all 6 s of the envelope, 6 × 600 units in movie time.
    EXPECT_EQ(tween->duration(), 6 * 600);
    // The sound track refers to the tween track and takes it as its volume.
    ASSERT_EQ(sound->references(fourCC("ssrc")), std::vector<std::uint32_t>{tween->id()});
    const auto inputMap = moviekit::AtomContainer::fromBytes(sound->inputMap());
    ASSERT_TRUE(inputMap);
    const auto input = inputMap->findChild(moviekit::AtomContainer::Root, 0x0000696e, 1);
    ASSERT_TRUE(input);
    // The input map holds one entry under the first reference, and its two children must hold 3
    // and 1.
    EXPECT_EQ(inputMap->data(*inputMap->findChild(*input, 0x00007479, 1)), QByteArray::fromHex("00000003"));
    EXPECT_EQ(inputMap->data(*inputMap->findChild(*input, fourCC("subi"), 1)), QByteArray::fromHex("00000001"));

    // A later envelope starts at its first time (rounded to the movie's units) and is a
    // second reference of the sound track.
    const double later[4] = {1.0, 1.5, 1.5, 2.0};
    ASSERT_EQ(UQuickTimeMovie::CreateNewTweenTrackForAudioTrack(movie.get(), sound, later, 0.5), 0);
    const moviekit::Track* second = UQuickTimeMovie::GetTweenTrackAtIndex(movie.get(), 2);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->media()->sampleCount(), 2);
    moviekit::TimeValue mediaTime = -1;
    // The second envelope starts at 1.0 s = 600 units: at 599 the track has no media, at 600 it is
    // at media time 0.
    EXPECT_FALSE(second->mediaTimeAt(599, &mediaTime));
    EXPECT_TRUE(second->mediaTimeAt(600, &mediaTime));
    EXPECT_EQ(mediaTime, 0);
    QByteArray rise;
    second->media()->readSample(0, &rise);
    const auto riseContainer = moviekit::AtomContainer::fromBytes(rise);
    ASSERT_TRUE(riseContainer);
    const auto riseTween = riseContainer->findChild(moviekit::AtomContainer::Root, fourCC("twen"));
    ASSERT_TRUE(riseTween);
    // The rise goes from 0 to 128 (0x0080) for a volume of 0.5; its zero-length hold adds no
    // sample.
    EXPECT_EQ(riseContainer->data(*riseContainer->findChild(*riseTween, fourCC("data"))),
              QByteArray::fromHex("00000080"));
    // The new envelope is added as a second 'ssrc' reference alongside the first.
    EXPECT_EQ(sound->references(fourCC("ssrc")).size(), 2u);

    // Everything survives the movie file.
    const QString path = artifacts() + "/tween.mov";
    QFile::remove(path);
    ASSERT_EQ(movie->flattenToFile(path), 0);
    moviekit::ResultCode error = 0;
    auto reopened = moviekit::Movie::openFile(path, moviekit::Movie::Permission::ReadOnly, &error);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(UQuickTimeMovie::GetTweenTrackCount(reopened.get()), 2);
    const moviekit::Track* reread = UQuickTimeMovie::GetAudioTrackAtIndex(reopened.get(), 1);
    ASSERT_TRUE(reread);
    // The input map reads back from the flattened file with exactly the same bytes.
    EXPECT_EQ(reread->inputMap(), sound->inputMap());
}

TEST(ToolboxVersionTest, LaunchChecksFindAMovieToolbox) {
    // The launch check quits below 7.6.3, compared as a signed number.
    EXPECT_GE(DXQuickTimeVersionNumber(), 0x07630000);
    // The version string from both sources must match the number checked above.
    EXPECT_EQ(DXQuickTimeVersionString(), "7.6.3");
    EXPECT_EQ(DXSystemProfiler::quickTimeVersionString(), "7.6.3");
}
