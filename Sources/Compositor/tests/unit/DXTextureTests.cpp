// The texture base (observers, sizes, chroma key switches, geometry), the live-preview
// texture's frame dropping and redraw limiting against a stepped clock, its pixel reads, and
// the shared context's one alert. No OpenGL is needed for any of these.
#include "DXPreviewTexture.h"
#include "FWTOpenGLContext.h"

#include "Bitmap.h"
#include "ImageFilters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <cmath>
#include <thread>

using imaging::Bitmap;
using imaging::Image;
using imaging::PixelLayout;

namespace {

class CountingObserver : public QObject {
    Q_OBJECT
public:
    int updates = 0;
    int invalidations = 0;
public slots:
    void textureDidChange() { ++updates; }
    void textureDidInvalidate() { ++invalidations; }
};

Image solidFrame(int width, int height, imaging::Rgba8 colour, double x = 0, double y = 0) {
    Bitmap b(width, height, PixelLayout::BGRA);
    b.fill(colour);
    const Image image = Image::fromBitmap(std::move(b));
    return (x != 0 || y != 0) ? image.transformed(imaging::AffineTransform::translation(x, y)) : image;
}

void processQueuedEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A clock the test steps by hand, and a scheduler that only records the armed redraw.
struct FakeTime {
    double now = 100.0;
    double armedDelay = -1;
    std::function<void()> armed;

    void install(DXPreviewTexture& texture) {
        texture.setClock([this] { return now; });
        texture.setRedrawScheduler([this](double delay, std::function<void()> callback) {
            armedDelay = delay;
            armed = std::move(callback);
        });
    }
};

} // namespace

TEST(DXTexture, ObserverRegistryKeepsOneEntryPerObserverAndTellsOnlyWhileOk) {
    DXCVTexture texture(QStringLiteral("Live"));
    CountingObserver a, b;
    texture.addTextureObserver(&a);
    texture.addTextureObserver(&a);
    texture.addTextureObserver(&b);
    EXPECT_EQ(texture.observerCount(), 2);
    texture.removeTextureObserver(reinterpret_cast<QObject*>(&texture)); // never registered
    EXPECT_EQ(texture.observerCount(), 2);

    // Not ok: zero sizes, scale 1, nothing told.
    EXPECT_FALSE(texture.isTextureOk());
    EXPECT_EQ(texture.requestedSize(), QSizeF());
    EXPECT_FLOAT_EQ(texture.textureScale(), 1.0f);
    EXPECT_TRUE(texture.textureRect().isEmpty());
    texture.notifyTextureObservers();
    EXPECT_EQ(a.updates, 0);

    texture.setVideoFrame(solidFrame(8, 6, {1, 2, 3, 255}));
    ASSERT_TRUE(texture.isTextureOk());
    texture.notifyTextureObservers();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);

    // The ratio always tells; the alpha only when it changes.
    texture.setTexturePixelAspectRatio(texture.texturePixelAspectRatio());
    EXPECT_EQ(a.updates, 2);
    texture.setAlphaValue(1.0f);
    EXPECT_EQ(a.updates, 2);
    texture.setAlphaValue100(50);
    EXPECT_FLOAT_EQ(texture.alphaValue(), 0.5f);
    EXPECT_EQ(a.updates, 3);

    texture.removeTextureObserver(&a);
    texture.notifyTextureObservers();
    EXPECT_EQ(a.updates, 3);
    EXPECT_EQ(b.updates, 4);
}

TEST(DXTexture, AnObserverThatWentAwayIsNotTold) {
    DXCVTexture texture(QStringLiteral("Live"));
    texture.setVideoFrame(solidFrame(4, 4, {0, 0, 0, 255}));
    auto gone = std::make_unique<CountingObserver>();
    texture.addTextureObserver(gone.get());
    gone.reset();
    texture.notifyTextureObservers(); // must not touch the destroyed observer
    SUCCEED();
}

TEST(DXTexture, UpdatesFromAnotherThreadReachTheObserversOnTheMainThread) {
    DXCVTexture texture(QStringLiteral("Live"));
    CountingObserver observer;
    texture.addTextureObserver(&observer);
    // A capture thread stores three frames before the main thread gets round to them: one
    // notification, on the main thread.
    std::thread camera([&] {
        for (int i = 0; i < 3; ++i) {
            texture.setVideoFrame(solidFrame(4, 4, {std::uint8_t(i), 0, 0, 255}));
            texture.updateTexture();
        }
    });
    camera.join();
    EXPECT_EQ(observer.updates, 0); // not at once
    EXPECT_TRUE(texture.isNotificationPending());
    processQueuedEvents();
    EXPECT_EQ(observer.updates, 1);
    EXPECT_FALSE(texture.isNotificationPending());

    // Queued for a texture that is gone by then: nothing happens.
    auto shortLived = std::make_unique<DXCVTexture>(QStringLiteral("Gone"));
    shortLived->addTextureObserver(&observer);
    shortLived->setVideoFrame(solidFrame(4, 4, {0, 0, 0, 255}));
    shortLived->updateTexture();
    shortLived.reset();
    processQueuedEvents();
    EXPECT_EQ(observer.updates, 1);
}

