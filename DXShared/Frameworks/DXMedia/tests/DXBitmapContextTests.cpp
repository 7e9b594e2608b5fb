/*
 * Checks DXBitmapContext creation rules, colour correction, sub-sampling, alpha filling, flips and
 * PNG saving by reading and writing raw A,R,G,B bytes through the context's buffer and row stride.
 * The PNG test decodes the saved file with ffmpeg and compares straight R,G,B,A bytes, so
 * premultiplication and channel order are tested through an outside decoder.
 */
#include "DXBitmapContext.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <vector>

namespace {

using Pixel = std::array<std::uint8_t, 4>; // A, R, G, B

// Offsets use rowBytes, not width · 4, so contexts with padded rows are addressed correctly.
Pixel pixelAt(const DXBitmapContext& c, unsigned x, unsigned y) {
    const std::uint8_t* p = c.buffer() + std::size_t(y) * c.rowBytes() + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

void setPixel(DXBitmapContext& c, unsigned x, unsigned y, Pixel v) {
    std::copy(v.begin(), v.end(), c.buffer() + std::size_t(y) * c.rowBytes() + 4 * x);
}

} // namespace

TEST(DXBitmapContextTest, CreationRules) {
    // A zero width or a zero height gives no context.
    EXPECT_EQ(DXBitmapContext::bitmapContextWithBuffer(nullptr, 0, 4, 0), nullptr);
    EXPECT_EQ(DXBitmapContext::bitmapContextWithBuffer(nullptr, 4, 0, 0), nullptr);

    // Own buffers: rows rounded up to 32 bytes, zeroed, and alpha kept at every width
    // (a width of 5 has padded rows and must not lose its alpha).
    for (unsigned width : {5u, 8u, 13u}) {
        SCOPED_TRACE(width);
        auto c = DXBitmapContext::bitmapContextWithBuffer(nullptr, width, 3, 0);
        ASSERT_NE(c, nullptr);
        // Widths 5, 8 and 13 need 20, 32 and 52 bytes per row, which round up to 32, 32 and 64.
        EXPECT_EQ(c->rowBytes(), (width * 4 + 31) / 32 * 32);
        EXPECT_EQ(c->colorspace(), DXSRGBColorSpace);
        EXPECT_EQ(c->alphaInfo(), DXBitmapContext::AlphaInfo::PremultipliedFirst);
        // The last pixel of the last row is zero, so the whole buffer, not just the first row, is
        // cleared.
        EXPECT_EQ(pixelAt(*c, width - 1, 2), (Pixel{0, 0, 0, 0}));
    }
    // A caller's buffer stays the caller's; rows narrower than the pixels are refused.
    std::vector<std::uint8_t> memory(64 * 2);
    auto wrapped = DXBitmapContext::bitmapContextWithBuffer(memory.data(), 4, 2, 64);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->buffer(), memory.data());
    // Four pixels need 16 bytes, so a 64-byte stride is accepted and 12 is refused.
    EXPECT_EQ(DXBitmapContext::bitmapContextWithBuffer(memory.data(), 4, 2, 12), nullptr);
    // A grey space has no alpha channel to read.
    auto grey = DXBitmapContext::bitmapContextWithBuffer(nullptr, 2, 2, 0, DXGrayColorSpace);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->alphaInfo(), DXBitmapContext::AlphaInfo::NoneSkipFirst);
}

TEST(DXBitmapContextTest, ColorCorrection) {
    auto c = DXBitmapContext::bitmapContextWithBuffer(nullptr, 2, 1, 8);
    ASSERT_NE(c, nullptr);
    // Pixel a is opaque-ish (alpha 200) and b fully opaque; the tests below check that alpha never
    // changes.
    const Pixel a{200, 200, 100, 50}, b{255, 10, 240, 128};
    auto reset = [&] {
        setPixel(*c, 0, 0, a);
        setPixel(*c, 1, 0, b);
    };

    reset();
    // The arguments are red, green and blue factors, saturation and gamma; all ones leave both
    // pixels unchanged.
    c->colorCorrectWithRedFactor(1, 1, 1, 1, 1);
    EXPECT_EQ(pixelAt(*c, 0, 0), a);
    EXPECT_EQ(pixelAt(*c, 1, 0), b);

    // Saturation 0: every channel becomes the luma, alpha untouched.
    reset();
    c->colorCorrectWithRedFactor(1, 1, 1, 0, 1);
    // 0.299·200 + 0.587·100 + 0.114·50 = 124.2 → 124; 0.299·10 + 0.587·240 + 0.114·128 = 158.452 → 158
    EXPECT_EQ(pixelAt(*c, 0, 0), (Pixel{200, 124, 124, 124}));
    EXPECT_EQ(pixelAt(*c, 1, 0), (Pixel{255, 158, 158, 158}));

    // Factors scale their channel and clamp at 1; gamma 2 squares.
    reset();
    c->colorCorrectWithRedFactor(2, 0.5, 1, 1, 1);
    // Red 200 · 2 = 400 clamps to 255, green 100 · 0.5 = 50, and blue is unchanged.
    EXPECT_EQ(pixelAt(*c, 0, 0), (Pixel{200, 255, 50, 50}));
    reset();
    c->colorCorrectWithRedFactor(1, 1, 1, 1, 2);
    // (100/255)² · 255 = 39.2 → 39; (50/255)² · 255 = 9.8 → 10; (200/255)² · 255 = 156.9 → 157
    EXPECT_EQ(pixelAt(*c, 0, 0), (Pixel{200, 157, 39, 10}));
}

