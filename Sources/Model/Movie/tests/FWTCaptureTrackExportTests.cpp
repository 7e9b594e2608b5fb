// Frames as PNG files: exporting into a chosen folder (read back with ffmpeg), the round trip
// through a graphics application (a script standing in for it), taking changed files back
// into exactly their frame after other edits, and the private exchange folder.
#include "FWTFrameEditingTestSupport.h"

#include "FWTCaptureTrackExchange.h"
#include "FWTPasteboard.h"

#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace fwtest;

namespace {

// User-defaults key under which the graphics application's path is stored; SetUp and several tests
// write it to choose which program is asked to open the exchanged files.
const QString kApplicationKey = QStringLiteral("Graphics Application Path");

// Fills a 16 by 12 picture, the size the exported frames have in these tests, with the colour of
// `number`. It returns the path on success and an empty string on failure, so callers can assert
// with isEmpty.
QString writePicture(const QString& path, int number) {
    const auto c = colourFor(number);
    QImage picture(16, 12, QImage::Format_ARGB32);
    picture.fill(QColor(c[0], c[1], c[2]));
    return picture.save(path, "PNG") ? path : QString();
}

// Builds the bytes ffmpeg's rawvideo rgba output holds for a solid frame: four bytes a pixel,
// alpha always 255. For example, 16 * 12 = 192 pixels give 768 bytes, and three frames 2304.
QByteArray rgbaBytes(int number, int pixels) {
    const auto c = colourFor(number);
    QByteArray bytes;
    for (int i = 0; i < pixels; ++i)
        bytes.append(char(c[0])).append(char(c[1])).append(char(c[2])).append(char(255));
    return bytes;
}

// Lists only regular files, sorted by name, so comparisons with literal lists do not depend on
// directory order; folders are left out, which the deletion test relies on.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Spins the event loop until `done` holds or the deadline passes.
template <typename F>
bool waitUntil(F done, int milliseconds = 10000) {
    // processEvents lets queued work and finished child processes be handled between checks, and
    // the 2 ms sleep keeps the loop from spinning; on timeout it returns false so an ASSERT fails
    // instead of hanging.
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Yields an empty array when the file cannot be opened, so a comparison with expected bytes simply
// fails while the file is missing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels per metre across and down from a PNG file's 'pHYs' chunk, read straight from the
// bytes; {0, 0} without one.
std::pair<quint32, quint32> pngPixelsPerMetre(const QByteArray& png) {
    // Reads a big-endian 32-bit number, as PNG stores lengths and pHYs values.
    auto be32 = [&](qsizetype at) {
        return quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 | quint32(uchar(png[at + 2])) << 8
               | quint32(uchar(png[at + 3]));
    };
    // PNG chunks follow an 8-byte signature, each being a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, hence the step of 12 + length. The unit byte at at + 16 must be 1 (metre);
    // at + 17 <= size keeps that byte and both values in bounds. A length running past the end
    // ends the loop.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = be32(at);
        if (png.mid(at + 4, 4) == "pHYs" && length == 9 && at + 17 <= png.size() && png[at + 16] == 1)
            return {be32(at + 8), be32(at + 12)};
        at += 12 + qsizetype(length);
    }
    return {0, 0};
}

// Path of the `true` utility, which exits at once with success, so opening a frame in it leaves
// the exchanged file untouched.
QString trueProgram() { return QStandardPaths::findExecutable(QStringLiteral("true")); }

// Every test gets its own exchange folder and its own idea of the graphics application.
class Exchange : public ::testing::Test {
protected:
    // An ASSERT failing here stops the test before its body runs. The exchange folder override is
    // process-wide, so TearDown must clear it again.
    void SetUp() override {
        ASSERT_TRUE(p.ok);
        // Artifacts stay after a run: start from empty folders.
        exchangeFolder = artifacts() + QStringLiteral("/exchange");
        QDir(exchangeFolder).removeRecursively();
        QDir(artifacts() + QStringLiteral("/export")).removeRecursively();
        QDir().mkpath(exchangeFolder);
        FWTCaptureTrack::setExchangeFolderFunction([this] { return exchangeFolder; });
        platform::UserDefaults::standardUserDefaults().setObject(trueProgram(), kApplicationKey);
    }
    // An empty function restores the default folder logic, which the PrivateExchangeFolder tests
    // depend on.
    void TearDown() override { FWTCaptureTrack::setExchangeFolderFunction({}); }

