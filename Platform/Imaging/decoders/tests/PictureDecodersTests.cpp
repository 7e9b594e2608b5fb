// The picture decoders: whole pictures come out with their colours; damaged, cut or foreign
// data and oversized pictures give a null bitmap and a sentence saying why.
#include "H264Decoder.h"
#include "PictureDecoders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdlib>

using namespace imaging;

namespace {

// Three bands: red, green, blue; the lower half of the middle band half transparent.
QImage bands(int width, int height) {
    // Format_ARGB32 holds straight alpha, so the half-transparent pixels keep their full colour
    // until a decoder premultiplies them.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // This splits the columns into three equal bands: with width 48, x 0–15 is band 0,
            // 16–31 band 1 and 32–47 band 2.
            const int band = 3 * x / width;
            // With height 20, rows 10 to 19 of the middle band get alpha 128.
            const int alpha = (band == 1 && y >= height / 2) ? 128 : 255;
            image.setPixel(x, y, qRgba(band == 0 ? 220 : 20, band == 1 ? 200 : 30, band == 2 ? 210 : 40, alpha));
        }
    }
    return image;
}

// Encodes through Qt's image writers into memory. A failed write is reported as a test failure but
// still returns whatever bytes were written, so the caller's checks then fail on them.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// Colour channels may differ by up to tolerance, but alpha must match exactly.
bool near(Rgba8 got, Rgba8 want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance
           && std::abs(got.b - want.b) <= tolerance && got.a == want.a;
}

// Shared by the JPEG, PNG and H.264 cases; the H.264 test sets maxSide to 0 and never passes it
// on.
struct BadInput {
    const char* what;
    QByteArray data;
    int maxSide;
    const char* reason; // a piece of the expected error text
};

// Each case gives a null bitmap, also when nobody asks why, and an error naming the format
// and containing the case's reason.
void expectRefused(Bitmap (*decode)(const QByteArray&, int, QString*), const QString& prefix,
                   const QList<BadInput>& cases) {
    // Each case is decoded twice: once with an error string, to check the prefix and reason, and
    // once with nullptr, to check that leaving out the error pointer changes nothing.
    for (const BadInput& c : cases) {
        QString error;
        EXPECT_TRUE(decode(c.data, c.maxSide, &error).isNull()) << c.what;
        EXPECT_TRUE(error.startsWith(prefix)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(decode(c.data, c.maxSide, nullptr).isNull()) << c.what << " without asking for the error";
    }
}

// A 16×16 picture of one colour (0x3070b0) in H.264's baseline profile, as a live camera
// sends it: the decoder configuration record (avcC, 4-byte lengths) and two access units
// with length-prefixed NAL units, the first an IDR picture, the second a P picture.
const QByteArray kAvcC = QByteArray::fromHex("0142c00affe10015"
                                             "6742c00ada7b011000000300100000030328f1226a"
                                             "01000468ce0fc8");
// The first four bytes are the big-endian length of the NAL unit after them, 19 bytes here,
// matching the record's 4-byte length size.
const QByteArray kIdr = QByteArray::fromHex("00000013"
                                            "6588843a118a00020bf1c00040f238000816e0");
const QByteArray kPicture = QByteArray::fromHex("00000007"
                                                "419a2026bd51dc");
// The decoder's BGRA is converted from H.264's luma and chroma, so the tests allow a difference of
// 4 per channel.
constexpr Rgba8 kH264Colour{0x30, 0x70, 0xb0, 255};

} // namespace

