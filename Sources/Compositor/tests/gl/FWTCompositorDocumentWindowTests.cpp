// The compositor in the document window: installed into the window's factories as the
// program does, showing a project frame with three onion skins over a live test picture from
// the selected source's preview texture; the zoom panel drives the view and the title.
#include "DXGWorldTexture.h"
#include "DXPreviewTexture.h"
#include "FWTCaptureTrack.h"
#include "FWTCompositorInstaller.h"
#include "FWTCompositorScrollView.h"
#include "FWTCompositorView.h"
#include "FWTCompositorZoomController.h"

#include "DocumentTestSupport.h"
#include "FWTDocumentWindowPlaceholders.h"

#include "EventLoopSpin.h"

#include <QPainter>

namespace {

// The selected source's live picture, as a capture-source controller hands it out.
class LiveSource : public FWTPlaceholderCaptureSourceController {
public:
    // Holds the fixture's preview texture without owning it and hands it out unchanged.
    explicit LiveSource(DXPreviewTexture* texture) : m_texture(texture) {}
    FWTPreviewTextureInterface* previewTexture() override { return m_texture; }

private:
    DXPreviewTexture* m_texture;
};

// Seven colour bars over the top three quarters and eight grey steps from 0 to 255 below; each
// rectangle is one pixel wider so fractional edges leave no gaps.
imaging::Image testCard(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    QPainter painter(&image);
    for (int i = 0; i < 7; ++i)
        painter.fillRect(QRectF(i * width / 7.0, 0, width / 7.0 + 1, height * 0.75), bars[i]);
    for (int i = 0; i < 8; ++i)
        painter.fillRect(QRectF(i * width / 8.0, height * 0.75, width / 8.0 + 1, height * 0.25),
                         QColor::fromHsv(0, 0, 255 * i / 7));
    painter.end();
    return imaging::Image::fromQImage(image);
}

// The ball's centre moves 0.2 of the width per frame, 0.15, 0.35, 0.55 and 0.75 for frames 0–3, on
// a (60, 70, 85) ground.
imaging::Image ballFrame(int width, int height, int n) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(60, 70, 85));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 140, 0));
    painter.drawEllipse(QPointF(width * (0.15 + 0.2 * n), height * 0.45), height * 0.13, height * 0.13);
    painter.end();
    return imaging::Image::fromQImage(image);
}

class CompositorDocumentWindow : public fwdoc::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs an X server (the gui tests run under Xvfb)";
        // Installs the compositor as the program does, then makes every window's capture-source
        // controller hand out this fixture's preview.
        FWTCompositorInstaller::install();
        FWTDocumentWindowParts::shared().captureSourceController = [this](FWTMovieDocumentWindowController*) {
            return std::unique_ptr<FWTCaptureSourceControllerInterface>(std::make_unique<LiveSource>(&preview));
        };
    }
    void TearDown() override {
        // The base teardown runs before the textures are uninstalled.
        DocumentTest::TearDown();
        DXGWorldTexture::uninstall();
    }

    DXPreviewTexture preview{QStringLiteral("Live")};
};

TEST_F(CompositorDocumentWindow, ProjectFrameWithThreeOnionSkinsOverALiveTestPicture) {
    // A 640×360 project, the same size as the test picture and the frames drawn below.
    FWTMovieDocument* document = newProject(folder + "/onion.mov", 640, 360);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    FWTMovie* movie = wc->theStopMotionMovie();
    ASSERT_NE(movie, nullptr);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(movie->insertFrame(ballFrame(640, 360, i), 1.0, 1, false), 0);
    movie->theCaptureTrack()->setSkinCount(3);
    movie->theCaptureTrack()->setIsOnionSkinning(true);
    // Frame 4 is the last of the four, so the three earlier frames are available as onion skins.
    movie->gotoFrame(4, false);

    // The cast fails unless the window built the installed scroll view.
    auto* compositor = dynamic_cast<FWTCompositorScrollView*>(wc->compositor());
    ASSERT_NE(compositor, nullptr) << "the window made the installed compositor";
    FWTCompositorView* view = compositor->compositor();
    QWidget* window = wc->window();
    window->resize(1100, 720);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The camera hands over its picture; the window's compositor hears of it.
    preview.setVideoFrame(testCard(640, 360));
    preview.updateTexture();
    auto drew = [&](FWTCompositorRenderer::Layer layer) {
        const auto& layers = view->lastDrawnLayers();
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    };
    // The drawing happens in the event loop, so the test spins until both the movie and the live
    // picture are among the drawn layers.
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] { return drew(FWTCompositorRenderer::Layer::Movie) && drew(FWTCompositorRenderer::Layer::Preview); }));
    // At a stored frame the blend is 0.5, so the probe below expects an even mix.
    EXPECT_FLOAT_EQ(view->previewBlend(), 0.5f);

    const QImage shot = window->grab().toImage();
    shot.save(QDir(platform::testing::artifactsDir(QStringLiteral("compositor")))
                  .filePath(QStringLiteral("document-window-onion-skins.png")));
    // In the compositor: the white bar half over the frame's dark ground.
    const QImage picture = view->grabFramebuffer();
    const QRectF r = view->movieDrawRect();
    // Device pixels per widget point, since the grabbed framebuffer is in device pixels.
    const double scale = double(picture.width()) / view->width();
    const QColor whiteOverGround =
        picture.pixelColor(int((r.x() + r.width() * 0.07) * scale), int((r.y() + r.height() * 0.1) * scale));
    EXPECT_NEAR(whiteOverGround.red(), (255 + 60) / 2, 4);
    EXPECT_NEAR(whiteOverGround.blue(), (255 + 85) / 2, 4);

    // The zoom panel and the view stay in step, and the title shows the zoom.
    auto* zoom = dynamic_cast<FWTCompositorZoomController*>(wc->compositorZoomController());
    ASSERT_NE(zoom, nullptr);
    // Zooming waits until the panel reports its setup done.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !zoom->isSetupPending(); }));
    zoom->zoomByTag(504200);
    EXPECT_FALSE(view->isAutoZoom());
    // The factor is in points, so 200% of device pixels is 2 divided by the device pixel ratio:
    // 1.0 at ratio 2.
    EXPECT_FLOAT_EQ(view->zoomFactor(), float(2.0 / window->devicePixelRatioF()));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("@ 200%"))) << window->windowTitle().toStdString();
    // Fitting to the window turns auto zoom back on.
    zoom->zoomFitToWindow();
    EXPECT_TRUE(view->isAutoZoom());
}

} // namespace
