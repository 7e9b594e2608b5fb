// The file and image-sequence sources with a chooser that answers with files the test
// wrote: the preview shows the (first) chosen picture, a capture inserts it (or all of
// them), cancelling changes nothing, and a file that is no picture says so.
#include "FWTCaptureTestSupport.h"
#include "FWTFileCIImageCaptureSource.h"
#include "FWTImageFileChooser.h"
#include "FWTImageSequenceCaptureSource.h"

#include <QImage>
#include <QTemporaryDir>

using namespace capturetest;

namespace {

struct FileSources : ::testing::Test {
    FileSources() {
        FWTRegisterBuiltinCaptureSources(registry);
        FWTFileCIImageCaptureSource::registerSourceClass(registry);
        FWTImageSequenceCaptureSource::registerSourceClass(registry);
        // The chooser is swapped for a lambda that logs each request as "title|button|multiple",
        // where the bool becomes 0 or 1, and returns whatever `answer` holds at that moment. Each
        // test therefore sets `answer` before it triggers a preview.
        FWTImageFileChooser::setChooser([this](const QString& title, const QString& button, bool multiple) {
            asked << QStringLiteral("%1|%2|%3").arg(title, button).arg(multiple);
            return answer;
        });
        movie.setUndoManager(&undo);
        undo.setGroupsByEvent(false);
        // The path carries the current test's name so each test has its own movie file. The remove
        // clears one left by an earlier run before `createQTMovieWithSettings`, which is expected
        // to return 0.
        path = artifacts() + "/file-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mov";
        QFile::remove(path);
        EXPECT_EQ(movie.createQTMovieWithSettings(preset(64, 48, 12), path, false), 0);
        host.movie = &movie;
        // The controller is built only after `host.movie` is set. Both sources are then looked up
        // through it by name, and `dynamic_cast` leaves a pointer null if the source is absent or
        // of another type.
        controller = std::make_unique<FWTCaptureSourceController>(&host, &registry, clock);
        file = dynamic_cast<FWTFileCIImageCaptureSource*>(
            controller->sourceForName(QStringLiteral("FWTFileCIImageCaptureSource")));
        sequence = dynamic_cast<FWTImageSequenceCaptureSource*>(
            controller->sourceForName(QStringLiteral("FWTImageSequenceCaptureSource")));
    }
    // The chooser is cleared first, so its lambda, which captures `this`, cannot be called on a
    // fixture being destroyed. The controller is cleaned up and released before the movie document
    // closes.
    ~FileSources() override {
        FWTImageFileChooser::setChooser({});
        controller->cleanup();
        controller.reset();
        movie.closeDocument();
    }
    // The height is width × 3 / 4 in integer arithmetic: 40 gives 30, 80 gives 60 and 200 gives
    // 150, which the resolution checks expect.
    QString picture(const QString& name, int width, QColor colour) {
        QImage image(width, width * 3 / 4, QImage::Format_RGB32);
        image.fill(colour);
        const QString where = folder.filePath(name);
        EXPECT_TRUE(image.save(where));
        return where;
    }
    // Preview then capture through the controller's sessions, as the transport bar does.
    void previewAndCapture(FWTCaptureSource* source) {
        // Selecting the source's first device comes before the preview, which is the step that
        // asks the chooser. Each step is settled so the capture sees the preview's result.
        controller->selectDeviceWithName(source->deviceNames().first(), source);
        controller->capturePreviewButtonPressed(nullptr);
        Window::settle();
        controller->captureButtonPressed(nullptr);
        Window::settle();
    }

    QTemporaryDir folder;
    QStringList answer;
    QStringList asked;
    ServiceRecorder services;
    FWTCaptureSourceRegistry registry;
    std::shared_ptr<FWTManualCaptureClock> clock = std::make_shared<FWTManualCaptureClock>();
    platform::UndoManager undo;
    FWTMovie movie;
    FakeHost host;
    QString path;
    std::unique_ptr<FWTCaptureSourceController> controller;
    FWTFileCIImageCaptureSource* file = nullptr;
    FWTImageSequenceCaptureSource* sequence = nullptr;
};

} // namespace

