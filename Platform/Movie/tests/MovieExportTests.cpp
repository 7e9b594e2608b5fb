// Export: every authored setting writes a 50-frame project that ffprobe describes as asked;
// ranges, size policies, cancelling and the settings files themselves.
#include "ExportSettingsFile.h"
#include "Movie.h"
#include "MovieExporter.h"
#include "MovieTestSupport.h"
#include "SoundDescription.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>

using namespace moviekit;

namespace {

// A 25 fps project (time scale 2500, 100 units a frame) of `frames` 64×48 frames whose
// colour walks with the frame number.
std::unique_ptr<Movie> makeProject(int frames) {
    // Time scale 2500 with 100 units a frame is 25 fps, so 50 frames last 5000 units, or 2 s.
    std::unique_ptr<Movie> movie = Movie::newMovie(2500);
    Track* track = movietest::addVideoTrack(*movie, 64, 48);
    for (int i = 0; i < frames; ++i) {
        // Red rises by 5 and green falls by 5 each frame. Both stay within a byte up to frame 51.
        const uint32_t colour = 0xFF000000u | uint32_t(i * 5) << 16 | uint32_t(255 - i * 5) << 8 | 0x40u;
        const TimeValue t = movietest::addFrame(track, movietest::makeFrame(64, 48, colour, i), 64, 48);
        track->insertMedia(-1, t, 100);
    }
    return movie;
}

// The values ffprobe reports for the first video stream; zero or empty when absent.
struct Probe {
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;
    double duration = 0;
};

// -count_frames makes ffprobe decode the stream, so nb_read_frames holds a real count. Returns
// nullopt only when the tool fails. With no video stream, at(0) is undefined and every field keeps
// its default.
std::optional<Probe> probe(const QString& path) {
    bool ok = false;
    const QByteArray out =
        movietest::runTool("ffprobe",
                           {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height,nb_read_frames,duration", "-of", "json", path},
                           &ok);
    if (!ok) {
        return std::nullopt;
    }
    const QJsonObject stream = QJsonDocument::fromJson(out).object().value("streams").toArray().at(0).toObject();
    // ffprobe writes nb_read_frames and duration as JSON strings but width and height as numbers,
    // hence the different conversions.
    return Probe{stream.value("codec_name").toString(), stream.value("width").toInt(), stream.value("height").toInt(),
                 stream.value("nb_read_frames").toString().toInt(), stream.value("duration").toString().toDouble()};
}

// Maps an encoder name to the codec name ffprobe reports; mjpeg and others are the same in both.
QString expectedCodec(const QString& encoder) {
    if (encoder == "libx264") {
        return QStringLiteral("h264");
    }
    return encoder == "prores_ks" ? QStringLiteral("prores") : encoder;
}

bool haveProbe() { return !platform::testing::findTool("ffprobe").isEmpty(); }

} // namespace

TEST(MovieExport, SettingsFilesAreReadAndResolved) {
    platform::Error error;
    const std::optional<ExportSettingsFile> exportFile = ExportSettingsFile::named("Export", &error);
    ASSERT_TRUE(exportFile) << error.localizedDescription().toStdString();
    EXPECT_EQ(exportFile->formatVersion(), 1);
    ASSERT_GE(exportFile->settings().size(), 4u);
    // No setting may sort before the one ahead of it, so the list is ordered by name.
    for (size_t i = 1; i < exportFile->settings().size(); ++i) {
        EXPECT_FALSE(ExportSetting::nameLess(exportFile->settings()[i], exportFile->settings()[i - 1]));
    }
    // The default sequence picks the first installed of its fallbacks.
    const std::optional<ExportSetting> chosen = exportFile->settingForID("com.draxo.Framewright.Export.Default");
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isInstalled());
    // Converting a setting to a dictionary and back keeps its encoder.
    EXPECT_EQ(chosen->encoder, ExportSetting::fromDictionary(chosen->toDictionary())->encoder);

