// The project file: a whole session (create, capture, edit, undo, markers, save, reopen), Save
// As, closing, damaged and older files, and checks by independent readers.
#include "FWTMovieTestSupport.h"

#include "FWTMarkerController.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTrack.h"

#include "DXUQuickTimeMovie.h"
#include "ImageDescription.h"
#include "KeyedArchive.h"
#include "Matrix.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

using namespace fwtest;

namespace {

// Runs the Python reader on the saved file and parses its standard output as one JSON object. If
// python3 could not be started, it answers an empty object, so the caller's isEmpty assertion
// fails instead of checking missing keys. A non-zero exit is reported together with the reader's
// standard error.
QJsonObject verifyWithPython(const QString& path) {
    const ToolResult r =
        runTool(QStringLiteral("python3"), {QStringLiteral(FW_MODEL_TEST_SCRIPTS "/verify_project.py"), path});
    if (!r.ran)
        return {};
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

// Scans the report's "tracks" array in order and answers the first track whose "id" matches. It
// answers an empty object when none matches, which the stored-track check uses to flag an id with
// no track header in the file.
QJsonObject trackWithId(const QJsonObject& report, int id) {
    for (const QJsonValue& t : report.value("tracks").toArray())
        if (t.toObject().value("id").toInt() == id)
            return t.toObject();
    return {};
}

// Builds the sequence the session test uses and answers the expected frame bytes in order.
std::vector<QByteArray> runSession(Document& doc, FWTMarkerController& markers) {
    // Each step that should be undoable runs inside doc.edit, and the undo and redo checks below
    // rely on the last such step being the one they undo.
    FWTMovie& m = doc.movie;
    // 20 frames, every fifth shown three times.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(doc.capture(i, i % 5 == 0 ? 3 : 1), 0);
    // Frames 0, 5, 10 and 15 are shown three times and the other 16 once each, so the track holds
    // 16 + 4 × 3 = 28 frames.
    EXPECT_EQ(m.frameCount(), 28u);
    doc.edit([&] { m.theCaptureTrack()->removeSelectionAtFrame(2, 3); });
    doc.edit([&] { EXPECT_TRUE(m.theCaptureTrack()->moveFramesStarting(1, 2, 10, false)); });
    doc.edit([&] {
        m.setSelectionStart(12);
        m.setSelectionEnd(16);
        EXPECT_EQ(m.theCaptureTrack()->reverseFramesInSelection(), 0);
    });
    // Snapshot taken before the removal: undoing it must restore exactly these bytes, both the
    // first time and again after a redo followed by a second undo.
    const std::vector<QByteArray> beforeUndo = frameBytes(m);
    doc.edit([&] { m.theCaptureTrack()->removeSelectionAtFrame(1, 1); });
    doc.undo.undo();
    EXPECT_EQ(frameBytes(m), beforeUndo);
    doc.undo.redo();
    doc.undo.undo();
    EXPECT_EQ(frameBytes(m), beforeUndo);

    // Frame rate and time unit are set before the markers are added, and the reopened file must
    // report both: 12 frames per second and frames as the time unit.
    m.setMovieFrameRate(12);
    m.setIsTimeUnitFrames(true);
    doc.edit([&] {
        // The first marker keeps the sheet's content unchanged, while the second marker, at frame
        // 20, gets text. The report therefore expects two marker objects.
        markers.addMarkerAtFrame(3);
        EXPECT_TRUE(markers.closeEditMarkerSheet(markers.sheetContent()));
    });
    doc.edit([&] {
        markers.addMarkerAtFrame(20);
        QVariantMap content = markers.sheetContent();
        content.insert(FWTMarkerTextKey, QStringLiteral("Walk cycle"));
        EXPECT_TRUE(markers.closeEditMarkerSheet(content));
    });
    // These are the frames after every edit, in order, and the reopened file and the independent
    // readers must match them.
    return frameBytes(m);
}

} // namespace

TEST(ProjectFile, ASessionSurvivesSavingAndReopening) {
    const QString path = artifacts() + "/session.mov";
    std::vector<QByteArray> expected;
    QVariantMap savedMarkers;
    int captureId = 0;
    int imageId = 0;
    {
        Document doc;
        // The controller is attached to the movie so that marker edits made through it land in the
        // movie's markers, which are compared after reopening.
        FWTMarkerController markers(&doc.movie);
        doc.movie.setMarkerController(&markers);
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(640, 480, 12), path, false), 0);
        expected = runSession(doc, markers);
        ASSERT_EQ(doc.movie.markerForFrameAtIndex(20).value(FWTMarkerTextKey).toString(), QStringLiteral("Walk cycle"));

