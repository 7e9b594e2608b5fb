/*
 * Checks compareVersion, which answers -1, 0 or 1. A table of pairs is run in both orders. Null
 * strings sort before everything, including an empty string. A last test covers the option that
 * trims letters from both ends before comparing.
 */
#include "DXVersionCompare.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(DXVersionCompareTest, Table) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.0", "1.0.1", -1},          {"2.0b3", "2.0b10", -1},  {"2.0a1", "2.0b1", -1}, {"2.0fc1", "2.0rc1", 0},
        {"2.0rc1", "2.0", -1},         {"2.0D1", "2.0d1", 0},    {"10", "9", 1},         {"1.2", "1.2.0", -1},
        {"1.2.3", "1.2.3", 0},         {"2.0d5", "2.0a1", -1},   {"1.10", "1.9", 1},     {"1beta", "1b", -1},
        {"6.8.3.5", "6.8.3.5", 0},     {"6.8.3", "6.8.3.5", -1}, {"505.0", "505.1", -1}, {"0.5.5", "0.5.5a", 1},
        {"1.03.0004", "1.03.0003", 1}, {"x", "1", -1},           {"1.2.2", "1.2.3", -1},
    };
    // Each pair is also run reversed with the negated result, so any asymmetry fails. The table
    // expects suffix letters compared case-insensitively and fc equal to rc. It orders d before a,
    // b, rc and no suffix, and places a missing trailing component below .0.
    for (const Case& c : cases) {
        EXPECT_EQ(DXVersionCompare::compareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(DXVersionCompare::compareVersion(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(DXVersionCompareTest, NilSortsFirst) {
    EXPECT_EQ(DXVersionCompare::compareVersion(QString(), QString()), 0);
    EXPECT_EQ(DXVersionCompare::compareVersion(QString(), "1.0"), -1);
    EXPECT_EQ(DXVersionCompare::compareVersion("1.0", QString()), 1);
    EXPECT_EQ(DXVersionCompare::compareVersion("", QString()), 1) << "an empty text is not nil";
}

TEST(DXVersionCompareTest, IgnoringLettersTrimsBothEnds) {
    // The leading v and trailing b are trimmed, so both sides read as 2.1.
    EXPECT_EQ(DXVersionCompare::compareVersion("v2.1b", "2.1", true), 0);
    EXPECT_EQ(DXVersionCompare::compareVersion("v2.1b", "2.1", false), -1);
    EXPECT_EQ(DXVersionCompare::compareVersion("Version 3.0", "3.0.1", true), -1)
        << "only letters are trimmed: the blank stays and 3.0 reads as 0";
}