    const std::optional<ExportSettingsFile> previewFile = ExportSettingsFile::named("Preview", &error);
    ASSERT_TRUE(previewFile);
    const std::optional<ExportSetting> preview = previewFile->settingForID("com.draxo.Framewright.Preview.Default");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->encoder, "mjpeg");
    EXPECT_FALSE(previewFile->settingForID("no.such.setting"));

    // A setting whose encoder this machine lacks is listed but not installed.
    ExportSetting missing = *preview;
    missing.encoder = "no-such-encoder";
    EXPECT_FALSE(missing.isInstalled());
    // Bad files give an error, not a list.
    const QString bad = movietest::artifactPath("bad.qecs");
    // A property list cut off mid-dictionary; the map below lacks the export-presets key.
    movietest::writeAll(bad, "<plist><dict><key>Export Presets</key>");
    EXPECT_FALSE(ExportSettingsFile::fromFile(bad, &error));
    EXPECT_FALSE(ExportSettingsFile::fromPropertyList(QVariantMap{{"Other", 1}}, &error));
    EXPECT_FALSE(ExportSettingsFile::named("NoSuchSettings", &error));
}

TEST(MovieExport, SizePolicies) {
    ExportSetting s;
    // Default policy: the source size with an odd width rounded up to even, 641 to 642.
    EXPECT_EQ(s.exportSize({641, 480}), QSize(642, 480));
    s.sizePolicy = "Fit";
    s.size = {1280, 720};
    EXPECT_EQ(s.exportSize({1920, 1080}), QSize(1280, 720));
    // Fit scales down to fit within 1280x720 while keeping the aspect. A square 1000x1000 is
    // limited by height, giving 720x720, and 640x480 already fits so it is left as is.
    EXPECT_EQ(s.exportSize({1000, 1000}), QSize(720, 720));
    EXPECT_EQ(s.exportSize({640, 480}), QSize(640, 480));
    s.sizePolicy = "Fixed";
    s.size = {320, 241};
    // Fixed ignores the source size but still rounds the odd 241 up to 242.
    EXPECT_EQ(s.exportSize({1920, 1080}), QSize(320, 242));
}

TEST(MovieExport, EveryAuthoredSettingWritesWhatFfprobeExpects) {
    ASSERT_TRUE(haveProbe());
    std::unique_ptr<Movie> movie = makeProject(50);
    ASSERT_EQ(movie->duration(), 5000);
    std::vector<ExportSetting> settings = ExportSettingsFile::named("Export")->settings();
    settings.push_back(*ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default"));
    int exported = 0;
    for (const ExportSetting& setting : settings) {
        SCOPED_TRACE(setting.settingID.toStdString());
        if (!setting.isInstalled()) {
            continue; // its encoder is missing here: the export list greys it out
        }
        MovieExporter exporter(setting);
        double last = 0;
        int calls = 0;
        // Progress must never go backwards. Returning true lets the export go on.
        exporter.setProgress([&](double fraction) {
            EXPECT_GE(fraction, last);
            last = fraction;
            ++calls;
            return true;
        });
        const QString path = movietest::artifactPath(
            QStringLiteral("export-%1.%2").arg(setting.settingID.section('.', -1), setting.extension));
        QString message;
        ASSERT_EQ(exporter.exportMovie(*movie, path, 0, movie->duration(), &message), Result::NoError)
            << message.toStdString();
        // One call per exported frame, the last reporting 1.0.
        EXPECT_EQ(calls, 50);
        EXPECT_DOUBLE_EQ(last, 1.0);
        const std::optional<Probe> p = probe(path);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->codec, expectedCodec(setting.encoder));
        EXPECT_EQ(p->width, 64);
        EXPECT_EQ(p->height, 48);
        EXPECT_EQ(p->frames, 50);
        // 50 frames at 25 fps is 2 s.
        EXPECT_NEAR(p->duration, 2.0, 0.001);
        ++exported;
    }
    EXPECT_GE(exported, 3);
}

TEST(MovieExport, RangeSizeOverrideAndMovieTimeScale) {
    ASSERT_TRUE(haveProbe());
    std::unique_ptr<Movie> movie = makeProject(50);
    MovieExporter exporter(
        *ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default"));
    exporter.setExportedMovieWidth(32);
    exporter.setExportedMovieHeight(24);
    const QString path = movietest::artifactPath("export-range.mov");
    // Start 1000 and length 1000 are 0.4 s to 0.8 s, which is 10 frames of 100 units.
    ASSERT_EQ(exporter.exportMovie(*movie, path, 1000, 1000), Result::NoError);
    const std::optional<Probe> p = probe(path);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->frames, 10);
    EXPECT_EQ(p->width, 32);
    EXPECT_NEAR(p->duration, 0.4, 0.001);
    // The file's video track counts in the movie's scale: 100 units a frame.
    const QByteArray timeBase = movietest::runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                               "stream=time_base", "-of", "csv=p=0", path});
    EXPECT_EQ(timeBase.trimmed(), "1/2500");
}

