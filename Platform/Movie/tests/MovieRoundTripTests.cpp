// A movie with every kind of track the project file holds, written, read back and checked by
// an independent reader (ffprobe and ffmpeg).
#include "MovieTestSupport.h"

#include "FourCC.h"
#include "ImageDescription.h"
#include "Movie.h"
#include "SoundDescription.h"
#include "TimeCodeTrack.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace moviekit;
using namespace movietest;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// One movie time unit is a hundredth of a frame, so every frame inserted with duration 100 lasts
// one frame and the five shown frames give a movie duration of 500.
constexpr TimeScale kScale = 1200; // 12 frames per second, 100 units per frame
const QByteArray kEncoder = QByteArrayLiteral("Draxo Framewright");

// What buildMovie hands to the tests: the saved file's path, the MD5 each displayed frame should
// have, and the IDs of its three tracks so the reopened movie can be searched by track ID.
struct BuiltMovie {
    QString path;
    QStringList shownFrameMD5s; // in display order
    uint32_t videoID = 0;
    uint32_t soundID = 0;
    uint32_t timeCodeID = 0;
};

// Mono 16-bit little-endian PCM of a 440 Hz tone at amplitude 8000, two bytes per sample, low byte
// first.
QByteArray sineSamples(int count, int rate) {
    QByteArray pcm(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const auto v = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * i / rate)));
        pcm[i * 2] = char(v & 0xff);
        pcm[i * 2 + 1] = char((v >> 8) & 0xff);
    }
    return pcm;
}

// Frames A, A, B, C, B: A inserted twice, and B shown again by inserting the track's own
// segment, so the edit list repeats samples that are stored once.
BuiltMovie buildMovie(const QString& name) {
    // Builds and saves the movie that both tests check, so each test reads a file written the same
    // way.
    BuiltMovie built;
    built.path = artifactPath(name);
    ResultCode rc = Result::NoError;
    std::unique_ptr<Movie> movie = Movie::createFile(built.path, &rc);
    EXPECT_EQ(rc, Result::NoError);
    movie->setTimeScale(kScale);

    Track* video = addVideoTrack(*movie, kWidth, kHeight);
    video->setLayer(22);
    video->media()->setGraphicsMode(GraphicsMode::StraightAlpha, {0xffff, 0xffff, 0xffff});
    const QByteArray a = makeFrame(kWidth, kHeight, 0xff2060a0, 1);
    const QByteArray b = makeFrame(kWidth, kHeight, 0xffe0c020, 2);
    const QByteArray c = makeFrame(kWidth, kHeight, 0x80102030, 3);
    // addFrame truncates the aspect ratio to thousandths, so 1.0926 is stored as 1092/1000; that
    // reduces to the 273:250 that ffprobe must report.
    const TimeValue ta = addFrame(video, a, kWidth, kHeight, 1.0926);
    EXPECT_EQ(video->insertMedia(0, ta, 100), Result::NoError);
    // A is inserted a second time by pointing at the same media time ta, so its pixels are stored
    // only once.
    EXPECT_EQ(video->insertMedia(100, ta, 100), Result::NoError);
    const TimeValue tb = addFrame(video, b, kWidth, kHeight, 1.0926);
    EXPECT_EQ(video->insertMedia(-1, tb, 100), Result::NoError);
    const TimeValue tc = addFrame(video, c, kWidth, kHeight, 1.0926);
    EXPECT_EQ(video->insertMedia(-1, tc, 100), Result::NoError);
    // Copies track time 200..300 (frame B) to the end at 400, giving five shown frames over three
    // stored samples.
    EXPECT_EQ(video->insertSegment(*video, 200, 100, 400), Result::NoError);
    built.shownFrameMD5s = {md5(a), md5(a), md5(b), md5(c), md5(b)};
    built.videoID = video->id();

    Track* sound = movie->newTrack(QSizeF(0, 0), 1.0);
    sound->setEnabled(true);
    Media* soundMedia = sound->newMedia(MediaType::Sound, 8000);
    // Covers the whole movie: 500 * 8000 / 1200 is 3333 samples under integer division, the same
    // figure the first test expects back.
    const int samples = int(movie->duration() * 8000 / kScale);
    TimeValue soundTime = -1;
    // Adds all the PCM as one sample entry of `samples` frames at media time soundTime, which
    // insertMedia then places at movie time 0.
    EXPECT_EQ(soundMedia->addSample(sineSamples(samples, 8000).constData(), samples * 2, 1, samples,
                                    SoundDescription::pcm16LittleEndian(1, 8000).toSampleDescription(), 0, &soundTime),
              Result::NoError);
    EXPECT_EQ(sound->insertMedia(0, soundTime, samples), Result::NoError);
    built.soundID = sound->id();

    // forRate(1200, 100) should give 12 frames per second, and a start of {1, 0, 0, 0} is one
    // hour, which the reader later sees as start frame 12 * 3600 = 43200.
    Track* timeCode =
        TimeCodeTrack::add(*movie, TimeCodeDefinition::forRate(kScale, 100), {1, 0, 0, 0}, movie->duration(), &rc);
    EXPECT_EQ(rc, Result::NoError);
    built.timeCodeID = timeCode ? timeCode->id() : 0;

    movie->userData().addItem(0xA9737772, kEncoder); // '©swr', the raw bytes
    // Two items of one type are added in order, so index 1 reads "first" and index 2 reads
    // "second".
    movie->userData().addItem(fourCC("DXzz"), QByteArrayLiteral("first"));
    movie->userData().addItem(fourCC("DXzz"), QByteArrayLiteral("second"));
    video->userData().addItem(fourCC("name"), UserData::textItem("Capture", 0));
    EXPECT_EQ(movie->save(), Result::NoError);
    return built;
}

