// The exchange parts reached the way the program reaches them: a project window's document
// sends Export… and the animated GIF command to the parts the installer put in place.
#include "DocumentTestSupport.h"
#include "FWTExchangeInstaller.h"

#include <QFileDialog>
#include <QLineEdit>

namespace {

class ExchangeDocument : public fwdoc::DocumentTest {
protected:
    void SetUp() override {
        fwdoc::DocumentTest::SetUp();
        FWTExchangeInstaller::install();
    }
    // Runs the event loop until `done` holds.
    static void waitFor(const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
};

TEST_F(ExchangeDocument, ExportCommandWritesTheMovieThroughThePanel) {
    FWTMovieDocument* document = newProject(folder + "/Walk.mov");
    ASSERT_TRUE(document);
    addFrames(document->theStopMotionMovie(), 10);
    document->exportTheMovie(nullptr);
    QFileDialog* panel = nullptr;
    waitFor([&] { return (panel = document->windowForSheet()->findChild<QFileDialog*>("exportPanel")) != nullptr; });
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Walk Export");
    panel->setDirectory(folder);
    QMetaObject::invokeMethod(panel, "accept");
    // The preset's own export setting writes a .mov, renamed into place when complete.
    const QString target = folder + "/Walk Export.mov";
    waitFor([&] { return QFile::exists(target); });
    flush();
    EXPECT_EQ(document->windowForSheet()->findChild<QFileDialog*>("exportPanel"), nullptr);
    EXPECT_EQ(fwdoc::ffprobeFrameCount(target), 10);
}

TEST_F(ExchangeDocument, GifCommandWritesTheFramesOfItsRange) {
    FWTMovieDocument* document = newProject(folder + "/Jump.mov");
    ASSERT_TRUE(document);
    addFrames(document->theStopMotionMovie(), 12);
    const QString gif = folder + "/Jump.gif";
    document->gifExportToURL(QUrl::fromLocalFile(gif), 2, 9);
    waitFor([&] { return QFile::exists(gif); });
    flush();
    QProcess gifsicle;
    gifsicle.start(platform::testing::findTool("gifsicle"), {"--info", gif});
    ASSERT_TRUE(gifsicle.waitForFinished(30000));
    const QString info = QString::fromUtf8(gifsicle.readAllStandardOutput());
    EXPECT_TRUE(info.contains("7 images")) << info.toStdString();
    EXPECT_TRUE(info.contains("loop forever"));
}

} // namespace
