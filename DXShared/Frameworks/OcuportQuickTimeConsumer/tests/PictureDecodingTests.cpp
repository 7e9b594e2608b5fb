// Picture decoding: the four kinds, their bounds, the colour conversion, the statistics
// and the ordered hand-off to the main thread.
#include "FakePictureStream.h"
#include "FakePictures.h"
#include "OCPConstants.h"
#include "OCPGLImageGenerator.h"
#include "OCPImageDecoder.h"
#include "OCPPictureHandOff.h"
#include "OCPTestSupport.h"
#include "OCPUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <cmath>

using namespace ocptest;

namespace {

// Records every delegate callback in the order it arrives, so tests can count pictures, failures
// and rate reports. The expectation makes a test fail if any picture is delivered on a thread
// other than the application's main thread.
class DecoderRecorder : public OCPImageDecoderDelegate {
public:
    void decoderDidOutputImage(OCPImageDecoder*, const OCPImage& image, const QVariantMap& description,
                               const QString& refId) override {
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        pictures.append({image, description, refId});
    }
    void decoderFailedDecodingImage(OCPImageDecoder*, const QString& refId) override { failures.append(refId); }
    void decoderPreviewRate(OCPImageDecoder*, float shown, float received) override { rates.append({shown, received}); }

    struct Picture {
        OCPImage image;
        QVariantMap description;
        QString refId;
    };
    QList<Picture> pictures;
    QStringList failures;
    QList<std::pair<float, float>> rates;
};

// Fields initialise in declaration order, so the recorder already exists when the decoder is built
// from it.
struct Harness {
    std::shared_ptr<DecoderRecorder> recorder = std::make_shared<DecoderRecorder>();
    OCPImageDecoder decoder{recorder};

    // Decodes and waits for the main-thread hand-off.
    void decode(const QByteArray& payload, const QVariantMap& info, const QString& refId = {}) {
        decoder.decodeImageFromData(payload, info, refId);
        // Waits up to 2000 ms for the hand-off queue to empty, then gives the event loop one more
        // turn before the recorder is read.
        waitUntil([&] { return decoder.handOff().pendingCount() == 0; }, 2000);
        QCoreApplication::processEvents();
    }
};

QVariantMap info(int type, const QVariantMap& layout = {}, bool capture = false) {
    QVariantMap i{{kOCPImageInfoImageDataType, type}, {kOCPImageInfoIsCaptureImage, capture}};
    // The layout is left out when empty, so tests can also decode with no layout at all.
    if (!layout.isEmpty()) {
        i.insert(kOCPImageInfoImageDataInfo, layout);
    }
    return i;
}

// The camera link's shader arithmetic in double precision.
imaging::Rgba8 shaderColour(int Y, int Cb, int Cr) {
    // Traced for Y 16 with Cb = Cr = 128: y ≈ 0.00028 and b = r ≈ 0.00196, giving R 0.71, G
    // slightly below 0 (clamped), B 1.14. Rounded, that is {1, 0, 1}.
    const double y = 1.1643 * (Y / 255.0) - 0.07276875;
    const double b = Cb / 255.0 - 0.5;
    const double r = Cr / 255.0 - 0.5;
    // Clamps to [0, 1] and rounds to the nearest byte, so -0.0009 becomes 0 and 0.0045 × 255
    // becomes 1.
    auto byte = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return {byte(y + 1.2802 * r), byte(y - 0.214821 * b - 0.380589 * r), byte(y + 2.127982 * b), 255};
}

// Mean absolute channel difference: lossy coding and chroma subsampling blur edges, so
// the mean, not the worst pixel, tells whether the right picture came out.
double meanDifference(const imaging::Bitmap& a, const imaging::Bitmap& b) {
    double sum = 0;
    // Walks a's dimensions, so b must be at least as large. The result is a per-channel average on
    // the 0–255 scale.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const auto p = a.pixel(x, y);
            const auto q = b.pixel(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

TEST(YUVConversion, GivesTheShadersColoursForEveryChromaPair) {
    // 512×512: chroma column = Cb, chroma row = Cr, luma varying across the picture.
    const int w = 512;
    const int h = 512;
    // 262144 luma bytes followed by 131072 chroma bytes, one Cb,Cr pair for each 2×2 block.
    QByteArray yuv(w * h + w * h / 2, '\0');
    auto* Y = reinterpret_cast<std::uint8_t*>(yuv.data());
    std::uint8_t* C = Y + w * h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Y[y * w + x] = std::uint8_t((x * 7 + y * 3) & 0xFF);
        }
    }
    // With 256 pairs per row and 256 rows, j takes every Cb value and i every Cr value, so all
    // 65536 chroma pairs appear.
    for (int i = 0; i < h / 2; ++i) {
        for (int j = 0; j < w / 2; ++j) {
            C[(i * (w / 2) + j) * 2] = std::uint8_t(j);
            C[(i * (w / 2) + j) * 2 + 1] = std::uint8_t(i);
        }
    }
    OCPGLImageGenerator generator;
    const imaging::Bitmap out = generator.newImageFromYUV420WithY(Y, C, w, h, 0);
    ASSERT_EQ(out.width(), w);
    // Fixed-point sums may round a value lying a hair from .5 the other way (the shader's
    // own float arithmetic does as much): one step, in a handful of pixels at most.
    int mismatches = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto got = out.pixel(x, y);
            // Pixel (x, y) uses chroma pair (x/2, y/2), which by construction holds Cb = x/2 and
            // Cr = y/2.
            const auto want = shaderColour(Y[y * w + x], x / 2, y / 2);
            if (got != want) {
                ++mismatches;
                ASSERT_LE(std::abs(got.r - want.r), 1);
                ASSERT_LE(std::abs(got.g - want.g), 1);
                ASSERT_LE(std::abs(got.b - want.b), 1);
            }
        }
    }
    // For 262144 pixels, w * h / 10000 allows at most 26 mismatches.
    EXPECT_LE(mismatches, w * h / 10000);
}

