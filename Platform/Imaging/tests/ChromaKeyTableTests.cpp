// The 32³ key table and the processor-side key over the ARGB and BGRA layouts.
#include "ChromaKeyTable.h"
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

using namespace imaging;

namespace {
// The key colour (40, 90, 30) in 0..255 terms, written as 0..1 floats. The cell sums below are
// worked in 0..255 units.
const Color kDefaultKey{40 / 255.0f, 90 / 255.0f, 30 / 255.0f, 1};

// Red cell varies fastest and blue slowest, 32 cells per channel. For example, (5, 11, 4) gives
// (4·32 + 11)·32 + 5 = 4453.
int entryIndex(int k, int j, int i) { return (i * 32 + j) * 32 + k; }
} // namespace

TEST(ChromaKeyTable, DefaultKeyCells) {
    // The table's alpha is 0 for squared distance up to 150², 255 beyond 180² (range plus
    // feather), and ramps in between.
    const ChromaKeyTable table(kDefaultKey, 150, 30);
    // 32³ cells of 4 bytes each.
    ASSERT_EQ(table.entries().size(), 131072u);
    struct Case {
        int k, j, i; // red, green, blue cell
        int alpha;
    };
    // Each case holds a cell and its expected alpha. Cell (5, 11, 4) has squared distance 0 + 4 +
    // 4 = 8 from the key.
    const Case cases[] = {
        {5, 11, 4, 0},     // samples (40, 88, 32), next to the key
        {0, 0, 0, 0},      // (0, 0, 0): d = 40² + 90² + 30² = 10600 ≤ 150²
        {31, 31, 31, 255}, // (248, 248, 248): far beyond 180²
    };
    for (const Case& c : cases) {
        // Each entry stores its cell's lower corner (8 × index per channel) followed by the alpha.
        const std::uint8_t* e = table.entries().data() + 4 * entryIndex(c.k, c.j, c.i);
        EXPECT_EQ(e[0], 8 * c.k);
        EXPECT_EQ(e[1], 8 * c.j);
        EXPECT_EQ(e[2], 8 * c.i);
        EXPECT_EQ(e[3], c.alpha) << c.k << "," << c.j << "," << c.i;
    }
    // Every entry against the rule, so the ramp and both limits are exact everywhere.
    const float step = 255.0f / float(180 * 180 - 150 * 150);
    // Per unit of squared distance, step is 255 / 9900. A cell at d = 27450 gets int(4950 · step)
    // = int(127.5) = 127; the int() truncates rather than rounds.
    int ramp = 0;
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            for (int k = 0; k < 32; ++k) {
                const int d = (8 * k - 40) * (8 * k - 40) + (8 * j - 90) * (8 * j - 90) + (8 * i - 30) * (8 * i - 30);
                const int expected = d > 180 * 180 ? 255 : (d > 150 * 150 ? int(float(d - 150 * 150) * step) : 0);
                ASSERT_EQ(table.entries()[size_t(4 * entryIndex(k, j, i) + 3)], expected) << k << "," << j << "," << i;
                ramp += (expected > 0 && expected < 255);
                if (d >= 180 * 180 + 1) {
                    ASSERT_EQ(expected, 255);
                }
            }
        }
    }
    // Counts cells strictly between 0 and 255, so a hard-edged table would fail here.
    EXPECT_GT(ramp, 100) << "the feather produces a real ramp";
}

