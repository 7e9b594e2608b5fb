/*
 * Checks Bitmap and BitmapPool from the outside. It covers where each layout puts its channel
 * bytes, conversion among the six layouts against hand-rounded tables, row padding, QImage copies
 * and views, ownership of wrapped memory, and null bitmaps. setPixel and pixel work in the
 * layout's own colour space, so premultiplied layouts are filled from the premultiplied table and
 * only conversions change values. The pool tests cover buffer reuse, clearing, alignment, the idle
 * budget, bitmaps outliving their pool and use from four threads at once.
 */
#include "Bitmap.h"
#include "BitmapPool.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace imaging;

namespace {

// Each of the six layouts, straight and premultiplied; the conversion test walks all 36 ordered
// pairs of them.
constexpr std::array kAllLayouts = {PixelLayout::ARGB, PixelLayout::ARGBPremultiplied,
                                    PixelLayout::BGRA, PixelLayout::BGRAPremultiplied,
                                    PixelLayout::RGBA, PixelLayout::RGBAPremultiplied};

// Straight colours that exercise rounding: opaque, transparent, half and odd alphas.
const std::array<Rgba8, 6> kStraight = {
    {{255, 0, 0, 255}, {10, 20, 30, 0}, {200, 100, 50, 128}, {255, 255, 255, 1}, {77, 150, 3, 254}, {1, 2, 3, 17}}};

// The same colours premultiplied, c·a/255 rounded to nearest, worked out by hand.
const std::array<Rgba8, 6> kPremultiplied = {
    {{255, 0, 0, 255}, {0, 0, 0, 0}, {100, 50, 25, 128}, {1, 1, 1, 1}, {77, 149, 3, 254}, {0, 0, 0, 17}}};

// Builds a one-row bitmap whose pixel x holds colours[x]; callers pick the table that matches the
// layout, so the stored values are valid for it.
Bitmap makeRow(PixelLayout layout, const std::array<Rgba8, 6>& colours) {
    Bitmap b(int(colours.size()), 1, layout);
    for (int x = 0; x < int(colours.size()); ++x)
        b.setPixel(x, 0, colours[x]);
    return b;
}

} // namespace

// Channel values 1 to 4 are all distinct, so the four bytes read back show which channel sits at
// each memory offset; premultiplied layouts share the order of their straight twins.
TEST(Bitmap, ChannelBytesSitWhereTheLayoutNamesThem) {
    struct Case {
        PixelLayout layout;
        std::array<std::uint8_t, 4> bytes; // memory order for r=1, g=2, b=3, a=4
    };
    const Case cases[] = {{PixelLayout::ARGB, {4, 1, 2, 3}},
                          {PixelLayout::BGRA, {3, 2, 1, 4}},
                          {PixelLayout::RGBA, {1, 2, 3, 4}},
                          {PixelLayout::ARGBPremultiplied, {4, 1, 2, 3}},
                          {PixelLayout::BGRAPremultiplied, {3, 2, 1, 4}},
                          {PixelLayout::RGBAPremultiplied, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        Bitmap b(2, 2, c.layout);
        b.setPixel(1, 1, {1, 2, 3, 4});
        const std::uint8_t* p = b.scanLine(1) + 4;
        EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.bytes) << layoutName(c.layout);
        EXPECT_EQ(b.pixel(0, 0), (Rgba8{0, 0, 0, 0})) << "new bitmaps are cleared";
    }
}

TEST(Bitmap, ConversionBetweenEveryPairOfLayouts) {
    for (PixelLayout from : kAllLayouts) {
        const Bitmap src = makeRow(from, isPremultiplied(from) ? kPremultiplied : kStraight);
        for (PixelLayout to : kAllLayouts) {
            const Bitmap dst = src.converted(to);
            ASSERT_EQ(dst.layout(), to);
            for (int x = 0; x < dst.width(); ++x) {
                // Straight to premultiplied must land on the hand-rounded table, so the converter
                // is expected to round c·a/255 to nearest.
                Rgba8 expected = isPremultiplied(to) ? kPremultiplied[x] : kStraight[x];
                // Unpremultiplying cannot bring back what premultiplying lost: the exact
                // values are round(c·255/a) of the premultiplied table.
                if (isPremultiplied(from) && !isPremultiplied(to)) {
                    const Rgba8 p = kPremultiplied[x];
                    // Rounded division of c·255 by alpha, capped at 255, and 0 for zero alpha; for
                    // x = 2, red gives (100·255 + 64)/128 = 199, not the straight 200.
                    auto un = [&](int c) { return p.a == 0 ? 0 : std::min(255, (c * 255 + p.a / 2) / p.a); };
                    expected = {std::uint8_t(un(p.r)), std::uint8_t(un(p.g)), std::uint8_t(un(p.b)), p.a};
                }
                EXPECT_EQ(dst.pixel(x, 0), expected) << layoutName(from) << " -> " << layoutName(to) << " x=" << x;
            }
        }
    }
}