TEST(YUVConversion, TurnsThePictureByOrientation) {
    // Luma 2×... picture 4×2 with neutral chroma: each pixel a distinct grey.
    const std::uint8_t Y[8] = {20, 40, 60, 80, 100, 120, 140, 160};
    const std::uint8_t C[4] = {128, 128, 128, 128};
    OCPGLImageGenerator g;
    // Only green is compared: each pixel's distinct luma already gives it a distinct green.
    auto grey = [&](const imaging::Bitmap& b, int x, int y) { return int(b.pixel(x, y).g); };
    auto expected = [&](int col, int row) { return int(shaderColour(Y[row * 4 + col], 128, 128).g); };
    struct Case {
        int orientation;
        int width;
        int height;
        std::function<std::pair<int, int>(int, int)> source; // output (x, y) → picture (col, row)
    };
    // Orientations 0 and 5 are both expected to give the picture unturned. 1 turns it half way
    // round, and 2 and 3 swap width and height.
    const QList<Case> cases{
        {0, 4, 2,
         [](int x, int y) {
             return std::pair{x, y};
         }},
        {1, 4, 2,
         [](int x, int y) {
             return std::pair{3 - x, 1 - y};
         }},
        {2, 2, 4,
         [](int x, int y) {
             // For example, with orientation 2 the output pixel (0, 0) comes from picture column
             // 3, row 0.
             return std::pair{3 - y, x};
         }},
        {3, 2, 4,
         [](int x, int y) {
             return std::pair{y, 1 - x};
         }},
        {5, 4, 2,
         [](int x, int y) {
             return std::pair{x, y};
         }},
    };
    for (const Case& c : cases) {
        const imaging::Bitmap out = g.newImageFromYUV420WithY(Y, C, 4, 2, c.orientation);
        ASSERT_EQ(out.width(), c.width) << c.orientation;
        ASSERT_EQ(out.height(), c.height) << c.orientation;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const auto [col, row] = c.source(x, y);
                EXPECT_EQ(grey(out, x, y), expected(col, row))
                    << "orientation " << c.orientation << " at " << x << "," << y;
            }
        }
    }
}

