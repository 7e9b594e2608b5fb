/*
 * Tests for the component validator. A table checks how the identifier and version given to
 * componentFor decide validity, the isApple flag and whether update or contact URLs are present. A
 * fixture builds component bundles, with or without an Info.plist, inside a temporary directory
 * and points a validator at chosen subfolders. The traversal test pins down the order of the
 * results and what each callback receives for normal, unnamed, dictionary-less and damaged
 * bundles. The launch-check test keeps its memory in a private defaults file and expects one
 * report per call, with "again" set only when the set of bad components changes.
 */
#include "DXQECSConstants.h"
#include "DXQuickTimeComponentValidator.h"

#include "PropertyList.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture; the folder names the helpers
// take are relative to it.
class ComponentFolders : public ::testing::Test {
protected:
    // A component bundle with an information dictionary (or without one, when info is empty).
    void install(const QString& folder, const QString& item, const QVariantMap& info) {
        // mkpath creates every missing level, so this one call makes the folder, the bundle and
        // its Contents folder.
        const QString contents = dir.path() + "/" + folder + "/" + item + "/Contents";
        QDir().mkpath(contents);
        // An empty map writes no Info.plist at all, leaving a bundle that has only a Contents
        // folder.
        if (!info.isEmpty()) {
            // A fatal assertion inside a void helper only returns from install; the calling test
            // keeps running.
            ASSERT_TRUE(platform::PropertyList::writeToFile(info, contents + "/Info.plist",
                                                            platform::PropertyList::Format::Xml));
        }
    }
    // The default name shows up in expectations as "Component" for bundles installed without an
    // explicit name.
    static QVariantMap info(const QString& identifier, const QString& version, const QString& name = "Component") {
        return {{"CFBundleIdentifier", identifier}, {"CFBundleVersion", version}, {"CFBundleName", name}};
    }
    // Folder names are joined to the temporary directory whether or not they exist, so a test can
    // list a folder that is never created.
    DXQuickTimeComponentValidator validatorFor(const QStringList& folders) {
        DXQuickTimeComponentValidator v;
        QStringList paths;
        for (const QString& f : folders)
            paths << dir.path() + "/" + f;
        v.setSearchFolders(paths);
        return v;
    }
    QTemporaryDir dir;
};

} // namespace

TEST(DXQuickTimeComponentTest, KnownComponentTable) {
    struct Case {
        const char* identifier;
        const char* version;
        bool valid;
        bool apple;
        bool hasUpdateURL;
    } cases[] = {
        {"org.perian.Perian", "1.2.2", false, false, true},
        {"org.perian.Perian", "1.2.3", true, false, false},
        {"com.DivXInc.DivXCodec", "6.8.3.5", true, false, false},
        {"com.DivXInc.DivXCodec", "6.8.3", false, false, true},
        {"com.DivXInc.DivXDecoder", "6.8.3.9", false, false, true},
        {"com.3ivx.videocodec", "505.0", false, false, true},
        {"com.3ivx.qtexporter", "505.1", true, false, false},
        {"com.allocinit.CamTwistQTC", "2.3.9", false, false, true},
        {"net.telestream.wmv.import", "2.4.4.1", false, false, true},
        {"tw.com.sonix.webcam.sn9c201", "1.03.0003", false, false, true},
        {"com.echofx.igrabber.component.digitizer", "1.4.8", false, false, false},
        {"com.apple.QuickTimeComponents", "1.0", true, true, false},
        {"com.apple.anything", "0.0.1", true, true, false},
        {"com.example.unknown", "0.1", true, false, false},
        {"", "", true, false, false},
    };
    // SCOPED_TRACE adds the identifier and version to every failure message raised inside this
    // iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " " + c.version);
        // Only the identifier and version change from row to row; the URL and name stay the same
        // for every call.
        const DXQuickTimeComponent component =
            DXQuickTimeComponentValidator::componentFor(QUrl::fromLocalFile("/x"), "n", c.identifier, c.version);
        EXPECT_EQ(component.isValid(), c.valid);
        EXPECT_EQ(component.isApple(), c.apple);
        EXPECT_EQ(!component.vendorUpdateURL().isEmpty(), c.hasUpdateURL);
        // A valid component is expected to carry no contact URL.
        if (c.valid) {
            EXPECT_TRUE(component.vendorContactURL().isEmpty());
        }
    }
    // The size of the known table is checked on its own and does not depend on how many rows the
    // table above has.
    EXPECT_EQ(DXQuickTimeComponentValidator::knownComponents().size(), 12);
    // An empty URL here shows that the contact URL comes from the identifier alone.
    const DXQuickTimeComponent echo =
        DXQuickTimeComponentValidator::componentFor(QUrl(), "n", "com.echofx.igrabber.component.digitizer", "1.0");
    EXPECT_FALSE(echo.vendorContactURL().isEmpty()) << "the contact address is there for that row";
}

