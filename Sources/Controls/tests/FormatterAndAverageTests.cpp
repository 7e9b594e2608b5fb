/*
 * These tests cover FWTNumberFormatter's parsing: it always succeeds, never writes an error,
 * clamps to the set limits, and replaces unreadable text with the minimum. They also cover its
 * five-decimal output. FWTAverageValueCalculator is tested as a fixed-capacity running average:
 * the oldest value drops out, an empty average is 0, a zero capacity is refused, and a capacity
 * change empties the values and is announced through platform::observe.
 */
#include "FWTAverageValueCalculator.h"
#include "FWTNumberFormatter.h"
#include "KeyPathObserver.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ParseCase {
    const char* text;
    QVariant expected; // invalid: nothing
    // With this printer, gtest names each failing case by its input text rather than by raw bytes.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class NumberFormatterParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NumberFormatterParsing, ClampsAndNeverFails) {
    FWTNumberFormatter formatter;
    formatter.setMinimum(0);
    formatter.setMaximum(10);
    const ParseCase& c = GetParam();
    // Both outputs are pre-filled, so the test can tell whether the formatter wrote to them. The
    // result must be overwritten; the error must not be.
    QVariant result = QStringLiteral("untouched");
    QString error = QStringLiteral("untouched");
    // Parsing reports success even for text it cannot read.
    EXPECT_TRUE(formatter.getObjectValue(&result, QString::fromUtf8(c.text), &error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_DOUBLE_EQ(result.toDouble(), c.expected.toDouble()) << c.text;
}

// "12" clamps to the maximum 10, and "-3" clamps to the minimum 0. Surrounding spaces, a leading
// plus sign and a bare ".5" are accepted. "4x", "", "0x5", "inf" and "1e40" all give the minimum,
// 0.
INSTANTIATE_TEST_SUITE_P(Table, NumberFormatterParsing,
                         ::testing::Values(ParseCase{"12", 10}, ParseCase{"-3", 0}, ParseCase{"4.25", 4.25},
                                           ParseCase{"4x", 0}, ParseCase{"", 0}, ParseCase{" 5", 5}, ParseCase{"5 ", 5},
                                           ParseCase{"+2.5e0", 2.5}, ParseCase{".5", 0.5}, ParseCase{"0x5", 0},
                                           ParseCase{"inf", 0}, ParseCase{"1e40", 0}));

TEST(NumberFormatter, ClampedResultsAreFloatNumbers) {
    FWTNumberFormatter formatter;
    formatter.setMinimum(0);
    formatter.setMaximum(10);
    QVariant result;
    formatter.getObjectValue(&result, QStringLiteral("12"), nullptr);
    // A clamped value is stored as a Float, even though the limit was set as an int.
    EXPECT_EQ(result.typeId(), QMetaType::Float);
    formatter.getObjectValue(&result, QStringLiteral("4.25"), nullptr);
    EXPECT_EQ(result.typeId(), QMetaType::Float);
    // Unreadable text gives the minimum object as it was set.
    formatter.getObjectValue(&result, QStringLiteral("abc"), nullptr);
    EXPECT_EQ(result, QVariant(0));
}

TEST(NumberFormatter, UnsetLimitKeepsTheValue) {
    FWTNumberFormatter onlyMinimum;
    onlyMinimum.setMinimum(1);
    QVariant result;
    onlyMinimum.getObjectValue(&result, QStringLiteral("250"), nullptr);
    EXPECT_FLOAT_EQ(result.toFloat(), 250.0f);
    onlyMinimum.getObjectValue(&result, QStringLiteral("-4"), nullptr);
    EXPECT_FLOAT_EQ(result.toFloat(), 1.0f);

    FWTNumberFormatter onlyMaximum;
    onlyMaximum.setMaximum(10);
    onlyMaximum.getObjectValue(&result, QStringLiteral("-4"), nullptr);
    EXPECT_FLOAT_EQ(result.toFloat(), -4.0f);
    // Without a minimum, unreadable text gives nothing.
    onlyMaximum.getObjectValue(&result, QStringLiteral("?"), nullptr);
    // With no minimum set, unreadable text leaves an invalid QVariant in the result.
    EXPECT_FALSE(result.isValid());
}

TEST(NumberFormatter, ShowsFiveDecimalsOfNumbersOnly) {
    FWTNumberFormatter formatter;
    EXPECT_EQ(formatter.stringForObjectValue(3.14159265), QStringLiteral("3.14159"));
    // Whole numbers get five decimals too, while a string or an invalid value gives a null QString
    // rather than an empty one.
    EXPECT_EQ(formatter.stringForObjectValue(2), QStringLiteral("2.00000"));
    EXPECT_EQ(formatter.stringForObjectValue(-0.5f), QStringLiteral("-0.50000"));
    EXPECT_TRUE(formatter.stringForObjectValue(QStringLiteral("3")).isNull());
    EXPECT_TRUE(formatter.stringForObjectValue(QVariant()).isNull());
}

TEST(AverageValueCalculator, OldestValueDropsOut) {
    FWTAverageValueCalculator average(3);
    for (float v : {1.0f, 2.0f, 3.0f}) {
        average.addValue(v);
    }
    // (1 + 2 + 3) / 3 = 2. Adding 4 evicts the 1, giving (2 + 3 + 4) / 3 = 3, and the count stays
    // at the capacity of 3.
    EXPECT_FLOAT_EQ(average.averageValue(), 2.0f);
    EXPECT_FLOAT_EQ(average.averageValueByAddingValue(4.0f), 3.0f);
    EXPECT_EQ(average.valueCount(), 3u);
    // Many more turns of the ring keep the sum right.
    for (int i = 0; i < 100; ++i) {
        average.addValue(float(i % 7));
    }
    // Only the last three values remain: 97 % 7 = 6, 98 % 7 = 0 and 99 % 7 = 1, for an average of
    // 7 / 3. The tolerance allows for rounding in the running sum.
    EXPECT_NEAR(average.averageValue(), (float(97 % 7) + float(98 % 7) + float(99 % 7)) / 3.0f, 1e-4);
}

TEST(AverageValueCalculator, EmptyAverageIsZeroAndCapacityDefaultsTo60) {
    FWTAverageValueCalculator average;
    EXPECT_EQ(average.maximumValueCount(), 60u);
    // With no values, the average is 0 rather than a division by zero.
    EXPECT_EQ(average.averageValue(), 0.0f);
    average.addValue(5.0f);
    EXPECT_FLOAT_EQ(average.averageValue(), 5.0f);
    // reset() empties the values but keeps the capacity.
    average.reset();
    EXPECT_EQ(average.averageValue(), 0.0f);
    EXPECT_EQ(average.maximumValueCount(), 60u);
}

TEST(AverageValueCalculator, ZeroCapacityIsRefused) {
    FWTAverageValueCalculator zero(0u);
    // A capacity of 0 falls back to 60 in the constructor, is rejected by
    // initializeValueArrayOfSize, and is ignored by the setter.
    EXPECT_EQ(zero.maximumValueCount(), 60u);
    EXPECT_FALSE(zero.initializeValueArrayOfSize(0));
    zero.setMaximumValueCount(0);
    EXPECT_EQ(zero.maximumValueCount(), 60u);
    zero.addValue(2.0f); // no division by a zero capacity
    EXPECT_FLOAT_EQ(zero.averageValue(), 2.0f);
}

TEST(AverageValueCalculator, NewCapacityStartsEmptyAndIsAnnounced) {
    FWTAverageValueCalculator average(4);
    average.addValue(8.0f);
    int announcements = 0;
    QVariant announced;
    auto observation = platform::observe(&average, QStringLiteral("maximumValueCount"), platform::ObservingOption::New,
                                         [&](const QVariant&, const QVariant& newValue) {
                                             ++announcements;
                                             announced = newValue;
                                         });
    // Setting the same capacity announces nothing and keeps the stored value 8.
    average.setMaximumValueCount(4);
    EXPECT_EQ(announcements, 0);
    EXPECT_FLOAT_EQ(average.averageValue(), 8.0f);
    // A new capacity is announced once with its new value and starts empty.
    average.setMaximumValueCount(2);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(announced.toUInt(), 2u);
    EXPECT_EQ(average.valueCount(), 0u);
    average.addValue(1.0f);
    average.addValue(2.0f);
    average.addValue(3.0f);
    // With capacity 2, adding 1, 2 and 3 leaves only 2 and 3, so the average is 2.5.
    EXPECT_FLOAT_EQ(average.averageValue(), 2.5f);
}

} // namespace