TEST(ChromaKeyTable, NoRangeAndNoFeatherKeyOnlyAnExactCorner) {
    // The key (40, 88, 32) lies exactly on the corner of cell (5, 11, 4). With range and feather
    // 0, only d = 0 keys.
    const ChromaKeyTable onCorner(Color{40 / 255.0f, 88 / 255.0f, 32 / 255.0f, 1}, 0, 0);
    int zeros = 0;
    for (int e = 0; e < ChromaKeyTable::Size; ++e)
        zeros += onCorner.entries()[size_t(4 * e + 3)] == 0;
    // Only that one corner is at distance 0, so exactly one entry is transparent.
    EXPECT_EQ(zeros, 1);
    EXPECT_EQ(onCorner.entries()[size_t(4 * entryIndex(5, 11, 4) + 3)], 0);
    const ChromaKeyTable offCorner(kDefaultKey, 0, 0); // 90 is not a multiple of 8
    for (int e = 0; e < ChromaKeyTable::Size; ++e)
        ASSERT_EQ(offCorner.entries()[size_t(4 * e + 3)], 255);
}

TEST(ChromaKeyTable, LookupUsesTheLowerCellCorner) {
    const ChromaKeyTable table(kDefaultKey, 150, 30);
    // Each byte is divided by 8: 47→5, 95→11, 39→4. So every value from 40 to 47 shares the cell
    // whose corner is 40.
    EXPECT_EQ(ChromaKeyTable::indexFor(47, 95, 39), entryIndex(5, 11, 4));
    // The alpha comes from the corner (40, 88, 32), not the sampled colour, so it is fully keyed.
    EXPECT_EQ(table.alphaFor(47, 95, 39), 0);
    EXPECT_EQ(table.alphaFor(255, 255, 255), 255);
}

TEST(ChromaKeyTable, KeysBetweenArgbAndBgraLayouts) {
    const ChromaKeyTable table(kDefaultKey, 150, 30);
    // 2×2: key green, white, near key, red; input alpha 77 is ignored.
    const Rgba8 pixels[4] = {{40, 90, 30, 77}, {255, 255, 255, 77}, {44, 92, 33, 77}, {255, 0, 0, 77}};
    // Expected alphas: the key is 0, white is 255, and (44, 92, 33) falls in cell (5, 11, 4) so it
    // is 0. Red's alpha is whatever the table gives its cell.
    const std::uint8_t keyed[4] = {0, 255, 0, table.alphaFor(255, 0, 0)};
    const PixelLayout layouts[] = {PixelLayout::ARGB, PixelLayout::BGRA};
    // All four source/destination pairings, including the two that keep the layout.
    for (PixelLayout from : layouts) {
        for (PixelLayout to : layouts) {
            const Bitmap in = imaging::testing::makeBitmap(2, 2, from, [&](int x, int y) { return pixels[y * 2 + x]; });
            Bitmap out(2, 2, to);
            ASSERT_TRUE(table.apply(in.data(), in.rowBytes(), from, out.data(), out.rowBytes(), to, 2, 2));
            for (int p = 0; p < 4; ++p) {
                const Rgba8 o = out.pixel(p % 2, p / 2);
                // Colour channels pass through unchanged. Only alpha is replaced, and the input
                // alpha 77 never shows.
                EXPECT_EQ(o, (Rgba8{pixels[p].r, pixels[p].g, pixels[p].b, keyed[p]}))
                    << layoutName(from) << " -> " << layoutName(to) << " pixel " << p;
            }
        }
    }
    // Other layouts are refused and nothing is written.
    Bitmap rgba(2, 2, PixelLayout::RGBA);
    rgba.fill({1, 2, 3, 4});
    // Source and destination are the same buffer, so any partial write would show in the pixel
    // checked next.
    EXPECT_FALSE(table.apply(rgba.data(), rgba.rowBytes(), PixelLayout::RGBA, rgba.data(), rgba.rowBytes(),
                             PixelLayout::RGBA, 2, 2));
    EXPECT_EQ(rgba.pixel(1, 1), (Rgba8{1, 2, 3, 4}));
    // A default-built table has no entries, so apply refuses even a supported layout.
    EXPECT_FALSE(ChromaKeyTable().apply(rgba.data(), 8, PixelLayout::BGRA, rgba.data(), 8, PixelLayout::BGRA, 2, 2))
        << "no table yet";
}
