// The text card of a source without a picture: fonts need the GUI application.
#include "DXTextBitmapGenerator.h"
#include "FWTCIImageCaptureSource.h"
#include "FWTCaptureTestSupport.h"

#include "CpuEvaluator.h"

#include <QPainter>
#include <QTextDocument>

namespace {

using namespace capturetest;

// Renders on the CPU into an ARGB bitmap, so the tests compare real pixels.
imaging::Bitmap render(const imaging::Image& image) {
    return imaging::CpuEvaluator().render(image, imaging::PixelLayout::ARGB);
}

// A do-nothing delegate: only movie() is settable, and it returns the movie from the test's
// window.
struct Delegate : FWTCaptureSourceDelegate {
    void capturePreviewDidEndWithError(const platform::Error&) override {}
    void captureDidEndWithError(const platform::Error&) override {}
    void recordingToURL(const QUrl&, const platform::Error&) override {}
    FWTMovie* movie() const override { return theMovie; }
    QWidget* window() const override { return nullptr; }
    bool isLiveRecordingMode() const override { return false; }
    double maxRecordingTime() const override { return 1.0; }
    void restoreDefaultSource() override {}
    void captureRemotelyTriggered(QObject*) override {}
    FWTMovie* theMovie = nullptr;
};

TEST(DXTextBitmapGenerator, GeometryOfTheBitmapAndTheBlock) {
    QTextDocument text;
    text.setPlainText("Framewright");
    DXTextBitmapGenerator generator(text, QSizeF(640.4, 480), 0.075);
    ASSERT_EQ(generator.result(), 0);
    // A width of 640.4 gives 641 pixels, so a fractional width is rounded up.
    EXPECT_EQ(generator.bitmap().width(), 641);
    EXPECT_EQ(generator.bitmap().height(), 480);
    // 2592 is more than 641 × 4 = 2564, so rows include padding.
    EXPECT_EQ(generator.bitmap().rowBytes(), 2592);
    // A margin of 0.075 on each side leaves 0.85 of the width: 640.4 × 0.85 ≈ 544.3.
    EXPECT_NEAR(generator.textBlockSize().width(), 640.4 * 0.85, 1.0 / 32); // the layout works in 1/64 pt
    DXTextBitmapGenerator wide(text, QSizeF(640, 480), 0.075);
    EXPECT_NEAR(wide.textBlockSize().width(), 544, 0.01);
    // Drawn pixels stay between the margins; corners stay transparent.
    const QImage image = wide.image();
    int minX = 640, maxX = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0);
    // The 0.075 margin on 640 pixels is 48, so drawn pixels lie between x = 48 and x = 592.
    EXPECT_GE(minX, 48);
    EXPECT_LE(maxX, 640 - 48);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // A zero width makes the generator fail with result -50.
    EXPECT_EQ(DXTextBitmapGenerator(text, QSizeF(0, 10), 0.1).result(), -50);
}

TEST(FWTCIImageCaptureSource, TextCardsWhenThereIsNoPicture) {
    // A 320×240 window supplies the movie the delegate hands out.
    Window window(320, 240, 12, "card.mov");
    struct Card : FWTCIImageCaptureSource {
        bool isLivePreviewSupported() const override { return supported; }
        QString selectedDeviceName() const override { return "Cam"; }
        bool supported = false;
    } source;
    Delegate delegate;
    delegate.theMovie = &window.movie;
    source.setCaptureDelegate(&delegate);
    source.setLivePreviewState(FWTLivePreviewStateOff);
    FWTCapturePreviewTexture* texture = source.previewTexture();
    ASSERT_NE(texture, nullptr);
    // Each card asks the source to refresh its preview, then renders whatever the preview texture
    // holds.
    const auto card = [&] {
        source.updatePreview();
        return render(texture->videoFrame());
    };
    const imaging::Bitmap none = card();
    ASSERT_EQ(none.width(), 320);
    // Turning on live-preview support must change the card's text, so its pixels differ.
    source.supported = true;
    const imaging::Bitmap supported = card();
    EXPECT_FALSE(supported.samePixels(none));
    // An error must give a third card, different from both cards without an error.
    source.setLivePreviewError(FWTCaptureSourceError::captureErrorWithCode(8016));
    const imaging::Bitmap error = card();
    EXPECT_FALSE(error.samePixels(supported));
    EXPECT_FALSE(error.samePixels(none));
    // As the compositor shows it: over black.
    QImage shown(320, 240, QImage::Format_RGB32);
    shown.fill(Qt::black);
    // Compositing over black shows the card as it appears on screen; the PNG is kept as a test
    // artifact.
    QPainter(&shown).drawImage(0, 0, render(texture->videoFrame()).toQImage());
    shown.save(artifacts() + "/error-card.png");
    // A picture wins over every card.
    source.setUnprocessedCaptureFrame(solidImage(320, 240, 0, 200, 0));
    const imaging::Bitmap picture = render(texture->videoFrame());
    EXPECT_EQ(picture.pixel(10, 10), (imaging::Rgba8{0, 200, 0, 255}));
}

} // namespace