    // Deselecting makes only the displayed frame go to the application.
    void openFrame(int frame) {
        p.movie().setFrameView(frame);
        p.movie().deselect();
        ASSERT_EQ(p.track().openFrameWithGraphicsApplication(), 0);
    }
    // Matches on the `_<frame>.png` suffix alone, since the rest of the name is not predictable;
    // returns an empty string when no such file exists.
    QString exchangedFileOf(int frame) {
        for (const QString& name : filesIn(exchangeFolder))
            if (name.endsWith(QStringLiteral("_%1.png").arg(frame)))
                return exchangeFolder + QLatin1Char('/') + name;
        return {};
    }

    // Six frames whose pictures are numbered 1 to 6; order() reports those numbers in play order.
    NumberedProject p{6};
    QString exchangeFolder;
};

} // namespace

TEST_F(Exchange, ExportsTheSelectionAsPNGFilesNamedAfterTheDocument) {
    const QString folder = artifacts() + QStringLiteral("/export");
    QDir().mkpath(folder);
    p.window.folder = folder;
    p.select(2, 4);
    EXPECT_EQ(p.track().exportFramesToFolder(), 0);

    // Progress advances by 100 * k / 3 after the k-th of three files: 33.3333, 66.6667 and 100.
    EXPECT_EQ(p.window.chooserTitles, QStringList{"Choose destination folder / Choose"});
    EXPECT_EQ(filesIn(folder), (QStringList{"Test Film_2.png", "Test Film_3.png", "Test Film_4.png"}));
    EXPECT_EQ(p.window.progress, (QStringList{"0 0 20", "33.3333 1 20", "66.6667 1 20", "100 1 20", "100 2 20"}));
    // ffmpeg is required here: its absence fails the test instead of skipping the check.
    ASSERT_FALSE(platform::testing::findTool(QStringLiteral("ffmpeg")).isEmpty());
    // One run of the decoder over the numbered files, in order.
    const ToolResult r = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "image2", "-start_number", "2", "-i",
                                                            folder + QStringLiteral("/Test Film_%d.png"), "-f",
                                                            "rawvideo", "-pix_fmt", "rgba", "-"});
    ASSERT_TRUE(r.ran && r.exitCode == 0) << r.err.toStdString();
    // The decoder reading the files from number 2 on must produce exactly frames 2, 3 and 4 back
    // to back.
    EXPECT_EQ(r.out, rgbaBytes(2, 16 * 12) + rgbaBytes(3, 16 * 12) + rgbaBytes(4, 16 * 12));
}

TEST_F(Exchange, ExportsTheDisplayedFrameWhenNothingIsSelectedAndKeepsPercentSignsOfTheName) {
    const QString folder = artifacts() + QStringLiteral("/export");
    QDir().mkpath(folder);
    p.window.folder = folder;
    // The percent sign must survive into the file name instead of being taken as a format
    // directive, and the extension is dropped: "100%done_5.png".
    p.window.displayName = QStringLiteral("100%done.fwt");
    p.movie().setFrameView(5);
    p.movie().deselect();
    EXPECT_EQ(p.track().exportFramesToFolder(), 0);
    EXPECT_EQ(filesIn(folder), QStringList{"100%done_5.png"});
}

TEST_F(Exchange, CancellingTheFolderChoiceWritesNothing) {
    // An empty folder is how the window reports a cancelled chooser: -1 and no progress at all.
    p.window.folder.clear();
    p.select(1, 3);
    EXPECT_EQ(p.track().exportFramesToFolder(), -1);
    EXPECT_TRUE(p.window.progress.isEmpty());
}

TEST_F(Exchange, AFrameThatCannotBeWrittenAsksWhetherToGoOn) {
    p.window.folder = QStringLiteral("/nonexistent/folder");
    p.select(1, 3);
    // Answer 1 stops after the second frame, so the third is never tried and only two alerts
    // appear; the export still returns 0.
    p.window.answers = {0, 1}; // Continue after the first, Cancel after the second
    EXPECT_EQ(p.track().exportFramesToFolder(), 0);
    EXPECT_EQ(p.window.exchangeAlerts, (QStringList{"Could not save file.", "Could not save file."}));
    EXPECT_EQ(p.window.alertButtons, (QStringList{"Continue", "Cancel"}));
}