        // A background picture makes a second track in the file.
        const QString png = artifacts() + "/background.png";
        QImage picture(32, 24, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(png));
        // The import runs as an undoable edit and must leave a selected background track, whose id
        // is compared after reopening.
        doc.edit([&] { EXPECT_EQ(doc.movie.importMediaFromFilePath(png, 1, false, true), 0); });
        ASSERT_NE(doc.movie.selectedBackgroundTrack(), nullptr);
        imageId = doc.movie.selectedBackgroundTrack()->trackId();
        captureId = doc.movie.theCaptureTrack()->trackId();

        // The save happens after the import, so both tracks and the markers are in the file;
        // savedMarkers is read after the save for the same reason.
        ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
        savedMarkers = doc.movie.markers();
    }
    // A saved project stays after closing; its hidden link goes.
    ASSERT_TRUE(QFileInfo::exists(path));

    Document reopened;
    ASSERT_EQ(reopened.movie.openDocumentAtFilePath(path), 0);
    FWTMovie& m = reopened.movie;
    EXPECT_EQ(m.movieWidth(), 640u);
    EXPECT_EQ(m.movieHeight(), 480u);
    EXPECT_EQ(m.movieFrameRate(), 12u);
    EXPECT_EQ(m.frameCount(), unsigned(expected.size()));
    EXPECT_EQ(m.frameView(), int(expected.size()));
    EXPECT_EQ(frameBytes(m), expected);
    EXPECT_EQ(m.markers(), savedMarkers);
    EXPECT_TRUE(m.isTimeUnitFrames());
    // Only the capture and image tracks are counted here, even though the reader below also finds
    // a time-code track in the file.
    ASSERT_EQ(m.trackArray().size(), 2u);
    EXPECT_EQ(m.theCaptureTrack()->trackId(), captureId);
    ASSERT_NE(m.selectedBackgroundTrack(), nullptr);
    EXPECT_EQ(m.selectedBackgroundTrack()->trackId(), imageId);
    EXPECT_EQ(m.selectedBackgroundTrack()->trackRole(), uint32_t(FWTMovieTrack::ImageTrackRole));

    // Independent readers.
    const QJsonObject report = verifyWithPython(path);
    ASSERT_FALSE(report.isEmpty());
    // At 12 frames per second a time scale of 1200 gives 100 units per frame, which is the
    // per-frame duration the Save As tests count on.
    EXPECT_EQ(report.value("movie_time_scale").toInt(), 1200);
    EXPECT_EQ(report.value("software").toString(), QStringLiteral("Draxo Framewright"));
    EXPECT_EQ(report.value("dxab").toInt(), report.value("dxaa_length").toInt());
    const QJsonObject capture = trackWithId(report, captureId);
    EXPECT_TRUE(capture.value("enabled").toBool());
    EXPECT_EQ(capture.value("layer").toInt(), 22);
    EXPECT_EQ(capture.value("media_time_scale").toInt(), 1200);
    EXPECT_EQ(capture.value("format").toString(), QStringLiteral("raw "));
    // The sample description is 86 bytes plus a 12-byte 'rowb' extension: 4 bytes of size, 4 of
    // type and a 4-byte value.
    EXPECT_EQ(capture.value("stsd_size").toInt(), 86 + 12);
    const QJsonObject desc = capture.value("desc").toObject();
    EXPECT_EQ(desc.value("version").toInt(), 2);
    EXPECT_EQ(desc.value("spatial_quality").toInt(), 1024);
    // One ARGB frame at 640 × 480 × 4 bytes is 1,228,800 bytes.
    EXPECT_EQ(desc.value("data_size").toInt(), 640 * 480 * 4);
    EXPECT_EQ(desc.value("depth").toInt(), 32);
    // A value of -1 is the QuickTime convention for a description with no colour table.
    EXPECT_EQ(desc.value("ctab").toInt(), -1);
    // 0x00000a00 is 2560, the bytes per row: 640 pixels × 4.
    EXPECT_EQ(capture.value("extensions").toObject().value("rowb").toString(), QStringLiteral("00000a00"));
    // The reader's per-sample hashes must equal the model's frames one for one and in the same
    // order, so repeated frames appear once per showing.
    QStringList expectedMd5;
    for (const QByteArray& frame : expected)
        expectedMd5 << md5Hex(frame);
    QStringList fileMd5;
    for (const QJsonValue& v : capture.value("frame_md5").toArray())
        fileMd5 << v.toString();
    EXPECT_EQ(fileMd5, expectedMd5);
    // The file must hold a time-code track, and that track must be disabled.
    bool sawTimeCode = false;
    for (const QJsonValue& t : report.value("tracks").toArray())
        if (t.toObject().value("handler").toString() == QStringLiteral("tmcd")) {
            sawTimeCode = true;
            EXPECT_FALSE(t.toObject().value("enabled").toBool());
        }
    EXPECT_TRUE(sawTimeCode);

    // The reader decodes the settings archive itself, so keys are matched exactly as the file
    // stores them, including "Colum Keys" and "Track enabeld".
    const QJsonObject settings = report.value("settings").toObject();
    EXPECT_EQ(settings.value("Movie Setting").toObject().value("Width").toInt(), 640);
    EXPECT_EQ(settings.value("Markers Data").toObject().value("Marker Objects").toArray().size(), 2);
    EXPECT_EQ(settings.value("Markers Data").toObject().value("Colum Keys").toArray().size(), 5);
    QList<int> storedIds;
    // Every track listed in the settings must have a matching track header in the file and an
    // enabled flag, but no "Child Track Object" entry.
    for (const QJsonValue& t : settings.value("Track Dictionarys").toArray()) {
        const int id = t.toObject().value("Track ID").toInt();
        storedIds << id;
        EXPECT_FALSE(trackWithId(report, id).isEmpty()) << "no tkhd for stored track " << id;
        EXPECT_TRUE(t.toObject().contains("Track enabeld"));
        EXPECT_FALSE(t.toObject().contains("Child Track Object"));
    }
    // The stored order is the capture track first, then the image track.
    EXPECT_EQ(storedIds, (QList<int>{captureId, imageId}));
}