QJsonObject probe(const QString& path) {
    bool ok = false;
    const QByteArray json =
        runTool(QStringLiteral("ffprobe"),
                {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", path}, &ok);
    EXPECT_TRUE(ok) << "ffprobe refused " << path.toStdString();
    return QJsonDocument::fromJson(json).object();
}

QJsonObject firstStream(const QJsonObject& probed, const QString& codecType) {
    for (const QJsonValue& s : probed["streams"].toArray()) {
        if (s.toObject()["codec_type"].toString() == codecType) {
            return s.toObject();
        }
    }
    return {};
}

} // namespace

TEST(MovieRoundTrip, ReopensEqualWithEveryTrackKindAndUserData) {
    const BuiltMovie built = buildMovie("roundtrip.mov");
    ResultCode rc = Result::NoError;
    // Opened read-only from disk, so each check below reflects what was written rather than the
    // in-memory movie.
    std::unique_ptr<Movie> written = Movie::openFile(built.path, Movie::Permission::ReadOnly, &rc);
    ASSERT_EQ(rc, Result::NoError);
    ASSERT_EQ(written->trackCount(), 3);
    EXPECT_EQ(written->timeScale(), kScale);
    EXPECT_EQ(written->duration(), 500);
    // A movie that has only been opened must report no changes.
    EXPECT_FALSE(written->hasChanged());

    const Track* video = written->trackByID(built.videoID);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isEnabled());
    EXPECT_EQ(video->layer(), 22);
    EXPECT_EQ(video->dimensions(), QSizeF(kWidth, kHeight));
    EXPECT_EQ(video->media()->graphicsMode(), GraphicsMode::StraightAlpha);
    EXPECT_EQ(video->media()->sampleCount(), 3); // A, B, C stored once each
    const std::vector<Edit> edits = video->normalizedEdits();
    // A; then A, B, C (contiguous media, one edit); B again.
    ASSERT_EQ(edits.size(), 3u);
    // Edit fields are duration, media time and rate; the first A stands alone because the next
    // edit starts over at media time 0.
    EXPECT_EQ(edits[0], (Edit{100, 0, FixedOne}));
    // The second A, then B and C, use media 0..300 back to back and merge into one edit of 300.
    EXPECT_EQ(edits[1], (Edit{300, 0, FixedOne}));
    // The copied segment shows B again from media time 100.
    EXPECT_EQ(edits[2], (Edit{100, 100, FixedOne}));
    SampleDescription stored;
    ASSERT_EQ(video->media()->description(1, &stored), Result::NoError);
    const auto image = ImageDescription::fromSampleDescription(stored);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(stored.body().size() + 16, ImageDescription::kSize + 12 + 16); // 86 bytes, 'rowb' and 'pasp'
    EXPECT_EQ(image->codecType, fourCC("raw "));
    EXPECT_EQ(image->rowBytes(), uint32_t(kWidth * 4));
    EXPECT_NEAR(image->pixelAspectRatio(), 1.092, 1e-9);
    EXPECT_EQ(image->dataSize, uint32_t(kWidth * kHeight * 4));
    // Every shown frame's bytes come back as inserted.
    QStringList shown;
    // Steps one frame at a time (t = 0, 100, ..., 400) and maps each movie time through the edit
    // list, so repeated edits read the same stored sample again.
    for (TimeValue t = 0; t < video->duration(); t += 100) {
        TimeValue mediaTime = -1;
        ASSERT_TRUE(video->mediaTimeAt(t, &mediaTime));
        QByteArray pixels;
        ASSERT_EQ(video->media()->readSample(video->media()->sampleIndexAtTime(mediaTime), &pixels), Result::NoError);
        shown.append(md5(pixels));
    }
    EXPECT_EQ(shown, built.shownFrameMD5s);
    QByteArray name;
    EXPECT_EQ(video->userData().item(fourCC("name"), 1, &name), Result::NoError);
    EXPECT_EQ(name, UserData::textItem("Capture", 0));

    const Track* sound = written->trackByID(built.soundID);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->mediaType(), MediaType::Sound);
    EXPECT_EQ(sound->media()->timeScale(), 8000);
    // 500 * 8000 / 1200 = 3333 samples, one per PCM frame.
    EXPECT_EQ(sound->media()->sampleCount(), 500 * 8000 / kScale);
    EXPECT_DOUBLE_EQ(sound->volume(), 1.0);
    ASSERT_EQ(sound->media()->description(1, &stored), Result::NoError);
    EXPECT_EQ(SoundDescription::fromSampleDescription(stored), SoundDescription::pcm16LittleEndian(1, 8000));

    const Track* timeCode = written->trackByID(built.timeCodeID);
    ASSERT_NE(timeCode, nullptr);
    // The time code track is expected to be disabled even though nothing here disabled it.
    EXPECT_FALSE(timeCode->isEnabled());
    TimeCodeDefinition definition;
    int64_t startFrame = 0;
    ASSERT_EQ(TimeCodeTrack::read(*timeCode, &definition, &startFrame), Result::NoError);
    EXPECT_EQ(definition.flags, TimeCodeDefinition::TwentyFourHourMax);
    EXPECT_EQ(definition.numberOfFrames, 12);
    EXPECT_EQ(startFrame, 12 * 3600);
    EXPECT_EQ(TimeCodeTrack::startTimeCode(*written), (TimeCodeRecord{1, 0, 0, 0}));

    // User data: the raw '©swr' bytes, and two items of one type told apart by index.
    QByteArray item;
    // Reads the item back by a type built from the text '©swr', so its result must equal the raw
    // number used when it was written.
    EXPECT_EQ(written->userData().item(fourCCFromString(QStringLiteral("©swr")), 1, &item), Result::NoError);
    EXPECT_EQ(item, kEncoder);
    EXPECT_EQ(written->userData().count(fourCC("DXzz")), 2);
    // Indexes are 1-based, so 2 selects the second item of this type.
    written->userData().item(fourCC("DXzz"), 2, &item);
    EXPECT_EQ(item, "second");
}

