// Image import: file order, the questions for unsupported and unreadable files with their
// answers, cancelling, what the completion reports, and dropped pictures.
#include "ExchangeTestSupport.h"
#include "FWTImage.h"
#include "FWTImportController.h"
#include "FWTMovieTestSupport.h"

#include "DXProgressController.h"

#include "Alert.h"
#include "Dispatch.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <optional>

using namespace exchangetest;

namespace {

// A 32×24 project, alerts answered by a script, the import run to its end.
class Import : public ::testing::Test {
protected:
    // Creates the project movie (32×24, from the preset) and requires it to report 0. The
    // responder records each alert's identifier and informative text in order, then answers with
    // the next scripted answer; once the script is empty it answers with the first button, so
    // tests that set no answers take the first choice at every alert.
    void SetUp() override {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(fwtest::preset(32, 24, 12), artifacts() + "/project.mov", false),
                  0);
        platform::Alert::setResponder([this](platform::Alert& alert) {
            alerts << alert.identifier();
            texts << alert.informativeText();
            const int answer = answers.isEmpty() ? platform::Alert::FirstButtonReturn : answers.takeFirst();
            return answer;
        });
    }
    // The responder lambda captures this fixture, so it is cleared before the fixture dies. The
    // shared progress controller is reset so that its visibility and values do not carry over into
    // the next test.
    void TearDown() override {
        platform::Alert::setResponder({});
        DXProgressController::resetSharedControllerForTesting();
    }

    // A picture file of one colour; its colour tells it apart in the movie.
    QString picture(const QString& name, QRgb colour) {
        // The picture has the project's 32×24 size and is written as PNG under the given name, so
        // the name's number and extension are what the importer sees.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(colour);
        return writeFile(artifacts() + "/" + name, encoded(image, "png"));
    }

    // Runs an import and waits for its completion (none when the import was abandoned before
    // the worker started).
    std::optional<bool> run(const std::function<void(FWTImportController::Completion)>& start) {
        // `called` tells "no completion yet" apart from a completion that reported NO. If `start`
        // returns with no progress showing and no completion, the import was abandoned before it
        // began, for example by a Cancel answer, and nothing is awaited. Otherwise events are
        // pumped in 50 ms waits until the completion arrives, and the last pass lets events posted
        // with it run before the test checks the progress visibility.
        std::optional<bool> result;
        bool called = false;
        start([&](bool success) {
            ++completions;
            result = success;
            called = true;
        });
        // The import has begun when the progress shows; without it nothing runs.
        if (!DXProgressController::sharedController()->isProgressVisible() && !called)
            return std::nullopt;
        while (!called)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        return result;
    }

    // The colour of each frame's centre, in order.
    std::vector<QRgb> frameColours() {
        std::vector<QRgb> colours;
        for (const QByteArray& bytes : fwtest::frameBytes(doc.movie)) {
            // Frames are 32 pixels wide with 4 bytes per pixel, so the centre pixel (row 12,
            // column 16) starts at byte (12·32+16)·4 = 1600. Bytes +1, +2 and +3 are red, green
            // and blue.
            const int centre = (12 * 32 + 16) * 4; // A,R,G,B
            colours.push_back(qRgb(uchar(bytes[centre + 1]), uchar(bytes[centre + 2]), uchar(bytes[centre + 3])));
        }
        return colours;
    }

    fwtest::Document doc;
    FWTImportController controller{&doc.movie, nullptr};
    // The identifiers and informative texts of every alert shown, in order; tests clear them where
    // they need a fresh record.
    QStringList alerts;
    QStringList texts;
    QList<int> answers;
    // Counts completion calls across every run in a test, including runs that reported NO.
    int completions = 0;
};

// The files are passed as 10, text, 2, 1 and go in as 1, 2, 10 (green, blue, red). That is numeric
// order despite the mixed case; plain string order would put 10 before 2. The text file is left
// out without any question because at least one picture is present.
TEST_F(Import, FilesGoInByTheirNumbersAndOnlyPictureFilesCount) {
    const QString ten = picture("shot10.png", qRgb(200, 0, 0));
    const QString one = picture("Shot1.png", qRgb(0, 200, 0));
    const QString two = picture("SHOT2.PNG", qRgb(0, 0, 200));
    const QString text = writeFile(artifacts() + "/notes.txt", "not a picture");
    EXPECT_EQ(run([&](auto done) { controller.importFiles({ten, text, two, one}, done); }), true);
    EXPECT_EQ(frameColours(), (std::vector<QRgb>{qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 0, 0)}));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(DXProgressController::sharedController()->isProgressVisible());
}