TEST(PictureDecoders, JPEGGivesAnOpaquePremultipliedPicture) {
    QString error;
    // maxSide 64 exceeds both sides, so only decoding itself can fail here.
    const Bitmap picture = decodeJPEG(encoded(bands(48, 20), "jpeg"), 64, &error);
    ASSERT_FALSE(picture.isNull()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(picture.width(), 48);
    EXPECT_EQ(picture.height(), 20);
    EXPECT_EQ(picture.layout(), PixelLayout::BGRAPremultiplied);
    // JPEG keeps no transparency; lossy coding moves colours a little.
    EXPECT_TRUE(near(picture.pixel(6, 5), {220, 30, 40, 255}, 12));
    EXPECT_TRUE(near(picture.pixel(24, 5), {20, 200, 40, 255}, 12));
    EXPECT_TRUE(near(picture.pixel(42, 15), {20, 30, 210, 255}, 12));
}

TEST(PictureDecoders, PNGKeepsTransparencyPremultiplied) {
    QString error;
    const Bitmap picture = decodePNG(encoded(bands(48, 20), "png"), 64, &error);
    ASSERT_FALSE(picture.isNull()) << error.toStdString();
    EXPECT_EQ(picture.layout(), PixelLayout::BGRAPremultiplied);
    EXPECT_EQ(picture.pixel(6, 5), (Rgba8{220, 30, 40, 255}));
    EXPECT_EQ(picture.pixel(24, 5), (Rgba8{20, 200, 40, 255}));
    EXPECT_EQ(picture.pixel(24, 15), (Rgba8{10, 100, 20, 128})); // c·128/255, rounded

    // RGB888 has no alpha, so the PNG written has none and the decoder takes the opaque path. The
    // lower middle band then comes back as full green at alpha 255.
    const Bitmap opaque = decodePNG(encoded(bands(48, 20).convertToFormat(QImage::Format_RGB888), "png"), 64);
    ASSERT_FALSE(opaque.isNull());
    EXPECT_EQ(opaque.pixel(24, 15), (Rgba8{20, 200, 40, 255}));
}

TEST(PictureDecoders, BadJPEGDataGivesNoPictureAndSaysWhy) {
    const QByteArray whole = encoded(bands(48, 20), "jpeg");
    QByteArray flipped = whole;
    // Overwriting the first byte breaks the start-of-image marker, so libjpeg refuses the data
    // while reading the header.
    flipped[0] = 'X';
    // Where the entropy-coded picture starts (the start-of-scan marker).
    const qsizetype scan = whole.indexOf("\xFF\xDA");
    ASSERT_GT(scan, 0);
    // Reasons are pieces of libjpeg's own messages or of the size sentence. "Cut in the picture"
    // keeps the headers plus 40 bytes of scan data, so libjpeg reports a premature end as a
    // warning and the result is Damaged, not Unreadable. The 9000×2 picture is refused by size
    // alone.
    const QList<BadInput> cases{
        {"empty", {}, 64, "too short"},
        {"three bytes", whole.left(3), 64, "too short"},
        {"garbage", QByteArray(500, 'j'), 64, "Not a JPEG file"},
        {"not starting with a JPEG marker", flipped, 64, "Not a JPEG file"},
        {"tables without a picture", whole.left(scan), 64, "cannot be decoded: Invalid JPEG file structure"},
        {"cut in the picture", whole.left(scan + 40), 64, "damaged: Premature end of JPEG file"},
        {"wider than allowed", whole, 40, "48×20 pixels; pictures of 1 to 40"},
        {"far too large", encoded(QImage(9000, 2, QImage::Format_RGB32), "jpeg"), 8192, "9000×2"},
    };
    expectRefused(decodeJPEG, "The JPEG ", cases);
}

TEST(PictureDecoders, BadPNGDataGivesNoPictureAndSaysWhy) {
    const QByteArray whole = encoded(bands(48, 20), "png");
    // A byte of the compressed pixels changed.
    const qsizetype idat = whole.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    QByteArray corrupted = whole;
    corrupted[idat + 10] = char(corrupted[idat + 10] ^ 0x55);
    // "Signature only" passes the length check but has no header chunk, so it fails in begin_read
    // ("cannot be read"). "Cut in the pixels" keeps the header, so it fails only when the pixels
    // are finished ("damaged").
    const QList<BadInput> cases{
        {"empty", {}, 64, "too short to hold a picture (0 bytes)"},
        {"part of the signature", whole.left(7), 64, "too short to hold a picture (7 bytes)"},
        {"garbage", QByteArray(500, 'p'), 64, "cannot be read: Not a PNG file"},
        {"signature only", whole.left(8), 64, "cannot be read"},
        {"cut in the pixels", whole.left(idat + 20), 64, "damaged"},
        {"pixels changed", corrupted, 64, "damaged"},
        {"taller than allowed", whole, 16, "48×20 pixels; pictures of 1 to 16"},
    };
    expectRefused(decodePNG, "The PNG ", cases);
}

TEST(H264Decoder, DecodesEveryAccessUnitToAPicture) {
    H264Decoder decoder;
    QString error;
    // The size given must match the stream's 16×16; otherwise decode refuses every picture, as
    // APictureOfAnotherSizeIsNotShown shows.
    ASSERT_TRUE(decoder.open(kAvcC, 16, 16, &error)) << error.toStdString();
    EXPECT_TRUE(decoder.isOpen());
    // Order matters: the P picture is predicted from the IDR picture before it. Each unit must
    // give its own picture at once, with no reordering delay.
    for (const QByteArray& unit : {kIdr, kPicture}) {
        const Bitmap picture = decoder.decode(unit, &error);
        ASSERT_FALSE(picture.isNull()) << error.toStdString();
        EXPECT_EQ(picture.width(), 16);
        EXPECT_EQ(picture.height(), 16);
        EXPECT_EQ(picture.layout(), PixelLayout::BGRAPremultiplied);
        EXPECT_TRUE(near(picture.pixel(8, 8), kH264Colour, 4));
    }
    decoder.close();
    EXPECT_FALSE(decoder.isOpen());
}

TEST(H264Decoder, RefusesUnusableConfigurations) {
    QByteArray version2 = kAvcC;
    // Only records of configuration version 1 are accepted; this byte is the version.
    version2[0] = 2;
    QByteArray brokenSps = kAvcC;
    // Overwrites 21 bytes from offset 8 with 0xFF and keeps the record's length, so open() still
    // accepts it, as checked below.
    brokenSps.replace(8, 21, QByteArray(21, char(0xFF)));
    struct Case {
        const char* what;
        QByteArray avcC;
        int width;
        int height;
        const char* reason;
    };
    const QList<Case> cases{
        {"no record", {}, 16, 16, "no usable decoder configuration record (0 bytes)"},
        {"short record", kAvcC.left(6), 16, 16, "no usable decoder configuration record (6 bytes)"},
        {"version 2", version2, 16, 16, "no usable decoder configuration record"},
        {"zero width", kAvcC, 0, 16, "0×16 is not a size"},
        {"negative height", kAvcC, 16, -1, "16×-1 is not a size"},
    };
    // Each case uses a fresh decoder, so a failed open is checked on a context that was never
    // opened.
    for (const Case& c : cases) {
        H264Decoder decoder;
        QString error;
        EXPECT_FALSE(decoder.open(c.avcC, c.width, c.height, &error)) << c.what;
        EXPECT_FALSE(decoder.isOpen()) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
    }

    // FFmpeg takes a record whose parameter sets are garbage, but no picture comes of it.
    H264Decoder decoder;
    ASSERT_TRUE(decoder.open(brokenSps, 16, 16));
    QString error;
    EXPECT_TRUE(decoder.decode(kIdr, &error).isNull());
    EXPECT_TRUE(error.startsWith("The H.264 data cannot be decoded")) << error.toStdString();
}

TEST(H264Decoder, BadAccessUnitsGiveNoPictureAndSayWhyAndTheStreamGoesOn) {
    QString error;
    H264Decoder closed;
    // A decoder that was never opened refuses with a fixed sentence.
    EXPECT_TRUE(closed.decode(kIdr, &error).isNull());
    EXPECT_EQ(error, "The H.264 decoder is not open.");

    QByteArray garbage(64, '\0');
    for (int i = 0; i < garbage.size(); ++i) {
        // A fixed filler computed from each byte's index, so any failure reproduces exactly.
        garbage[i] = char((i * 73 + 41) & 0xFF);
    }
    // A correct 4-byte length (0x3c = 60) in front of 60 filler bytes, so the data gets past
    // length parsing and fails inside the NAL unit itself.
    QByteArray lengthPrefixedGarbage = QByteArray::fromHex("0000003c") + garbage.left(60);
    const QList<BadInput> cases{
        {"empty access unit", {}, 0, "access unit is empty"},
        {"garbage", garbage, 0, "cannot be decoded"},
        {"a length-prefixed unit of garbage", lengthPrefixedGarbage, 0, "cannot be decoded"},
        {"an IDR picture cut short", kIdr.left(12), 0, "cannot be decoded"},
    };
    H264Decoder decoder;
    ASSERT_TRUE(decoder.open(kAvcC, 16, 16));
    for (const BadInput& c : cases) {
        // Cleared so each case's text comes from its own decode and not from the previous case.
        error.clear();
        EXPECT_TRUE(decoder.decode(c.data, &error).isNull()) << c.what;
        EXPECT_TRUE(error.startsWith("The H.264 ")) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        // Nothing is lost: the next whole picture decodes.
        const Bitmap next = decoder.decode(kIdr, &error);
        ASSERT_FALSE(next.isNull()) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(near(next.pixel(8, 8), kH264Colour, 4)) << c.what;
    }
}

TEST(H264Decoder, APictureOfAnotherSizeIsNotShown) {
    H264Decoder decoder;
    // Opened for 32×24 while the stream codes 16×16 pictures.
    ASSERT_TRUE(decoder.open(kAvcC, 32, 24));
    QString error;
    EXPECT_TRUE(decoder.decode(kIdr, &error).isNull());
    EXPECT_EQ(error, "The H.264 picture is 16×16 pixels in a stream of 32×24.");
}
