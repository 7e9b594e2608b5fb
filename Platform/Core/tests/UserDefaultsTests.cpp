/*
 * Tests UserDefaults. It answers each key from a persistent value when one is set and otherwise
 * from the registered defaults. It converts values for the typed getters, announces visible
 * changes through valueChanged, and writes persistent values to an XML property-list file on
 * synchronize. Each test uses its own domain so files and values stay apart, and the last test
 * drives the shared standard instance through its reset hook.
 */
#include "UserDefaults.h"

#include "Bundle.h"
#include "PropertyList.h"
#include "StandardPaths.h"

#include "CoreTestData.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

using platform::PropertyList;
using platform::UserDefaults;
using namespace platform::testing;

namespace {

QString freshDomain(const char* name) {
    // The static counter makes each name differ from earlier ones in the same run, even for the
    // same argument.
    static int counter = 0;
    return QStringLiteral("com.draxo.tests.%1.%2").arg(QLatin1String(name)).arg(++counter);
}

} // namespace

TEST(UserDefaults, TypedGettersAnswerZeroValuesAndConvertLikeThePlatform) {
    UserDefaults defaults(freshDomain("typed"));
    defaults.registerDefaults({
        {"number", qint64(3)},
        {"real", 2.75},
        {"yes string", "YES"},
        {"true string", "true"},
        {"no string", "NO"},
        {"numeric string", "12 frames"},
        {"real string", "1.5e2"},
        {"flag", true},
        {"list", QVariantList{"a", "b"}},
        {"mixed list", QVariantList{"a", qint64(1)}},
        {"dict", QVariantMap{{"k", "v"}}},
        {"data", QByteArray("xyz")},
    });
    // One row per key, giving what each typed getter should answer for the registered value.
    const struct {
        const char* key;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        const char* asString; // nullptr: a null string
    } cases[] = {
        {"absent", false, 0, 0.0, nullptr},
        {"number", true, 3, 3.0, "3"},
        {"real", true, 2, 2.75, "2.75"},
        {"yes string", true, 0, 0.0, "YES"},
        {"true string", true, 0, 0.0, "true"},
        {"no string", false, 0, 0.0, "NO"},
        {"numeric string", true, 12, 12.0, "12 frames"},
        {"real string", true, 1, 150.0, "1.5e2"},
        {"flag", true, 1, 1.0, "1"},
        {"list", false, 0, 0.0, nullptr},
        {"dict", false, 0, 0.0, nullptr},
        {"data", false, 0, 0.0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolForKey(c.key), c.asBool);
        EXPECT_EQ(defaults.integerForKey(c.key), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(c.key), c.asDouble);
        EXPECT_FLOAT_EQ(defaults.floatForKey(c.key), float(c.asDouble));
        // isNull tells "no string at all" apart from an empty string.
        EXPECT_EQ(defaults.stringForKey(c.key).isNull(), c.asString == nullptr);
        if (c.asString) {
            EXPECT_EQ(defaults.stringForKey(c.key), QString(c.asString));
        }
    }
    EXPECT_EQ(defaults.arrayForKey("list"), (QVariantList{"a", "b"}));
    EXPECT_TRUE(defaults.arrayForKey("dict").isEmpty());
    EXPECT_EQ(defaults.stringArrayForKey("list"), (QStringList{"a", "b"}));
    // A list with any non-string element gives an empty list, not just its string elements.
    EXPECT_TRUE(defaults.stringArrayForKey("mixed list").isEmpty());
    EXPECT_EQ(defaults.dictionaryForKey("dict").value("k"), QVariant("v"));
    EXPECT_TRUE(defaults.dictionaryForKey("list").isEmpty());
    EXPECT_EQ(defaults.dataForKey("data"), QByteArray("xyz"));
    EXPECT_TRUE(defaults.dataForKey("list").isNull());
    EXPECT_FALSE(defaults.objectForKey("absent").isValid());
}