TEST(MovieRoundTrip, IndependentReaderSeesFramesAspectTimeCodeAndEncoder) {
    // Fails rather than skips when either tool is missing, so a machine without them cannot pass
    // silently.
    ASSERT_FALSE(platform::testing::findTool("ffprobe").isEmpty() || platform::testing::findTool("ffmpeg").isEmpty());
    const BuiltMovie built = buildMovie("roundtrip-probe.mov");
    const QJsonObject probed = probe(built.path);
    const QJsonObject video = firstStream(probed, "video");
    EXPECT_EQ(video["codec_tag_string"].toString(), "raw ");
    EXPECT_EQ(video["pix_fmt"].toString(), "argb");
    EXPECT_EQ(video["width"].toInt(), kWidth);
    // probe passes -count_frames, so this counts decoded frames: five through the edit list,
    // though only three samples are stored.
    EXPECT_EQ(video["nb_read_frames"].toString(), "5"); // through the edit list
    EXPECT_EQ(video["sample_aspect_ratio"].toString(), "273:250");
    // The test expects ffprobe to report the raw user data item as the file's encoder tag.
    EXPECT_EQ(probed["format"].toObject()["tags"].toObject()["encoder"].toString(), QString::fromLatin1(kEncoder));
    const QJsonObject audio = firstStream(probed, "audio");
    EXPECT_EQ(audio["sample_rate"].toString(), "8000");
    bool timeCodeSeen = false;
    for (const QJsonValue& s : probed["streams"].toArray()) {
        // The time code may be reported as a tag on any stream, so every stream is searched.
        timeCodeSeen = timeCodeSeen || s.toObject()["tags"].toObject()["timecode"].toString() == "01:00:00:00";
    }
    // Prints the whole probe output when the time code is not found.
    EXPECT_TRUE(timeCodeSeen) << QJsonDocument(probed).toJson().toStdString();
    // ffmpeg decodes to ARGB, the layout makeFrame wrote, so its frame hashes compare directly
    // with the MD5s of the inserted bytes.
    EXPECT_EQ(frameMD5s(built.path), built.shownFrameMD5s);
}