TEST(ProjectFile, FFmpegReadsTheFramesInModelOrder) {
    const QString path = artifacts() + "/ffmpeg.mov";
    std::vector<QByteArray> expected;
    {
        Document doc;
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12), path, false), 0);
        // Five frames shown once and frame 2 shown three times give 8 frames before the move.
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(doc.capture(i, i == 2 ? 3 : 1), 0);
        doc.edit([&] { doc.movie.theCaptureTrack()->moveFramesStarting(1, 1, 5, false); });
        // The expected frames are taken after the move, so FFmpeg has to read the samples in the
        // model's current order rather than capture order.
        expected = frameBytes(doc.movie);
        ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    }
    const ToolResult probe =
        runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_tag_string,pix_fmt,nb_read_frames", "-of", "json", path});
    ASSERT_TRUE(probe.ran) << "ffprobe is not installed: scripts/install-deps installs it";
    const QJsonObject stream = QJsonDocument::fromJson(probe.out).object().value("streams").toArray().at(0).toObject();
    EXPECT_EQ(stream.value("codec_tag_string").toString(), QStringLiteral("raw "));
    EXPECT_EQ(stream.value("pix_fmt").toString(), QStringLiteral("argb"));
    // ffprobe reports nb_read_frames as a string, hence the conversion through toString before
    // comparing it with the frame count.
    EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), int(expected.size()));

    // Asking for -pix_fmt argb makes FFmpeg hash the same byte layout the model stores, so its
    // hashes can be compared with md5Hex of the model's frames.
    const ToolResult md5 =
        runTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-pix_fmt", "argb", "-f", "framemd5", "-"});
    ASSERT_TRUE(md5.ran);
    QStringList hashes;
    // In framemd5 output, lines starting with '#' are headers, and the hash is the last
    // comma-separated field of each frame line.
    for (const QByteArray& line : md5.out.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            hashes << QString::fromLatin1(line.split(',').last().trimmed());
    QStringList want;
    for (const QByteArray& frame : expected)
        want << md5Hex(frame);
    EXPECT_EQ(hashes, want);
}