// importObjects takes the objects, a block that turns each object into a file URL, and the
// completion. The block here runs off the main thread, so it reads the progress through a
// synchronous hop to the main thread. With one file, half a step in is 0.5.
TEST_F(Import, ProgressStartsHalfAStepInAndCountsTheFiles) {
    const QString only = picture("only.png", qRgb(10, 20, 30));
    std::vector<std::pair<QString, QVariant>> seen;
    // The first update reaches the sheet before the file is read.
    controller.importObjects(
        {only},
        [&](const QVariant& object) {
            platform::dispatchMainSync([&] {
                DXProgressController* p = DXProgressController::sharedController();
                seen.emplace_back(p->progressText(), p->progressValue());
            });
            return QUrl::fromLocalFile(object.toString());
        },
        [&](bool) { ++completions; });
    // run() is not used here, so the test waits on the completion counter directly.
    while (completions == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, QStringLiteral("Importing image (1 of 1)…"));
    EXPECT_NEAR(seen[0].second.toDouble(), 0.5, 1e-6);
}

// Each case gets a fresh movie and importer so that its frame count starts at zero. Its single
// answer goes to the reading-failed question for the middle file. Continue gives 2 frames (the
// first and third files); Cancel stops after the first file. Both report YES because a frame went
// in.
TEST_F(Import, UnreadableFileAsksAndTheAnswerDecides) {
    struct Case {
        const char* name;
        int answer;
        size_t frames;
        std::optional<bool> result;
    };
    const Case cases[] = {
        {"continue", platform::Alert::FirstButtonReturn, 2, true}, // the third file still goes in
        {"cancel", platform::Alert::SecondButtonReturn, 1, true},  // stops; the first is in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwtest::Document fresh;
        ASSERT_EQ(fresh.movie.createQTMovieWithSettings(fwtest::preset(32, 24, 12), artifacts() + "/" + c.name + ".mov",
                                                        false),
                  0);
        FWTImportController importer(&fresh.movie, nullptr);
        // Only the alerts are cleared; texts accumulate, so the check reads the last text, which
        // must name the unreadable file's path.
        alerts.clear();
        answers = {c.answer};
        const QString a = picture(QStringLiteral("%1-1.png").arg(c.name), qRgb(1, 2, 3));
        // The file has a picture extension but holds no picture, so it passes the file-type filter
        // and fails only when it is read.
        const QString bad = writeFile(artifacts() + QStringLiteral("/%1-2.png").arg(c.name), "broken bytes");
        const QString b = picture(QStringLiteral("%1-3.png").arg(c.name), qRgb(4, 5, 6));
        EXPECT_EQ(run([&](auto done) { importer.importFiles({a, bad, b}, done); }), c.result);
        EXPECT_EQ(fwtest::frameBytes(fresh.movie).size(), c.frames);
        EXPECT_EQ(alerts, QStringList{FWTImportController::ReadingFileFailedQuestion});
        EXPECT_TRUE(texts.last().contains(bad)) << texts.last().toStdString();
        EXPECT_FALSE(DXProgressController::sharedController()->isProgressVisible());
    }
}

// The completion reports YES only when at least one frame was inserted. Here every file is
// unreadable, so both runs report NO. With errors suppressed, the closing "nothing imported"
// notice is not shown, and the completion still comes exactly once.
TEST_F(Import, SuccessMeansAFrameWentIn) {
    const QString bad1 = writeFile(artifacts() + "/bad1.png", "x");
    const QString bad2 = writeFile(artifacts() + "/bad2.png", "y");
    // Every file unreadable, alerts kept quiet (a time lapse runs): no notice, and NO.
    controller.setSupressImportErrors(true);
    answers = {platform::Alert::FirstButtonReturn, platform::Alert::FirstButtonReturn};
    EXPECT_EQ(run([&](auto done) { controller.importFiles({bad1, bad2}, done); }), false);
    EXPECT_FALSE(alerts.contains(FWTImportController::NothingImportedNotice));
    EXPECT_EQ(completions, 1);

    // Not suppressed: the notice shows, and NO.
    controller.setSupressImportErrors(false);
    alerts.clear();
    answers = {platform::Alert::FirstButtonReturn, platform::Alert::FirstButtonReturn};
    EXPECT_EQ(run([&](auto done) { controller.importFiles({bad1, bad2}, done); }), false);
    EXPECT_EQ(alerts.last(), FWTImportController::NothingImportedNotice);

    // Readable files whose insertion fails (no movie to take them): NO as well.
    FWTImportController orphan(nullptr, nullptr);
    orphan.setSupressImportErrors(true);
    const QString good = picture("good.png", qRgb(9, 9, 9));
    std::optional<bool> result;
    orphan.importFiles({good}, [&](bool success) { result = success; });
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(result, false);
}