TEST(DXTexture, ChromaKeyingStaysOffWithoutAKeyColour) {
    DXCVTexture texture(QStringLiteral("Live"));
    ASSERT_TRUE(texture.chromaKeyColor().has_value()); // (40, 90, 30) by default
    EXPECT_NEAR(texture.chromaKeyColor()->g, 90 / 255.0, 1e-6);
    EXPECT_EQ(texture.chromaKeyingRange(), 150);
    EXPECT_EQ(texture.chromaKeyingFeather(), 30);
    // The default key's table: the cell sampling (40, 88, 32) is keyed, a far colour is not.
    EXPECT_EQ(texture.chromaKeyTable().alphaFor(40, 88, 32), 0);
    EXPECT_EQ(texture.chromaKeyTable().alphaFor(255, 0, 255), 255);

    texture.setDoChromaKeying(true);
    EXPECT_TRUE(texture.doChromaKeying());
    texture.setDoChromaKeying(false);
    texture.setChromaKeyColor(std::nullopt);
    texture.setDoChromaKeying(true);
    EXPECT_FALSE(texture.doChromaKeying());
}

TEST(DXTexture, RotateRectMirrorsByOrientation) {
    const QRectF r(10, 20, 100, 50);
    EXPECT_EQ(DXTexture::rotateRect(r, 0), r);
    EXPECT_EQ(DXTexture::rotateRect(r, 1), QRectF(110, 20, -100, 50));
    EXPECT_EQ(DXTexture::rotateRect(r, 2), QRectF(10, 70, 100, -50));
    EXPECT_EQ(DXTexture::rotateRect(r, 3), QRectF(110, 70, -100, -50));
    EXPECT_EQ(DXTexture::rotateRect(r, 7), r);
}

TEST(DXCVTexture, FramesAreStoredAtTheOriginWithTheirSize) {
    DXCVTexture texture(QStringLiteral("Live"));
    texture.setVideoFrame(solidFrame(32, 24, {9, 9, 9, 255}, 100, 50));
    EXPECT_EQ(texture.requestedSize(), QSizeF(32, 24));
    EXPECT_EQ(texture.videoFrame().extent().x(), 0);
    EXPECT_EQ(texture.videoFrame().extent().y(), 0);
    texture.setVideoFrame(Image());
    EXPECT_FALSE(texture.isTextureOk());
    EXPECT_EQ(texture.requestedSize(), QSizeF());
}

TEST(DXPreviewTexture, FramesFasterThanTheDrawsAreDropped) {
    DXPreviewTexture texture(QStringLiteral("Live"));
    FakeTime time;
    time.install(texture);
    texture.setVideoFrame(solidFrame(8, 8, {1, 1, 1, 255}));
    ASSERT_FALSE(texture.lastFrameWasDropped());
    // A draw of 40 ms.
    texture.recordDraw(time.now, time.now + 0.040);
    time.now += 0.030;
    const Image second = solidFrame(8, 8, {2, 2, 2, 255});
    texture.setVideoFrame(second);
    EXPECT_TRUE(texture.lastFrameWasDropped());
    EXPECT_FALSE(texture.videoFrame().isSameRecipe(second));
    time.now += 0.020; // 50 ms after the last accepted frame
    texture.setVideoFrame(second);
    EXPECT_FALSE(texture.lastFrameWasDropped());
    EXPECT_TRUE(texture.videoFrame().isSameRecipe(second));
}

TEST(DXPreviewTexture, ARedrawTooSoonIsArmedOnceSoTheLastFrameStillShows) {
    DXPreviewTexture texture(QStringLiteral("Live"));
    FakeTime time;
    time.install(texture);
    CountingObserver observer;
    texture.addTextureObserver(&observer);
    // Draws of 20 ms, averaging 20 ms: the limit is 2·0.02 + 0.5·(0.02 + 0.02) = 60 ms.
    texture.recordDraw(time.now - 0.020, time.now);
    texture.recordDraw(time.now - 0.020, time.now);
    texture.recordDraw(time.now - 0.020, time.now);
    const double lastEnd = time.now;
    ASSERT_NEAR(texture.averageRenderTime(), 0.0175, 0.003);
    time.now += 0.010;
    texture.setVideoFrame(solidFrame(8, 8, {3, 3, 3, 255}));
    ASSERT_FALSE(texture.lastFrameWasDropped());
    texture.updateTexture();
    processQueuedEvents();
    EXPECT_EQ(observer.updates, 0) << "no redraw requested 10 ms after the last draw";
    ASSERT_TRUE(texture.isRedrawArmed());
    const double limit =
        2 * texture.averageRenderTime() + 0.5 * (texture.lastFrameRenderTime() + texture.averageRenderTime());
    EXPECT_NEAR(time.armedDelay, lastEnd + limit - time.now, 1e-9);

    // A second too-soon frame arms nothing more.
    time.armedDelay = -1;
    texture.updateTexture();
    EXPECT_EQ(time.armedDelay, -1);

    // The stream stops here; the armed redraw shows the stored frame.
    time.armed();
    processQueuedEvents();
    EXPECT_EQ(observer.updates, 1);
    EXPECT_FALSE(texture.isRedrawArmed());

    // Long after the last draw a frame asks at once.
    time.now += 1.0;
    texture.setVideoFrame(solidFrame(8, 8, {4, 4, 4, 255}));
    texture.updateTexture();
    processQueuedEvents();
    EXPECT_EQ(observer.updates, 2);
}

