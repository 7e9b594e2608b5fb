// Movie export: every named setting checked by ffprobe, lossless settings frame for frame,
// the selection's range, the folder road's names, a failing or cancelled export that leaves
// the target alone, the exporter pop-up and the save panel.
#include "ExchangeTestSupport.h"
#include "FWTExportComponentDialog.h"
#include "FWTExportController.h"
#include "FWTMovieTestSupport.h"

#include "DXProgressController.h"

#include "ExportSettingsFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// 25 frames at 12 per second give a movie of 25 / 12 ≈ 2.083 seconds, which ffprobe's duration
// must match within 0.01.
constexpr int kWidth = 64, kHeight = 48, kRate = 12, kFrames = 25;

// Records each delegate callback by name, and the path it carried, so a test can require exactly
// one callback. Both failure callbacks also keep the error for the assertion message.
struct Outcome : FWTExportControllerDelegate {
    void exportControllerDidFinishExportToFile(FWTExportControllerInterface*, const QString& path) override {
        record(QStringLiteral("finished"), path);
    }
    void exportControllerExportToPathDidFail(FWTExportControllerInterface*, const QString& folder,
                                             const platform::Error& e) override {
        error = e;
        record(QStringLiteral("folderFailed"), folder);
    }
    void exportControllerExportToFileDidFail(FWTExportControllerInterface*, const QString& path,
                                             const platform::Error& e) override {
        error = e;
        record(QStringLiteral("failed"), path);
    }
    void exportControllerDidCancelExport(FWTExportControllerInterface*) override {
        record(QStringLiteral("cancelled"), {});
    }
    // Messages accumulate, so a second callback shows up as a second entry, while path keeps only
    // the latest value.
    void record(const QString& what, const QString& where) {
        messages << what;
        path = where;
    }
    // Pumps the event loop in 50 ms waits until any callback has arrived. There is no timeout, so
    // an export that never reports back keeps the test waiting.
    void wait() {
        while (messages.isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    QStringList messages;
    QString path;
    platform::Error error;
};

QJsonObject probe(const QString& path) {
    const fwtest::ToolResult r = fwtest::runTool(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,nb_read_frames:format=duration", "-of", "json", path});
    // EXPECT rather than ASSERT: a missing tool fails the test but still returns an empty object
    // that the callers can read.
    EXPECT_TRUE(r.ran) << "ffprobe is needed";
    return QJsonDocument::fromJson(r.out).object();
}

// MD5 of each decoded frame as packed RGB, by ffmpeg.
QStringList frameHashes(const QString& path) {
    const fwtest::ToolResult r = fwtest::runTool(
        "ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-pix_fmt", "rgb24", "-"});
    EXPECT_TRUE(r.ran && r.exitCode == 0) << r.err.toStdString();
    QStringList hashes;
    // Header lines of framemd5 start with '#'. Each remaining line ends in the frame's hash after
    // its last comma, for example "0, 0, 0, 1, 9216, <hash>", where 64 × 48 × 3 = 9216 bytes of
    // rgb24.
    for (const QByteArray& line : r.out.split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

// The same of the project's stored frames (A,R,G,B → R,G,B).
QStringList projectHashes(FWTMovie& movie, int first = 1, int last = kFrames) {
    QStringList hashes;
    const std::vector<QByteArray> frames = fwtest::frameBytes(movie);
    for (int n = first; n <= last; ++n) {
        const QByteArray& argb = frames[size_t(n - 1)];
        QByteArray rgb;
        // Starting at i + 1 skips the A of each ARGB pixel. A 64 × 48 frame of 12288 bytes becomes
        // 9216 bytes of RGB.
        for (qsizetype i = 0; i < argb.size(); i += 4)
            rgb.append(argb.mid(i + 1, 3));
        hashes << fwtest::md5Hex(rgb);
    }
    return hashes;
}

class Export : public ::testing::Test {
protected:
    // Each test starts from a fresh project, Dance.mov, in its own artifacts folder: 64 × 48
    // pixels at 12 per second, holding 25 frames.
    void SetUp() override {
        folder = artifacts();
        ASSERT_EQ(
            doc.movie.createQTMovieWithSettings(fwtest::preset(kWidth, kHeight, kRate), folder + "/Dance.mov", false),
            0);
        // Frame n gets the colour colourFor(n) and a white column at x = (2n) mod 64. For example,
        // frame 5's column is at x = 10, so no two frames hash alike.
        for (int n = 1; n <= kFrames; ++n) {
            // Distinct, structured frames: a colour and a moving bar, so frames differ.
            imaging::Bitmap bitmap(kWidth, kHeight, imaging::PixelLayout::ARGB);
            const auto c = fwtest::colourFor(n);
            bitmap.fill({c[0], c[1], c[2], 255});
            for (int y = 0; y < kHeight; ++y) {
                // Row start plus four bytes per pixel. In ARGB, bytes 1 to 3 are R, G and B, so
                // setting them to 255 makes the pixel white and leaves alpha alone.
                uint8_t* pixel = bitmap.data() + y * bitmap.rowBytes() + ((n * 2) % kWidth) * 4;
                pixel[1] = pixel[2] = pixel[3] = 255;
            }
            // Each insertion goes through doc.edit, one frame per call.
            doc.edit([&] {
                ASSERT_EQ(doc.movie.insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, 1, false), 0);
            });
        }
        ASSERT_EQ(doc.movie.frameCount(), unsigned(kFrames));
    }
    // Resets the shared progress controller so that a progress sheet left over from one test, such
    // as the cancelled export, cannot affect the next.
    void TearDown() override { DXProgressController::resetSharedControllerForTesting(); }

    // Looks a setting up by ID in the "Export" settings file. The result is dereferenced directly,
    // so the ID must be one the file holds.
    static moviekit::ExportSetting named(const QString& id) {
        const auto file = moviekit::ExportSettingsFile::named(QStringLiteral("Export"));
        return *file->settingForID(id);
    }

    // Starts the export, then returns a copy of the outcome once the first callback has arrived.
    Outcome run(FWTExportController& controller, const QString& target) {
        Outcome outcome;
        controller.setDelegate(&outcome);
        controller.exportToFile(target);
        outcome.wait();
        return outcome;
    }

    fwtest::Document doc;
    QString folder;
};

TEST_F(Export, EveryNamedSettingWritesWhatItPromises) {
    // Maps each setting's encoder name to the codec_name that ffprobe reports. prores_ks is
    // reported as "prores".
    const std::map<QString, QString> codecOf{
        {"libx264", "h264"}, {"mpeg4", "mpeg4"}, {"mjpeg", "mjpeg"}, {"png", "png"}, {"prores_ks", "prores"}};
    const auto file = moviekit::ExportSettingsFile::named(QStringLiteral("Export"));
    ASSERT_TRUE(file);
    // The file must hold at least six settings. Each one must be installed and must produce a
    // movie with the project's size, frame count and duration.
    ASSERT_GE(file->settings().size(), 6u);
    for (const moviekit::ExportSetting& setting : file->settings()) {
        SCOPED_TRACE(setting.name.toStdString());
        ASSERT_TRUE(setting.isInstalled());
        FWTExportController controller(&doc.movie, nullptr, false, setting);
        // The target is named after the setting's ID and extension, so each setting writes its own
        // file into the shared folder.
        const QString target = folder + "/" + setting.settingID + "." + setting.extension;
        const Outcome outcome = run(controller, target);
        ASSERT_EQ(outcome.messages, QStringList{"finished"}) << outcome.error.localizedDescription().toStdString();
        EXPECT_EQ(outcome.path, target);

        const QJsonObject info = probe(target);
        const QJsonObject stream = info["streams"].toArray().first().toObject();
        ASSERT_TRUE(codecOf.count(setting.encoder));
        EXPECT_EQ(stream["codec_name"].toString(), codecOf.at(setting.encoder));
        EXPECT_EQ(stream["width"].toInt(), kWidth); // never scaled up, not even by "Fit"
        EXPECT_EQ(stream["height"].toInt(), kHeight);
        EXPECT_EQ(stream["nb_read_frames"].toString().toInt(), kFrames);
        // 25 / 12 ≈ 2.083 seconds.
        EXPECT_NEAR(info["format"].toObject()["duration"].toString().toDouble(), double(kFrames) / kRate, 0.01);
        if (setting.encoder == QLatin1String("png")) { // lossless: frame for frame the project's pictures
            EXPECT_EQ(frameHashes(target), projectHashes(doc.movie));
        }
        // Nothing left beside the result.
        EXPECT_EQ(QDir(folder).entryList({"." + QFileInfo(target).fileName() + "*"}, QDir::Hidden | QDir::Files),
                  QStringList());
    }
}

// A selection from 5 to 7 is inclusive, so three frames. With the selection flag set to true, the
// movie lasts 3 / 12 = 0.25 seconds and holds exactly frames 5, 6 and 7.
TEST_F(Export, SelectionOnlyExportsTheSelectedFrames) {
    doc.movie.setSelectionStart(5);
    doc.movie.setSelectionEnd(7);
    FWTExportController controller(&doc.movie, nullptr, true, named("com.draxo.Framewright.Export.PNG"));
    const QString target = folder + "/selection.mov";
    ASSERT_EQ(run(controller, target).messages, QStringList{"finished"});
    const QJsonObject info = probe(target);
    EXPECT_EQ(info["streams"].toArray().first().toObject()["nb_read_frames"].toString().toInt(), 3);
    EXPECT_NEAR(info["format"].toObject()["duration"].toString().toDouble(), 3.0 / kRate, 0.01);
    EXPECT_EQ(frameHashes(target), projectHashes(doc.movie, 5, 7));
}

// The target first holds plain text. Neither a failing encoder nor a cancelled export may touch
// it; only a later successful export may replace it.
TEST_F(Export, FailedOrCancelledExportLeavesTheTargetAsItWas) {
    const QString target = folder + "/keep.mov";
    const QByteArray original("an older export that must survive");
    writeFile(target, original);
    auto contents = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // An encoder this machine lacks.
    moviekit::ExportSetting broken = named("com.draxo.Framewright.Export.PNG");
    // The PNG setting with an encoder name that no encoder has, so the export fails while it runs.
    broken.encoder = QStringLiteral("no-such-encoder");
    {
        FWTExportController controller(&doc.movie, nullptr, false, broken);
        const Outcome outcome = run(controller, target);
        EXPECT_EQ(outcome.messages, QStringList{"failed"});
        EXPECT_EQ(outcome.error.domain(), FWTExportController::ErrorDomain);
        EXPECT_FALSE(outcome.error.localizedDescription().isEmpty());
    }
    EXPECT_EQ(contents(), original);
    // The progress sheet's Cancel.
    {
        // exportToFile returns with the progress sheet already showing, so the export is still
        // running when Cancel is pressed.
        FWTExportController controller(&doc.movie, nullptr, false, named("com.draxo.Framewright.Export.H264"));
        Outcome outcome;
        controller.setDelegate(&outcome);
        controller.exportToFile(target);
        EXPECT_TRUE(DXProgressController::sharedController()->isProgressVisible());
        // A cancel from the progress sheet comes back through the file-failure callback with code
        // -128, not through exportControllerDidCancelExport.
        DXProgressController::sharedController()->progressCancel();
        outcome.wait();
        EXPECT_EQ(outcome.messages, QStringList{"failed"});
        EXPECT_EQ(outcome.error.code(), -128);
        EXPECT_FALSE(DXProgressController::sharedController()->isProgressVisible());
    }
    EXPECT_EQ(contents(), original);
    // Among the folder's entries containing "keep", including hidden ones, only the original file
    // is left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot).filter("keep"),
              QStringList{"keep.mov"});
    // A good export then replaces it.
    FWTExportController controller(&doc.movie, nullptr, false, named("com.draxo.Framewright.Export.PNG"));
    ASSERT_EQ(run(controller, target).messages, QStringList{"finished"});
    EXPECT_NE(contents(), original);
    // Reading back 25 decoded frames shows that the text file was replaced by the movie.
    EXPECT_EQ(frameHashes(target).size(), kFrames);
}

TEST_F(Export, ExportIntoTheTemporaryFolderKeepsTheResult) {
    // Where the result was once staged, and so deleted again.
    const QString target =
        QDir::temp().filePath(QStringLiteral("fw-export-%1.mov").arg(QCoreApplication::applicationPid()));
    FWTExportController controller(&doc.movie, nullptr, false, named("com.draxo.Framewright.Export.PNG"));
    ASSERT_EQ(run(controller, target).messages, QStringList{"finished"});
    EXPECT_EQ(frameHashes(target).size(), kFrames);
    QFile::remove(target);
}

// exportToFolder names the result after the project plus " Export " and the first free number.
// With "Dance Export 1.mov" taken, it must pick 2.
TEST_F(Export, FolderRoadTakesTheFirstFreeName) {
    const QString out = folder + "/out";
    QDir(out).removeRecursively(); // a fresh folder: only "1" is taken
    QDir().mkpath(out);
    writeFile(out + "/Dance Export 1.mov", "taken");
    FWTExportController controller(&doc.movie, nullptr, false, named("com.draxo.Framewright.Export.MPEG4"));
    Outcome outcome;
    controller.setDelegate(&outcome);
    controller.exportToFolder(out);
    outcome.wait();
    EXPECT_EQ(outcome.messages, QStringList{"finished"});
    EXPECT_EQ(outcome.path, out + "/Dance Export 2.mov");
    EXPECT_EQ(probe(outcome.path)["streams"].toArray().first().toObject()["codec_name"].toString(), "mpeg4");

    // A folder that cannot be made.
    writeFile(folder + "/plain-file", "x");
    Outcome refused;
    controller.setDelegate(&refused);
    // The folder cannot be created because its parent is a plain file. The messages are checked
    // without calling wait, so this failure must be reported before exportToFolder returns.
    controller.exportToFolder(folder + "/plain-file/sub");
    EXPECT_EQ(refused.messages, QStringList{"folderFailed"});
    EXPECT_EQ(refused.path, folder + "/plain-file/sub");
}

TEST_F(Export, SettingWithoutExtensionWritesAFolderPutInPlaceWhole) {
    moviekit::ExportSetting folderSetting = named("com.draxo.Framewright.Export.PNG");
    folderSetting.extension.clear();
    const QString target = folder + "/Frames";
    QDir().mkpath(target);
    writeFile(target + "/old.txt", "older export");
    FWTExportController controller(&doc.movie, nullptr, false, folderSetting);
    ASSERT_EQ(run(controller, target).messages, QStringList{"finished"});
    EXPECT_FALSE(QFile::exists(target + "/old.txt"));
    // The movie inside the new folder carries the folder's name.
    EXPECT_EQ(frameHashes(target + "/Frames").size(), kFrames);
    EXPECT_EQ(QDir(folder).entryList({".Frames*"}, QDir::Hidden | QDir::AllEntries), QStringList());
}

// Pop-up layout: a disabled "Framewright" header at 0, the n settings at 1 to n, a separator at n
// + 1, a disabled "QuickTime" header at n + 2, then the m formats. With n = 6 and m = 4, that is
// 13 items, and the first format sits at 9.
TEST_F(Export, PopUpListsSettingsThenFormatsAndChoosesByIndex) {
    FWTExportController controller(&doc.movie, nullptr, false);
    controller.accessoryView();
    QComboBox* popUp = controller.exportersPopUpButton();
    const int n = int(controller.exportSettings().size());
    const int m = int(controller.exportComponents().size());
    ASSERT_GE(n, 6);
    ASSERT_GT(m, 0);
    ASSERT_EQ(popUp->count(), n + 3 + m);
    auto* model = qobject_cast<QStandardItemModel*>(popUp->model());
    EXPECT_EQ(popUp->itemText(0), "Framewright");
    EXPECT_FALSE(model->item(0)->isEnabled());
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(popUp->itemText(i), controller.exportSettings()[size_t(i - 1)].name);
        EXPECT_TRUE(model->item(i)->isEnabled());
    }
    // Each neighbouring pair of setting names is compared case-insensitively.
    for (int i = 2; i <= n; ++i) // sorted by name
        EXPECT_LE(popUp->itemText(i - 1).compare(popUp->itemText(i), Qt::CaseInsensitive), 0);
    EXPECT_EQ(popUp->itemText(n + 2), "QuickTime");
    EXPECT_FALSE(model->item(n + 2)->isEnabled());

    // No preset setting: the first. Then a setting, the separator and the header keep it.
    ASSERT_TRUE(controller.selectedExportSetting());
    EXPECT_EQ(controller.selectedExportSetting()->name, controller.exportSettings()[0].name);
    // Pop-up index 3 is the third setting, because index 0 is the header.
    controller.selectExporter(3);
    EXPECT_EQ(controller.selectedExportSetting()->name, controller.exportSettings()[2].name);
    // Choosing the separator at n + 1 or the header at n + 2 leaves the previous setting selected.
    // Customize stays disabled while a named setting is selected.
    controller.selectExporter(n + 1);
    EXPECT_EQ(controller.selectedExportSetting()->name, controller.exportSettings()[2].name);
    controller.selectExporter(n + 2);
    EXPECT_EQ(controller.selectedExportSetting()->name, controller.exportSettings()[2].name);
    EXPECT_FALSE(controller.customizeExporterButton()->isEnabled());

    // A format: a temporary setting for it, which the Customize dialog tailors and which exports.
    int matroska = -1;
    // Searches the formats for the one whose subtype is "matroska"; if several match, the last one
    // wins.
    for (int j = 0; j < m; ++j)
        if (controller.exportComponents()[j].toMap().value(DXQuickTimeComponentSubType) == "matroska")
            matroska = j;
    ASSERT_GE(matroska, 0);
    // Format j sits at pop-up index n + 3 + j.
    controller.selectExporter(n + 3 + matroska);
    const moviekit::ExportSetting temporary = *controller.selectedExportSetting();
    EXPECT_EQ(temporary.name, FWTExportController::TemporarySettingName);
    EXPECT_EQ(temporary.settingID, FWTExportController::TemporarySettingID);
    // A chosen format yields a temporary setting whose component type is "spit" and whose muxer is
    // the format's subtype.
    EXPECT_EQ(temporary.componentType, "spit");
    EXPECT_EQ(temporary.muxer, "matroska");
    EXPECT_TRUE(controller.customizeExporterButton()->isEnabled());
    FWTExportComponentDialog dialog(temporary);
    ASSERT_GE(dialog.encoderPopUp()->findText("mpeg4"), 0);
    dialog.encoderPopUp()->setCurrentText("mpeg4");
    // The options field takes key=value words; "junk" has no '=' and is dropped, leaving {b: 2M,
    // g: 5}.
    dialog.optionsField()->setText("b=2M g=5 junk");
    const moviekit::ExportSetting tailored = dialog.setting();
    EXPECT_EQ(tailored.encoder, "mpeg4");
    EXPECT_EQ(tailored.encoderOptions, (QVariantMap{{"b", "2M"}, {"g", "5"}}));
    // The tailored setting is exported through a controller of its own to show that it produces a
    // working movie.
    FWTExportController exporter(&doc.movie, nullptr, false, tailored);
    const QString target = folder + "/tailored.mkv";
    ASSERT_EQ(run(exporter, target).messages, QStringList{"finished"});
    const QJsonObject stream = probe(target)["streams"].toArray().first().toObject();
    EXPECT_EQ(stream["codec_name"].toString(), "mpeg4");
    EXPECT_EQ(stream["nb_read_frames"].toString().toInt(), kFrames);
}

TEST_F(Export, PresetsSettingIsPreselected) {
    struct Case {
        QString id;
        // Each case stores an export setting ID in the movie's preset before the controller is
        // built. The pop-up and the selected setting must both show the expected name; an unknown
        // ID falls back to the first setting.
        QString expected; // empty: the first setting
    };
    const Case cases[] = {{"com.draxo.Framewright.Export.PNG", "PNG movie (lossless)"},
                          {"com.draxo.Framewright.Export.Default", "H.264 movie"}, // a sequence
                          {"com.example.unknown", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // Stored under FWTDocumentSettingExportSettingID, where the controller looks when it
        // chooses its initial setting.
        doc.movie.usedMoviePreset()->setObject(c.id, FWTDocumentSettingExportSettingID);
        FWTExportController controller(&doc.movie, nullptr, false);
        controller.accessoryView();
        const QString expected = c.expected.isEmpty() ? controller.exportSettings()[0].name : c.expected;
        EXPECT_EQ(controller.selectedExportSetting()->name, expected);
        EXPECT_EQ(controller.exportersPopUpButton()->currentText(), expected);
    }
}

TEST_F(Export, SavePanelProposesTheNameAndExportsOrCancels) {
    // The first pass rejects the panel and expects "cancelled"; the second accepts it and expects
    // a finished movie.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        FWTExportController controller(&doc.movie, nullptr, false);
        Outcome outcome;
        controller.setDelegate(&outcome);
        controller.openExportPanel();
        QFileDialog* panel = controller.exportPanel();
        ASSERT_TRUE(panel);
        // One pass of the event loop before reading the panel's proposed file, which is named
        // after the project plus " Export".
        QCoreApplication::processEvents();
        ASSERT_FALSE(panel->selectedFiles().isEmpty());
        EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).completeBaseName(), "Dance Export");
        EXPECT_TRUE(controller.accessoryView()->isVisibleTo(panel));
        if (accept) {
            // Pick the PNG setting, then accept: the panel's file takes the setting's extension.
            const int png = controller.exportersPopUpButton()->findText("PNG movie (lossless)");
            controller.exportersPopUpButton()->setCurrentIndex(png);
            controller.selectExporter(png);
            panel->grab().save(artifacts() + "/export-panel.png");
            // Typed into the name field, as the user does (an older result would ask first).
            QFile::remove(folder + "/From Panel.mov");
            panel->setDirectory(folder);
            auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(nameField);
            nameField->setText(QStringLiteral("From Panel"));
            // Accept is invoked as a slot, as the panel's own button would trigger it.
            QMetaObject::invokeMethod(panel, "accept");
        } else {
            panel->reject();
        }
        outcome.wait();
        EXPECT_EQ(outcome.messages, QStringList{accept ? "finished" : "cancelled"});
        if (accept) {
            // The typed name gains the setting's .mov extension, and the frames match the
            // project's pictures one for one.
            EXPECT_EQ(outcome.path, folder + "/From Panel.mov");
            EXPECT_EQ(frameHashes(outcome.path), projectHashes(doc.movie));
        }
    }
}

} // namespace