TEST(PictureDecoding, DecodesTheYUVFixtureToTheShadersColours) {
    Harness h;
    const QByteArray packet = fixture("capture_image_yuv");
    // The packet is split into header, property-list body and payload, and the body's info
    // dictionary becomes the decoder info.
    const OCPPacketHeader header = OCPUtils::headerFromData(packet);
    const QVariantMap body = OCPUtils::plistFromData(packet, header);
    h.decode(OCPUtils::dataFromData(packet, header), body.value(kOCPBodyInfoDictionary).toMap(), "REF-2");
    ASSERT_EQ(h.recorder->pictures.size(), 1);
    const auto& p = h.recorder->pictures[0];
    EXPECT_EQ(p.refId, "REF-2");
    const imaging::Bitmap& image = *p.image;
    ASSERT_EQ(image.width(), 4);
    ASSERT_EQ(image.height(), 2);
    // Each chroma row is the (Cb, Cr) pair for one column pair, and both luma rows share the two
    // pairs.
    const int luma[2][4] = {{16, 100, 180, 235}, {128, 128, 128, 128}};
    const int chroma[2][2] = {{128, 128}, {240, 16}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(image.pixel(x, y), shaderColour(luma[y][x], chroma[x / 2][0], chroma[x / 2][1])) << x << "," << y;
        }
    }
    EXPECT_EQ(image.pixel(0, 0), (imaging::Rgba8{1, 0, 1, 255})); // Y 16 with 128/255 chroma: all but black
    EXPECT_EQ(p.description.value(kOCPImageDecoderImageInfoIsCaptureImage), QVariant(true));
    EXPECT_EQ(p.description.value(kOCPImageDecoderImageInfoStillImageCapture), QVariant(true));
    // The fixture carries a device orientation of 2, which the decoder reports back unchanged.
    EXPECT_EQ(p.description.value(kOCPImageDecoderImageInfoDeviceOrientation).toInt(), 2);
    EXPECT_EQ(p.description.value(kOCPImageDecoderImageInfoImage).value<OCPImage>(), p.image);
}

TEST(PictureDecoding, DecodesEveryKindTheCameraSends) {
    const QSize size(160, 120);
    for (int type : {OCPImageDataTypeJPEG, OCPImageDataTypePNG, OCPImageDataTypeYUV420, OCPImageDataTypeH264}) {
        // A fresh harness for each type, so no decoder state carries over from one kind to the
        // next.
        Harness h;
        const FakePictureStream stream(type, size, 5);
        ASSERT_TRUE(stream.isValid()) << type;
        for (int i = 0; i < stream.count(); ++i) {
            h.decode(stream.picture(i).payload, info(type, stream.picture(i).imageDataInfo));
        }
        ASSERT_EQ(h.recorder->pictures.size(), 5) << type;
        for (int i = 0; i < 5; ++i) {
            const imaging::Bitmap& image = *h.recorder->pictures[i].image;
            EXPECT_EQ(image.width(), size.width());
            // The frame number read back from the pixels shows each picture came out, in posting
            // order.
            EXPECT_EQ(FakePictures::frameNumber(image), i) << "type " << type;
            EXPECT_EQ(image.layout(), imaging::PixelLayout::BGRAPremultiplied);
        }
        // PNG is exact; YUV went through the camera's BT.601 coefficients and back through the
        // link's own, with chroma at half size.
        const double tolerance = type == OCPImageDataTypePNG ? 0.0 : type == OCPImageDataTypeYUV420 ? 12.0 : 6.0;
        // Only the last frame is checked against its source, within the type's tolerance.
        EXPECT_LE(meanDifference(*h.recorder->pictures[4].image, FakePictures::frame(4, size)), tolerance) << type;
        EXPECT_TRUE(h.recorder->failures.isEmpty()) << type;
    }
}

