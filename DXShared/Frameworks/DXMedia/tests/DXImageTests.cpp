/*
 * Checks DXBitmapImageRep pixel conversion and scaling, and DXImage's choice of representation,
 * scaling and aspect-fill cropping. Sources are built by repOf with padded rows, so every
 * conversion must honour the source's bytes per row, while converted outputs are read with packed
 * strides.
 */
#include "DXImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using Bytes = std::array<std::uint8_t, 4>;

// Pixel i goes to row i / w, column i % w. With w = 4 a row is 28 bytes, of which 12 are padding.
std::shared_ptr<DXBitmapImageRep> repOf(int w, int h, const std::vector<Bytes>& pixels, bool premultiplied = true) {
    DXBitmapImageRep::Format f;
    f.pixelsWide = w;
    f.pixelsHigh = h;
    f.bytesPerRow = w * 4 + 12; // padded rows: the source's row bytes must be honoured
    f.alphaPremultiplied = premultiplied;
    auto rep = DXBitmapImageRep::withFormat(f);
    for (int i = 0; i < w * h; ++i)
        std::memcpy(rep->bitmapData() + (i / w) * f.bytesPerRow + (i % w) * 4, pixels[i].data(), 4);
    return rep;
}

Bytes at(const std::uint8_t* data, int rowBytes, int x, int y) {
    const std::uint8_t* p = data + y * rowBytes + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

// Un-premultiplying rounds to nearest and clamps; transparent pixels become all zero.
TEST(DXBitmapImageRepTest, Create32BitDataUnpremultipliesAndReorders) {
    auto rep = repOf(4, 1, {{100, 50, 0, 128}, {200, 10, 255, 100}, {9, 9, 9, 0}, {64, 128, 255, 255}});
    // The output is packed at 16 bytes per row for four pixels, unlike the 28-byte source rows.
    const auto argb = rep->create32BitDataAndPermuteRGBAtoARGB(true);
    ASSERT_NE(argb, nullptr);
    // 100·255/128 = 199.2 → 199 (not 100 from an integer 255/128); 50 → 100 (99.6)
    EXPECT_EQ(at(argb.get(), 16, 0, 0), (Bytes{128, 199, 100, 0}));
    // colour above its alpha clamps at 255 instead of wrapping
    EXPECT_EQ(at(argb.get(), 16, 1, 0), (Bytes{100, 255, 26, 255}));
    // Alpha 0 zeroes the colour too, even though the source colour was 9, 9, 9.
    EXPECT_EQ(at(argb.get(), 16, 2, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(at(argb.get(), 16, 3, 0), (Bytes{255, 64, 128, 255}));
    const auto rgba = rep->create32BitDataAndPermuteRGBAtoARGB(false);
    // Passing false keeps the R,G,B,A order but still un-premultiplies.
    EXPECT_EQ(at(rgba.get(), 16, 0, 0), (Bytes{199, 100, 0, 128}));

    // 24-bit sources become opaque.
    DXBitmapImageRep::Format rgb;
    rgb.pixelsWide = 2;
    rgb.pixelsHigh = 1;
    rgb.samplesPerPixel = 3;
    rgb.bitsPerPixel = 24;
    rgb.hasAlpha = false;
    auto rgbRep = DXBitmapImageRep::withFormat(rgb);
    const std::uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(rgbRep->bitmapData(), src, 6);
    const auto fromRGB = rgbRep->create32BitDataAndPermuteRGBAtoARGB(true);
    // The output is 2 pixels of 4 bytes, so the stride is 8; the second source triple 4, 5, 6
    // gains alpha 255 in front.
    EXPECT_EQ(at(fromRGB.get(), 8, 1, 0), (Bytes{255, 4, 5, 6}));
    EXPECT_FALSE(rgbRep->isVImageCompatible());
    EXPECT_EQ(rgbRep->vImageBuffer().data, nullptr);

    // Unsupported layouts give nothing.
    DXBitmapImageRep::Format planar;
    planar.pixelsWide = planar.pixelsHigh = 2;
    planar.isPlanar = true;
    // A planar layout and 16-bit samples both give a null result rather than a conversion.
    EXPECT_EQ(DXBitmapImageRep::withFormat(planar)->create32BitDataAndPermuteRGBAtoARGB(true), nullptr);
    DXBitmapImageRep::Format wide;
    wide.pixelsWide = wide.pixelsHigh = 2;
    wide.bitsPerSample = 16;
    wide.bitsPerPixel = 64;
    EXPECT_EQ(DXBitmapImageRep::withFormat(wide)->create32BitDataAndPermuteRGBAtoARGB(true), nullptr);
}

TEST(DXBitmapImageRepTest, PermuteRoundTripsAndVectorBuffer) {
    auto rep = repOf(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    // True moves alpha to the front (1,2,3,4 becomes 4,1,2,3); false moves it back, which restores
    // 5,6,7,8 for the second pixel.
    rep->permuteInPlaceRGBAtoARGB(true);
    EXPECT_EQ(at(rep->bitmapData(), rep->bytesPerRow(), 0, 0), (Bytes{4, 1, 2, 3}));
    rep->permuteInPlaceRGBAtoARGB(false);
    EXPECT_EQ(at(rep->bitmapData(), rep->bytesPerRow(), 1, 0), (Bytes{5, 6, 7, 8}));
    const DXVImageBuffer b = rep->vImageBuffer();
    EXPECT_EQ(b.width, 2u);
    EXPECT_EQ(b.height, 1u);
    // The buffer reports the source's padded stride: 2 · 4 + 12 = 20.
    EXPECT_EQ(b.rowBytes, 20u);
    // Fractional point sizes are truncated to pixels: 0.9 wide gives 0 and no representation,
    // while 3.7 × 2.2 gives 3 × 2 with packed 12-byte rows.
    EXPECT_EQ(DXBitmapImageRep::imageRepForVImageOperations(QSizeF(0.9, 4), DXDeviceRGBColorSpace), nullptr);
    auto made = DXBitmapImageRep::imageRepForVImageOperations(QSizeF(3.7, 2.2), DXDeviceRGBColorSpace);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->pixelsWide(), 3);
    EXPECT_EQ(made->pixelsHigh(), 2);
    EXPECT_EQ(made->bytesPerRow(), 12);
    EXPECT_EQ(made->colorSpaceName(), DXDeviceRGBColorSpace);
}

// Scaling R,G,B,A pixels works on a copy: the caller's representation keeps its bytes.
TEST(DXBitmapImageRepTest, ScalingLeavesTheSourceUntouched) {
    std::vector<Bytes> pixels(16, Bytes{200, 100, 50, 255});
    auto rep = repOf(4, 4, pixels, false);
    // The snapshot covers all four rows, padding included.
    std::vector<std::uint8_t> before(rep->bitmapData(), rep->bitmapData() + rep->bytesPerRow() * 4);
    const auto scaled = rep->scaledImageWithSize(QSizeF(8.9, 2.5), false);
    ASSERT_NE(scaled, nullptr);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), rep->bitmapData()));
    const auto out = scaled->biggestBitmapImageRep();
    // A requested 8.9 × 2.5 becomes 8 × 2 pixels.
    ASSERT_EQ(scaled->pixelSize(), QSize(8, 2));
    // A uniform picture stays uniform (edges extended, no dark border), in R,G,B,A.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            const Bytes p = at(out->bitmapData(), out->bytesPerRow(), x, y);
            EXPECT_NEAR(p[0], 200, 1);
            EXPECT_NEAR(p[1], 100, 1);
            EXPECT_NEAR(p[2], 50, 1);
            EXPECT_EQ(p[3], 255);
        }
}

