/*
 * Table-driven and targeted checks of the value transformers that FWTControlsValueTransformers
 * registers. Parameterised suites look each transformer up by name after registering and compare
 * forward or reverse results against tabled numbers. Other tests cover single-precision results,
 * the enabled/disabled text colour, and FWTCenteredDefaultValueTransformer: its parabola
 * coefficients, round trips, clamping, defaults, refusal of non-numbers and registry contents.
 */
#include "DXEnabledDisabledTextColorTransformer.h"
#include "FWTCenteredDefaultValueTransformer.h"
#include "FWTControlsValueTransformers.h"
#include "FWTGraphicsModeTransformer.h"
#include "FWTInvertAlphaTransformer.h"
#include "FWTOnionSkinsSliderTransformer.h"
#include "FloatToIntByFloorTransformer.h"

#include <QColor>
#include <QDateTime>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

using platform::ValueTransformer;

namespace {

// One row: the transformer's registered name, the direction, the input, and the expected output;
// an invalid `out` means the result must be invalid too.
struct FixedCase {
    const char* transformer;
    bool reverse;
    QVariant in;
    QVariant out; // invalid: nothing
    // Lets gtest print a readable parameter such as "FWTInvertAlphaTransformer back 30" instead of
    // raw bytes.
    friend void PrintTo(const FixedCase& c, std::ostream* os) {
        *os << c.transformer << (c.reverse ? " back " : " ")
            << (c.in.isValid() ? c.in.toString().toStdString() : "nil");
    }
};

class FixedTransformerTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTransformerTest, GivesTheTabledValue) {
    // Registration runs before each look-up so the name resolves in every row.
    FWTControlsValueTransformers::registerTransformers();
    const FixedCase& c = GetParam();
    const auto transformer = ValueTransformer::valueTransformer(QString::fromLatin1(c.transformer));
    ASSERT_TRUE(transformer) << c.transformer;
    const QVariant result =
        c.reverse ? transformer->reverseTransformedValue(c.in) : transformer->transformedValue(c.in);
    if (!c.out.isValid()) {
        EXPECT_FALSE(result.isValid()) << result.toString().toStdString();
        return;
    }
    ASSERT_TRUE(result.isValid());
    // The comparison goes through double, so a float 70.0f and an int 2 both compare by value,
    // whatever variant type the transformer returns.
    EXPECT_DOUBLE_EQ(result.toDouble(), c.out.toDouble());
}

INSTANTIATE_TEST_SUITE_P(Table, FixedTransformerTest,
                         ::testing::Values(FixedCase{"FWTInvertAlphaTransformer", false, 30, 70.0f},
                                           FixedCase{"FWTInvertAlphaTransformer", true, 30, 70.0f},
                                           FixedCase{"FWTInvertAlphaTransformer", false, 12.5, 87.5f},
                                           FixedCase{"FWTInvertAlphaTransformer", false, QVariant(), QVariant()},
                                           FixedCase{"FWTOnionSkinsSliderTransformer", false, 2, 3},
                                           FixedCase{"FWTOnionSkinsSliderTransformer", true, 2, 3},
                                           FixedCase{"FWTOnionSkinsSliderTransformer", false, 7, -2},
                                           FixedCase{"FWTOnionSkinsSliderTransformer", false, QVariant(), QVariant()},
                                           FixedCase{"FloatToIntByFloorTransformer", false, 2.7, 2},
                                           FixedCase{"FloatToIntByFloorTransformer", false, -2.7, -2},
                                           FixedCase{"FloatToIntByFloorTransformer", true, 2.7, 2},
                                           FixedCase{"FloatToIntByFloorTransformer", false, QVariant(), QVariant()},
                                           FixedCase{"FWTGraphicsModeTransformer", false, 37, 2},
                                           FixedCase{"FWTGraphicsModeTransformer", false, 39, 1},
                                           FixedCase{"FWTGraphicsModeTransformer", false, 260, 0},
                                           FixedCase{"FWTGraphicsModeTransformer", false, 32, 0},
                                           FixedCase{"FWTGraphicsModeTransformer", true, 2, 37},
                                           FixedCase{"FWTGraphicsModeTransformer", true, 1, 39},
                                           FixedCase{"FWTGraphicsModeTransformer", true, 0, 260},
                                           FixedCase{"FWTGraphicsModeTransformer", true, 5, 32},
                                           FixedCase{"FWTGraphicsModeTransformer", false, QVariant(), QVariant()},
                                           FixedCase{"FWTGraphicsModeTransformer", true, QVariant(), QVariant()}));