TEST(ProjectFile, SaveAsKeepsTrackIdsAndMovesTheDocument) {
    const QString first = artifacts() + "/first.mov";
    const QString second = artifacts() + "/second.mov";
    Document doc;
    // The 1.5 pixel aspect ratio is given at creation, and the reopened copy must report it too.
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12, {{FWTDocumentSettingPixelAspectRatio, 1.5}}),
                                                  first, false),
              0);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(doc.capture(i), 0);
    const int captureId = doc.movie.theCaptureTrack()->trackId();
    const auto frames = frameBytes(doc.movie);
    // There must be something to undo before Save As so that the check after it shows the history
    // was cleared.
    ASSERT_TRUE(doc.undo.canUndo());

    ASSERT_EQ(doc.movie.saveMovieFileAtPath(second), 0);
    EXPECT_FALSE(doc.undo.canUndo()); // no step may refer to the old movie
    EXPECT_EQ(doc.movie.movieFilePath(), QFileInfo(second).absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(first)) << "a never-saved project at another path goes";
    EXPECT_EQ(doc.movie.theCaptureTrack()->trackId(), captureId);
    EXPECT_EQ(frameBytes(doc.movie), frames);
    EXPECT_TRUE(doc.movie.theMovie()->matrix().isIdentity()) << "the display state comes back";

    // The document goes on working on the new file.
    ASSERT_EQ(doc.capture(9), 0);
    ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    auto stored = moviekit::Movie::openFile(second, moviekit::Movie::Permission::ReadOnly, nullptr);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->trackByID(uint32_t(captureId)), nullptr);
    EXPECT_EQ(stored->trackByID(uint32_t(captureId))->duration(), 500);

    Document reopened;
    ASSERT_EQ(reopened.movie.openDocumentAtFilePath(second), 0);
    EXPECT_EQ(reopened.movie.theCaptureTrack()->trackId(), captureId);
    EXPECT_DOUBLE_EQ(reopened.movie.moviePixelAspectRatio(), 1.5);
}

TEST(ProjectFile, AFailedSaveAsKeepsTheProjectOpenOnItsFile) {
    const QString path = artifacts() + "/kept.mov";
    Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12), path, false), 0);
    ASSERT_EQ(doc.capture(1), 0);
    ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    // The saved bytes are kept so the test can show that a failed Save As leaves them untouched.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // The target's folder does not exist: the copy cannot be moved there.
    const int16_t result = doc.movie.saveMovieFileAtPath(artifacts() + "/missing/folder/copy.mov");
    // The failed Save As must answer 1014 and leave the project's storage and undo history in
    // place.
    EXPECT_EQ(result, 1014);
    EXPECT_TRUE(doc.movie.hasMovieStorage());
    EXPECT_TRUE(doc.undo.canUndo());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // What was saved stays as it was; the file only grows (the new time-code sample is
    // appended as every write appends).
    EXPECT_EQ(f.readAll().left(before.size()), before);
    auto saved = moviekit::Movie::openFile(path, moviekit::Movie::Permission::ReadOnly, nullptr);
    ASSERT_TRUE(saved);
    // One saved frame at 100 units each gives a duration of 100.
    EXPECT_EQ(saved->trackByID(uint32_t(doc.movie.theCaptureTrack()->trackId()))->duration(), 100);
    // Capturing and saving must still work on the original file, bringing the count to 2 frames.
    ASSERT_EQ(doc.capture(2), 0);
    EXPECT_EQ(doc.movie.updateMovieStorage(), 0);
    EXPECT_EQ(doc.movie.frameCount(), 2u);
}