TEST(UserDefaults, PersistentValuesWinAndRemovingRestoresTheRegisteredOne) {
    UserDefaults defaults(freshDomain("precedence"));
    QStringList changes;
    QObject::connect(&defaults, &UserDefaults::valueChanged, [&](const QString& key) { changes << key; });
    defaults.registerDefaults({{"Frame Rate", qint64(25)}, {"Grid", QVariantMap{{"Columns", qint64(3)}}}});
    // Registering announces each key whose visible value changes, which is two here.
    EXPECT_EQ(changes.count(), 2);
    changes.clear();

    defaults.setInteger(30, "Frame Rate");
    EXPECT_EQ(defaults.integerForKey("Frame Rate"), 30);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst(), "Frame Rate");

    defaults.setInteger(30, "Frame Rate"); // no change, no announcement
    EXPECT_EQ(changes.count(), 0);

    // Registering again does not hide the persistent value and announces nothing for it.
    defaults.registerDefaults({{"Frame Rate", qint64(24)}});
    EXPECT_EQ(defaults.integerForKey("Frame Rate"), 30);
    EXPECT_EQ(changes.count(), 0);

    // Removing the persistent value exposes the latest registered default, 24, and that change is
    // announced.
    defaults.removeObjectForKey("Frame Rate");
    EXPECT_EQ(defaults.integerForKey("Frame Rate"), 24);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst(), "Frame Rate");

    defaults.removeObjectForKey("Frame Rate"); // nothing left to remove
    EXPECT_EQ(changes.count(), 0);

    // Setting an invalid value removes; setting a non-property-list value is refused.
    defaults.setObject(QVariantMap{{"Columns", qint64(5)}}, "Grid");
    EXPECT_EQ(defaults.dictionaryForKey("Grid").value("Columns"), QVariant(qint64(5)));
    // An invalid value acts as a removal and reports success, so the registered 3 shows again.
    EXPECT_TRUE(defaults.setObject(QVariant(), "Grid"));
    EXPECT_EQ(defaults.dictionaryForKey("Grid").value("Columns"), QVariant(qint64(3)));
    platform::Error error;
    // A list holding a null pointer is not a property-list value, so it is refused with an error
    // and the stored value is untouched.
    EXPECT_FALSE(defaults.setObject(QVariantList{QVariant::fromValue(nullptr)}, "Grid", &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(defaults.dictionaryForKey("Grid").value("Columns"), QVariant(qint64(3)));

    EXPECT_EQ(defaults.dictionaryRepresentation().value("Frame Rate"), QVariant(qint64(24)));
    // Both persistent values were removed, yet dictionaryRepresentation still includes registered
    // ones.
    EXPECT_TRUE(defaults.persistentDomain().isEmpty());
}

TEST(UserDefaults, SynchronizeWritesAnXmlPlistThatLoadsAgain) {
    const QString domain = freshDomain("persist");
    const QString path = platform::StandardPaths::preferencesFile(domain);
    const QDateTime when(QDate(2014, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
    {
        UserDefaults defaults(domain);
        defaults.registerDefaults({{"Registered", "never stored"}});
        defaults.setBool(true, "Speech Recognition");
        defaults.setDouble(0.25, "Gamma");
        defaults.setObject(QVariantList{QVariantMap{{"Name", "Preset"}, {"Width", qint64(640)}}}, "Presets");
        defaults.setObject(when, "Last Launch");
        defaults.setObject(QStringList{"a", "b"}, "Names");
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(path, platform::StandardPaths::preferencesDirectory() + "/" + domain + ".plist");
    PropertyList::Format format{};
    const auto stored = PropertyList::fromFile(path, nullptr, &format);
    ASSERT_TRUE(stored);
    EXPECT_EQ(format, PropertyList::Format::Xml);
    // Registered defaults are never written to the file.
    EXPECT_FALSE(stored->toMap().contains("Registered"));

    UserDefaults reloaded(domain);
    EXPECT_TRUE(reloaded.boolForKey("Speech Recognition"));
    EXPECT_DOUBLE_EQ(reloaded.doubleForKey("Gamma"), 0.25);
    EXPECT_EQ(reloaded.arrayForKey("Presets").value(0).toMap().value("Width"), QVariant(qint64(640)));
    EXPECT_EQ(reloaded.objectForKey("Last Launch").toDateTime(), when);
    EXPECT_EQ(reloaded.stringArrayForKey("Names"), (QStringList{"a", "b"}));
    EXPECT_FALSE(reloaded.objectForKey("Registered").isValid());

    // Cross-checks with Python's plistlib when python3 is found, so the file also loads in another
    // reader. Otherwise the check is skipped.
    if (!findTool("python3").isEmpty()) {
        QString errorText;
        const QByteArray out = runPython("import plistlib, sys; d = plistlib.load(open(sys.argv[1], 'rb')); "
                                         "print(d['Presets'][0]['Width'], d['Speech Recognition'])",
                                         {path}, &errorText);
        EXPECT_EQ(out, "640 True\n") << errorText.toStdString();
    }
}

TEST(UserDefaults, AnUnreadableFileIsLeftAloneUntilTheNextWrite) {
    const QString domain = freshDomain("corrupt");
    const QString path = platform::StandardPaths::preferencesFile(domain);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Truncated XML that cannot parse as a property list.
        file.write("<?xml version=\"1.0\"?><plist><dict><key>broken");
    }
    UserDefaults defaults(domain);
    defaults.registerDefaults({{"Key", "registered"}});
    EXPECT_EQ(defaults.stringForKey("Key"), "registered");
    EXPECT_TRUE(readFile(path).contains("broken"));
    // With nothing changed, synchronize succeeds without writing, so the broken file survives.
    EXPECT_TRUE(defaults.synchronize()); // nothing changed: nothing written
    EXPECT_TRUE(readFile(path).contains("broken"));
}

TEST(UserDefaults, StandardDefaultsLiveInTheConfigFolderUnderTheMainBundleIdentifier) {
    // Resets first so this test gets a fresh instance whatever earlier tests did.
    UserDefaults::resetStandardUserDefaultsForTesting();
    UserDefaults& standard = UserDefaults::standardUserDefaults();
    EXPECT_EQ(&standard, &UserDefaults::standardUserDefaults());
    const QString identifier = platform::Bundle::mainBundle()->bundleIdentifier();
    EXPECT_EQ(standard.filePath(), platform::StandardPaths::preferencesFile(identifier));
    standard.setInteger(7, "Launches");
    ASSERT_TRUE(standard.synchronize());

    // Dropping the instance makes the next access load from the file, which shows the value was
    // stored.
    UserDefaults::resetStandardUserDefaultsForTesting();
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey("Launches"), 7);
    // Removes the key, writes again and resets, so later tests and runs don't see Launches.
    UserDefaults::standardUserDefaults().removeObjectForKey("Launches");
    UserDefaults::standardUserDefaults().synchronize();
    UserDefaults::resetStandardUserDefaultsForTesting();
}
