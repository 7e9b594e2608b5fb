// The compositor view in a window under Xvfb: its blend machine, zoom, colour picking and the
// screenshot of a project frame with three onion skins over a live test picture.
#include "CompositorTestSupport.h"
#include "DXGWorldTexture.h"
#include "DXPreviewTexture.h"
#include "FWTCompositorScrollView.h"
#include "FWTCompositorView.h"
#include "FWTCompositorZoomController.h"
#include "FWTTextureViewColorPicker.h"

#include "FWTMovieTestSupport.h"

#include "CompositorScroller.h"

#include "EventLoopSpin.h"
#include "NotificationCenter.h"
#include "SurfaceFormat.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

using namespace compositortest;

namespace {

// As the program does before its application object: one share group, one surface format.
const bool kConfigured = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(platform::gl::basicSurfaceFormat());
    return true;
}();

// A live test picture: colour bars with a white disc whose place depends on `phase`.
imaging::Image liveTestPicture(int width, int height, int phase) {
    QImage image(width, height, QImage::Format_ARGB32);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    QPainter painter(&image);
    for (int i = 0; i < 7; ++i)
        painter.fillRect(QRectF(i * width / 7.0, 0, width / 7.0 + 1, height), bars[i]);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(width * (0.2 + 0.1 * phase), height * 0.5), height * 0.12, height * 0.12);
    painter.end();
    return imaging::Image::fromQImage(image);
}

// A project frame: grey ground with an orange ball moving right from frame to frame.
imaging::Image projectFrame(int width, int height, int n) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(70, 80, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 140, 0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * (0.15 + 0.17 * n), height * 0.72), height * 0.1, height * 0.1);
    painter.end();
    return imaging::Image::fromQImage(image);
}

class FWTCompositorViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kConfigured);
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs an X server (the gui tests run under Xvfb)";
        DXGWorldTexture::install();
    }
    void TearDown() override { DXGWorldTexture::uninstall(); }

    void openProject(int frames, int width = 640, int height = 360) {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(fwtest::preset(unsigned(width), unsigned(height), 12),
                                                      fwtest::artifacts() + "/compositor.mov", false),
                  0);
        for (int i = 0; i < frames; ++i) {
            int32_t result = -1;
            doc.edit([&] { result = doc.movie.insertFrame(projectFrame(width, height, i), 1.0, 1, false); });
            ASSERT_EQ(result, 0);
        }
    }

    fwtest::Document doc;
};

TEST_F(FWTCompositorViewTest, BlendMachine) {
    FWTCompositorView view;
    // Set up through 0.5 to 1.0; "half" starts from 0.5, not 0.
    EXPECT_FLOAT_EQ(view.previewBlend(), 1.0f);
    view.liveVideoHalf();
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.5f);

    view.setPreviewBlend(0.3f);
    view.liveVideoNone();
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.0f);
    view.liveVideoHalf();
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.3f);
    view.liveVideoFull();
    view.liveVideoHalf();
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.3f);

    // At a stored frame an exact 1.0 becomes 0.5; before the first frame 0.5 becomes 1.0.
    view.setPreviewBlend(1.0f);
    view.setMovieFrameView(1);
    EXPECT_FLOAT_EQ(view.previewBlend(), 0.5f);
    view.setMovieFrameView(0);
    EXPECT_FLOAT_EQ(view.previewBlend(), 1.0f);
    view.setBlinkingRunning(true);
    view.setMovieFrameView(2);
    EXPECT_FLOAT_EQ(view.previewBlend(), 1.0f) << "not while blinking";
    view.setBlinkingRunning(false);

    // Blend 0 stops observing the live picture; blinking starts it again.
    DXPreviewTexture preview(QStringLiteral("Live"));
    view.setPreviewTextureProvider([&] { return &preview; });
    EXPECT_TRUE(preview.hasObserver(&view));
    view.setPreviewBlend(0.0f);
    EXPECT_FALSE(preview.hasObserver(&view));
    view.setBlinkingRunning(true);
    EXPECT_TRUE(preview.hasObserver(&view));
    ASSERT_NE(view.blinkingTimer(), nullptr);
    EXPECT_EQ(view.blinkingTimer()->interval(), 500);
    view.setBlinkingInterval(0.0);
    EXPECT_FALSE(view.isBlinkingRunning());
    EXPECT_FALSE(preview.hasObserver(&view));
    view.setBlinkingInterval(0.25);
    EXPECT_TRUE(view.isBlinkingRunning());
    view.setPreviewTextureProvider({});
}