TEST(FixedTransformers, FloatTransformersStaySinglePrecision) {
    // 100 - 0.1 in single precision differs from the double result.
    const QVariant result = FWTInvertAlphaTransformer().transformedValue(0.1);
    EXPECT_EQ(result.typeId(), QMetaType::Float);
    EXPECT_EQ(result.toFloat(), 100.0f - 0.1f);
}

TEST(EnabledDisabledTextColor, TrueIsBlackFalseAndNothingAreGrey) {
    const DXEnabledDisabledTextColorTransformer transformer;
    EXPECT_EQ(transformer.transformedValue(1).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(transformer.transformedValue(true).value<QColor>(), QColor(Qt::black));
    // Both 0 and an invalid variant give the disabled colour, which must differ from black.
    EXPECT_EQ(transformer.transformedValue(0).value<QColor>(), DXEnabledDisabledTextColorTransformer::disabledColor());
    EXPECT_EQ(transformer.transformedValue(QVariant()).value<QColor>(),
              DXEnabledDisabledTextColorTransformer::disabledColor());
    EXPECT_NE(DXEnabledDisabledTextColorTransformer::disabledColor(), QColor(Qt::black));
    EXPECT_FALSE(transformer.allowsReverseTransformation());
}

// Registers, then fetches by name; it returns null when the name is unknown.
std::shared_ptr<ValueTransformer> registered(const char* name) {
    FWTControlsValueTransformers::registerTransformers();
    return ValueTransformer::valueTransformer(QString::fromLatin1(name));
}

struct CentredCase {
    const char* transformer;
    bool reverse;
    double in;
    double out;
    friend void PrintTo(const CentredCase& c, std::ostream* os) {
        *os << c.transformer << (c.reverse ? " back " : " ") << c.in;
    }
};

class CentredTransformerTest : public ::testing::TestWithParam<CentredCase> {};

TEST_P(CentredTransformerTest, FollowsTheParabola) {
    const CentredCase& c = GetParam();
    const auto transformer = registered(c.transformer);
    ASSERT_TRUE(transformer) << c.transformer;
    const QVariant result =
        c.reverse ? transformer->reverseTransformedValue(c.in) : transformer->transformedValue(c.in);
    // Every centred transformer must return a Float; values are compared within 1e-5.
    ASSERT_EQ(result.typeId(), QMetaType::Float);
    EXPECT_NEAR(result.toFloat(), c.out, 1e-5) << c.transformer << (c.reverse ? " reverse " : " forward ") << c.in;
}

INSTANTIATE_TEST_SUITE_P(Table, CentredTransformerTest,
                         ::testing::Values(CentredCase{"FWTTiltShiftSaturationValueTransformer", false, 1.5, 0.75},
                                           CentredCase{"FWTTiltShiftSaturationValueTransformer", true, 0.25, 0.5},
                                           CentredCase{"FWTTiltShiftSaturationValueTransformer", false, 3, 1},
                                           CentredCase{"FWTTiltShiftSaturationValueTransformer", false, -1, 0},
                                           CentredCase{"FWTTiltShiftContrastValueTransformer", false, 1, 0.5},
                                           CentredCase{"FWTTiltShiftContrastValueTransformer", false, 3, 1},
                                           CentredCase{"FWTTiltShiftContrastValueTransformer", false, 5, 1},
                                           CentredCase{"FWTTiltShiftContrastValueTransformer", false, 0.1, 0},
                                           CentredCase{"FWTTiltShiftContrastValueTransformer", true, 0.5, 1},
                                           CentredCase{"FWTTiltShiftContrastValueTransformer", true, 0.25, 0.4125},
                                           CentredCase{"FWTTiltShiftContrastValueTransformer", true, 1, 3},
                                           CentredCase{"FWTTiltShiftBrightnessValueTransformer", false, 0, 0.5},
                                           CentredCase{"FWTTiltShiftBrightnessValueTransformer", true, 0.75, 0.5},
                                           CentredCase{"FWTTiltShiftIntensityValueTransformer", false, 0.25, 0.25},
                                           CentredCase{"FWTTiltShiftRadiusValueTransformer", false, 15, 0.25},
                                           CentredCase{"FWTTiltShiftRadiusValueTransformer", true, 0.5, 30}));

TEST(CentredDefaultValueTransformer, ContrastCoefficients) {
    using T = FWTCenteredDefaultValueTransformer;
    // The numbers fit a parabola through (0, 0.1), (0.5, 1) and (1, 3): a + b = 2.9 and a/4 + b/2
    // = 0.9, so a = 2.2 and b = 0.7.
    const float a = T::equationFactorOne({0.5f, 1.0f}, {1.0f, 3.0f}, 0.1f);
    const float b = T::equationFactorTwo(a, {1.0f, 3.0f}, 0.1f);
    EXPECT_NEAR(a, 2.2f, 1e-5);
    EXPECT_NEAR(b, 0.7f, 1e-5);
    // A default in the middle is a straight line.
    EXPECT_EQ(T::equationFactorOne({0.5f, 1.0f}, {1.0f, 2.0f}, 0.0f), 0.0f);
}

TEST(CentredDefaultValueTransformer, RoundTripsEveryPosition) {
    const auto contrast = registered("FWTTiltShiftContrastValueTransformer");
    // 21 positions 0, 0.05, …, 1 go back to a value and forward again, landing within 1e-4 of
    // where they started.
    for (int i = 0; i <= 20; ++i) {
        const float t = float(i) / 20.0f;
        const QVariant value = contrast->reverseTransformedValue(t);
        EXPECT_NEAR(contrast->transformedValue(value).toFloat(), t, 1e-4) << t;
    }
}

TEST(CentredDefaultValueTransformer, PositionOutsideTheSliderGivesTheDefaultObject) {
    FWTCenteredDefaultValueTransformer transformer(0.0f, 2.0f, 1.0f);
    // Positions outside 0..1 (1.5, -0.1) give the default value, not a clamped end.
    EXPECT_EQ(transformer.reverseTransformedValue(1.5), QVariant(1.0f));
    EXPECT_EQ(transformer.reverseTransformedValue(-0.1), QVariant(1.0f));
    // A default outside the range also gives the default back.
    FWTCenteredDefaultValueTransformer outside(0.0f, 2.0f, 5.0f);
    // With the default 5 outside 0..2, even the in-range position 0.5 yields the default.
    EXPECT_EQ(outside.reverseTransformedValue(0.5), QVariant(5.0f));
}

TEST(CentredDefaultValueTransformer, NewInstanceRunsFromZeroToOne) {
    FWTCenteredDefaultValueTransformer transformer;
    EXPECT_EQ(transformer.minimumValue().toFloat(), 0.0f);
    EXPECT_EQ(transformer.maximumValue().toFloat(), 1.0f);
    EXPECT_EQ(transformer.defaultValue().toFloat(), 0.5f);
    // With range 0..1 and default 0.5 the parabola is the identity, so 0.3 stays 0.3.
    EXPECT_NEAR(transformer.transformedValue(0.3).toFloat(), 0.3f, 1e-6);
}

TEST(CentredDefaultValueTransformer, RefusesWhatIsNotANumber) {
    FWTCenteredDefaultValueTransformer transformer;
    EXPECT_EQ(FWTCenteredDefaultValueTransformer::refusalMessage(QDateTime::currentDateTimeUtc()),
              QStringLiteral("Value (QDateTime) does not respond to -floatValue."));
    EXPECT_TRUE(FWTCenteredDefaultValueTransformer::refusalMessage(2.5).isNull());
    EXPECT_TRUE(FWTCenteredDefaultValueTransformer::refusalMessage(QStringLiteral("2.5")).isNull());
    EXPECT_FALSE(transformer.transformedValue(QDateTime::currentDateTimeUtc()).isValid());
    EXPECT_FALSE(transformer.reverseTransformedValue(QVariant()).isValid());
}

TEST(CentredDefaultValueTransformer, FlatLineGivesPositionZero) {
    FWTCenteredDefaultValueTransformer flat(1.0f, 1.0f, 1.0f);
    // A range of zero width maps its only value to position 0.
    EXPECT_EQ(flat.transformedValue(1.0).toFloat(), 0.0f);
}

TEST(ControlsValueTransformers, RegistersEveryNameAndClass) {
    // Clears earlier registrations so the returned list holds exactly the ten names this call
    // registers.
    ValueTransformer::resetRegistryForTesting();
    const QStringList names = FWTControlsValueTransformers::registerTransformers();
    EXPECT_EQ(names.size(), 10);
    for (const QString& name : names) {
        EXPECT_TRUE(ValueTransformer::valueTransformer(name)) << name.toStdString();
    }
    // Look-ups by class name make instances, as the program's transformer table expects.
    EXPECT_TRUE(ValueTransformer::valueTransformer(FWTCenteredDefaultValueTransformer::ClassName));
    // Each tilt-shift scale is its own instance with its own range.
    const auto radius = std::dynamic_pointer_cast<FWTCenteredDefaultValueTransformer>(
        ValueTransformer::valueTransformer(QStringLiteral("FWTTiltShiftRadiusValueTransformer")));
    ASSERT_TRUE(radius);
    // The radius scale is its own instance, with max 60 and default 30.
    EXPECT_EQ(radius->maximumValue().toFloat(), 60.0f);
    EXPECT_EQ(radius->defaultValue().toFloat(), 30.0f);
}

} // namespace
