// Export: every authored setting writes a 50-frame project that ffprobe describes as asked;
// ranges, size policies, cancelling and the settings files themselves.
#include "ExportSettingsFile.h"
#include "MovieExporter.h"
#include "Movie.h"
#include "MovieTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace moviekit;

namespace {

// A 25 fps project (time scale 2500, 100 units a frame) of `frames` 64×48 frames whose
// colour walks with the frame number.
std::unique_ptr<Movie> makeProject(int frames) {
    std::unique_ptr<Movie> movie = Movie::newMovie(2500);
    Track* track = movietest::addVideoTrack(*movie, 64, 48);
    for (int i = 0; i < frames; ++i) {
        const uint32_t colour = 0xFF000000u | uint32_t(i * 5) << 16 | uint32_t(255 - i * 5) << 8 | 0x40u;
        const TimeValue t = movietest::addFrame(track, movietest::makeFrame(64, 48, colour, i), 64, 48);
        track->insertMedia(-1, t, 100);
    }
    return movie;
}

struct Probe {
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;
    double duration = 0;
};

std::optional<Probe> probe(const QString& path) {
    bool ok = false;
    const QByteArray out = movietest::runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                          "-show_entries", "stream=codec_name,width,height,nb_read_frames,duration",
                                                          "-of", "json", path}, &ok);
    if (!ok) {
        return std::nullopt;
    }
    const QJsonObject stream = QJsonDocument::fromJson(out).object().value("streams").toArray().at(0).toObject();
    return Probe{stream.value("codec_name").toString(), stream.value("width").toInt(), stream.value("height").toInt(),
                 stream.value("nb_read_frames").toString().toInt(), stream.value("duration").toString().toDouble()};
}

QString expectedCodec(const QString& encoder) {
    return encoder == "libx264" ? QStringLiteral("h264") : encoder;
}

bool haveProbe() { return !QStandardPaths::findExecutable("ffprobe").isEmpty(); }

} // namespace

TEST(MovieExport, SettingsFilesAreReadAndResolved) {
    platform::Error error;
    const std::optional<ExportSettingsFile> exportFile = ExportSettingsFile::named("Export", &error);
    ASSERT_TRUE(exportFile) << error.localizedDescription().toStdString();
    EXPECT_EQ(exportFile->formatVersion(), 1);
    ASSERT_GE(exportFile->settings().size(), 4u);
    for (size_t i = 1; i < exportFile->settings().size(); ++i) {
        EXPECT_FALSE(ExportSetting::nameLess(exportFile->settings()[i], exportFile->settings()[i - 1]));
    }
    // The default sequence picks the first installed of its fallbacks.
    const std::optional<ExportSetting> chosen = exportFile->settingForID("com.draxo.Framewright.Export.Default");
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isInstalled());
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
    movietest::writeAll(bad, "<plist><dict><key>Export Presets</key>");
    EXPECT_FALSE(ExportSettingsFile::fromFile(bad, &error));
    EXPECT_FALSE(ExportSettingsFile::fromPropertyList(QVariantMap{{"Other", 1}}, &error));
    EXPECT_FALSE(ExportSettingsFile::named("NoSuchSettings", &error));
}

TEST(MovieExport, SizePolicies) {
    ExportSetting s;
    EXPECT_EQ(s.exportSize({641, 480}), QSize(642, 480));
    s.sizePolicy = "Fit";
    s.size = {1280, 720};
    EXPECT_EQ(s.exportSize({1920, 1080}), QSize(1280, 720));
    EXPECT_EQ(s.exportSize({1000, 1000}), QSize(720, 720));
    EXPECT_EQ(s.exportSize({640, 480}), QSize(640, 480));
    s.sizePolicy = "Fixed";
    s.size = {320, 241};
    EXPECT_EQ(s.exportSize({1920, 1080}), QSize(320, 242));
}

TEST(MovieExport, EveryAuthoredSettingWritesWhatFfprobeExpects) {
    if (!haveProbe()) {
        GTEST_SKIP() << "ffprobe is not available";
    }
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
        exporter.setProgress([&](double fraction) {
            EXPECT_GE(fraction, last);
            last = fraction;
            ++calls;
            return true;
        });
        const QString path = movietest::artifactPath(QStringLiteral("export-%1.%2").arg(setting.settingID.section('.', -1), setting.extension));
        QString message;
        ASSERT_EQ(exporter.exportMovie(*movie, path, 0, movie->duration(), &message), Result::NoError) << message.toStdString();
        EXPECT_EQ(calls, 50);
        EXPECT_DOUBLE_EQ(last, 1.0);
        const std::optional<Probe> p = probe(path);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->codec, expectedCodec(setting.encoder));
        EXPECT_EQ(p->width, 64);
        EXPECT_EQ(p->height, 48);
        EXPECT_EQ(p->frames, 50);
        EXPECT_NEAR(p->duration, 2.0, 0.001);
        ++exported;
    }
    EXPECT_GE(exported, 3);
}

TEST(MovieExport, RangeSizeOverrideAndMovieTimeScale) {
    if (!haveProbe()) {
        GTEST_SKIP() << "ffprobe is not available";
    }
    std::unique_ptr<Movie> movie = makeProject(50);
    MovieExporter exporter(*ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default"));
    exporter.setExportedMovieWidth(32);
    exporter.setExportedMovieHeight(24);
    const QString path = movietest::artifactPath("export-range.mov");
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
    const ExportSetting setting = *ExportSettingsFile::named("Preview")->settingForID("com.draxo.Framewright.Preview.Default");
    const QString folder = movietest::artifactPath("cancel");
    QDir().mkpath(folder);
    const QString path = folder + "/export.mov";
    movietest::writeAll(path, "an older export");

    MovieExporter exporter(setting);
    exporter.setProgress([](double fraction) { return fraction < 0.5; });
    EXPECT_EQ(exporter.exportMovie(*movie, path, 0, movie->duration()), MovieExporter::UserCanceled);
    EXPECT_EQ(movietest::readAll(path), "an older export");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // An unknown encoder and an empty range are refused before anything is written.
    ExportSetting missing = setting;
    missing.encoder = "no-such-encoder";
    QString message;
    EXPECT_NE(MovieExporter(missing).exportMovie(*movie, folder + "/x.mov", 0, 100, &message), Result::NoError);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_NE(MovieExporter(setting).exportMovie(*movie, folder + "/y.mov", 0, 0), Result::NoError);
    std::unique_ptr<Movie> empty = Movie::newMovie();
    EXPECT_NE(MovieExporter(setting).exportMovie(*empty, folder + "/z.mov", 0, 100), Result::NoError);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
