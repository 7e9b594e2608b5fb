#include "DXImageBrowserCell.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageBrowserCellGeometry, ScaleSizeFitsProportionallyInWholePoints) {
    struct Case {
        QSizeF from, into, expected;
    };
    const Case cases[] = {
        {{4000, 3000}, {66, 46}, {61, 46}}, {{20, 10}, {66, 46}, {66, 33}}, // small pictures are enlarged
        {{66, 46}, {66, 46}, {66, 46}},                                     // equal sizes come back unchanged
        {{100, 400}, {66, 46}, {11, 46}},   {{0, 0}, {66, 46}, {0, 0}},     // nothing to fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height());
        EXPECT_EQ(DXImageBrowserCell::scaleSize(c.from, c.into), c.expected);
    }
}

// One unit of width per character: the title fits when it has at most `width` characters.
qreal countCharacters(const QString& text) { return qreal(text.toUcs4().size()); }

TEST(ImageBrowserCellGeometry, TitlesLoseThreeCharactersAroundTheMiddlePerPass) {
    // Too wide by one pass: first 4 + "…" + last 4.
    EXPECT_EQ(DXImageBrowserCell::shortenedTitle("abcdefghijkl", 9, countCharacters), QString("abcd…ijkl"));
    // Two passes: first 3 + "…" + last 2.
    EXPECT_EQ(DXImageBrowserCell::shortenedTitle("abcdefghijkl", 6, countCharacters), QString("abc…kl"));
    // Short enough already.
    EXPECT_EQ(DXImageBrowserCell::shortenedTitle("abcdefghijkl", 12, countCharacters), QString("abcdefghijkl"));
    // Seven characters or fewer are never shortened, however narrow the room.
    EXPECT_EQ(DXImageBrowserCell::shortenedTitle("abcdefg", 1, countCharacters), QString("abcdefg"));
    // A title that cannot get shorter stops shrinking.
    EXPECT_EQ(DXImageBrowserCell::shortenedTitle("abcdefghijkl", 1, countCharacters), QString("abc…kl"));
}

TEST(ImageBrowserCellGeometry, ShorteningNeverSplitsACharacterOutsideTheBasicPlane) {
    // Twelve code points, each a surrogate pair in UTF-16.
    QString title;
    for (char32_t c = U'\U0001F600'; c < U'\U0001F60C'; ++c) {
        title += QString::fromUcs4(&c, 1);
    }
    const QString shortened = DXImageBrowserCell::shortenedTitle(title, 9, countCharacters);
    const QList<uint> points = shortened.toUcs4();
    ASSERT_EQ(points.size(), 9);
    EXPECT_EQ(points[4], 0x2026u);
    EXPECT_EQ(points[0], 0x1F600u);
    EXPECT_EQ(points[8], 0x1F60Bu);
    // Every surrogate still has its partner.
    EXPECT_TRUE(shortened.isValidUtf16());
}

} // namespace