TEST_F(Exchange, ExportFrameRefusesMissingArgumentsAndFramesOutsideTheMovie) {
    const QString folder = artifacts();
    // Missing folder or pattern, frames 0 and 7 outside the six-frame movie, and a pattern
    // climbing out of the folder all give an empty path. In the accepted case %d becomes the frame
    // number and %@ the extension, giving f_6.png.
    EXPECT_TRUE(p.track().exportFrame(1, QString(), QStringLiteral("f_%d.%@")).isEmpty());
    EXPECT_TRUE(p.track().exportFrame(1, folder, QString()).isEmpty());
    EXPECT_TRUE(p.track().exportFrame(0, folder, QStringLiteral("f_%d.%@")).isEmpty());
    EXPECT_TRUE(p.track().exportFrame(7, folder, QStringLiteral("f_%d.%@")).isEmpty());
    EXPECT_TRUE(p.track().exportFrame(1, folder, QStringLiteral("../f_%d.%@")).isEmpty());
    EXPECT_EQ(p.track().exportFrame(6, folder, QStringLiteral("f_%d.%@")), folder + QStringLiteral("/f_6.png"));
}

TEST(ExchangeAspect, ExportedPicturesCarryTheShapeOfThePixels) {
    NumberedProject p(1, QStringLiteral("wide.mov"), 1, 2.0);
    ASSERT_TRUE(p.ok);
    const QString path = p.track().exportFrame(1, artifacts(), QStringLiteral("wide_%d.%@"));
    ASSERT_FALSE(path.isEmpty());
    // The pixels stay as stored; twice as wide as high, each pixel covers twice the width:
    // half as many pixels per metre across as down.
    const auto [across, down] = pngPixelsPerMetre(readAll(path));
    // A positive value shows a pHYs chunk in metres was found and guards the division below.
    ASSERT_GT(across, 0u);
    // For example, 1000 across and 2000 down give 2.0.
    EXPECT_NEAR(double(down) / double(across), 2.0, 0.01);
    ASSERT_FALSE(platform::testing::findTool(QStringLiteral("ffprobe")).isEmpty());
    // ffprobe must see the stored 16 by 12 pixels, showing the picture was not stretched to 32
    // wide.
    const ToolResult r = runTool(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=width,height",
                                                             "-of", "default=noprint_wrappers=1", path});
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.out, QByteArray("width=16\nheight=12\n"));
}

TEST_F(Exchange, TheGraphicsApplicationChangesAFrameAndItComesBackAsAnUndoableEdit) {
    // The stand-in application paints the file it is given with the picture of frame 40.
    const QString replacement = writePicture(artifacts() + QStringLiteral("/replacement.png"), 40);
    const QString script = artifacts() + QStringLiteral("/painter.sh");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The application receives the exchanged file's path as its first argument and overwrites
        // it with the replacement's bytes.
        file.write("#!/bin/sh\ncp \"" + QFile::encodeName(replacement) + "\" \"$1\"\n");
    }
    // Owner-only permissions with execute let the script be run as the application.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::UserDefaults::standardUserDefaults().setObject(script, kApplicationKey);

    openFrame(3);
    const QString exported = exchangedFileOf(3);
    ASSERT_FALSE(exported.isEmpty());
    const QByteArray painted = readAll(replacement);
    // The application runs on its own, so the test polls until the exchanged file holds the
    // replacement's bytes.
    ASSERT_TRUE(waitUntil([&] { return readAll(exported) == painted; }));
    EXPECT_TRUE(p.window.exchangeAlerts.isEmpty());

    // Clearing the undo stack first makes the count below come only from the checks.
    p.doc.undo.removeAllActions();
    p.doc.edit([&] { p.track().checkForModifiedFiles(); });
    EXPECT_EQ(p.order(), (std::vector<int>{1, 2, 40, 4, 5, 6}));
    EXPECT_EQ(p.movie().frameView(), 3);
    // Nothing changed since: a second look takes nothing back.
    p.doc.edit([&] { p.track().checkForModifiedFiles(); });
    // Still one step: the unchanged file added no second one.
    EXPECT_EQ(p.doc.undo.undoCount(), 1);

    p.doc.undo.undo();
    EXPECT_EQ(p.order(), range(1, 6));
}