TEST_F(FWTCompositorViewTest, AutoZoomFitsTheDisplaySizeAndFixedZoomScrolls) {
    openProject(1, 720, 576);
    doc.movie.setMoviePixelAspectRatio(10.0 / 11.0);
    FWTCompositorScrollView window;
    window.resize(420, 300);
    FWTCompositorView* view = window.compositor();
    view->setStopMotionMovie(&doc.movie);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // 654×576 display points into the view: the height decides.
    EXPECT_NEAR(view->zoomFactor(), view->height() / 576.0, 1e-6);
    EXPECT_TRUE(window.horizontalScroller()->isHidden());

    view->setIsAutoZoom(false);
    view->setZoomFactor(2.0f);
    EXPECT_FALSE(view->isInterpolationLinear());
    EXPECT_EQ(view->frameSize(), QSizeF(1308, 1152));
    EXPECT_FALSE(window.horizontalScroller()->isHidden());
    view->centerMovie();
    const QPointF centre = view->visibleRect().center();
    view->setZoomFactor(4.0f);
    EXPECT_NEAR(view->visibleRect().center().x(), centre.x() * 2, 1.0);
    EXPECT_NEAR(view->visibleRect().center().y(), centre.y() * 2, 1.0);
}

// Run once as it comes and once at device pixel ratio 2 (a test of its own sets
// QT_SCALE_FACTOR=2 and FW_EXPECT_DEVICE_PIXEL_RATIO=2): the fit is in view points, the picture
// covers the fitted rectangle in device pixels, and the percentage counts device pixels.
TEST_F(FWTCompositorViewTest, FitFactorWithPixelAspectRatioTenElevenths) {
    openProject(1, 720, 576);
    doc.movie.setMoviePixelAspectRatio(10.0 / 11.0);
    ASSERT_EQ(doc.movie.movieViewSize(), QSizeF(654, 576));
    doc.movie.gotoFrame(1, false);
    FWTCompositorScrollView window;
    window.resize(420, 300);
    FWTCompositorView* view = window.compositor();
    view->setStopMotionMovie(&doc.movie);
    view->setPreviewBlend(0.0f);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const double dpr = view->devicePixelRatioF();
    const int expectedRatio = qEnvironmentVariableIntValue("FW_EXPECT_DEVICE_PIXEL_RATIO");
    if (expectedRatio > 0) {
        ASSERT_EQ(dpr, double(expectedRatio));
    }
    const double fit = std::min(view->width() / 654.0, view->height() / 576.0);
    EXPECT_NEAR(view->zoomFactor(), fit, 1e-6);
    const QRectF r = view->movieDrawRect();
    EXPECT_NEAR(r.width(), 654 * fit, 1e-3);
    EXPECT_NEAR(r.x(), (view->width() - 654 * fit) / 2, 1e-3);

    doc.movie.requestMovieDisplayUpdate(true, false, false);
    doc.movie.updateMovieDisplay();
    view->update();
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        const auto& layers = view->lastDrawnLayers();
        return std::find(layers.begin(), layers.end(), FWTCompositorRenderer::Layer::Movie) != layers.end();
    }));
    const QImage picture = view->grabFramebuffer();
    ASSERT_EQ(picture.width(), int(std::lround(view->width() * dpr)));
    const int left = int(std::lround(r.x() * dpr));
    const int middle = int(picture.height() / 2);
    EXPECT_EQ(picture.pixelColor(left + 2, middle), QColor(70, 80, 90)) << "the frame's ground inside the rectangle";
    EXPECT_EQ(picture.pixelColor(left - 2, middle).alpha(), 0) << "nothing drawn beside it";

    FWTCompositorZoomController zoom;
    zoom.setBackingScaleFunction([dpr] { return dpr; });
    zoom.bind(view);
    EXPECT_EQ(zoom.zoomIntValue(), int(std::lround(fit * 100 * dpr)));
    zoom.setIsAutoZoom(false);
    zoom.zoomToActual();
    EXPECT_FALSE(view->isAutoZoom()) << "the panel's fixed zoom reaches the view";
    EXPECT_FLOAT_EQ(view->zoomFactor(), float(1.0 / dpr));
    EXPECT_EQ(zoom.zoomIntValue(), 100);
    // One display pixel per device pixel: the scrolled frame is the display size in points.
    EXPECT_NEAR(view->frameSize().width(), std::max(double(view->width()), std::ceil(654 / dpr)), 1.0);
}