TEST(PictureDecoding, EveryFailedCaptureIsAnsweredAndFailedPreviewsAreDropped) {
    const QSize size(32, 16);
    const QByteArray yuv = FakePictures::yuv420(FakePictures::frame(1, size));
    const QVariantMap yuvLayout{{kOCPImageDataInfoBufferWidth, 32}, {kOCPImageDataInfoBufferHeight, 16}};
    const FakePictureStream h264(OCPImageDataTypeH264, size, 1);
    const auto& frame = h264.picture(0);
    // Copies the valid frame's layout and overrides just the frame offset and length.
    auto h264Layout = [&](qint64 offset, qint64 length) {
        QVariantMap l = frame.imageDataInfo;
        l.insert(kOCPImageDataInfoFrameDataOffset, offset);
        l.insert(kOCPImageDataInfoFrameDataLength, length);
        return l;
    };
    const qint64 n = frame.payload.size();
    struct Case {
        const char* what;
        QByteArray payload;
        QVariantMap info;
    };
    // The case labels pair types 1 to 4 with JPEG, PNG, H.264 and YUV.
    const QList<Case> cases{
        {"YUV one byte short", yuv.left(yuv.size() - 1), info(4, yuvLayout)},
        {"YUV without layout", yuv, info(4)},
        {"YUV odd width", yuv, info(4, {{kOCPImageDataInfoBufferWidth, 31}, {kOCPImageDataInfoBufferHeight, 16}})},
        {"YUV huge", yuv, info(4, {{kOCPImageDataInfoBufferWidth, 100000}, {kOCPImageDataInfoBufferHeight, 100000}})},
        {"YUV negative", yuv, info(4, {{kOCPImageDataInfoBufferWidth, -32}, {kOCPImageDataInfoBufferHeight, 16}})},
        {"JPEG garbage", QByteArray(500, 'j'), info(1)},
        {"JPEG cut short", FakePictures::jpeg(FakePictures::frame(1, size)).left(300), info(1)},
        {"PNG cut short", FakePictures::png(FakePictures::frame(1, size)).left(100), info(2)},
        {"H.264 frame past the payload", frame.payload, info(3, h264Layout(1, n))},
        {"H.264 offset and length overflowing", frame.payload, info(3, h264Layout(0x7FFFFFFFFFFFFFFF, 8))},
        {"H.264 empty payload", QByteArray(), info(3, h264Layout(0, 0))},
        {"H.264 without avcC", frame.payload,
         [&] {
             QVariantMap l = h264Layout(0, n);
             l.remove(kOCPImageDataInfoAvcC);
             return info(3, l);
         }()},
        {"unknown image type 5", QByteArray(10, 'x'), info(5)},
        {"no image type", QByteArray(10, 'x'), QVariantMap{}},
    };
    for (const Case& c : cases) {
        Harness capture;
        // A failed capture must be answered exactly once, under its refId. The same input without
        // a refId must produce no callback at all.
        capture.decode(c.payload, c.info, "CAP");
        EXPECT_TRUE(capture.recorder->pictures.isEmpty()) << c.what;
        EXPECT_EQ(capture.recorder->failures, QStringList{"CAP"}) << c.what;

        Harness preview;
        preview.decode(c.payload, c.info);
        EXPECT_TRUE(preview.recorder->pictures.isEmpty()) << c.what;
        EXPECT_TRUE(preview.recorder->failures.isEmpty()) << c.what;
    }
}

TEST(PictureDecoding, H264FrameEndingExactlyAtThePayloadsEndIsDecoded) {
    const QSize size(64, 48);
    const FakePictureStream stream(OCPImageDataTypeH264, size, 1);
    const auto& frame = stream.picture(0);
    // Frame length equal to payload size means the frame ends exactly at the payload's last byte.
    ASSERT_EQ(frame.imageDataInfo.value(kOCPImageDataInfoFrameDataLength).toLongLong(), frame.payload.size());
    Harness h;
    h.decode(frame.payload, info(3, frame.imageDataInfo));
    ASSERT_EQ(h.recorder->pictures.size(), 1);
    EXPECT_EQ(FakePictures::frameNumber(*h.recorder->pictures[0].image), 0);

    // The same frame inside a larger payload, at an offset.
    QVariantMap layout = frame.imageDataInfo;
    layout.insert(kOCPImageDataInfoFrameDataOffset, 3);
    Harness shifted;
    // With three bytes in front and offset 3, the frame again ends exactly at the payload's end.
    shifted.decode("abc" + frame.payload, info(3, layout));
    EXPECT_EQ(shifted.recorder->pictures.size(), 1);
}

TEST(PictureDecoding, AnotherH264SizeStartsANewContext) {
    const FakePictureStream small(OCPImageDataTypeH264, QSize(64, 48), 3);
    const FakePictureStream large(OCPImageDataTypeH264, QSize(96, 64), 2);
    Harness h;
    for (int i = 0; i < 3; ++i) {
        h.decode(small.picture(i).payload, info(3, small.picture(i).imageDataInfo));
    }
    EXPECT_EQ(h.decoder.frameCounter(), 3u);
    EXPECT_EQ(h.decoder.currentDecodeSize(), QSize(64, 48));
    h.decode(large.picture(0).payload, info(3, large.picture(0).imageDataInfo));
    // The first 96×64 frame restarts the counter at 1 and switches the decode size.
    EXPECT_EQ(h.decoder.frameCounter(), 1u);
    EXPECT_EQ(h.decoder.currentDecodeSize(), QSize(96, 64));
    ASSERT_EQ(h.recorder->pictures.size(), 4);
    EXPECT_EQ(h.recorder->pictures[3].image->width(), 96);
    h.decoder.resetDecoder();
    // The reset clears the counter, and the next large key frame still decodes.
    EXPECT_EQ(h.decoder.frameCounter(), 0u);
    h.decode(large.picture(0).payload, info(3, large.picture(0).imageDataInfo)); // key frame again
    EXPECT_EQ(h.recorder->pictures.size(), 5);
}