TEST(MovieExport, CancelAndFailuresLeaveNoHalfFile) {
    std::unique_ptr<Movie> movie = makeProject(50);
    const ExportSetting setting =
        *ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default");
    const QString folder = movietest::artifactPath("cancel");
    QDir().mkpath(folder);
    const QString path = folder + "/export.mov";
    // A file already at the target path must survive a cancelled export.
    movietest::writeAll(path, "an older export");

    MovieExporter exporter(setting);
    // Returning false once half is done cancels the export.
    exporter.setProgress([](double fraction) { return fraction < 0.5; });
    EXPECT_EQ(exporter.exportMovie(*movie, path, 0, movie->duration()), MovieExporter::UserCanceled);
    EXPECT_EQ(movietest::readAll(path), "an older export");
    // Exactly one file in the folder, hidden ones included, means no leftover temporary file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // An unknown encoder and an empty range are refused before anything is written.
    ExportSetting missing = setting;
    missing.encoder = "no-such-encoder";
    QString message;
    EXPECT_NE(MovieExporter(missing).exportMovie(*movie, folder + "/x.mov", 0, 100, &message), Result::NoError);
    EXPECT_FALSE(message.isEmpty());
    // A zero-length range; below, a movie with no tracks.
    EXPECT_NE(MovieExporter(setting).exportMovie(*movie, folder + "/y.mov", 0, 0), Result::NoError);
    std::unique_ptr<Movie> empty = Movie::newMovie();
    EXPECT_NE(MovieExporter(setting).exportMovie(*empty, folder + "/z.mov", 0, 100), Result::NoError);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

namespace {

// A sound track of a 440 Hz sine at half of full scale, 48 kHz stereo 16-bit, `seconds` long,
// placed at movie time `at`.
void addSine(Movie& movie, TimeValue at, double seconds) {
    constexpr int rate = 48000;
    Track* track = movie.newTrack(QSizeF(), 1.0);
    track->newMedia(MediaType::Sound, rate);
    // One second at 48 kHz is 48000 frames of 4 bytes (two 16-bit channels).
    const int frames = int(seconds * rate);
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        // 16384 is half of 32768, the full scale. Both channels get the same value.
        const auto v = int16_t(std::lround(16384.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
        qToLittleEndian<int16_t>(v, bytes.data() + 4 * i);
        qToLittleEndian<int16_t>(v, bytes.data() + 4 * i + 2);
    }
    TimeValue mediaTime = 0;
    track->media()->addSample(bytes.constData(), bytes.size(), 1, frames,
                              SoundDescription::pcm16LittleEndian(2, rate).toSampleDescription(), 0, &mediaTime);
    // Inserting past the end pads the track with an empty segment.
    ASSERT_EQ(track->insertMedia(at, mediaTime, frames), Result::NoError);
}

struct SoundProbe {
    QString codec;
    int rate = 0;
    int channels = 0;
    double duration = 0;
};

// Returns nullopt unless there is exactly one sound stream, so a missing stream and extra unmixed
// streams both fail.
std::optional<SoundProbe> probeSound(const QString& path) {
    const QByteArray out =
        movietest::runTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                       "stream=codec_name,sample_rate,channels,duration", "-of", "json", path});
    const QJsonArray streams = QJsonDocument::fromJson(out).object().value("streams").toArray();
    if (streams.size() != 1) {
        return std::nullopt;
    }
    const QJsonObject s = streams.at(0).toObject();
    return SoundProbe{s.value("codec_name").toString(), s.value("sample_rate").toString().toInt(),
                      s.value("channels").toInt(), s.value("duration").toString().toDouble()};
}

// Root mean square (of full scale 1.0) of the file's sound between two times, decoded by ffmpeg.
double soundLevel(const QString& path, double from, double to) {
    // ffmpeg downmixes to mono 48 kHz signed 16-bit and writes the raw samples to standard output.
    const QByteArray pcm = movietest::runTool(
        "ffmpeg", {"-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    // Seconds become sample indexes, clamped to the decoded length; a range past the end then
    // yields -1.
    const qsizetype first = std::min<qsizetype>(count, qsizetype(from * 48000));
    const qsizetype last = std::min<qsizetype>(count, qsizetype(to * 48000));
    double sum = 0;
    for (qsizetype i = first; i < last; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    // For the half-scale sine the expected result is 0.5 / √2 ≈ 0.354.
    return last > first ? std::sqrt(sum / double(last - first)) / 32768.0 : -1.0;
}

} // namespace

TEST(MovieExport, SoundTracksAreMixedIntoTheFilesSoundStream) {
    ASSERT_TRUE(haveProbe());
    const ExportSetting preview =
        *ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default");
    const ExportSetting h264 =
        *ExportSettingsFile::named("Export")->settingForID("com.draxo.Framewright.Export.Default");
    struct Case {
        const char* name;
        ExportSetting setting;
        const char* codec;
        double tolerance;
    };
    // AAC is lossy and spreads some energy into the silence, so its tolerance is ten times that of
    // PCM.
    const std::vector<Case> cases{{"PCM in the preview", preview, "pcm_s16le", 0.002},
                                  {"AAC beside H.264", h264, "aac", 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 50 frames at 25 fps; the sine starts one second in and lasts one second.
        std::unique_ptr<Movie> movie = makeProject(50);
        // 2500 units is one second in, so the sine runs 1 s..2 s.
        addSine(*movie, 2500, 1.0);
        const QString path =
            movietest::artifactPath(QStringLiteral("export-sound-%1.%2").arg(c.codec, c.setting.extension));
        QString message;
        ASSERT_EQ(MovieExporter(c.setting).exportMovie(*movie, path, 0, movie->duration(), &message), Result::NoError)
            << message.toStdString();
        const std::optional<SoundProbe> sound = probeSound(path);
        ASSERT_TRUE(sound) << "no single sound stream";
        EXPECT_EQ(sound->codec, c.codec);
        EXPECT_EQ(sound->rate, 48000);
        EXPECT_EQ(sound->channels, 2);
        EXPECT_NEAR(sound->duration, 2.0, 0.05);
        // Silence before the sound track's offset, the sine (RMS 0.5/√2) after it.
        EXPECT_LT(soundLevel(path, 0.0, 0.9), c.tolerance);
        EXPECT_NEAR(soundLevel(path, 1.1, 1.9), 0.5 / std::sqrt(2.0), 0.5 / std::sqrt(2.0) * 0.05);
        // The pictures are as they were without sound.
        const std::optional<Probe> video = probe(path);
        ASSERT_TRUE(video);
        EXPECT_EQ(video->frames, 50);
    }

    // A disabled sound track is not heard: the file has pictures only.
    std::unique_ptr<Movie> quiet = makeProject(10);
    addSine(*quiet, 0, 0.4);
    // Track 2 is the sound track, since makeProject made the video track first.
    quiet->track(2)->setEnabled(false);
    const QString path = movietest::artifactPath("export-no-sound.mov");
    ASSERT_EQ(MovieExporter(preview).exportMovie(*quiet, path, 0, quiet->duration()), Result::NoError);
    EXPECT_FALSE(probeSound(path));
    EXPECT_TRUE(probe(path));
}

TEST(MovieExport, ARangeCarriesItsOwnStretchOfSound) {
    ASSERT_TRUE(haveProbe());
    std::unique_ptr<Movie> movie = makeProject(50);
    addSine(*movie, 2500, 1.0);
    const ExportSetting preview =
        *ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default");
    // From 0.8 s to 1.2 s: silence for 0.2 s, then the sine.
    const QString path = movietest::artifactPath("export-sound-range.mov");
    // Start 2000 and length 1000 cover 0.8 s..1.2 s. The sine starts at 1.0 s, so it begins 0.2 s
    // into the file.
    ASSERT_EQ(MovieExporter(preview).exportMovie(*movie, path, 2000, 1000), Result::NoError);
    const std::optional<SoundProbe> sound = probeSound(path);
    ASSERT_TRUE(sound);
    EXPECT_NEAR(sound->duration, 0.4, 0.03);
    // The windows stop short of and start just past 0.2 s to avoid the onset.
    EXPECT_LT(soundLevel(path, 0.0, 0.19), 0.002);
    EXPECT_NEAR(soundLevel(path, 0.21, 0.4), 0.5 / std::sqrt(2.0), 0.02);
}