TEST_F(FWTCompositorViewTest, FramingOverlaysFollowTheUserDefaultsWhileBound) {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("Display Frame Overlay Grid"));
    FWTCompositorView view;
    view.setupKeyValueObserving();
    EXPECT_FALSE(view.state().overlays.gridEnabled);
    defaults.setBool(true, QStringLiteral("Display Frame Overlay Grid"));
    defaults.setInteger(3, QStringLiteral("Display Frame Overlay Grid Colums"));
    EXPECT_TRUE(view.state().overlays.gridEnabled);
    EXPECT_EQ(view.state().overlays.gridColums, 3);
    view.removeKeyValueObserving();
    defaults.setBool(false, QStringLiteral("Display Frame Overlay Grid"));
    EXPECT_TRUE(view.state().overlays.gridEnabled) << "no longer bound";
    defaults.setInteger(8, QStringLiteral("Display Frame Overlay Grid Colums"));
}

// The view draws and observes the live picture of whichever source is selected: a selection
// moves its registration, also away from a texture that is gone by then.
TEST_F(FWTCompositorViewTest, PreviewObservingFollowsTheSelectedSource) {
    auto first = std::make_unique<DXPreviewTexture>(QStringLiteral("First"));
    DXPreviewTexture second(QStringLiteral("Second"));
    DXCVTexture* selected = first.get();
    FWTCompositorView view;
    view.setupKeyValueObserving();
    view.setPreviewTextureProvider([&] { return selected; });
    ASSERT_TRUE(view.isPreviewObserving());
    EXPECT_TRUE(first->hasObserver(&view));

    selected = &second;
    platform::NotificationCenter::defaultCenter().postNotification({FWTSelectedDeviceDidChange, nullptr, {}});
    EXPECT_FALSE(first->hasObserver(&view));
    EXPECT_TRUE(second.hasObserver(&view));

    // Back to the first source, which its controller then drops.
    selected = first.get();
    platform::NotificationCenter::defaultCenter().postNotification({FWTSelectedDeviceDidChange, nullptr, {}});
    first.reset();
    selected = &second;
    platform::NotificationCenter::defaultCenter().postNotification({FWTSelectedDeviceDidChange, nullptr, {}});
    EXPECT_TRUE(second.hasObserver(&view));

    view.removeKeyValueObserving();
    view.setPreviewBlend(0.0f);
    EXPECT_FALSE(second.hasObserver(&view));
}

// The key-colour picker reports the unfiltered colour under a click on the picture, and
// nothing for a click on the bars beside it.
TEST_F(FWTCompositorViewTest, ColourPickerReportsTheUnfilteredPixelUnderTheClick) {
    imaging::Bitmap picture = solid(64, 48, {0, 0, 255, 255});
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            picture.setPixel(x, y, {0, 255, 0, 255}); // green right half
    DXPreviewTexture preview(QStringLiteral("Live"));
    preview.setVideoFrame(imaging::Image::fromBitmap(std::move(picture)));
    preview.setGammaPower(4.0); // the filtered picture differs; the picker reads the camera's
    FWTTextureViewColorPicker picker;
    picker.resize(128, 48); // the 4:3 picture sits between bars 32 points wide
    picker.setTexture(&preview);
    std::vector<imaging::Color> picked;
    picker.setColorPickerDelegate([&](const imaging::Color& colour) { picked.push_back(colour); });
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_TRUE(preview.hasObserver(&picker)) << "observes while shown";
    const int redraws = picker.redrawRequests();
    picker.setTexture(&preview);
    EXPECT_EQ(picker.redrawRequests(), redraws) << "the same texture again changes nothing";
    EXPECT_EQ(preview.observerCount(), 1);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(80, 24));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(40, 24));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(10, 24)); // on the bar
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], (imaging::Color{0, 1, 0, 1}));
    EXPECT_EQ(picked[1], (imaging::Color{0, 0, 1, 1}));
    picker.hide();
    EXPECT_FALSE(preview.hasObserver(&picker));
}