TEST(DXImageTest, BiggestRepresentationAndPixelShape) {
    DXImage image(QSizeF(10, 10));
    EXPECT_EQ(image.biggestBitmapImageRep(), nullptr);
    EXPECT_EQ(image.pixelSize(), QSize(0, 0));
    // tie has the same 200 pixels as big; big was added first and is the one returned.
    auto small = repOf(10, 10, std::vector<Bytes>(100));
    auto big = repOf(20, 10, std::vector<Bytes>(200));
    auto tie = repOf(10, 20, std::vector<Bytes>(200));
    small->setSize(QSizeF(10, 10));
    big->setSize(QSizeF(10, 10));
    image.addRepresentation(small);
    image.addRepresentation(big);
    image.addRepresentation(tie);
    EXPECT_EQ(image.biggestBitmapImageRep(), big);
    EXPECT_EQ(image.pixelSize(), QSize(20, 10));
    // 20 pixels across 10 points, 10 down 10: a pixel is half as wide as high.
    EXPECT_DOUBLE_EQ(image.pixelAspectRatio(), 0.5);
}

// Aspect fill: 400 × 300 to 200 × 200 centred is the 266 × 200 scaling cropped at x 33.
TEST(DXImageTest, ScaledAndCroppedTakesTheCentre) {
    // A gradient makes each column and row distinct, so a wrong crop offset changes the compared
    // pixels.
    QImage picture(400, 300, QImage::Format_RGBA8888);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixelColor(x, y, QColor(x * 255 / 399, y * 255 / 299, 90));
    const auto image = DXImage::imageWithQImage(picture);
    ASSERT_NE(image, nullptr);
    // 266 × 200 is 400 × 300 scaled to height 200 (266.67, truncated).
    const auto scaled = image->scaledImageWithSize(QSizeF(266, 200));
    // A width of 200.6 yields 200 pixels. The centre crop starts at (266 − 200) / 2 = 33, which is
    // the offset used below.
    const auto filled = image->scaledAndCroppedImageWithSize(QSizeF(200.6, 200), true);
    ASSERT_NE(scaled, nullptr);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(scaled->pixelSize(), QSize(266, 200));
    EXPECT_EQ(filled->pixelSize(), QSize(200, 200));
    EXPECT_EQ(filled->size(), QSizeF(200, 200));
    const QImage s = scaled->toQImage(), f = filled->toQImage();
    for (int x : {0, 100, 199})
        for (int y : {0, 150})
            EXPECT_EQ(f.pixel(x, y), s.pixel(x + 33, y)) << x << "," << y;
    // Same size: a copy.
    const auto same = image->scaledAndCroppedImageWithSize(QSizeF(400, 300), true);
    ASSERT_NE(same, nullptr);
    // At the same size, the copy shares the source's biggest representation by pointer.
    EXPECT_EQ(same->biggestBitmapImageRep(), image->biggestBitmapImageRep());
    // An image without representations cannot be scaled and gives null.
    EXPECT_EQ(DXImage().scaledAndCroppedImageWithSize(QSizeF(10, 10), true), nullptr);
}
