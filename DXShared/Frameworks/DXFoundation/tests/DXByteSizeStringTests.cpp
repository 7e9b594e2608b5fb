/*
 * Checks byte-size labels. A value moves to the next unit only once it is above 1024 of the
 * current one: 1024 stays "1024.0 Bytes" and 1025 becomes "1.0 KB". The decimal separator follows
 * the default locale.
 */
#include "DXPathUtils.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

TEST(DXByteSizeStringTest, ThresholdsAndLabels) {
    // Saved first and restored at the end, because setDefault changes number formatting for the
    // whole process and later tests must not see German separators.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    struct Case {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 Bytes"},       {1024, "1024.0 Bytes"}, {1025, "1.0 KB"},       {1536, "1.0 KB"},
        {1048576, "1024.0 KB"}, {1572864, "1.5 MB"},    {1073741825, "1.0 GB"}, {3.5 * 1099511627776.0, "3.5 TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DXPathUtils::byteSizeString(c.bytes), c.text) << c.bytes;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DXPathUtils::byteSizeString(1572864), "1,5 MB") << "the locale's decimal separator";
    QLocale::setDefault(saved);
}
