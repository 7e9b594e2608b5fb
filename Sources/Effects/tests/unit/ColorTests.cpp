// Colour correction without a display: the tint names from the authored table, the slider
// transformers and the colour wheel's mapping.
#include "FWTColorNaming.h"
#include "FWTColorSliderTransformer.h"
#include "FWTColorWheel.h"
#include "FWTGammaSliderTransformer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Per these cases, a tint within a saturation of 0.002 is Neutral, one below 0.1 gets the "Light"
// prefix, and the hue picks the nearest table entry, wrapping around at 1.
TEST(ColorNaming, TintTitlesFromTheNameTable) {
    // An empty table fails first, naming the resource it is loaded from.
    ASSERT_FALSE(FWTColorNaming::colorTable().isEmpty()) << "Resources/ColorNames.plist";
    struct Case {
        double r, g, b;
        const char* title;
    } cases[] = {
        {1.0, 1.0, 1.0, "Neutral"},      {1.001, 1.0, 1.0, "Neutral"},        // saturation 0.001 ≤ 0.002
        {1.0, 0.5, 0.5, "Red Tint"},     {1.0, 0.95, 0.95, "Light Red Tint"}, // saturation 0.05 < 0.1
        {0.5, 0.5, 1.0, "Blue Tint"},    {1.0, 0.75, 0.5, "Orange Tint"},
        {1.0, 0.5, 0.9, "Magenta Tint"}, // hue 0.88: Magenta (0.83) beats Red (0.0 / 1.0)
        {1.0, 0.5, 0.56, "Red Tint"},    // hue 0.98 wraps round to Red, not Magenta
        {2.0, 1.0, 1.0, "Red Tint"},     // factors above 1 still have a hue
    };
    for (const Case& c : cases)
        EXPECT_EQ(FWTColorNaming::tintTitle(c.r, c.g, c.b), QString::fromUtf8(c.title)) << c.title;
}

TEST(ColorNaming, WhiteBlackAndBrownNeverNameATintAndTiesKeepTheFirst) {
    // The query equals Brown exactly, yet Apricot is returned. Brown is skipped, and of the two
    // tied entries the first is kept. An empty table gives an empty string.
    const QList<FWTColorNaming::NamedColor> table{
        {"White", 1, 1, 1}, {"Brown", 1, 0.5, 0}, {"Apricot", 1, 0.5, 0}, {"Tangerine", 1, 0.5, 0}};
    EXPECT_EQ(FWTColorNaming::crayonName(1.0, 0.5, 0.0, table), QStringLiteral("Apricot"));
    EXPECT_EQ(FWTColorNaming::crayonName(1.0, 0.5, 0.0, {}), QString());
}

TEST(SliderTransformers, ValuesBothWays) {
    // The gamma cases agree with slider = -log2(gamma): 2 gives -1 and 0.5 gives 1, and reverse is
    // 2 to the power of minus the slider. The colour transformer keeps 0, 1 and 2 but maps 1.5 to
    // 1.7297.
    const FWTColorSliderTransformer colour;
    const FWTGammaSliderTransformer gamma;
    struct Case {
        const platform::ValueTransformer* t;
        bool reverse;
        double in;
        double out;
    } cases[] = {
        {&colour, false, 1, 1},       {&colour, false, 2, 2}, {&colour, false, 0, 0}, {&colour, false, 1.5, 1.7297},
        {&colour, true, 1.7297, 1.5}, {&gamma, false, 1, 0},  {&gamma, false, 2, -1}, {&gamma, false, 0.5, 1},
        {&gamma, true, -1, 2},        {&gamma, true, 1, 0.5},
    };
    for (const Case& c : cases) {
        const QVariant out = c.reverse ? c.t->reverseTransformedValue(c.in) : c.t->transformedValue(c.in);
        EXPECT_NEAR(out.toDouble(), c.out, 1e-4) << c.in << (c.reverse ? " reverse" : " forward");
    }
    // Input that is missing or not a number gives an invalid QVariant, not 0.
    EXPECT_FALSE(colour.transformedValue(QVariant()).isValid());
    EXPECT_FALSE(gamma.transformedValue(QStringLiteral("bright")).isValid());
}

// A gamma of 0 or less has no slider position: nothing, never an infinite one.
TEST(SliderTransformers, GammaOfZeroOrLessGivesNothing) {
    const FWTGammaSliderTransformer gamma;
    // Zero, negative zero, negative values, NaN and infinity all give an invalid result.
    for (double v : {0.0, -0.0, -2.0, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(gamma.transformedValue(v).isValid()) << v;
    EXPECT_FALSE(gamma.reverseTransformedValue(HUGE_VAL).isValid());
    EXPECT_FALSE(gamma.reverseTransformedValue(-5000.0).isValid()); // 2^5000 overflows
}

TEST(ColorWheel, HueAndStrengthMapToFactorsAndBack) {
    struct Case {
        double hue, radius, r, g, b;
    } cases[] = {{0, 0, 1, 1, 1}, {0, 1, 1, 0.5, 0.5}, {1.0 / 3, 1, 0.5, 1, 0.5}, {2.0 / 3, 0.5, 0.75, 0.75, 1}};
    for (const Case& c : cases) {
        double r = 0, g = 0, b = 0;
        FWTColorWheel::factorsForHue(c.hue, c.radius, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-6);
        EXPECT_NEAR(g, c.g, 1e-6);
        EXPECT_NEAR(b, c.b, 1e-6);
        double hue = 0, radius = 0;
        FWTColorWheel::hueForFactors(r, g, b, &hue, &radius);
        EXPECT_NEAR(radius, c.radius, 1e-6);
        // Hue is checked only for a radius above 0, because with all factors at 1 it has no
        // defined value.
        if (c.radius > 0) {
            EXPECT_NEAR(hue, c.hue, 1e-6);
        }
    }
}

} // namespace
