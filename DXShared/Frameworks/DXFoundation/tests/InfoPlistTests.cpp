/*
 * Tests the info-plist helpers. It covers the version string assembled from its parts, product
 * names and bundle identifier components, and values read from a registered bundle's info
 * dictionary, including placeholder replacement. It also checks the sandbox and localization
 * queries.
 */
#include "InfoPlist.h"
#include "PreferedLocalization.h"
#include "QtPrinters.h"
#include "Sandbox.h"

#include "Bundle.h"

#include <gtest/gtest.h>

// The cases expect the revision and foundation numbers cut to five digits, empty parts shown as
// asterisks, and the build style shortened to its first letter. For example, 12345, 999999 and
// Release give 12345-F99999-R.
TEST(InfoPlistTest, VersionStringParts) {
    struct Case {
        const char* shortVersion;
        const char* revision;
        const char* foundation;
        const char* style;
        const char* expected;
    } cases[] = {
        {"3.0", "12345", "999999", "Release", "Version 3.0 (Rev. 12345-F99999-R)"},
        {"", "", "", "", "Version *.* (Rev. ****-F****-*)"},
        {"2.1.4", "123456", "88", "Debug", "Version 2.1.4 (Rev. 12345-F88-D)"},
        {"2.0", "99999", "5", "T", "Version 2.0 (Rev. 99999-F5-T)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InfoPlist::versionStringFrom(c.shortVersion, c.revision, c.foundation, c.style), c.expected);
    }
}

TEST(InfoPlistTest, ProductNamesAndComponents) {
    // The prefix is added only when the name lacks it.
    EXPECT_EQ(InfoPlist::fullProductNameFrom("Framewright"), "Draxo Framewright");
    EXPECT_EQ(InfoPlist::fullProductNameFrom("Draxo Framewright"), "Draxo Framewright");
    // Without a component after the product name, the result is null.
    EXPECT_TRUE(InfoPlist::appStoreLastBundleComponentForBundleIdentifier("com.draxo.Framewright").isNull());
    EXPECT_EQ(InfoPlist::appStoreLastBundleComponentForBundleIdentifier("com.draxo.Framewright.appstore"), "appstore");
}

TEST(InfoPlistTest, BundlesAnswerFromTheirInfoDictionaries) {
    // The expectations below read these placeholders as revision 999999 and style Debug.
    platform::Bundle::registerBundle("com.draxo.tests.infoplist", "",
                                     {{"CFBundleName", "Tester"},
                                      {"CFBundleVersion", "REVISION_NUMBER_PLACEHOLDER"},
                                      {"CFBundleShortVersionString", "4.2"},
                                      {"DXBuildStyle", "BUILD_STYLE_PLACEHOLDER"}});
    const QString id = "com.draxo.tests.infoplist";
    EXPECT_EQ(InfoPlist::bundleNameForBundleWithIdentifier(id), "Tester");
    EXPECT_EQ(InfoPlist::bundleDisplayNameForBundleWithIdentifier(id), "Tester") << "the name stands in";
    EXPECT_EQ(InfoPlist::bundleVersionForBundleWithIdentifier(id), "999999");
    EXPECT_EQ(InfoPlist::bundleVersionAsNumberForBundleWithIdentifier(id), 999999);
    EXPECT_EQ(InfoPlist::buildStyleForBundleWithIdentifier(id), "Debug");
    EXPECT_EQ(InfoPlist::shortVersionStringForBundleWithIdentifier(id), "4.2");
    EXPECT_TRUE(InfoPlist::bundleNameForBundleWithIdentifier("com.draxo.tests.absent").isNull());
    // An unregistered identifier gives a null name and version number 0.
    EXPECT_EQ(InfoPlist::bundleVersionAsNumberForBundleWithIdentifier("com.draxo.tests.absent"), 0);

    // The foundation library registers itself, so the version text names its revision.
    EXPECT_FALSE(InfoPlist::infoDictForBundleWithIdentifier(kDXFoundationBundleIdentifier).isEmpty());
    EXPECT_TRUE(InfoPlist::versionString().startsWith("Version ")) << InfoPlist::versionString().toStdString();
}

TEST(InfoPlistTest, SandboxAndLocalization) {
    // The variable's mere presence marks a sandbox. It is removed afterwards, so later tests start
    // outside one.
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_FALSE(Sandbox::runningInSandbox());
    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    EXPECT_TRUE(Sandbox::runningInSandbox());
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_EQ(PreferedLocalization::preferedLocalization(), "English");
}
