/*
 * Tests Bundle, a registry keyed by identifier that keeps the first bundle registered under each
 * identifier. The tests also cover reading plain and localized info-dictionary keys and finding
 * the resource root from FW_RESOURCES_DIR or from the build's source tree. They then check finding
 * resources by name, type and folder, with a fallback to English.lproj, and reading localized
 * strings from .strings tables with fallbacks, including from several threads at once.
 * ScopedEnvironment changes one environment variable for a single scope. testBundle registers the
 * fixture folder and can be called by every test, because a repeated registration returns the
 * existing bundle.
 */
#include "Bundle.h"
#include "LocalizedString.h"

#include "CoreTestData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include <vector>

using platform::Bundle;
using namespace platform::testing;

namespace {

// Registration returns the existing bundle for a known identifier, as the first test checks, so
// each caller gets the same Bundle and the info entry given here applies only on the first call.
Bundle* testBundle() {
    return Bundle::registerBundle("com.draxo.tests.TestBundle", coreFixture("TestBundle"),
                                  {{"CFBundleExecutable", "libTestBundle.so"}});
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    // Reads whether the variable was set, and its old value, before qputenv overwrites it, so the
    // destructor can restore the old value rather than just drop the variable.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        // A variable that was set but empty must come back as set and empty, not be removed, and
        // m_had keeps that difference apart from m_old.
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(Bundle, RegisteredBundlesAreFoundByIdentifierWithTheirInfo) {
    Bundle* bundle = testBundle();
    ASSERT_NE(bundle, nullptr);
    // A second registration with another path returns the first bundle unchanged rather than
    // replacing it.
    EXPECT_EQ(Bundle::registerBundle("com.draxo.tests.TestBundle", "/elsewhere"), bundle);
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.draxo.tests.TestBundle"), bundle);
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.draxo.tests.Unknown"), nullptr);
    EXPECT_TRUE(Bundle::allBundles().contains(bundle));
    EXPECT_TRUE(Bundle::allBundles().contains(Bundle::mainBundle()));

    EXPECT_EQ(bundle->bundleIdentifier(), "com.draxo.tests.TestBundle");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey(platform::BundleShortVersionStringKey), QVariant("2.5"));
    // An unfilled build leaves the placeholders for the readers to interpret.
    EXPECT_EQ(bundle->objectForInfoDictionaryKey(platform::BundleVersionKey), QVariant(platform::RevisionPlaceholder));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey(platform::BuildStyleKey), QVariant(platform::BuildStylePlaceholder));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey(platform::BundleExecutableKey), QVariant("libTestBundle.so"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey(platform::BundleNameKey), QVariant("TestBundle"));
    EXPECT_EQ(bundle->localizedInfoDictionary().value(platform::BundleNameKey), QVariant("Test Bundle"));
    EXPECT_EQ(bundle->localizedInfoDictionary().value(platform::BundleShortVersionStringKey), QVariant("2.5"));
}

TEST(Bundle, MainBundleHasAnIdentifierAndTheBuildsVersionKeys) {
    Bundle* main = Bundle::mainBundle();
    EXPECT_FALSE(main->bundleIdentifier().isEmpty());
    EXPECT_EQ(main->objectForInfoDictionaryKey(platform::BundleIdentifierKey), QVariant(main->bundleIdentifier()));
    EXPECT_FALSE(main->objectForInfoDictionaryKey(platform::BundleShortVersionStringKey).toString().isEmpty());
    EXPECT_FALSE(main->objectForInfoDictionaryKey(platform::BundleVersionKey).toString().isEmpty());
    EXPECT_FALSE(main->objectForInfoDictionaryKey(platform::BuildStyleKey).toString().isEmpty());
    EXPECT_EQ(Bundle::bundleWithIdentifier(main->bundleIdentifier()), main);
}