TEST(ProjectFile, SaveAsOntoItsOwnPathReplacesTheFileInOneStep) {
    const QString path = artifacts() + "/same.mov";
    Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12), path, false), 0);
    ASSERT_EQ(doc.capture(1), 0);
    ASSERT_EQ(doc.movie.saveMovieFileAtPath(path), 0);
    // After a successful Save As onto its own path, the project is no longer marked for deletion,
    // so closing it keeps the file.
    EXPECT_FALSE(doc.movie.deleteProjectFileOnClose());
    doc.movie.closeDocument();
    ASSERT_TRUE(QFileInfo::exists(path));
    Document reopened;
    ASSERT_EQ(reopened.movie.openDocumentAtFilePath(path), 0);
    EXPECT_EQ(reopened.movie.frameCount(), 1u);
}

TEST(ProjectFile, ClosingANeverSavedProjectDeletesItAndItsLink) {
    const QString path = artifacts() + "/unsaved.mov";
    QString link;
    {
        Document doc;
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12), path, false), 0);
        link = doc.movie.movieFilePath();
        // The test accepts either layout: a hidden link file with the real path kept aside, or the
        // project stored directly at its path.
        if (doc.movie.usesHardLink()) {
            EXPECT_TRUE(QFileInfo(link).fileName().startsWith(".fwtLink_"));
            EXPECT_EQ(doc.movie.preservedOriginalFileName(), path);
            EXPECT_TRUE(doc.movie.movieFileName().isEmpty());
        } else {
            // No folder of this volume takes a hard link: the project lives at its path.
            EXPECT_EQ(doc.movie.movieFileName(), QStringLiteral("unsaved.mov"));
        }
        EXPECT_TRUE(QFileInfo::exists(link));
    }
    // Leaving the scope closes the never-saved document, which must remove both the requested path
    // and the file actually used.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(link));
}

// A copy of the file taken while the project is open is what a killed program leaves behind
// (its writes are in the file, nothing more happens): it opens with the frames of the last save.
TEST(ProjectFile, AProjectLeftByAKilledProgramOpensWithItsLastSave) {
    const QString path = artifacts() + "/killed.mov";
    Document doc;
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(16, 12, 12), path, false), 0);
    const QString file = doc.movie.movieFilePath();
    struct Moment {
        const char* name;
        std::vector<QByteArray> saved;
    };
    std::vector<Moment> moments;
    // QFile::copy does not overwrite an existing file, so any copy left by an earlier run is
    // removed first.
    const auto keep = [&](const char* name) {
        const QString copy = artifacts() + "/" + name + ".mov";
        QFile::remove(copy);
        return QFile::copy(file, copy);
    };
    // Never saved: the new project, empty, rather than a file refused for want of a video track.
    EXPECT_EQ(doc.capture(1), 0);
    EXPECT_EQ(doc.capture(2), 0);
    // Two frames are captured but never saved, so this copy must reopen as an empty project with
    // no frames.
    ASSERT_TRUE(keep("killed-before-the-first-save"));
    moments.push_back({"killed-before-the-first-save", {}});
    ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    const std::vector<QByteArray> saved = frameBytes(doc.movie);
    // Frame 3 is captured after the save, so this copy must reopen with only the two saved frames.
    EXPECT_EQ(doc.capture(3), 0);
    ASSERT_TRUE(keep("killed-while-capturing"));
    moments.push_back({"killed-while-capturing", saved});
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const QString copy = artifacts() + "/" + moment.name + ".mov";
        Document reopened;
        ASSERT_EQ(reopened.movie.openDocumentAtFilePath(copy), 0);
        EXPECT_EQ(reopened.movie.movieWidth(), 16u);
        EXPECT_EQ(frameBytes(reopened.movie), moment.saved);
        // It goes on from there.
        EXPECT_EQ(reopened.capture(4), 0);
        EXPECT_EQ(reopened.movie.updateMovieStorage(), 0);
        // Each reopened copy gains exactly one frame: 0 + 1 for the first copy and 2 + 1 for the
        // second.
        EXPECT_EQ(reopened.movie.frameCount(), moment.saved.size() + 1);
    }
}

