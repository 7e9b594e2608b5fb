/*
 * Exercises printf-style formatting extended with %@ for object descriptions and n$ positional
 * arguments. DXStringWithFormat yields the text, or an empty string on failure.
 * DXStringWithFormatChecked yields an empty optional when an argument is missing, a conversion is
 * unknown, or a width, precision or position is out of range; surplus arguments are tolerated.
 * QObjects and errors describe themselves through %@.
 */
#include "DXStringFormat.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QObject>

TEST(DXStringFormatTest, ConversionsAsTheMessagesUseThem) {
    EXPECT_EQ(DXStringWithFormat("%s - Handle error: %@", "-[FWTMovie save]", QString("disk full")),
              "-[FWTMovie save] - Handle error: disk full");
    EXPECT_EQ(DXStringWithFormat("%@-%d.%@", QString("/tmp/a"), 2, QString("mov")), "/tmp/a-2.mov");
    EXPECT_EQ(DXStringWithFormat("%s: Error %ld in file %@, line %ld", "NewMovieTrack", -2048L, QString("x.cpp"), 368L),
              "NewMovieTrack: Error -2048 in file x.cpp, line 368");
    EXPECT_EQ(DXStringWithFormat("%08X", int32_t(0x07630000)), "07630000");
    // With a 32-bit argument, -1 prints as eight F digits rather than being widened to 64 bits.
    EXPECT_EQ(DXStringWithFormat("%08X", int32_t(-1)), "FFFFFFFF") << "a 32-bit argument stays 32 bits";
    // Zero padding goes after the sign, so -42 in width 5 becomes -0042; the minus flag pads on
    // the right instead.
    EXPECT_EQ(DXStringWithFormat("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
    // 1.005 is stored just below 1.005 as a double, so rounding to two places gives 1.00.
    EXPECT_EQ(DXStringWithFormat("%.2f %g", 1.005, 0.5), "1.00 0.5");
    EXPECT_EQ(DXStringWithFormat("%C", QChar(0x00F6)), QString::fromUtf8("ö"));
    EXPECT_EQ(DXStringWithFormat("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(DXStringWithFormat("100%%"), "100%");
    // 2$ takes the second argument first, so the two words swap places.
    EXPECT_EQ(DXStringWithFormat("%2$@ %1$@", QString("world"), QString("hello")), "hello world");
    EXPECT_EQ(DXStringWithFormat("%@ %@", QString(), nullptr), "(null) (null)");
    EXPECT_EQ(DXStringWithFormat("%@", 7), "7") << "numbers describe themselves";
    EXPECT_EQ(DXStringWithFormat("%@", QVariant(QVariantList{1, "a"})), "(1, a)");
    EXPECT_EQ(DXStringWithFormat("%*d", 4, 7), "   7");
    EXPECT_EQ(DXStringWithFormat("%x %#x %o", 255u, 255u, 8u), "ff 0xff 10");
    EXPECT_EQ(DXStringWithFormat("%p", static_cast<const void*>(nullptr)), "0x0");
    EXPECT_EQ(DXStringWithFormat("%s", QString::fromUtf8("Grüße")), QString::fromUtf8("Grüße"));
    // 300 narrowed to a signed char keeps 300 − 256 = 44.
    EXPECT_EQ(DXStringWithFormat("%hhd", 300), "44") << "length modifiers narrow as in C";
}

TEST(DXStringFormatTest, FailsOnMissingArgumentsOrUnknownConversion) {
    EXPECT_FALSE(DXStringWithFormatChecked("%@ and %@", QString("one")).has_value());
    EXPECT_FALSE(DXStringWithFormatChecked("%k", 1).has_value());
    EXPECT_FALSE(DXStringWithFormatChecked("trailing %").has_value());
    // Absurd widths and precisions fail instead of allocating without bound.
    EXPECT_FALSE(DXStringWithFormatChecked("%2222222222222222222p", nullptr).has_value());
    EXPECT_FALSE(DXStringWithFormatChecked("%.99999999f", 1.0).has_value());
    // The star reads the width from the first argument, here 2^30, which is refused.
    EXPECT_FALSE(DXStringWithFormatChecked("%*d", 1 << 30, 1).has_value());
    EXPECT_FALSE(DXStringWithFormatChecked("%99999999999$@", QString("x")).has_value());
    EXPECT_EQ(DXStringWithFormat("%@ and %@", QString("one")), "");
    EXPECT_TRUE(DXStringWithFormatChecked("extra arguments are ignored", 1, 2).has_value());
}

TEST(DXStringFormatTest, ObjectsAndErrorsDescribeThemselves) {
    QObject object;
    object.setObjectName("camera");
    const QString text = DXStringWithFormat("%@", &object);
    EXPECT_TRUE(text.startsWith("<QObject: 0x")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" camera>")) << text.toStdString();
    const platform::Error error("DXEmailValidationErrorDomain", 1001, {});
    EXPECT_TRUE(DXStringWithFormat("%@", error).contains("Code=1001"));
}