TEST_F(FileSources, TheChosenFileIsThePreviewAndTheCapture) {
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->deviceNames(), QStringList{QStringLiteral("Image File (CoreImage)")});
    EXPECT_EQ(file->captureDataType(), FWTCaptureDataTypeImage);
    // Before a file is chosen there is nothing to capture, and no error either.
    platform::Error error;
    // With no file chosen yet, the capture fails but leaves the error null.
    EXPECT_FALSE(file->captureForObject(controller.get(), &error));
    EXPECT_TRUE(error.isNull());

    answer = {picture(QStringLiteral("one.png"), 80, Qt::red)};
    previewAndCapture(file);
    // Exactly one request, with multiple selection off.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Choose a file to import|Choose|0")});
    EXPECT_EQ(file->devicePixelResolution(), QSizeF(80, 60));
    EXPECT_EQ(movie.frameCount(), 1u);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(FileSources, CancellingChangesNothingAndAnUnreadableFileSaysSo) {
    answer = {picture(QStringLiteral("one.png"), 80, Qt::red)};
    controller->selectDeviceWithName(file->deviceNames().first(), file);
    // The preview is asked of the source directly so its boolean result can be checked.
    ASSERT_TRUE(file->capturePreviewForObject(controller.get(), nullptr));
    Window::settle();
    const imaging::Image chosen = file->unprocessedCaptureFrame();
    ASSERT_FALSE(chosen.isNull());

    // An empty answer stands for cancelling. The error is pre-filled with code 1000 so the test
    // shows the call resets it to null.
    answer = {};
    platform::Error error = FWTCaptureSourceError::captureErrorWithCode(1000);
    EXPECT_FALSE(file->capturePreviewForObject(controller.get(), &error));
    EXPECT_TRUE(error.isNull());
    // The earlier picture is still the frame after the cancel.
    EXPECT_TRUE(file->unprocessedCaptureFrame().isSameRecipe(chosen));

    // The name ends in .png, but the contents are plain text, so the extension alone does not make
    // it readable.
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture at all");
    notes.close();
    answer = {text};
    // Going through the controller sends the failure to the recorded services as code 9300. It
    // also clears the frame, so nothing can be captured.
    controller->capturePreviewButtonPressed(nullptr);
    Window::settle();
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0].code(), 9300);
    EXPECT_TRUE(file->unprocessedCaptureFrame().isNull());
    EXPECT_FALSE(file->canCapture());
}

TEST_F(FileSources, ASequenceInsertsEveryFileInTheChoosersOrder) {
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->captureDataType(), FWTCaptureDataTypeImageFiles);
    // Out of name order (c, a, b) so the check shows the chooser's order is kept, not sorted.
    const QStringList three = {picture(QStringLiteral("c.png"), 40, Qt::blue),
                               picture(QStringLiteral("a.png"), 80, Qt::red),
                               picture(QStringLiteral("b.png"), 120, Qt::green)};
    answer = three;
    previewAndCapture(sequence);
    // The sequence asks with multiple selection on.
    EXPECT_EQ(asked.last(), QStringLiteral("Choose a file to import|Choose|1"));
    EXPECT_EQ(sequence->imageFiles(), three);
    EXPECT_EQ(movie.frameCount(), 3u);
    EXPECT_TRUE(services.errors.empty());

    // A second choice replaces the list and the preview.
    answer = {picture(QStringLiteral("d.png"), 200, Qt::white)};
    controller->capturePreviewButtonPressed(nullptr);
    Window::settle();
    EXPECT_EQ(sequence->imageFiles().size(), 1);
    EXPECT_EQ(sequence->devicePixelResolution(), QSizeF(200, 150));
}