TEST(DXPreviewTexture, DrawTimesGiveTheRedrawRate) {
    DXPreviewTexture texture(QStringLiteral("Live"));
    texture.recordDraw(0.0, 0.02);
    EXPECT_DOUBLE_EQ(texture.averageRenderTime(), 0.01); // (0.02 + 0) / 2
    EXPECT_FLOAT_EQ(texture.averageRedrawsPerSecond(), 100.0f);
    texture.recordDraw(1.0, 1.02);
    EXPECT_NEAR(texture.averageRenderTime(), 0.015, 1e-12);
}

TEST(DXPreviewTexture, ColourReadsUseTheUnfilteredFrameRowsFromTheTop) {
    DXPreviewTexture texture(QStringLiteral("Live"));
    Bitmap b(4, 2, PixelLayout::BGRA);
    b.fill({0, 0, 255, 255});
    b.setPixel(0, 0, {255, 0, 0, 255}); // top-left red
    texture.setVideoFrame(Image::fromBitmap(std::move(b)));
    texture.setColorCorrectionMatrix(imaging::colorCorrectionMatrix(1, 1, 1, 0)); // grey, not read
    const auto topLeft = texture.colorAtPixel(QPointF(0, 0));
    ASSERT_TRUE(topLeft.has_value());
    EXPECT_FLOAT_EQ(topLeft->r, 1.0f);
    EXPECT_FLOAT_EQ(topLeft->b, 0.0f);
    EXPECT_FALSE(texture.colorAtPixel(QPointF(4, 0)).has_value());
    EXPECT_FALSE(texture.colorAtPixel(QPointF(0, -1)).has_value());
    const auto best = texture.calculateBestChromaKeyColor();
    ASSERT_TRUE(best.has_value());
    EXPECT_FLOAT_EQ(best->b, 1.0f); // seven blue pixels against one red
}

TEST(DXPreviewTexture, ChainOrderIsMatrixGammaThenKeyOnTheUnfilteredFrame) {
    DXPreviewTexture texture(QStringLiteral("Live"));
    const Image frame = solidFrame(4, 4, {40, 90, 30, 255});
    // Off: identity matrix and gamma 1 give the frame itself.
    EXPECT_TRUE(texture.applyFiltersToFrame(frame).isSameRecipe(frame));
    texture.setGammaPower(0.5);
    texture.setDoChromaKeying(true);
    const Image keyed = texture.applyFiltersToFrame(frame);
    ASSERT_EQ(keyed.node()->kind(), imaging::NodeKind::ChromaKey);
    // Keyed on the unfiltered frame: the key colour itself becomes transparent although the
    // gamma moved its filtered colour far from the key.
    const Bitmap out = imaging::CpuEvaluator().render(keyed, PixelLayout::BGRA);
    EXPECT_EQ(out.pixel(1, 1).a, 0);
}

TEST(FWTOpenGLContext, ARefusedContextIsLoggedAndAlertedOnce) {
    FWTOpenGLContext::resetFailureAlertForTesting();
    QStringList alerts;
    FWTOpenGLContext::setFailureAlert([&](const QString& reason) { alerts << reason; });
    FWTOpenGLContext::reportContextFailure(QStringLiteral("the driver gives OpenGL 2.1"));
    FWTOpenGLContext::reportContextFailure(QStringLiteral("the driver gives OpenGL 2.1"));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("the driver gives OpenGL 2.1")});
    FWTOpenGLContext::resetFailureAlertForTesting();
}

TEST(FWTOpenGLContext, RendererNamesAndTheEvaluatorTheyGet) {
    EXPECT_EQ(FWTOpenGLContext::rendererNameWithoutEngineSuffix(QStringLiteral("Intel GMA 950 OpenGL Engine")),
              QStringLiteral("Intel GMA 950"));
    EXPECT_EQ(FWTOpenGLContext::rendererNameWithoutEngineSuffix(QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")),
              QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_EQ(FWTImageContext::preferredEvaluator(QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)")),
              FWTImageContext::Evaluator::Cpu);
    EXPECT_EQ(FWTImageContext::preferredEvaluator(QStringLiteral("AMD Radeon RX 6600 (radeonsi)")),
              FWTImageContext::Evaluator::Gl);
}

#include "DXTextureTests.moc"
