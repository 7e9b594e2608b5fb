// Picture loading: EXIF orientation, resolution, colour profiles, type hints, multi-picture
// files and unreadable files.
#include "ExchangeTestSupport.h"
#include "FWTImage.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QImageReader>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Opaque ARGB red, green, blue and white, the colours of the four quadrants.
constexpr QRgb R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;

// tag is the EXIF orientation value; topLeft through bottomRight are the colours expected after
// turning the picture upright.
struct OrientationCase {
    int tag;
    bool turned; // width and height swap
    QRgb topLeft, topRight, bottomLeft, bottomRight;
};

// The stored picture has R G over B W; each tag says how to show it upright.
const OrientationCase kOrientations[] = {
    {1, false, R, G, B, W}, // as stored
    {2, false, G, R, W, B}, // mirrored left to right
    {3, false, W, B, G, R}, // half turn
    {4, false, B, W, R, G}, // mirrored top to bottom
    {5, true, R, B, G, W},  // mirrored along the main diagonal
    {6, true, B, R, W, G},  // quarter turn clockwise
    {7, true, W, G, B, R},  // mirrored along the other diagonal
    {8, true, G, W, R, B},  // quarter turn counter-clockwise
};

TEST(FWTImage, EveryExifOrientationComesOutUpright) {
    const QImage stored = quadrants(64, 32);
    for (const OrientationCase& c : kOrientations) {
        SCOPED_TRACE(c.tag);
        const QString path = writeFile(artifacts() + QStringLiteral("/orientation-%1.jpg").arg(c.tag),
                                       jpegWithOrientation(stored, c.tag));
        const imaging::Image image = FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(path));
        ASSERT_FALSE(image.isNull());
        // size is the upright size, so tags 5 to 8 swap it to 32 × 64, while info keeps the file's
        // own values.
        EXPECT_EQ(FWTImage::size(image), c.turned ? QSizeF(32, 64) : QSizeF(64, 32));
        ASSERT_TRUE(FWTImage::info(image).has_value());
        EXPECT_EQ(FWTImage::info(image)->orientation(), c.tag);
        EXPECT_EQ(FWTImage::info(image)->pixelWidth(), 64); // the file's own size
        EXPECT_EQ(FWTImage::info(image)->pixelHeight(), 32);

        const QImage pixels = rendered(image);
        ASSERT_FALSE(pixels.isNull());
        const int w = pixels.width(), h = pixels.height();
        // Sampling at a quarter and three quarters of each side lands mid-quadrant, away from the
        // edges JPEG blurs. 12 is the tolerance passed to near.
        EXPECT_TRUE(near(pixels.pixel(w / 4, h / 4), c.topLeft, 12));
        EXPECT_TRUE(near(pixels.pixel(3 * w / 4, h / 4), c.topRight, 12));
        EXPECT_TRUE(near(pixels.pixel(w / 4, 3 * h / 4), c.bottomLeft, 12));
        EXPECT_TRUE(near(pixels.pixel(3 * w / 4, 3 * h / 4), c.bottomRight, 12));

        // Qt's own reading of the tag agrees, pixel for pixel (up to JPEG noise).
        QImageReader oracle(path);
        oracle.setAutoTransform(true);
        const QImage upright = oracle.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(upright.size(), pixels.size());
        // worst becomes the largest difference in any channel over every pixel.
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb a = upright.pixel(x, y), b = pixels.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(FWTImage, OrientationTransformFollowsTheTagTable) {
    const imaging::Image image = imaging::Image::fromQImage(quadrants(40, 30));
    struct Row {
        int tag;
        imaging::AffineTransform t;
    };
    // For a 40 × 30 picture, each translation is the width 40 or height 30 that brings the
    // mirrored or turned picture back to the origin. For example, tag 2 negates x and adds 40.
    const Row rows[] = {{1, {1, 0, 0, 1, 0, 0}},
                        {2, {-1, 0, 0, 1, 40, 0}},
                        {3, {-1, 0, 0, -1, 40, 30}},
                        {4, {1, 0, 0, -1, 0, 30}},
                        {5, {0, -1, -1, 0, 30, 40}},
                        {6, {0, -1, 1, 0, 0, 40}},
                        {7, {0, 1, 1, 0, 0, 0}},
                        {8, {0, 1, -1, 0, 30, 0}},
                        {0, {}},
                        {9, {}},
                        {-3, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(FWTImage::transformForOrientation(image, row.tag), row.t);
    }
}

TEST(FWTImage, ResolutionGivesThePixelAspectRatio) {
    struct Case {
        double dpiX, dpiY, ratio;
    };
    // The ratio is DPI height over DPI width: 72 / 144 = 0.5 and 144 / 72 = 2.
    const Case cases[] = {{144, 72, 0.5}, {72, 144, 2.0}, {300, 300, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpiX);
        QImage picture = quadrants(16, 16);
        // PNG stores dots per metre. 144 dpi is 144 / 0.0254 ≈ 5669.3, rounded to 5669, which
        // reads back as about 143.99 dpi, inside the 0.05 tolerance.
        picture.setDotsPerMeterX(int(std::lround(c.dpiX / 0.0254)));
        picture.setDotsPerMeterY(int(std::lround(c.dpiY / 0.0254)));
        const imaging::Image image = FWTImage::imageWithData(encoded(picture, "png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_NEAR(FWTImage::pixelAspectRatio(image), c.ratio, 1e-3);
        EXPECT_NEAR(FWTImage::info(image)->DPIWidth(), c.dpiX, 0.05);
    }
    // A format without resolution, an image without info, and an info with a zero.
    const imaging::Image ppm = FWTImage::imageWithData(encoded(quadrants(16, 16), "ppm"));
    ASSERT_FALSE(ppm.isNull());
    EXPECT_DOUBLE_EQ(FWTImage::pixelAspectRatio(ppm), 1.0);
    EXPECT_DOUBLE_EQ(FWTImage::pixelAspectRatio(imaging::Image::fromQImage(quadrants())), 1.0);
    const imaging::Image zero =
        FWTImage::setInfo(imaging::Image::fromQImage(quadrants()),
                          CIImageInfo({{CIImagePropertyDPIWidth, 0.0}, {CIImagePropertyDPIHeight, 72.0}}));
    // A zero DPI width gives 1.0 instead of a ratio.
    EXPECT_DOUBLE_EQ(FWTImage::pixelAspectRatio(zero), 1.0);
}

TEST(FWTImage, InfoRecordReadsItsKeysAndDefaultsMissingOnes) {
    const CIImageInfo full({{CIImagePropertyColorModel, "RGB"},
                            {CIImagePropertyProfileName, "Adobe RGB"},
                            {CIImagePropertyDPIHeight, 72.0},
                            {CIImagePropertyDPIWidth, 144.0},
                            {CIImagePropertyDepth, 8},
                            {CIImagePropertyOrientation, 6},
                            {CIImagePropertyPixelHeight, 3000},
                            {CIImagePropertyPixelWidth, 4000}});
    EXPECT_EQ(full.colorModel(), "RGB");
    EXPECT_EQ(full.profileName(), "Adobe RGB");
    EXPECT_FLOAT_EQ(full.DPIHeight(), 72);
    EXPECT_FLOAT_EQ(full.DPIWidth(), 144);
    EXPECT_EQ(full.depth(), 8);
    EXPECT_EQ(full.orientation(), 6);
    EXPECT_EQ(full.pixelHeight(), 3000);
    EXPECT_EQ(full.pixelWidth(), 4000);
    // An empty map reads as null strings and zeros, and compares equal to a default-constructed
    // info.
    const CIImageInfo empty(QVariantMap{});
    EXPECT_TRUE(empty.colorModel().isNull());
    EXPECT_TRUE(empty.profileName().isNull());
    EXPECT_EQ(empty.depth(), 0);
    EXPECT_EQ(empty.orientation(), 0);
    EXPECT_EQ(empty, CIImageInfo());
}

TEST(FWTImage, EmbeddedProfileIsConvertedToSRGBAndNamed) {
    QImage wide(8, 8, QImage::Format_RGB32);
    wide.fill(qRgb(40, 200, 60));
    wide.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // The PNG carries Adobe RGB. The expected colour is Qt's own conversion of the fill to sRGB,
    // within 2.
    const imaging::Image tagged = FWTImage::imageWithData(encoded(wide, "png"));
    ASSERT_FALSE(tagged.isNull());
    EXPECT_FALSE(FWTImage::info(tagged)->profileName().isEmpty());
    const QColor expected =
        QColorSpace(QColorSpace::AdobeRgb).transformationToColorSpace(QColorSpace::SRgb).map(QColor(40, 200, 60));
    EXPECT_TRUE(near(rendered(tagged).pixel(4, 4), expected.rgb(), 2));
    EXPECT_FALSE(near(expected.rgb(), qRgb(40, 200, 60), 5)); // the conversion is visible

    QImage plain(8, 8, QImage::Format_RGB32);
    plain.fill(qRgb(40, 200, 60));
    // A BMP carries no profile, so the profile name is empty and the colour comes back exactly.
    const imaging::Image untagged = FWTImage::imageWithData(encoded(plain, "bmp"));
    ASSERT_FALSE(untagged.isNull());
    EXPECT_TRUE(FWTImage::info(untagged)->profileName().isEmpty());
    EXPECT_TRUE(near(rendered(untagged).pixel(4, 4), qRgb(40, 200, 60), 0));
}

TEST(FWTImage, NameHintNeverStopsTheDecoderFromReadingTheBytes) {
    const QByteArray png = encoded(quadrants(), "png");
    // The same PNG bytes under a wrong, unknown or missing extension must all decode to 64 × 32.
    for (const QString& name :
         {QStringLiteral("mislabelled.jpg"), QStringLiteral("frame.unknownext"), QStringLiteral("noextension")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = writeFile(artifacts() + "/" + name, png);
        const imaging::Image image = FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(FWTImage::size(image), QSizeF(64, 32));
    }
}

TEST(FWTImage, AnimatedGifGivesItsFirstFrame) {
    const QString path = artifacts() + "/two-frames.gif";
    QProcess ffmpeg;
    // Produces two frames, at 2 per second for 1 s. Frame 0 is red, and a filled blue box covers
    // every frame from index 1 on.
    ffmpeg.start(platform::testing::findTool("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  "color=c=red:s=16x16:r=2:d=1,drawbox=c=blue:t=fill:enable='gte(n,1)'", "-f", "gif", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000)) << "ffmpeg is needed";
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    QImageReader check(path);
    ASSERT_GE(check.imageCount(), 2); // really an animation

    const imaging::Image image = FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(path));
    ASSERT_FALSE(image.isNull());
    // Red at the centre shows the first frame was taken, not the blue second one.
    EXPECT_TRUE(near(rendered(image).pixel(8, 8), qRgb(255, 0, 0), 16));
}

TEST(FWTImage, UnreadableOrUndecodableInputGivesNullAndALogLine) {
    // LogCapture gathers log lines for as long as it exists.
    LogCapture log;
    const QString missing = artifacts() + "/does-not-exist.png";
    EXPECT_TRUE(FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(missing)).isNull());
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().contains(missing));

    EXPECT_TRUE(FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(artifacts())).isNull()); // a folder
    EXPECT_TRUE(FWTImage::imageWithContentsOfURL(QUrl(QStringLiteral("https://example.org/a.png"))).isNull());
    const QString garbage = writeFile(artifacts() + "/garbage.png", QByteArray(300, 'x'));
    EXPECT_TRUE(FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(garbage)).isNull());
    const QString empty = writeFile(artifacts() + "/empty.png", QByteArray());
    EXPECT_TRUE(FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(empty)).isNull());
    EXPECT_TRUE(FWTImage::imageWithData(QByteArray()).isNull());
    // The failures together must leave at least four log lines; no count is required for each
    // case.
    EXPECT_GE(log.lines().size(), 4);
}

TEST(FWTImage, TypeListHoldsTheCommonPictureTypes) {
    // Both the lowercase and the uppercase form of each type must be accepted.
    for (const char* type : {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp"})
        EXPECT_TRUE(FWTImage::isImageFileType(QString::fromLatin1(type))
                    && FWTImage::isImageFileType(QString::fromLatin1(type).toUpper()))
            << type;
    EXPECT_FALSE(FWTImage::isImageFileType(QStringLiteral("mov")));
    // An empty type is not a picture type.
    EXPECT_FALSE(FWTImage::isImageFileType(QString()));
}

} // namespace