// Twelve frames, eleven of them selected: one more than opens without asking.
TEST_F(Exchange, ElevenFramesAskFirstTenDoNot) {
    NumberedProject big(12, QStringLiteral("big.mov"));
    ASSERT_TRUE(big.ok);
    big.select(1, 11);
    big.window.answers = {1}; // Cancel
    EXPECT_EQ(big.track().openFrameWithGraphicsApplication(), -1);
    EXPECT_EQ(big.window.exchangeAlerts, QStringList{"Will open many windows"});
    // The application is named by the last component of its path, here "true".
    EXPECT_EQ(big.window.alertTexts,
              QStringList{"This will open 11 document windows in true. Do you really want to continue?"});
    EXPECT_TRUE(big.window.lastAlertInformational);
    // Cancelling happens before anything is written, so the folder stays empty and -1 is returned.
    EXPECT_TRUE(filesIn(exchangeFolder).isEmpty());

    big.window.exchangeAlerts.clear();
    big.window.answers = {0}; // Continue
    EXPECT_EQ(big.track().openFrameWithGraphicsApplication(), 0);
    EXPECT_EQ(big.window.exchangeAlerts, QStringList{"Will open many windows"});
    EXPECT_EQ(filesIn(exchangeFolder).size(), 11);

    big.window.exchangeAlerts.clear();
    // Removing the files first lets the count below reflect only the ten new ones, which open
    // without an alert.
    EXPECT_EQ(big.track().deleteTempFiles(), 0);
    big.select(2, 11);
    EXPECT_EQ(big.track().openFrameWithGraphicsApplication(), 0);
    EXPECT_TRUE(big.window.exchangeAlerts.isEmpty());
    EXPECT_EQ(filesIn(exchangeFolder).size(), 10);
}

TEST_F(Exchange, AnApplicationThatCannotOpenTheFileAsksWhetherToGoOn) {
    // The alert names the application by its file name, "Painter".
    platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("/nonexistent/Painter"), kApplicationKey);
    p.select(1, 3);
    // Cancelling at the first failure still returns 0.
    p.window.answers = {1}; // Cancel at the first
    EXPECT_EQ(p.track().openFrameWithGraphicsApplication(), 0);
    EXPECT_EQ(p.window.exchangeAlerts, QStringList{"Could not open file"});
    EXPECT_EQ(p.window.alertTexts,
              QStringList{"The application Painter could not open the file. Do you really want to continue?"});

    p.window.exchangeAlerts.clear();
    // Continuing after each of the three failures gives three alerts.
    p.window.answers = {0, 0, 0};
    EXPECT_EQ(p.track().openFrameWithGraphicsApplication(), 0);
    EXPECT_EQ(p.window.exchangeAlerts.size(), 3);
    // Files that no application took are still removed.
    EXPECT_FALSE(filesIn(exchangeFolder).isEmpty());
    EXPECT_EQ(p.track().deleteTempFiles(), 0);
    EXPECT_TRUE(filesIn(exchangeFolder).isEmpty());
}

TEST_F(Exchange, AFileThatCannotBeWrittenForTheApplicationAsksWhetherToGoOn) {
    // A folder under /proc cannot be created or written, so each of the two frames fails to save;
    // answering 0 twice continues past both alerts.
    FWTCaptureTrack::setExchangeFolderFunction([] { return QStringLiteral("/proc/framewright-exchange"); });
    p.select(1, 2);
    p.window.answers = {0, 0};
    EXPECT_EQ(p.track().openFrameWithGraphicsApplication(), 0);
    EXPECT_EQ(p.window.exchangeAlerts, (QStringList{"Could not save file.", "Could not save file."}));
    EXPECT_EQ(p.window.alertTexts.first(),
              QStringLiteral("The file could not be saved. Do you really want to continue?"));
}

namespace {

// Each case edits the project after frame 3 was opened; `expected` is the play order once the
// changed file has been taken back.
struct FollowCase {
    const char* name;
    std::function<void(NumberedProject&)> edit; // makes its own undo steps
    std::vector<int> expected;                  // after frame 3's file came back painted as 40
};
// Lets googletest print the case by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const FollowCase& c) { return os << c.name; }

// Combines the Exchange fixture with the parameter table.
class FollowedFrame : public Exchange, public ::testing::WithParamInterface<FollowCase> {};

} // namespace