TEST(Bitmap, UnpremultiplyClampsInvalidColourAndZeroAlpha) {
    Bitmap b(2, 1, PixelLayout::RGBAPremultiplied);
    b.setPixel(0, 0, {200, 10, 0, 100}); // colour above alpha: not a valid premultiplied pixel
    b.setPixel(1, 0, {9, 9, 9, 0});
    b.convertTo(PixelLayout::RGBA);
    // 200·255/100 = 510 is capped at 255, and 10 gives (2550 + 50)/100 = 26; the zero-alpha pixel
    // loses its colour entirely.
    EXPECT_EQ(b.pixel(0, 0), (Rgba8{255, 26, 0, 100}));
    EXPECT_EQ(b.pixel(1, 0), (Rgba8{0, 0, 0, 0}));
}

TEST(Bitmap, RowPaddingIsKeptAndIgnored) {
    // Width 3 needs 12 bytes a row, so 8 of the requested 20 are padding; two rows make 40 bytes.
    Bitmap padded(3, 2, PixelLayout::BGRA, Bitmap::Contents::Cleared, 20);
    EXPECT_EQ(padded.rowBytes(), 20);
    EXPECT_EQ(padded.byteCount(), 40u);
    padded.fill({5, 6, 7, 8});
    // Byte 12 is the first byte after row 0's three pixels, so samePixels must not look at it.
    padded.scanLine(0)[12] = 99; // padding byte
    Bitmap tight(3, 2, PixelLayout::BGRA);
    tight.fill({5, 6, 7, 8});
    EXPECT_TRUE(padded.samePixels(tight));
    EXPECT_EQ(padded.clone().rowBytes(), 12);
    Bitmap tooSmall(3, 1, PixelLayout::BGRA, Bitmap::Contents::Cleared, 4);
    EXPECT_EQ(tooSmall.rowBytes(), 12) << "row bytes below width·4 are raised";
}

TEST(Bitmap, QImageRoundTripKeepsPixelsForEveryLayout) {
    for (PixelLayout layout : kAllLayouts) {
        const Bitmap src = makeRow(layout, isPremultiplied(layout) ? kPremultiplied : kStraight);
        const QImage image = src.toQImage();
        ASSERT_FALSE(image.isNull()) << layoutName(layout);
        EXPECT_EQ(image.hasAlphaChannel(), true);
        const Bitmap back = Bitmap::fromQImage(image, layout);
        EXPECT_TRUE(back.samePixels(src)) << layoutName(layout);
    }
}

// Qt's own pixel() must read the straight colours back from an ARGB copy; a QImage without alpha
// comes in opaque, and a null QImage gives a null bitmap.
TEST(Bitmap, QImageColoursMatchQtsOwnReading) {
    Bitmap b(2, 1, PixelLayout::ARGB);
    b.setPixel(0, 0, {10, 20, 30, 255});
    b.setPixel(1, 0, {200, 100, 50, 128});
    const QImage image = b.toQImage();
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgba(200, 100, 50, 128));

    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(1, 2, 3));
    const Bitmap fromRgb = Bitmap::fromQImage(rgb, PixelLayout::ARGBPremultiplied);
    EXPECT_EQ(fromRgb.pixel(0, 0), (Rgba8{1, 2, 3, 255}));
    EXPECT_TRUE(Bitmap::fromQImage(QImage(), PixelLayout::BGRA).isNull());
}

TEST(Bitmap, AsQImageSharesMemoryOnlyWhereQtHasTheLayout) {
    Bitmap b(2, 2, PixelLayout::BGRAPremultiplied);
    const QImage view = b.asQImage();
    ASSERT_FALSE(view.isNull());
    // The view points at the bitmap's own bytes rather than a copy; an ARGB bitmap yields a null
    // view instead.
    EXPECT_EQ(view.constBits(), b.data());
    EXPECT_TRUE(Bitmap(2, 2, PixelLayout::ARGB).asQImage().isNull());
}