// A text file alone raises the unsupported-files question first. Answering with the second button
// abandons the import: no progress appears, run() gives nullopt, and the completion is never
// called.
TEST_F(Import, NoPictureFileAsksFirstAndCancelEndsWithoutCompletion) {
    const QString text = writeFile(artifacts() + "/readme.txt", "words");
    answers = {platform::Alert::SecondButtonReturn};
    EXPECT_EQ(run([&](auto done) { controller.importFiles({text}, done); }), std::nullopt);
    EXPECT_EQ(alerts, QStringList{FWTImportController::UnsupportedFilesQuestion});
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(DXProgressController::sharedController()->isProgressVisible());

    // Continue goes on with nothing, without asking twice: the final notice, and NO.
    alerts.clear();
    // The first answer continues past the unsupported-files question and the second acknowledges
    // the closing notice. The question is asked only once, and the result is NO because no frame
    // went in.
    answers = {platform::Alert::FirstButtonReturn, platform::Alert::FirstButtonReturn};
    EXPECT_EQ(run([&](auto done) { controller.importFiles({text}, done); }), false);
    EXPECT_EQ(alerts,
              (QStringList{FWTImportController::UnsupportedFilesQuestion, FWTImportController::NothingImportedNotice}));
}

// On the second call the block presses Cancel synchronously on the main thread. The file already
// in hand is still inserted, so there are 2 frames, and no third file is asked for. The result
// stays YES because frames went in, while the controller reports the import as cancelled.
TEST_F(Import, CancelInTheSheetKeepsTheFileInHandAndStopsTheRest) {
    QVariantList files;
    for (int i = 0; i < 4; ++i)
        files << picture(QStringLiteral("c%1.png").arg(i), qRgb(10 * i, 0, 0));
    // The user presses Cancel while the second file is being read.
    int asked = 0;
    auto block = [&](const QVariant& object) {
        if (++asked == 2)
            platform::dispatchMainSync([] { DXProgressController::sharedController()->progressCancel(); });
        return QUrl::fromLocalFile(object.toString());
    };
    EXPECT_EQ(run([&](auto done) { controller.importObjects(files, block, done); }), true);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(fwtest::frameBytes(doc.movie).size(), 2u);
    EXPECT_TRUE(controller.isImageImportCanceled());
    EXPECT_FALSE(DXProgressController::sharedController()->isProgressVisible());
}

// URLs from a drop keep the order they were given (b, then a: blue, then red) and are not sorted
// by name.
TEST_F(Import, DroppedFileURLsKeepTheirOrder) {
    const QString b = picture("b.png", qRgb(0, 0, 250));
    const QString a = picture("a.png", qRgb(250, 0, 0));
    EXPECT_EQ(run([&](auto done) {
                  controller.importPasteboardItems({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)}, done);
              }),
              true);
    EXPECT_EQ(frameColours(), (std::vector<QRgb>{qRgb(0, 0, 250), qRgb(250, 0, 0)}));
}