TEST(ProjectFile, OtherKeysOfTheSettingsSurviveASave) {
    const QString path = artifacts() + "/keys.mov";
    {
        Document doc;
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12), path, false), 0);
        // A key the model does not use is written in the first session. The second session opens,
        // captures and saves, and the third checks the key is still there.
        doc.movie.movieStateSettingsDict().insert(QStringLiteral("Some Future Key"), QVariantList{1, "two"});
        ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    }
    {
        Document doc;
        ASSERT_EQ(doc.movie.openDocumentAtFilePath(path), 0);
        ASSERT_EQ(doc.capture(1), 0);
        ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    }
    Document doc;
    ASSERT_EQ(doc.movie.openDocumentAtFilePath(path), 0);
    EXPECT_EQ(doc.movie.movieStateSettingsDict().value(QStringLiteral("Some Future Key")),
              QVariant(QVariantList{1, "two"}));
}

namespace {

// Rewrites the user data of a saved project, as a damaged or foreign file would hold it.
void rewriteUserData(const QString& path, const std::function<void(moviekit::UserData&)>& change) {
    // Opens the file read-write, lets the caller change its user data and saves it. A failed
    // assertion here returns early, skipping the change.
    moviekit::ResultCode error = 0;
    auto movie = moviekit::Movie::openFile(path, moviekit::Movie::Permission::ReadWrite, &error);
    ASSERT_TRUE(movie) << error;
    change(movie->userData());
    ASSERT_EQ(movie->save(), 0);
}

// Builds a one-frame saved project at the given path. It uses EXPECT rather than ASSERT because
// gtest's ASSERT macros need a function that returns void.
QString savedProject(const char* name) {
    const QString path = artifacts() + "/" + name;
    Document doc;
    EXPECT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12), path, false), 0);
    EXPECT_EQ(doc.capture(1), 0);
    EXPECT_EQ(doc.movie.updateMovieStorage(), 0);
    return path;
}

// Answers the 4 bytes of v in big-endian order, the form the length items are written in.
QByteArray be32(int32_t v) {
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

} // namespace

TEST(ProjectFile, DamagedSettingsAreRefusedWithoutLosingTheFile) {
    struct Case {
        const char* name;
        std::function<void(moviekit::UserData&)> change;
    } cases[] = {
        {"garbage", [](moviekit::UserData& u) { u.setItem(FWTUserDataType::Settings, 1, "not an archive"); }},
        {"length beyond the item",
         [](moviekit::UserData& u) {
             QByteArray data;
             u.item(FWTUserDataType::Settings, 1, &data);
             // The length item claims 4096 bytes more than the settings item actually holds.
             u.setItem(FWTUserDataType::SettingsLength, 1, be32(int32_t(data.size()) + 4096));
         }},
        {"classes by name",
         [](moviekit::UserData& u) {
             // An archive naming a class outside the plain property-list ones.
             const QByteArray bytes = platform::KeyedArchive::archivedData(QVariantMap{{"a", 1}});
             QByteArray evil = bytes;
             const int at = evil.indexOf("NSDictionary");
             ASSERT_GE(at, 0);
             // Both class names are 12 characters long, so the archive keeps its size. The length
             // item is rewritten to match, leaving the class name as the only fault.
             evil.replace(at, 12, "NSURLSession");
             u.setItem(FWTUserDataType::Settings, 1, evil);
             u.setItem(FWTUserDataType::SettingsLength, 1, be32(int32_t(evil.size())));
         }},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh saved project at the same path, so one case's damage
        // never carries into the next.
        const QString path = savedProject("damaged.mov");
        rewriteUserData(path, c.change);
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        Document doc;
        // A refused open must answer 1000, leave no movie and no finished init, and must not write
        // to the file.
        EXPECT_EQ(doc.movie.openDocumentAtFilePath(path), 1000) << c.name;
        EXPECT_EQ(doc.movie.theMovie(), nullptr) << c.name;
        EXPECT_FALSE(doc.movie.isInitFinished()) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << c.name << ": the file is not touched";
    }
}