TEST(DXBitmapContextTest, SubSampleAlphaFillAndFlips) {
    auto c = DXBitmapContext::bitmapContextWithBuffer(nullptr, 5, 5, 0);
    ASSERT_NE(c, nullptr);
    for (unsigned y = 0; y < 5; ++y)
        for (unsigned x = 0; x < 5; ++x)
            setPixel(*c, x, y, {255, std::uint8_t(x), std::uint8_t(y), 7});
    // A 5 × 5 image at factor 2 becomes 2 × 2 and keeps pixels 0 and 2 of each axis, so the last
    // column and row are dropped. The new rows are packed (8 bytes) and alpha is no longer
    // reported.
    c->subSampleWithFactor(2);
    EXPECT_EQ(c->width(), 2u);
    EXPECT_EQ(c->height(), 2u);
    EXPECT_EQ(c->rowBytes(), 8u);
    EXPECT_EQ(c->alphaInfo(), DXBitmapContext::AlphaInfo::NoneSkipFirst);
    EXPECT_EQ(pixelAt(*c, 0, 0), (Pixel{255, 0, 0, 7}));
    EXPECT_EQ(pixelAt(*c, 1, 0), (Pixel{255, 2, 0, 7}));
    EXPECT_EQ(pixelAt(*c, 0, 1), (Pixel{255, 0, 2, 7}));
    EXPECT_EQ(pixelAt(*c, 1, 1), (Pixel{255, 2, 2, 7}));

    c->fillAlphaWithValue(9);
    EXPECT_EQ(pixelAt(*c, 1, 1)[0], 9);

    auto f = DXBitmapContext::bitmapContextWithBuffer(nullptr, 3, 2, 0);
    ASSERT_NE(f, nullptr);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            setPixel(*f, x, y, {255, std::uint8_t(x), std::uint8_t(y), 0});
    // The name is kept as declared. Column x moves to 2 − x; the middle column of three stays in
    // place.
    f->flipHorizotal();
    EXPECT_EQ(pixelAt(*f, 0, 0), (Pixel{255, 2, 0, 0}));
    EXPECT_EQ(pixelAt(*f, 1, 1), (Pixel{255, 1, 1, 0}));
    f->flipVertical();
    // After both flips, (0, 0) holds the original (2, 1) and (2, 1) the original (0, 0).
    EXPECT_EQ(pixelAt(*f, 0, 0), (Pixel{255, 2, 1, 0}));
    EXPECT_EQ(pixelAt(*f, 2, 1), (Pixel{255, 0, 0, 0}));
}

// The PNG is read back by ffmpeg, an independent decoder: straight R,G,B,A per pixel.
TEST(DXBitmapContextTest, SavedPNGReadsBackWithTheRightPixels) {
    auto c = DXBitmapContext::bitmapContextWithBuffer(nullptr, 3, 2, 0);
    ASSERT_NE(c, nullptr);
    c->eraseToColor(QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(*c, 2, 1), (Pixel{255, 255, 0, 0}));
    setPixel(*c, 1, 0, {255, 0, 255, 0}); // opaque green
    // Stored premultiplied, blue 128 at alpha 128 is full blue; the decoded PNG must show blue 255
    // with alpha 128.
    setPixel(*c, 2, 0, {128, 0, 0, 128}); // half-transparent blue, premultiplied
    setPixel(*c, 0, 1, {0, 0, 0, 0});     // transparent

    const QString path = platform::testing::artifactsDir("DXMedia") + "/bitmap-context.png";
    // An old artifact is removed so that a stale file cannot make the test pass.
    QFile::remove(path);
    ASSERT_TRUE(c->savePNGFileAtPath(path));
    // A folder that does not exist makes saving return false rather than create it.
    EXPECT_FALSE(c->savePNGFileAtPath("/nonexistent-folder/x.png"));

    const QString ffmpeg = platform::testing::findTool("ffmpeg");
    ASSERT_FALSE(ffmpeg.isEmpty());
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray rgba = p.readAllStandardOutput();
    // 3 × 2 pixels of 4 bytes is 24 bytes; on a mismatch, ffmpeg's error output is printed.
    ASSERT_EQ(rgba.size(), 3 * 2 * 4) << p.readAllStandardError().toStdString();
    auto at = [&](int x, int y) {
        const auto* q = reinterpret_cast<const std::uint8_t*>(rgba.constData()) + (y * 3 + x) * 4;
        return Pixel{q[0], q[1], q[2], q[3]};
    };
    // The decoded order is R,G,B,A, while the context stores A,R,G,B.
    EXPECT_EQ(at(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(1, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(2, 0)[2], 255);
    EXPECT_EQ(at(2, 0)[3], 128);
    // For the transparent pixel only alpha is checked, since the colour of a fully transparent
    // pixel is not compared.
    EXPECT_EQ(at(0, 1)[3], 0);
    EXPECT_EQ(at(2, 1), (Pixel{255, 0, 0, 255}));
}