// The folders are walked in the order given, and the nonexistent "missing" folder contributes
// nothing. Without CFBundleName, the name falls back to CFBundleExecutable. A bundle without a
// dictionary, or with an unreadable one, passes empty name, identifier and version.
TEST_F(ComponentFolders, TraversalListsEveryItemOfEveryFolderInOrder) {
    install("user", "Perian.component", info("org.perian.Perian", "1.2.2", "Perian"));
    install("user", "Plain.component", {});
    install("system", "Apple.component", info("com.apple.codec", "7.0"));
    install("system", "NoName.component",
            {{"CFBundleIdentifier", "com.example.x"}, {"CFBundleVersion", "1"}, {"CFBundleExecutable", "NoNameExec"}});
    // The damaged dictionary is written by hand because writeToFile would only produce a
    // well-formed plist.
    QDir().mkpath(dir.path() + "/broken/Bad.component/Contents");
    QFile bad(dir.path() + "/broken/Bad.component/Contents/Info.plist");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<plist><dict><key>unterminated");
    bad.close();

    const DXQuickTimeComponentValidator validator = validatorFor({"user", "missing", "system", "broken"});
    QStringList seen;
    const QStringList names = validator.traverseQuickTimeComponentsUsingBlock(
        [&](const QUrl& url, const QString& name, const QString& identifier, const QString& version) {
            seen << QFileInfo(url.toLocalFile()).fileName() + "|" + name + "|" + identifier + "|" + version;
        });
    EXPECT_EQ(names, (QStringList{"Perian.component", "Plain.component", "Apple.component", "NoName.component",
                                  "Bad.component"}));
    EXPECT_EQ(seen, (QStringList{"Perian.component|Perian|org.perian.Perian|1.2.2", "Plain.component|||",
                                 "Apple.component|Component|com.apple.codec|7.0",
                                 "NoName.component|NoNameExec|com.example.x|1", "Bad.component|||"}));

    // allQuickTimeComponents is expected in traversal order, so index 0 is the 1.2.2 bundle that
    // the table marks invalid.
    const QList<DXQuickTimeComponent> all = validator.allQuickTimeComponents();
    ASSERT_EQ(all.size(), 5);
    EXPECT_FALSE(all[0].isValid());
    EXPECT_TRUE(all[1].isValid()) << "no information dictionary: valid, not Apple's";
    EXPECT_FALSE(all[1].isApple());
    // com.apple.codec is flagged in the same way as the com.apple.anything row of the table.
    EXPECT_TRUE(all[2].isApple());
    EXPECT_TRUE(all[4].isValid()) << "a damaged dictionary is read as none";
}

TEST_F(ComponentFolders, LaunchCheckReportsOnceAndAgainWhenTheSetChanges) {
    // The defaults live in a file inside the temporary directory, so the remembered set never
    // reaches the real user defaults.
    platform::UserDefaults defaults("com.draxo.tests.components", dir.path() + "/defaults.plist");
    struct Report {
        int calls = 0;
        bool nothing = false;
        bool again = false;
        QList<QUrl> invalid;
        QList<QUrl> pages;
    };
    // The callback must run before validateQuickTimeComponents returns; the checks read the report
    // immediately and expect exactly one call.
    auto check = [&](const DXQuickTimeComponentValidator& v) {
        Report r;
        v.validateQuickTimeComponents(
            [&](bool nothing, bool again, const QList<QUrl>& invalid, const QList<QUrl>& pages) {
                ++r.calls;
                r.nothing = nothing;
                r.again = again;
                r.invalid = invalid;
                r.pages = pages;
            },
            defaults);
        return r;
    };

    // The folder "none" is never created, so no component is found: nothing is true and again is
    // false.
    const DXQuickTimeComponentValidator empty = validatorFor({"none"});
    Report r = check(empty);
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.nothing);
    EXPECT_FALSE(r.again);

    // Both bundles share one identifier, and only the 1.2.2 version is invalid, so one invalid URL
    // and one page are expected.
    install("user", "Perian.component", info("org.perian.Perian", "1.2.2"));
    install("user", "Good.component", info("org.perian.Perian", "1.2.3"));
    const DXQuickTimeComponentValidator v = validatorFor({"user"});
    r = check(v);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.nothing);
    EXPECT_TRUE(r.again) << "a newly found bad component switches the warning on again";
    ASSERT_EQ(r.invalid.size(), 1);
    EXPECT_EQ(r.invalid[0].fileName(), "Perian.component");
    ASSERT_EQ(r.pages.size(), 1);

    // Running the same validator again with the stored defaults shows that an unchanged set is not
    // reported as new.
    r = check(v);
    EXPECT_FALSE(r.nothing);
    EXPECT_FALSE(r.again) << "the same set is not announced as new";

    install("user", "DivX.component", info("com.DivXInc.DivXCodec", "6.0"));
    r = check(v);
    EXPECT_TRUE(r.again);
    EXPECT_EQ(r.invalid.size(), 2);
}

// These strings are keys in files on disk, so changing them would stop the files from being read.
TEST(DXQECSConstantsTest, KeysOfTheExportSettingsFiles) {
    EXPECT_EQ(DXQECSFormatVersion, "Export Presets Version");
    EXPECT_EQ(DXQECSFormatSettingComponentAtomData, "QTExpSettings");
    EXPECT_EQ(DXQECSFormatSequenceStepFallbackSettingID, "SettingID");
}