TEST(ProjectFile, ANewerBuildsProjectOpensOnlyWhenTheUserAgrees) {
    const QString path = savedProject("newer.mov");
    rewriteUserData(path, [](moviekit::UserData& u) {
        // The dictionary helpers work on a movie, so the user data is copied into a scratch movie,
        // changed there and copied back.
        auto movie = moviekit::Movie::newMovie();
        movie->userData() = u;
        auto settings = DXUQuickTimeMovie::getMovieUserDictionaryForKey(FWTUserDataType::Settings, movie.get());
        ASSERT_TRUE(settings);
        // The version is set to 2^40, far above any version this build writes, so the open asks
        // the user.
        settings->insert(FWTSettingsApplicationVersionKey, qint64(1) << 40);
        DXUQuickTimeMovie::setMovieUserDictionary(*settings, FWTUserDataType::Settings, movie.get());
        u = movie->userData();
    });
    {
        Document doc;
        // Without the user's agreement the open answers 1000 after asking exactly once. The second
        // attempt agrees and opens the one saved frame.
        EXPECT_EQ(doc.movie.openDocumentAtFilePath(path), 1000);
        EXPECT_EQ(doc.window.newerQuestions, 1);
    }
    Document doc;
    doc.window.answerOpenNewer = true;
    EXPECT_EQ(doc.movie.openDocumentAtFilePath(path), 0);
    EXPECT_EQ(doc.movie.frameCount(), 1u);
}