TEST(PictureDecoding, CountsReceivedAndShownPicturesPerWindow) {
    Harness h;
    auto now = std::chrono::steady_clock::now();
    // The fixed clock makes the window boundaries fall exactly where the test advances it.
    h.decoder.setClock([&] { return now; });
    const FakePictureStream jpeg(OCPImageDataTypeJPEG, QSize(32, 16), 1);
    const FakePictureStream h264(OCPImageDataTypeH264, QSize(32, 16), 12);
    // First window: 6 JPEG previews in 0.9 s; the next one, 1 s after the start, closes it.
    for (int i = 0; i < 6; ++i) {
        h.decoder.decodeImageFromData(jpeg.picture(0).payload, info(1), {});
        // Pictures arrive at 0, 150, …, 750 ms, leaving the clock at 900 ms after the loop.
        now += std::chrono::milliseconds(150);
    }
    now += std::chrono::milliseconds(100);
    // Arrives at 1000 ms, which closes the first window.
    h.decoder.decodeImageFromData(jpeg.picture(0).payload, info(1), {});
    ASSERT_EQ(h.recorder->rates.size(), 1);
    EXPECT_EQ(h.recorder->rates[0].first, 0.0f) << "JPEG pictures are not counted as shown";
    EXPECT_EQ(h.recorder->rates[0].second, 6.0f);
    // Second window: the picture that opened it plus 9 H.264 frames, all decoded (shown).
    for (int i = 0; i < 9; ++i) {
        // Frames at 1100 to 1900 ms.
        now += std::chrono::milliseconds(100);
        h.decoder.decodeImageFromData(h264.picture(i).payload, info(3, h264.picture(i).imageDataInfo), {});
    }
    now += std::chrono::milliseconds(200);
    h.decoder.decodeImageFromData(jpeg.picture(0).payload, info(1), {});
    // The clock is at 2100 ms. The halves in the expectations show each report is averaged with
    // the window before it.
    ASSERT_EQ(h.recorder->rates.size(), 2);
    EXPECT_EQ(h.recorder->rates[1].first, 4.5f);  // (0 + 9) / 2
    EXPECT_EQ(h.recorder->rates[1].second, 8.0f); // (6 + 10) / 2
    // Lets the queued picture deliveries drain before the harness is destroyed.
    waitUntil([&] { return h.decoder.handOff().pendingCount() == 0; });
}

TEST(PictureHandOff, LatestPreviewWinsAndNothingElseIsLostOrReordered) {
    OCPPictureHandOff handOff;
    QStringList delivered;
    // Posted from a worker while the main thread is busy: nothing runs until it turns.
    std::thread worker([&] {
        // The second argument marks a preview, which a later preview may replace.
        handOff.post([&] { delivered << "preview 1"; }, true);
        handOff.post([&] { delivered << "preview 2"; }, true);
        handOff.post([&] { delivered << "capture"; }, false);
        handOff.post([&] { delivered << "preview 3"; }, true);
        handOff.post([&] { delivered << "preview 4"; }, true);
        handOff.post([&] { delivered << "failure"; }, false);
    });
    worker.join();
    // Six posts leave four: preview 2 replaced preview 1 and preview 4 replaced preview 3. Preview
    // 2 is kept even though later previews followed the capture, so a preview replaces only one
    // queued after the last non-preview.
    EXPECT_EQ(handOff.pendingCount(), 4);
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 4; }));
    EXPECT_EQ(delivered, (QStringList{"preview 2", "capture", "preview 4", "failure"}));

    handOff.post([&] { delivered << "cancelled"; }, false);
    // Cancelling drops the pending post, and two event-loop turns show that nothing runs
    // afterwards.
    handOff.cancel();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.size(), 4);
}