// Three frames are captured, the view is placed on frame 1, and 3 copies of the picture are
// inserted, so 6 frames result. In the movie's own numbering the new frames are 2 to 4, which is
// what the selection holds, and the cut point and view sit on 4. The colours vector is indexed
// from 0, so the copies are at indices 1 to 3. The completion is checked without pumping events
// because it has already been called by the time the call returns.
TEST_F(Import, DroppedPictureSelectsExactlyTheInsertedFrames) {
    for (int n = 0; n < 3; ++n)
        doc.capture(n);
    doc.movie.setFrameView(1); // insert after the first frame
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(qRgb(7, 77, 177));
    std::optional<bool> result;
    controller.importFrameIntoMovie(FWTImage::imageWithData(encoded(image, "png")), 3,
                                    [&](bool success) { result = success; });
    EXPECT_EQ(result, true);
    EXPECT_EQ(doc.movie.frameCount(), 6u);
    EXPECT_EQ(doc.movie.cutPoint(), 4);
    EXPECT_EQ(doc.movie.selectionStart(), 2);
    EXPECT_EQ(doc.movie.selectionEnd(), 4);
    EXPECT_EQ(doc.movie.frameView(), 4);
    const std::vector<QRgb> colours = frameColours();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(colours[size_t(i)], qRgb(7, 77, 177)) << i;

    // A null picture does nothing, not even the completion.
    bool called = false;
    // A null picture leaves the frame count at 6 and never calls the completion.
    controller.importFrameIntoMovie(imaging::Image(), 1, [&](bool) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(doc.movie.frameCount(), 6u);
}

// With no movie, every insertion fails. The first failure shows the insertion-failed alert; after
// suppression is turned on, a second failure adds no alert.
TEST_F(Import, InsertionFailureAlertsUnlessSuppressed) {
    FWTImportController orphan(nullptr, nullptr);
    const imaging::Image image = FWTImage::imageWithData(encoded(quadrants(), "png"));
    EXPECT_FALSE(orphan.importFrameIntoMovie(image, 1, true));
    EXPECT_EQ(alerts, QStringList{FWTImportController::InsertionFailedAlert});
    orphan.setSupressImportErrors(true);
    EXPECT_FALSE(orphan.importFrameIntoMovie(image, 1, true));
    EXPECT_EQ(alerts.size(), 1);
}

// Each controller gets its own queue label: all labels share the same prefix, and two controllers
// on the same movie still differ.
TEST_F(Import, QueueIsNamedAfterTheController) {
    EXPECT_TRUE(controller.queueLabel().startsWith(QStringLiteral("com.draxo.fwt.import.")));
    FWTImportController other(&doc.movie, nullptr);
    EXPECT_NE(controller.queueLabel(), other.queueLabel());
}

// The controller dies in the inner scope right after importObjects returns. Pumping events
// afterwards then inserts nothing, the completion is never called, and the progress ends up
// hidden.
TEST_F(Import, DestroyingTheControllerStopsARunningImport) {
    QVariantList files;
    for (int i = 0; i < 5; ++i)
        files << picture(QStringLiteral("d%1.png").arg(i), qRgb(0, 10 * i, 0));
    bool completed = false;
    {
        FWTImportController doomed(&doc.movie, nullptr);
        doomed.importObjects(
            files, [](const QVariant& o) { return QUrl::fromLocalFile(o.toString()); },
            [&](bool) { completed = true; });
        // Gone before the main thread ever ran an insertion: the worker gives up its hop.
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    EXPECT_EQ(fwtest::frameBytes(doc.movie).size(), 0u);
    EXPECT_FALSE(DXProgressController::sharedController()->isProgressVisible());
}

} // namespace

#include "FWTDocumentWindowParts.h"
#include "FWTExchangeInstaller.h"
#include "FWTExportController.h"

namespace {

// Once the installer has run, the window parts hand out the concrete import controller bound to
// the given movie, and an export controller that honours the selection-only flag. The parts are
// put back to placeholders at the end so that later tests do not see the installed controllers.
TEST_F(Import, InstallerPutsTheImporterAndExporterIntoTheWindowParts) {
    FWTExchangeInstaller::install();
    const std::unique_ptr<FWTImportControllerInterface> importer =
        FWTDocumentWindowParts::shared().importController(&doc.movie, nullptr);
    auto* ours = dynamic_cast<FWTImportController*>(importer.get());
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->movie(), &doc.movie);
    // The window's road: importFiles through the interface inserts the frames.
    const QString file = picture("via-window.png", qRgb(5, 6, 7));
    EXPECT_EQ(run([&](auto done) { importer->importFiles({file}, done); }), true);
    EXPECT_EQ(fwtest::frameBytes(doc.movie).size(), 1u);

    const std::unique_ptr<FWTExportControllerInterface> exporter =
        FWTDocumentWindowParts::shared().exportController(nullptr, true);
    auto* exportController = dynamic_cast<FWTExportController*>(exporter.get());
    ASSERT_TRUE(exportController);
    EXPECT_TRUE(exportController->exportSelectionOnly());
    FWTDocumentWindowParts::resetToPlaceholders();
}

} // namespace
