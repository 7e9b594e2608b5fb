/*
 * Builds a private bundle whose English.lproj folder holds a Presets strings table, registers it
 * once, and checks localization through it. localizePlist walks nested lists and maps and
 * translates string values found in the table. Map keys, numbers, dates, booleans, byte arrays and
 * strings without an entry come back unchanged. The single-string, array and dictionary entry
 * points are checked against the same table, as is the fallback to the input when the named table
 * does not exist.
 */
#include "DXPlistLocalizer.h"
#include "QtPrinters.h"

#include "Bundle.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A bundle of its own with a strings table, registered once for these tests.
const platform::Bundle* fixtureBundle() {
    // Static, so the directory outlives every test and the lambda below runs only on the first
    // call; later calls reuse the bundle registered then.
    static QTemporaryDir dir;
    static const platform::Bundle* bundle = [] {
        QDir().mkpath(dir.path() + "/English.lproj");
        QFile table(dir.path() + "/English.lproj/Presets.strings");
        table.open(QIODevice::WriteOnly);
        // The table also translates "Name", which the plist uses as a key, so an untouched key
        // shows that keys are skipped.
        table.write("/* test table */\n\"Small\" = \"Klein\";\n\"Large\" = \"Gro\\U00DF\";\n\"Name\" = \"should not "
                    "touch keys\";\n");
        table.close();
        return platform::Bundle::registerBundle("com.draxo.tests.localizer", dir.path());
    }();
    return bundle;
}

} // namespace

TEST(DXPlistLocalizerTest, ValuesAreTranslatedKeysAndOtherTypesKept) {
    const platform::Bundle* bundle = fixtureBundle();
    ASSERT_NE(bundle, nullptr);
    const QDateTime date(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QVariantMap plist{{"Name", QVariantList{"Small", "Large", 42}},
                            {"Other", QVariantMap{{"Name", "Unknown text"}, {"When", date}, {"Flag", true}}},
                            {"Data", QByteArray("Small")}};
    const QVariant localized = DXPlistLocalizer::localizePlist(plist, "Presets", bundle);
    const QVariantMap map = localized.toMap();
    ASSERT_EQ(map.keys(), plist.keys());
    const QVariantList names = map.value("Name").toList();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0].toString(), "Klein");
    EXPECT_EQ(names[1].toString(), QString::fromUtf8("Groß"));
    EXPECT_EQ(names[2], QVariant(42));
    const QVariantMap other = map.value("Other").toMap();
    EXPECT_EQ(other.value("Name").toString(), "Unknown text") << "untranslated strings stay";
    EXPECT_EQ(other.value("When").toDateTime(), date);
    EXPECT_EQ(other.value("Flag"), QVariant(true));
    EXPECT_EQ(map.value("Data").toByteArray(), QByteArray("Small")) << "data is not text";

    EXPECT_EQ(DXPlistLocalizer::localizeString("Small", "Presets", bundle), "Klein");
    EXPECT_EQ(DXPlistLocalizer::localizeString("Small", "Missing", bundle), "Small");
    EXPECT_EQ(DXPlistLocalizer::localizeArray({"Large"}, "Presets", bundle), QVariantList{QString::fromUtf8("Groß")});
    EXPECT_EQ(DXPlistLocalizer::localizeDictionary({{"Small", "Small"}}, "Presets", bundle),
              (QVariantMap{{"Small", "Klein"}}));
}