TEST(Bitmap, MovesTransferOwnershipAndWrapReleasesOnce) {
    int releases = 0;
    std::vector<std::uint8_t> memory(16, 7);
    {
        // Adopts 16 bytes as a 2×2 RGBA bitmap with 8-byte rows; the release callback checks that
        // it gets the same pointer back.
        Bitmap wrapped = Bitmap::wrap(memory.data(), 2, 2, 8, PixelLayout::RGBA, [&](std::uint8_t* p) {
            EXPECT_EQ(p, memory.data());
            ++releases;
        });
        EXPECT_EQ(wrapped.pixel(1, 1), (Rgba8{7, 7, 7, 7}));
        Bitmap moved = std::move(wrapped);
        EXPECT_TRUE(wrapped.isNull());
        Bitmap assigned;
        assigned = std::move(moved);
        EXPECT_EQ(releases, 0);
    }
    // Leaving the scope destroyed wrapped, moved and assigned, yet the memory was released once,
    // by its last owner.
    EXPECT_EQ(releases, 1);
    // Rejected geometry still releases the adopted memory, and gives a null bitmap.
    EXPECT_TRUE(Bitmap::wrap(memory.data(), 3, 1, 8, PixelLayout::RGBA, [&](std::uint8_t*) { ++releases; }).isNull());
    // Three RGBA pixels need 12 bytes but the row is only 8, hence the rejection and the second
    // release.
    EXPECT_EQ(releases, 2);
}

TEST(Bitmap, NonPositiveSizesGiveNullBitmaps) {
    EXPECT_TRUE(Bitmap(0, 5, PixelLayout::BGRA).isNull());
    EXPECT_TRUE(Bitmap(5, -1, PixelLayout::BGRA).isNull());
    EXPECT_TRUE(Bitmap().converted(PixelLayout::RGBA).isNull());
    EXPECT_TRUE(Bitmap().toQImage().isNull());
}

TEST(BitmapPool, ReusesReleasedBuffersAndClearsThemOnRequest) {
    BitmapPool pool;
    const std::uint8_t* first = nullptr;
    {
        Bitmap a(64, 32, PixelLayout::BGRA, pool);
        first = a.data();
        a.fill({1, 2, 3, 4});
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
    }
    EXPECT_EQ(pool.statistics().idleBuffers, 1u);
    // Same size in a different layout: the idle buffer fits, so it is handed out again and cleared
    // of the earlier fill.
    Bitmap b(64, 32, PixelLayout::RGBA, pool);
    EXPECT_EQ(b.data(), first) << "the same size reuses the idle buffer";
    EXPECT_EQ(b.pixel(63, 31), (Rgba8{0, 0, 0, 0})) << "a cleared bitmap does not show the old frame";
    Bitmap big(640, 480, PixelLayout::RGBA, pool);
    EXPECT_NE(big.data(), first);
    const auto stats = pool.statistics();
    // One reuse (b) and two fresh allocations (a and big); big's 1 228 800 bytes come from a new
    // buffer while b holds the old one.
    EXPECT_EQ(stats.reused, 1u);
    EXPECT_EQ(stats.allocated, 2u);
}

TEST(BitmapPool, KeepsOnlyItsBudgetAndLetsBitmapsOutliveIt) {
    // A budget of 102 400 idle bytes: two 40 000-byte buffers fit, and a third would make 120 000.
    auto pool = std::make_unique<BitmapPool>(100 * 1024);
    {
        Bitmap a(100, 100, PixelLayout::BGRA, *pool); // 40 000 bytes
        Bitmap b(100, 100, PixelLayout::BGRA, *pool);
        Bitmap c(100, 100, PixelLayout::BGRA, *pool);
    }
    EXPECT_EQ(pool->statistics().idleBuffers, 2u) << "the third buffer exceeds the budget";
    Bitmap survivor(10, 10, PixelLayout::BGRA, *pool);
    // Destroying the pool while survivor still holds a pooled buffer must leave that buffer
    // usable.
    pool.reset();
    survivor.fill({1, 1, 1, 1}); // still valid memory; freed when it dies (checked under ASan)
    EXPECT_EQ(survivor.pixel(9, 9), (Rgba8{1, 1, 1, 1}));
}

TEST(BitmapPool, ManyThreadsTakeAndReturnBuffers) {
    BitmapPool pool;
    std::vector<std::thread> threads;
    // Four threads each make 200 bitmaps, each thread at its own width from 32 to 35; fill
    // overwrites the uninitialised contents before anything is read.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 200; ++i) {
                Bitmap b(32 + t, 16, PixelLayout::BGRA, pool, Bitmap::Contents::Uninitialised);
                b.fill({std::uint8_t(t), 0, 0, 255});
                ASSERT_EQ(b.pixel(31, 15).r, t);
            }
        });
    for (auto& th : threads)
        th.join();
    const auto stats = pool.statistics();
    // Each of the 4·200 = 800 constructions counts as either a reuse or an allocation, and at most
    // 16 allocations shows that buffers went back and out again.
    EXPECT_EQ(stats.reused + stats.allocated, 800u);
    EXPECT_LE(stats.allocated, 16u);
}
