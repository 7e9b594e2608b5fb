// The document window as the program shows it, with the compositor and the timeline of
// their own areas in place of the placeholders: a 20-frame project, kept as a picture.
#include "DocumentTestSupport.h"

#include "FWTCompositorInstaller.h"
#include "FWTMovieTexture.h"
#include "FWTTimelineParts.h"

#include <QPixmap>

using namespace fwdoc;

namespace {

// As the program does: the OpenGL set-up comes before the application object.
const bool compositorConfigured = [] {
    FWTCompositorInstaller::install();
    return true;
}();

class ProgramWindow : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        FWTCompositorInstaller::install();
        FWTTimelineParts::installIntoDocumentWindow();
    }
};

TEST_F(ProgramWindow, ATwentyFrameProjectWithTheRealCompositorAndTimeline) {
    ASSERT_TRUE(compositorConfigured);
    FWTMovieDocument* document = newProject(folder + "/Program.mov", 640, 360);
    ASSERT_NE(document, nullptr);
    FWTMovie* movie = document->theStopMotionMovie();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(
            movie->insertFrame(solidImage(640, 360, uint8_t(40 + 10 * i), uint8_t(180 - 6 * i), 90), 1.0, 1, false), 0);
    }
    FWTMovieDocumentWindowController* wc = document->windowController();
    wc->window()->resize(1280, 800);
    wc->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wc->window()));
    movie->setFrameView(12);
    // The movie draws into its texture on its display tick.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return movie->movieDXTexture() && movie->movieDXTexture()->isTextureOk(); }, 10000));
    flush();
    const QPixmap picture = wc->window()->grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(
        picture.save(platform::testing::artifactsDir(QStringLiteral("Document")) + "/program-window-20-frames.png"));
    EXPECT_TRUE(wc->statusLineLabel()->text().endsWith(QStringLiteral("20 Frames total (Duration: 00:01:08)")))
        << wc->statusLineLabel()->text().toStdString();
}

} // namespace