// The live picture handed to the compositor is already oriented: a click picks the pixel under
// the mouse whatever the device orientation.
TEST_F(FWTCompositorViewTest, ColourPickingMapsTheClickStraightIntoThePicture) {
    openProject(0, 64, 48);
    imaging::Bitmap picture = solid(64, 48, {0, 0, 255, 255});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, {255, 0, 0, 255}); // a red band on the left
    DXPreviewTexture preview(QStringLiteral("Live"));
    preview.setVideoFrame(imaging::Image::fromBitmap(std::move(picture)));
    FWTCompositorView view;
    view.resize(64, 48);
    view.setStopMotionMovie(&doc.movie);
    view.setPreviewTextureProvider([&] { return &preview; });
    view.setDeviceOrientationProvider([] { return 1; }); // mirrored left to right
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.calculateMovieDrawingRect(), QRectF(0, 0, 64, 48));
    view.setIsSelectingChromaKeyColorMode(true);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(4, 24));
    EXPECT_FALSE(view.isSelectingChromaKeyColorMode());
    ASSERT_TRUE(preview.chromaKeyColor().has_value());
    EXPECT_FLOAT_EQ(preview.chromaKeyColor()->r, 1.0f);
    EXPECT_FLOAT_EQ(preview.chromaKeyColor()->b, 0.0f);
    EXPECT_EQ(view.mouseOperation(), 0);
}

TEST_F(FWTCompositorViewTest, ProjectFrameWithThreeOnionSkinsOverALiveTestPicture) {
    openProject(4);
    FWTCaptureTrack* capture = doc.movie.theCaptureTrack();
    ASSERT_NE(capture, nullptr);
    capture->setSkinCount(3);
    capture->setIsOnionSkinning(true);
    doc.movie.gotoFrame(4, false);

    DXPreviewTexture preview(QStringLiteral("Live"));
    FWTCompositorScrollView window;
    window.setWindowTitle(QStringLiteral("Compositor"));
    window.resize(720, 405);
    FWTCompositorView* view = window.compositor();
    view->setStopMotionMovie(&doc.movie);
    view->setPreviewTextureProvider([&] { return &preview; });
    FWTFramingOverlaySettings overlays;
    overlays.titleSaveAreaOverlayEnabled = true;
    view->setFramingOverlays(overlays);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The camera's thread hands over a frame; the view hears of it on the main thread.
    preview.setVideoFrame(liveTestPicture(640, 360, 5));
    preview.updateTexture();
    doc.movie.requestMovieDisplayUpdate(true, false, false);
    auto* movieTexture = dynamic_cast<DXGWorldTexture*>(doc.movie.movieDXTexture());
    ASSERT_NE(movieTexture, nullptr) << "the compositor's textures are installed";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return movieTexture->drawCount() > 0; }));
    EXPECT_FLOAT_EQ(view->previewBlend(), 0.5f);

    const QImage shot = view->grabFramebuffer();
    ASSERT_FALSE(shot.isNull());
    shot.save(QDir(platform::testing::artifactsDir(QStringLiteral("compositor")))
                  .filePath(QStringLiteral("compositor-onion-skins.png")));
    const std::vector<FWTCompositorRenderer::Layer> expected{
        FWTCompositorRenderer::Layer::Checkerboard, FWTCompositorRenderer::Layer::Movie,
        FWTCompositorRenderer::Layer::Preview, FWTCompositorRenderer::Layer::FramingOverlays};
    EXPECT_EQ(view->lastDrawnLayers(), expected);
    EXPECT_GT(movieTexture->uploadCount(), 0);

    // Left of the live disc the yellow bar shows half over the grey ground of the frame.
    const QRectF r = view->movieDrawRect();
    const double scale = double(shot.width()) / view->width();
    auto at = [&](double fx, double fy) {
        return shot.pixelColor(int((r.x() + r.width() * fx) * scale), int((r.y() + r.height() * fy) * scale));
    };
    const QColor yellowOverGround = at(0.215, 0.2);
    EXPECT_NEAR(yellowOverGround.red(), (255 + 70) / 2, 4);
    EXPECT_NEAR(yellowOverGround.green(), (255 + 80) / 2, 4);
    EXPECT_NEAR(yellowOverGround.blue(), (0 + 90) / 2, 4);
}

} // namespace
