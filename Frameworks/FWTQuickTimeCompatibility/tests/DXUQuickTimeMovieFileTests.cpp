/*
 * Tests for the movie helpers, run against movies built in memory from raw 2 × 2 video tracks:
 * user data items in their several encodings, loop mode, finding, creating and disposing tracks,
 * frame stepping, poster time and pixel aspect ratio. One test writes movie files into the
 * artifacts directory at two frame rates. It reads them back through the helpers, then through
 * outside readers: the python atom walker when present, and ffprobe, which the test requires. The
 * last test checks the codes and out-parameters that come back when a path is missing or the file
 * is not a movie.
 */
#include "DXUQuickTimeMovie.h"
#include "StDataRef.h"
#include "UQuickTimeMovie.h"

#include "ImageDescription.h"
#include "Movie.h"
#include "TimeCodeTrack.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using moviekit::fourCC;

namespace {

// The two keys of one data block: kDXab is kDXaa's four-character code plus one, so it is the key
// that holds the byte length of a block stored under kDXaa (the walker prints them as 44586161 and
// 44586162).
constexpr moviekit::FourCC kDXaa = fourCC("DXaa");
constexpr moviekit::FourCC kDXab = fourCC("DXab");

// A video track of `frames` raw 2 × 2 frames, 100 units each, in a movie of scale `scale`.
moviekit::Track* addVideo(moviekit::Movie& movie, int frames, double pasp = 1.0) {
    moviekit::Track* track = nullptr;
    moviekit::Media* media = nullptr;
    // Layer 0 and the movie's own time scale, so the 100-unit sample durations below are also 100
    // units of movie time.
    EXPECT_EQ(UQuickTimeMovie::CreateNewVideoTrack(&movie, 2, 2, 0, movie.timeScale(), &track, &media), 0);
    auto description = moviekit::ImageDescription::rawARGB(2, 2);
    // With the default ratio of 1.0 no 'pasp' extension is added (PixelAspectRatio test), so only
    // callers passing another ratio change the description.
    DXUQuickTimeMovie::addPixelAspectRatio(pasp, &description);
    for (int i = 0; i < frames; ++i) {
        moviekit::TimeValue at = 0;
        // Each frame is 16 bytes (2 × 2 pixels × 4 bytes), all set to the frame index, so no two
        // frames are the same; `at` receives the sample's media time.
        EXPECT_EQ(media->addSample(QByteArray(16, char(i)), 100, description.toSampleDescription(), 0, &at), 0);
        // Inserting at -1 appends after what the track already holds, so frame i covers movie time
        // 100 × i to 100 × (i + 1).
        EXPECT_EQ(track->insertMedia(-1, at, 100), 0);
    }
    return track;
}

// Runs a tool for at most 30 s and returns only its standard output; the exit code is written only
// when the caller asks for it.
QString run(const QString& tool, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(DXUQuickTimeMovieUserDataTest, Encodings) {
    auto movie = moviekit::Movie::newMovie(2500);
    const auto& ud = movie->userData();
    QByteArray bytes;

    // 258 is stored as four big-endian bytes, 0x00000102.
    EXPECT_EQ(DXUQuickTimeMovie::setUserDataInt(258, fourCC("DXin"), movie.get()), 0);
    ASSERT_EQ(ud.item(fourCC("DXin"), 1, &bytes), 0);
    EXPECT_EQ(bytes, QByteArray::fromHex("00000102"));
    EXPECT_EQ(DXUQuickTimeMovie::getUserDataIntForKey(fourCC("DXin"), movie.get()), 258);
    // A key that was never set reads back as 0, not as an error.
    EXPECT_EQ(DXUQuickTimeMovie::getUserDataIntForKey(fourCC("none"), movie.get()), 0);
    EXPECT_FALSE(DXUQuickTimeMovie::existsUserDataForKey(fourCC("none"), movie.get()));

    // An integer -3 under the key reads back as false through the BOOL getter.
    DXUQuickTimeMovie::setUserDataInt(-3, fourCC("DXbo"), movie.get());
    EXPECT_FALSE(DXUQuickTimeMovie::getUserDataBOOLForKey(fourCC("DXbo"), movie.get()));
    DXUQuickTimeMovie::setUserDataBOOL(true, fourCC("DXbo"), movie.get());
    EXPECT_TRUE(DXUQuickTimeMovie::getUserDataBOOLForKey(fourCC("DXbo"), movie.get()));
    EXPECT_EQ(ud.count(fourCC("DXbo")), 1); // replaced, not added

    // 1.5 is stored as its big-endian IEEE single, 3fc00000.
    DXUQuickTimeMovie::setUserDataFloat(1.5f, fourCC("DXfl"), movie.get());
    ud.item(fourCC("DXfl"), 1, &bytes);
    EXPECT_EQ(bytes, QByteArray::fromHex("3fc00000"));
    EXPECT_EQ(DXUQuickTimeMovie::getUserDataFloatForKey(fourCC("DXfl"), movie.get()), 1.5f);

    // Data block: bytes under K, their length as an integer under K + 1.
    const QByteArray ten("0123456789");
    EXPECT_EQ(DXUQuickTimeMovie::setMovieUserData(ten, kDXaa, movie.get()), 0);
    EXPECT_EQ(DXUQuickTimeMovie::getUserDataIntForKey(kDXab, movie.get()), 10);
    EXPECT_EQ(DXUQuickTimeMovie::getMovieUserDataForKey(kDXaa, movie.get()), ten);
    // A stored length of 0 makes the block read back as nothing, even though the ten bytes are
    // still under kDXaa.
    DXUQuickTimeMovie::setUserDataInt(0, kDXab, movie.get());
    EXPECT_FALSE(DXUQuickTimeMovie::getMovieUserDataForKey(kDXaa, movie.get()));
    // A length larger than the stored bytes (a damaged or hostile file) reads as nothing.
    DXUQuickTimeMovie::setUserDataInt(11, kDXab, movie.get());
    EXPECT_FALSE(DXUQuickTimeMovie::getMovieUserDataForKey(kDXaa, movie.get()));

    const QVariantMap settings{{"Width", 720}, {"Name", "Preset"}, {"Markers", QVariantList{1, 2.5}}};
    // The dictionary round-trips with an integer, a string and a nested list holding a double.
    EXPECT_EQ(DXUQuickTimeMovie::setMovieUserDictionary(settings, kDXaa, movie.get()), 0);
    EXPECT_EQ(DXUQuickTimeMovie::getMovieUserDictionaryForKey(kDXaa, movie.get()), settings);
    // Raw bytes that do not decode as an archive read back as no dictionary.
    DXUQuickTimeMovie::setMovieUserData("not an archive", kDXaa, movie.get());
    EXPECT_FALSE(DXUQuickTimeMovie::getMovieUserDictionaryForKey(kDXaa, movie.get()));

    // Without a movie the setters answer -1, not the -50 the UQuickTimeMovie functions use.
    EXPECT_EQ(DXUQuickTimeMovie::setUserDataInt(1, kDXaa, nullptr), -1);
    EXPECT_EQ(DXUQuickTimeMovie::setMovieUserData(ten, kDXaa, nullptr), -1);
    EXPECT_EQ(DXUQuickTimeMovie::setMovieUserDictionary(settings, kDXaa, nullptr), -1);
}

// Four loop states map to three modes: no 'LOOP' item gives 0, an empty item gives 1, a big-endian
// 1 gives 2 and a big-endian 0 falls back to 1; a null movie gives 0.
TEST(DXUQuickTimeMovieUserDataTest, LoopMode) {
    auto movie = moviekit::Movie::newMovie();
    EXPECT_EQ(DXUQuickTimeMovie::getLoopModeOfMovie(movie.get()), 0);
    movie->userData().setItem(fourCC("LOOP"), 1, QByteArray());
    EXPECT_EQ(DXUQuickTimeMovie::getLoopModeOfMovie(movie.get()), 1);
    movie->userData().setItem(fourCC("LOOP"), 1, QByteArray::fromHex("00000001"));
    EXPECT_EQ(DXUQuickTimeMovie::getLoopModeOfMovie(movie.get()), 2);
    movie->userData().setItem(fourCC("LOOP"), 1, QByteArray::fromHex("00000000"));
    EXPECT_EQ(DXUQuickTimeMovie::getLoopModeOfMovie(movie.get()), 1);
    EXPECT_EQ(DXUQuickTimeMovie::getLoopModeOfMovie(nullptr), 0);
}

TEST(DXUQuickTimeMovieTracksTest, FindCreateAndDispose) {
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* sound = nullptr;
    // The media out-parameter may be null when the caller only wants the track.
    EXPECT_EQ(DXUQuickTimeMovie::createNewAudioTrackInMovie(movie.get(), 44100, &sound, nullptr), 0);
    moviekit::Track* first = addVideo(*movie, 1);
    moviekit::Track* second = addVideo(*movie, 1);
    // A sound track has no picture, so its dimensions are 0 × 0.
    EXPECT_EQ(sound->dimensions(), QSizeF(0, 0));
    EXPECT_EQ(UQuickTimeMovie::GetVideoTrackAtIndex(movie.get(), 2), second);
    // Indices count from 1 within one media type, so index 3 of two video tracks is past the end.
    EXPECT_EQ(UQuickTimeMovie::GetVideoTrackAtIndex(movie.get(), 3), nullptr);
    EXPECT_EQ(DXUQuickTimeMovie::getFirstTrackOfMovie(movie.get(), moviekit::MediaType::Video), first);
    EXPECT_EQ(UQuickTimeMovie::GetAudioTrackCount(movie.get()), 1);

    // A negative time scale is rejected before anything is created, as is a null movie below.
    EXPECT_EQ(UQuickTimeMovie::CreateNewTrack(movie.get(), moviekit::MediaType::Video, 2, 2, 0, -1, nullptr, nullptr),
              -50);
    EXPECT_EQ(UQuickTimeMovie::CreateNewTrack(nullptr, moviekit::MediaType::Video, 2, 2, 0, 600, nullptr, nullptr),
              -50);
    EXPECT_EQ(DXUQuickTimeMovie::getTrackCount(movie.get()), 3);
    moviekit::Track* layered = nullptr;
    // A 'twen' track made through CreateNewTrack keeps the given layer and counts as the first
    // tween track.
    UQuickTimeMovie::CreateNewTrack(movie.get(), fourCC("twen"), 0, 0, 3, 600, &layered, nullptr);
    EXPECT_EQ(layered->layer(), 3);
    EXPECT_EQ(UQuickTimeMovie::GetTweenTrackAtIndex(movie.get(), 1), layered);

    EXPECT_TRUE(DXUQuickTimeMovie::isMovieThreadSafe(movie.get()));
    second->setEnabled(false);
    // Returns true only when it removed a track, so a second call with nothing disabled returns
    // false.
    EXPECT_TRUE(DXUQuickTimeMovie::disposeDisabledTracksOfMovie(movie.get()));
    EXPECT_FALSE(DXUQuickTimeMovie::disposeDisabledTracksOfMovie(movie.get()));
    EXPECT_TRUE(DXUQuickTimeMovie::disposeTracksOfMovie(movie.get(), moviekit::MediaType::Sound));
    // Sound, two video and one tween made four tracks; removing the disabled second video track
    // and then the sound track leaves two.
    EXPECT_EQ(DXUQuickTimeMovie::getTrackCount(movie.get()), 2);

    auto clone = DXUQuickTimeMovie::createCloneOfMovie(movie.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->trackCount(), 2);
    EXPECT_EQ(DXUQuickTimeMovie::createCloneOfMovie(nullptr), nullptr);
}

TEST(DXUQuickTimeMovieTracksTest, FrameSteppingAndPoster) {
    // With a scale of 1000 the three 100-unit frames start at 0, 100 and 200.
    auto movie = moviekit::Movie::newMovie(1000);
    addVideo(*movie, 3);
    DXUQuickTimeMovie::gotoNextFrame(movie.get());
    EXPECT_EQ(movie->currentTime(), 100);
    movie->setCurrentTime(200); // the last sample
    // Stepping forward from the last sample stays at 200 rather than moving past the end.
    DXUQuickTimeMovie::gotoNextFrame(movie.get());
    EXPECT_EQ(movie->currentTime(), 200);
    DXUQuickTimeMovie::gotoPreviousFrame(movie.get());
    EXPECT_EQ(movie->currentTime(), 100);
    movie->setCurrentTime(150); // inside a sample: back to its start
    DXUQuickTimeMovie::gotoPreviousFrame(movie.get());
    EXPECT_EQ(movie->currentTime(), 100);

    movie->setPosterTime(250); // 0.25 s: whole seconds only
    EXPECT_EQ(DXUQuickTimeMovie::getMoviePosterTimeInSeconds(movie.get()), 0.0);
    movie->setPosterTime(2500);
    // 2500 units at scale 1000 is 2.5 s, which reads as 2.0.
    EXPECT_EQ(DXUQuickTimeMovie::getMoviePosterTimeInSeconds(movie.get()), 2.0);
}

TEST(DXUQuickTimeMovieTracksTest, PixelAspectRatio) {
    auto d = moviekit::ImageDescription::rawARGB(4, 4);
    DXUQuickTimeMovie::addPixelAspectRatio(1.0, &d);
    EXPECT_FALSE(d.extension(fourCC("pasp")).has_value());
    // 1.0926 is stored as 1092 over 1000 (0x444 and 0x3e8): the ratio is truncated to thousandths,
    // not rounded.
    DXUQuickTimeMovie::addPixelAspectRatio(1.0926, &d);
    EXPECT_EQ(d.extension(fourCC("pasp")), QByteArray::fromHex("00000444000003e8"));
    d.setPixelAspectRatio(40, 33);
    EXPECT_DOUBLE_EQ(DXUQuickTimeMovie::getPixelAspectRatioOfImageDescription(&d), 40.0 / 33.0);
    // A zero term is read as a ratio of 1.0, as is a null description.
    d.setPixelAspectRatio(0, 33);
    EXPECT_EQ(DXUQuickTimeMovie::getPixelAspectRatioOfImageDescription(&d), 1.0);
    EXPECT_EQ(DXUQuickTimeMovie::getPixelAspectRatioOfImageDescription(nullptr), 1.0);
}

// The file the helpers write, read by tools that share no code with them: a python atom walker
// for the stored items, ffprobe for the encoder tag, the pixel shape and the time code.
TEST(DXUQuickTimeMovieFilesTest, IndependentReadersSeeTheStoredItems) {
    const QString dir = platform::testing::artifactsDir("FWTQuickTimeCompatibility");
    // Each rate sets a time scale of rate × 100, so each 100-unit frame lasts 1/rate s: 0.04 s at
    // 25, one twelfth of a second at 12.
    for (const int rate : {25, 12}) {
        SCOPED_TRACE(rate);
        const QString path = dir + QStringLiteral("/user-data-%1fps.mov").arg(rate);
        moviekit::ResultCode error = 0;
        {
            auto movie = moviekit::Movie::createFile(path, &error);
            ASSERT_NE(movie, nullptr);
            movie->setTimeScale(rate * 100);
            addVideo(*movie, 3, 1.0926);
            DXUQuickTimeMovie::setUserDataInt(258, fourCC("DXin"), movie.get());
            DXUQuickTimeMovie::setMovieUserData("0123456789", kDXaa, movie.get());
            DXUQuickTimeMovie::setMovieUserData(moviekit::UserData::textItem("Framewright 1.0", 0),
                                                moviekit::fourCCFromString(QStringLiteral("©swr")), movie.get());
            // A start time code of {1, 0, 0, 0} at the loop's rate; ffprobe must print it as
            // 01:00:00:00.
            ASSERT_EQ(DXUQuickTimeMovie::addTimeCode({1, 0, 0, 0}, movie.get(), rate), 0);
            ASSERT_EQ(movie->save(), 0);
        }
        // Read back by our own side too.
        FSSpec spec;
        auto reopened = DXUQuickTimeMovie::createMovieFromPath(path, 1, &spec, nullptr, &error);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(DXUQuickTimeMovie::getStartTimeCodeOfMovie(reopened.get()), (TimeCodeTime{1, 0, 0, 0}));
        EXPECT_TRUE(DXUQuickTimeMovie::hasMovieTimeCodeTrack(reopened.get()));
        double seconds = 0;
        EXPECT_EQ(UQuickTimeMovie::GetDuration(path, &seconds), 0);
        EXPECT_DOUBLE_EQ(seconds, 3.0 / rate); // three frames of 100 units at rate × 100 units a second

        const QString python = platform::testing::findTool("python3");
        // The python walker is optional and its checks are skipped when python3 is not found;
        // ffprobe below is required.
        if (!python.isEmpty()) {
            const QString walker =
                platform::testing::sourceDir() + "/Frameworks/FWTQuickTimeCompatibility/tests/atom_walker.py";
            int code = -1;
            const QString out = run(python, {walker, path}, &code);
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(out.contains("udta 4458696e 00000102")) << out.toStdString();             // DXin
            EXPECT_TRUE(out.contains("udta 44586161 30313233343536373839")) << out.toStdString(); // DXaa
            EXPECT_TRUE(out.contains("udta 44586162 0000000a")) << out.toStdString();             // DXab
            EXPECT_TRUE(out.contains("pasp 1092 1000")) << out.toStdString();
        }
        const QString ffprobe = platform::testing::findTool("ffprobe");
        ASSERT_FALSE(ffprobe.isEmpty());
        int code = -1;
        const QString out = run(ffprobe,
                                {"-v", "error", "-show_entries",
                                 "format_tags=encoder:stream=codec_tag_string,sample_aspect_ratio:stream_tags=timecode",
                                 "-of", "flat", path},
                                &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.contains("format.tags.encoder=\"Framewright 1.0\"")) << out.toStdString();
        // The stored 1092:1000 reduces by 4 to 273:250.
        EXPECT_TRUE(out.contains("sample_aspect_ratio=\"273:250\"")) << out.toStdString();
        EXPECT_TRUE(out.contains("timecode=\"01:00:00:00\"")) << out.toStdString();
    }
}

TEST(DXUQuickTimeMovieFilesTest, OpeningErrors) {
    moviekit::ResultCode error = 0;
    FSSpec spec{"stale"};
    // A missing file gives -43, and the spec keeps its earlier contents because it is only written
    // on success.
    EXPECT_EQ(DXUQuickTimeMovie::createMovieFromPath("/nonexistent/a.mov", 1, &spec, nullptr, &error), nullptr);
    EXPECT_EQ(error, -43);
    EXPECT_EQ(spec.path, "stale"); // only copied out on success
    // FilePathToFSSpec, unlike createMovieFromPath, clears the spec when it fails.
    EXPECT_EQ(FilePathToFSSpec("/nonexistent/a.mov", &spec), -43);
    EXPECT_TRUE(spec.isNull());
    // A URL that is not a file URL is answered with the same -43.
    EXPECT_EQ(FileURLToFSSpec(QUrl("http://example.org/a.mov"), &spec), -43);

    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.mov");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a movie");
    f.close();
    EXPECT_EQ(DXUQuickTimeMovie::createMovieFromPath(junk, 1, nullptr, nullptr, &error), nullptr);
    EXPECT_NE(error, 0);
    double seconds = 5;
    // On failure GetDuration still sets the seconds to 0, overwriting the 5 put there first.
    EXPECT_NE(UQuickTimeMovie::GetDuration(junk, &seconds), 0);
    EXPECT_EQ(seconds, 0);
    // An empty path is not an error: the result is 0, with the seconds at 0.
    EXPECT_EQ(UQuickTimeMovie::GetDuration(QString(), &seconds), 0);

    StDataRef none;
    // A data reference made without a path has type 0; one made from a path has type 'alis'.
    EXPECT_EQ(none.GetType(), 0u);
    StDataRef ref(junk);
    EXPECT_EQ(ref.GetType(), fourCC("alis"));
}