// A file goes back into the frame it came from, wherever the edits since have put it; when
// that frame is gone, or cannot be told apart any more, nothing is replaced.
TEST_P(FollowedFrame, ReplacesExactlyItsFrame) {
    const FollowCase& c = GetParam();
    // Held for the whole test; the picture_pasted_in_front case copies and pastes while it exists.
    MemoryPasteboard board;
    openFrame(3);
    const QString exported = exchangedFileOf(3);
    ASSERT_FALSE(exported.isEmpty());
    c.edit(p);

    // The file is removed and written anew with frame 40's picture only after the edit, so the
    // check sees it changed.
    ASSERT_TRUE(QFile::remove(exported));
    ASSERT_FALSE(writePicture(exported, 40).isEmpty());
    p.doc.edit([&] { p.track().checkForModifiedFiles(); });
    EXPECT_EQ(p.order(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FollowedFrame,
    ::testing::Values(
        FollowCase{"nothing_in_between", [](NumberedProject&) {}, {1, 2, 40, 4, 5, 6}},
        FollowCase{"frame_before_deleted",
                   [](NumberedProject& p) { p.doc.edit([&] { p.track().removeSelectionAtFrame(1, 1); }); },
                   {2, 40, 4, 5, 6}},
        FollowCase{"frame_itself_deleted",
                   [](NumberedProject& p) { p.doc.edit([&] { p.track().removeSelectionAtFrame(3, 1); }); },
                   {1, 2, 4, 5, 6}},
        FollowCase{"captured_before",
                   [](NumberedProject& p) {
                       // Capturing at view 0 puts 50 before frame 1; frame 3 moves to the fourth
                       // place and is still the one replaced.
                       p.movie().setFrameView(0);
                       p.doc.capture(50);
                   },
                   {50, 1, 2, 40, 4, 5, 6}},
        FollowCase{"moved_behind",
                   [](NumberedProject& p) { p.doc.edit([&] { p.track().moveFramesStarting(3, 4, 6, false); }); },
                   {1, 2, 5, 6, 40, 4}},
        FollowCase{"others_moved_in_front",
                   [](NumberedProject& p) { p.doc.edit([&] { p.track().moveFramesStarting(5, 6, 0, false); }); },
                   {5, 6, 1, 2, 40, 4}},
        FollowCase{"duplicated_in_front",
                   [](NumberedProject& p) { p.doc.edit([&] { p.track().moveFramesStarting(1, 2, 2, true); }); },
                   {1, 2, 1, 2, 40, 4, 5, 6}},
        FollowCase{"reversed",
                   [](NumberedProject& p) {
                       // Reversing all six puts frame 3 fourth, where it still receives 40.
                       p.select(1, 6);
                       p.doc.edit([&] { p.track().reverseFramesInSelection(); });
                   },
                   {6, 5, 4, 40, 2, 1}},
        FollowCase{"picture_pasted_in_front",
                   [](NumberedProject& p) {
                       // Frame 6's picture is pasted at the start; the new copy of 6 must not be
                       // mistaken for frame 3.
                       p.movie().setFrameView(6);
                       p.track().copyPictToPasteboard();
                       p.movie().setFrameView(0);
                       p.movie().deselect();
                       p.doc.edit([&] { p.track().pastePictFromPasteboardReplace(false); });
                   },
                   {6, 1, 2, 40, 4, 5, 6}},
        FollowCase{"copied_in_front",
                   [](NumberedProject& p) { p.doc.edit([&] { p.track().copyFramesFromTrack(&p.track(), 5, 6, 1); }); },
                   {1, 5, 6, 2, 40, 4, 5, 6}},
        FollowCase{"delete_undone",
                   [](NumberedProject& p) {
                       // The restored frames after the undo must still let frame 3 be found.
                       p.doc.edit([&] { p.track().removeSelectionAtFrame(1, 2); });
                       p.doc.undo.undo();
                   },
                   {1, 2, 40, 4, 5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, DeletesItsFilesAndReportsTheOnesThatStay) {
    // Three selected frames give three files in the exchange folder.
    p.select(2, 4);
    ASSERT_EQ(p.track().openFrameWithGraphicsApplication(), 0);
    ASSERT_EQ(filesIn(exchangeFolder).size(), 3);
    // One file has become a folder with something in it: it cannot be removed as a file.
    const QString stuck = exchangedFileOf(3);
    ASSERT_TRUE(QFile::remove(stuck));
    ASSERT_TRUE(QDir().mkpath(stuck + QStringLiteral("/inside")));
    // When a file stays, a nonzero code (1011 here) is returned; the other two files are still
    // removed.
    EXPECT_EQ(p.track().deleteTempFiles(), 1011);
    // filesIn leaves out folders, so the list is empty even though the folder remains.
    EXPECT_EQ(filesIn(exchangeFolder), QStringList{});
    EXPECT_TRUE(QFileInfo(stuck).isDir());
}

TEST_F(Exchange, TheFilesGoWithTheTrack) {
    QString exported;
    {
        NumberedProject other(2, QStringLiteral("other.mov"));
        ASSERT_TRUE(other.ok);
        other.movie().setFrameView(2);
        ASSERT_EQ(other.track().openFrameWithGraphicsApplication(), 0);
        exported = exchangedFileOf(2);
        ASSERT_TRUE(QFileInfo::exists(exported));
    }
    // The files are deleted when the project owning the track is destroyed at the closing brace.
    EXPECT_FALSE(QFileInfo::exists(exported));
}

TEST_F(Exchange, NamesCannotBePredictedAndDifferBetweenDocuments) {
    NumberedProject other(3, QStringLiteral("other.mov"));
    ASSERT_TRUE(other.ok);
    openFrame(3);
    other.movie().setFrameView(3);
    ASSERT_EQ(other.track().openFrameWithGraphicsApplication(), 0);
    // Both documents opened frame 3, so two files means the names differ between documents.
    const QStringList names = filesIn(exchangeFolder);
    ASSERT_EQ(names.size(), 2);
    // A fixed prefix, 8 to 16 hexadecimal digits, then the frame number.
    const QRegularExpression pattern(QStringLiteral("^framewright_[0-9a-f]{8,16}_3\\.png$"));
    for (const QString& name : names)
        EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
}

namespace {

// lstat reports a symlink's own mode instead of its target's; 0 on failure, so S_ISDIR is then
// false.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

class PrivateExchangeFolder : public ::testing::Test {
protected:
    // TMPDIR points into the artifacts folder and the override is cleared, so exchangeFolder()
    // runs its default logic there; TearDown puts both back.
    void SetUp() override {
        tmp = artifacts() + QStringLiteral("/tmp");
        QDir(tmp).removeRecursively();
        QDir().mkpath(tmp);
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        FWTCaptureTrack::setExchangeFolderFunction({});
        // The name expected when the folder can be made: a prefix with the user's numeric id.
        named = tmp + QStringLiteral("/framewright-%1").arg(::getuid());
    }
    void TearDown() override {
        qputenv("TMPDIR", savedTmp);
        FWTCaptureTrack::setExchangeFolderFunction({});
    }
    QString tmp;
    QString named;
    QByteArray savedTmp;
};

} // namespace

TEST_F(PrivateExchangeFolder, IsMadeForThisUserAlone) {
    EXPECT_EQ(FWTCaptureTrack::exchangeFolder(), named);
    EXPECT_TRUE(S_ISDIR(modeOf(named)));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(modeOf(named) & 0777, 0700u);
}

TEST_F(PrivateExchangeFolder, AFolderOthersMayUseIsNotTaken) {
    // A world-writable folder under the expected name must be passed over for another with the
    // same prefix and mode 0700.
    ASSERT_TRUE(QDir().mkpath(named));
    ASSERT_EQ(::chmod(QFile::encodeName(named).constData(), 0777), 0);
    const QString folder = FWTCaptureTrack::exchangeFolder();
    EXPECT_NE(folder, named);
    EXPECT_TRUE(folder.startsWith(tmp + QStringLiteral("/framewright-"))) << folder.toStdString();
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
}

TEST_F(PrivateExchangeFolder, ALinkInItsPlaceIsNotFollowed) {
    const QString elsewhere = tmp + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    // A link under the expected name, even to a 0700 folder, must be passed over, and neither the
    // link nor its target used.
    ASSERT_TRUE(QFile::link(elsewhere, named));
    const QString folder = FWTCaptureTrack::exchangeFolder();
    EXPECT_NE(folder, named);
    EXPECT_NE(folder, elsewhere);
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
}