TEST(ProjectFile, OlderLayoutIsReadWithItsByteOrderRepaired) {
    // A file of the older layout: a raw video track and 'DX..' items, some stored in the
    // wrong byte order as older builds wrote them.
    const QString path = artifacts() + "/older.mov";
    uint32_t videoId = 0;
    {
        moviekit::ResultCode error = 0;
        auto movie = moviekit::Movie::createFile(path, &error);
        ASSERT_TRUE(movie);
        movie->setTimeScale(2500);
        // The decoy video track comes first, so the capture track has to be found through the old
        // video-track item rather than by position.
        moviekit::Track* decoy = movie->newTrack(QSizeF(8, 8), 0);
        decoy->newMedia(moviekit::MediaType::Video, 2500);
        moviekit::Track* track = movie->newTrack(QSizeF(32, 16), 0);
        moviekit::Media* media = track->newMedia(moviekit::MediaType::Video, 2500);
        const auto desc = moviekit::ImageDescription::rawARGB(32, 16).toSampleDescription();
        moviekit::TimeValue t = 0;
        for (int i = 0; i < 3; ++i) {
            // Each sample lasts 100 units on a 2500 time scale, so the project reads as 2500 / 100
            // = 25 frames per second.
            ASSERT_EQ(media->addSample(solidFrameBytes(32, 16, 10 * i, 0, 0), 100, desc, 0, &t), 0);
            ASSERT_EQ(track->insertMedia(-1, t, 100), 0);
        }
        videoId = track->id();
        // The old layout keeps the pixel aspect in the movie matrix, and a 1.5 horizontal scale
        // must read back as a ratio of 1.5.
        movie->setMatrix(moviekit::Matrix::scale(1.5, 1.0));
        QByteArray id(4, 0);
        // The track id is written little-endian on purpose, and reading must still find the right
        // track.
        qToLittleEndian(int32_t(videoId), id.data()); // wrong order: repaired on reading
        movie->userData().setItem(FWTUserDataType::OldVideoTrack, 1, id);
        QByteArray skins(4, 0);
        qToBigEndian(int32_t(3), skins.data());
        movie->userData().setItem(FWTUserDataType::OldOnionSkinCount, 1, skins);
        QByteArray interval(4, 0);
        const float seconds = 2.5f;
        uint32_t bits = 0;
        std::memcpy(&bits, &seconds, 4);
        qToLittleEndian(bits, interval.data()); // floats are always little-endian
        movie->userData().setItem(FWTUserDataType::OldTimeLapseInterval, 1, interval);
        ASSERT_EQ(movie->save(), 0);
    }
    Document doc;
    ASSERT_EQ(doc.movie.openDocumentAtFilePath(path), 0);
    EXPECT_EQ(doc.movie.theCaptureTrack()->trackId(), int(videoId));
    EXPECT_EQ(doc.movie.movieFrameRate(), 25u);
    EXPECT_EQ(doc.movie.frameCount(), 3u);
    EXPECT_FLOAT_EQ(float(doc.movie.moviePixelAspectRatio()), 1.5f);
    EXPECT_EQ(doc.movie.movieWidth(), 32u);
    EXPECT_EQ(doc.movie.movieHeight(), 16u);
    // Only the old items written here come back: an onion-skin count of 3 and an interval of 2.5
    // seconds, with no "DXpo" entry.
    const QVariantMap panels = doc.movie.takeOldLayoutPanelValues();
    EXPECT_EQ(panels.value("DXoc").toInt(), 3);
    EXPECT_DOUBLE_EQ(panels.value("DXti").toDouble(), 2.5);
    EXPECT_FALSE(panels.contains("DXpo"));
}

TEST(ProjectFile, OlderItemsRepairTheirByteOrder) {
    auto movie = moviekit::Movie::newMovie();
    struct Case {
        QByteArray bytes;
        int32_t value;
    } cases[] = {
        {QByteArray::fromHex("00000005"), 5},
        {QByteArray::fromHex("05000000"), 5},
        {QByteArray::fromHex("ffffffff"), -1},
        {QByteArray::fromHex("000fffff"), 0xfffff},
    };
    for (const Case& c : cases) {
        movie->userData().setItem(FWTUserDataType::OldOnionSkinCount, 1, c.bytes);
        EXPECT_EQ(FWTMovie::getUserDataIntForKeyWithIntelBugFix(FWTUserDataType::OldOnionSkinCount, movie.get()),
                  c.value)
            << c.bytes.toHex().toStdString();
    }
}

TEST(ProjectFile, AFileWithoutSettingsOrVideoIsRefused) {
    const QString path = artifacts() + "/sound-only.mov";
    {
        auto movie = moviekit::Movie::createFile(path, nullptr);
        ASSERT_TRUE(movie);
        movie->newTrack(QSizeF(), 1.0)->newMedia(moviekit::MediaType::Sound, 44100);
        ASSERT_EQ(movie->save(), 0);
    }
    Document doc;
    // A file with only a sound track answers 1001, while a missing path and a text file answer
    // 1000.
    EXPECT_EQ(doc.movie.openDocumentAtFilePath(path), 1001);
    EXPECT_EQ(doc.movie.openDocumentAtFilePath(artifacts() + "/nothing-here.mov"), 1000);
    QFile text(artifacts() + "/text.mov");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text, not a movie");
    text.close();
    EXPECT_EQ(doc.movie.openDocumentAtFilePath(text.fileName()), 1000);
}

TEST(ProjectFile, SaveWithoutAFileAnswers1005) {
    FWTMovie movie;
    // A movie never created or opened has no storage, so saving answers 1005.
    EXPECT_EQ(movie.updateMovieStorage(), 1005);
}