TEST(Bundle, ResourceRootIsTheSourceTreeInABuildAndTheEnvironmentOverridesIt) {
    {
        // The test expects an empty FW_RESOURCES_DIR to be treated like an unset one, so the root
        // falls back to the build's resource directory. canonicalPath resolves links on both sides
        // before comparing.
        ScopedEnvironment unset("FW_RESOURCES_DIR", QByteArray());
        EXPECT_EQ(QDir(Bundle::resourceRoot()).canonicalPath(),
                  QDir(QStringLiteral(FW_CORE_RESOURCES_DIR)).canonicalPath());
    }
    ScopedEnvironment pointed("FW_RESOURCES_DIR", coreFixture("TestBundle").toLocal8Bit());
    EXPECT_EQ(Bundle::resourceRoot(), QDir::cleanPath(coreFixture("TestBundle")));
    // Library folders given relative to the root resolve against it.
    Bundle* relative = Bundle::registerBundle("com.draxo.tests.RelativeBundle", "Templates");
    EXPECT_EQ(relative->resourcePath(), QDir::cleanPath(coreFixture("TestBundle/Templates")));
    EXPECT_FALSE(relative->pathForResource("Export", "plist").isEmpty());
}

TEST(Bundle, FindsResourcesByNameAndTypeInTheFolderAndEnglishLproj) {
    Bundle* bundle = testBundle();
    // Each row gives the name, type and subfolder passed to pathForResource. The rows show a type
    // with or without a leading dot, an extension kept in the name, a table found only in
    // English.lproj, and a file found only when its folder is named. They also show a wrong type
    // and an empty name, neither of which is found.
    const struct {
        const char* name;
        const char* type;
        const char* directory;
        const char* expected; // relative to the bundle, nullptr: not found
    } cases[] = {
        {"Logo", "png", "", "Logo.png"},
        {"Logo", ".png", "", "Logo.png"},
        {"Logo.png", "", "", "Logo.png"},
        {"Greetings", "strings", "", "English.lproj/Greetings.strings"},
        {"Export", "plist", "Templates", "Templates/Export.plist"},
        {"Export", "plist", "", nullptr},
        {"Logo", "jpg", "", nullptr},
        {"", "png", "", nullptr},
    };
    for (const auto& c : cases) {
        // Labels any failure with "name.type", so the failing row can be told apart in the loop.
        SCOPED_TRACE(c.name + std::string(".") + c.type);
        const QString path = bundle->pathForResource(c.name, c.type, c.directory);
        if (c.expected) {
            EXPECT_EQ(path, QDir::cleanPath(coreFixture("TestBundle/") + c.expected));
        } else {
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        }
    }
}

TEST(Bundle, LocalizedStringsComeFromTheTableWithFallbacks) {
    Bundle* bundle = testBundle();
    // The second argument is a default used only when the key is missing, so "ignored" has no
    // effect here. With an empty default, a missing key or table yields the key itself.
    EXPECT_EQ(bundle->localizedString("Hello", "ignored", "Greetings"), QStringLiteral("Gr\u00fc\u00df Gott"));
    // Escapes in the table are decoded, giving real quote marks and a newline.
    EXPECT_EQ(bundle->localizedString("Quote", {}, "Greetings"), "She said \"hi\"\n");
    EXPECT_EQ(bundle->localizedString("Absent", "Fallback", "Greetings"), "Fallback");
    EXPECT_EQ(bundle->localizedString("Absent", {}, "Greetings"), "Absent");
    EXPECT_EQ(bundle->localizedString("Hello", {}, "NoSuchTable"), "Hello");
    EXPECT_EQ(platform::localizedString("NoSuchTable", "Key", "Default"), "Default");
    EXPECT_EQ(platform::localizedString("NoSuchTable", "Key"), "Key");

    // Many threads asking at once see the same table.
    std::vector<std::unique_ptr<QThread>> threads;
    // Counts mismatches over 8 threads × 200 lookups, so all 1600 lookups must return the table
    // value for the test to pass.
    std::atomic<int> wrong{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back(QThread::create([&] {
            for (int n = 0; n < 200; ++n) {
                if (bundle->localizedString("Hello", {}, "Greetings") != QStringLiteral("Gr\u00fc\u00df Gott")) {
                    ++wrong;
                }
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads) {
        thread->wait();
    }
    EXPECT_EQ(wrong.load(), 0);
}
