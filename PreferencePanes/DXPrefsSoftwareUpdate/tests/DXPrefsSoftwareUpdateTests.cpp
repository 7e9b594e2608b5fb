// The Software Update pane with a stand-in updater: the pre-release choice and the check
// interval mirrored into the updater's settings, the build kinds' texts, the check made by
// name, and the popover that lists only the hardware and system entries.
#include "DXPreferencesHost.h"
#include "DXPrefsSoftwareUpdate.h"
#include "DXPrefsSoftwareUpdateProfileDataViewControllerViewController.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

// Stands in for the updater that the pane makes under the registered name "UDUpdater"; its methods
// are Q_INVOKABLE, so they can be called through Qt's meta-object system.
class FakeUpdater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Counts checkForUpdates calls; it is static so the test can read it without a handle on the
    // instance the pane made, and SetUp resets it.
    inline static int checks = 0;
    // Counts profileData calls across all tests and is never reset, so a test compares it with a
    // value taken just before.
    inline static int made = 0;
    // Finishes at once: the count goes up and checkFinished is emitted before the call returns.
    Q_INVOKABLE void checkForUpdates(QObject*) {
        ++checks;
        emit checkFinished();
    }
    // Eight entries, each a map with "key", "displayKey", "value" and "displayValue"; the first
    // five are keys the popover drops, so only "cpuType", "ramMB" and "osVersion" should reach its
    // list. The const method still bumps the static counter.
    Q_INVOKABLE QVariantList profileData() const {
        ++made;
        QVariantList list;
        for (const char* key :
             {"appName", "appVersion", "lang", "versionString", "locale", "cpuType", "ramMB", "osVersion"}) {
            list.append(QVariantMap{
                {QStringLiteral("key"), QString::fromLatin1(key)},
                {QStringLiteral("displayKey"), QStringLiteral("Shown %1").arg(QString::fromLatin1(key))},
                {QStringLiteral("value"), QStringLiteral("v")},
                {QStringLiteral("displayValue"), QStringLiteral("value of %1").arg(QString::fromLatin1(key))}});
        }
        return list;
    }
signals:
    void checkFinished();
};

namespace {

class DXPrefsSoftwareUpdateTest : public ::testing::Test {
protected:
    // Each test starts from empty user defaults and a fresh host with the fake registered, so a
    // pane built in the test finds a FakeUpdater by name.
    void SetUp() override {
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
        DXPreferencesHost::resetForTesting();
        DXPreferencesHost::registerFactory(QStringLiteral("UDUpdater"),
                                           [](QObject* parent) { return new FakeUpdater(parent); });
        FakeUpdater::checks = 0;
    }
    // Drops the registered factory so no later test sees the fake.
    void TearDown() override { DXPreferencesHost::resetForTesting(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
};

TEST_F(DXPrefsSoftwareUpdateTest, ThePreReleaseChoiceAndTheIntervalReachTheUpdatersSettings) {
    DXPrefsSoftwareUpdate pane(DXPrefsSoftwareUpdate::BuildKind::Release, nullptr);
    ASSERT_NE(pane.paneView(), nullptr);
    auto* beta = pane.paneView()->findChild<QCheckBox*>(QStringLiteral("betaVersions"));
    ASSERT_TRUE(beta && beta->isEnabled());
    // A click turns the pre-release choice on; both the pane's own key and the updater's
    // "UDAutomaticallyUpdate" must follow, and a second click must set the latter back to false.
    beta->click();
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("SoftwareUpdateBetaVersion")));
    EXPECT_EQ(defaults().objectForKey(QStringLiteral("UDAutomaticallyUpdate")), QVariant(true));
    beta->click();
    EXPECT_EQ(defaults().objectForKey(QStringLiteral("UDAutomaticallyUpdate")), QVariant(false));

    // Writing the updater's interval key is mirrored back into the pane's own
    // "SoftwareUpdateCheckInterval".
    defaults().setInteger(604800, QStringLiteral("UDScheduledCheckInterval"));
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("SoftwareUpdateCheckInterval")), 604800);
    EXPECT_EQ(pane.paneID(), QStringLiteral("com.draxo.DXPreferences.DXPrefsSoftwareUpdate"));
    EXPECT_EQ(pane.paneName(), QStringLiteral("Software Update"));
    EXPECT_EQ(pane.paneToolTip(), QStringLiteral("Check for new versions"));
    EXPECT_FALSE(pane.paneIcon().isNull());
}

TEST_F(DXPrefsSoftwareUpdateTest, EachBuildKindHasItsTextAndPreReleaseOption) {
    struct Case {
        DXPrefsSoftwareUpdate::BuildKind kind;
        bool option;
        QString phrase;
    };
    // Only a release build offers the pre-release check box; the two other kinds run pre-release
    // builds and describe a fixed schedule instead.
    const Case cases[] = {
        {DXPrefsSoftwareUpdate::BuildKind::Release, true, QStringLiteral("depending on the settings below")},
        {DXPrefsSoftwareUpdate::BuildKind::PreRelease, false, QStringLiteral("once a day")},
        {DXPrefsSoftwareUpdate::BuildKind::Seeding, false, QStringLiteral("every hour")},
    };
    for (const Case& c : cases) {
        DXPrefsSoftwareUpdate pane(c.kind, nullptr);
        ASSERT_NE(pane.paneView(), nullptr);
        EXPECT_EQ(pane.runningBetaVersion(), c.kind != DXPrefsSoftwareUpdate::BuildKind::Release);
        EXPECT_EQ(pane.enableBetaVersionOption(), c.option);
        EXPECT_EQ(pane.paneView()->findChild<QCheckBox*>(QStringLiteral("betaVersions"))->isEnabled(), c.option);
        EXPECT_TRUE(pane.descriptiveText().contains(c.phrase)) << pane.descriptiveText().toStdString();
        // No format placeholder may be left unfilled in the text.
        EXPECT_FALSE(pane.descriptiveText().contains(QStringLiteral("%@")));
    }
}

TEST_F(DXPrefsSoftwareUpdateTest, CheckNowAsksTheUpdaterMadeByName) {
    DXPrefsSoftwareUpdate pane(DXPrefsSoftwareUpdate::BuildKind::Release, nullptr);
    ASSERT_NE(pane.paneView(), nullptr);
    pane.paneView()->findChild<QPushButton*>(QStringLiteral("checkNowButton"))->click();
    EXPECT_EQ(FakeUpdater::checks, 1);
    // Without an updater nothing happens.
    DXPreferencesHost::resetForTesting();
    pane.checkNow();
    EXPECT_EQ(FakeUpdater::checks, 1);
}

TEST_F(DXPrefsSoftwareUpdateTest, ThePopoverListsOnlyHardwareAndSystemEntriesAndOpensOnce) {
    DXPrefsSoftwareUpdate pane(DXPrefsSoftwareUpdate::BuildKind::Release, nullptr);
    QWidget* page = pane.paneView();
    ASSERT_NE(page, nullptr);
    page->show();
    pane.showDetailsWindow();
    auto* popover = pane.profilePopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->windowTitleField()->text(), QStringLiteral("Included Information"));
    EXPECT_EQ(popover->closeButton()->text(), QStringLiteral("Close"));
    QStringList keys;
    for (const QVariant& entry : popover->profileData()) {
        keys.append(entry.toMap().value(QStringLiteral("key")).toString());
    }
    // Five of the fake's eight entries are dropped, and the three that remain keep their order.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("cpuType"), QStringLiteral("ramMB"), QStringLiteral("osVersion")}));
    ASSERT_EQ(popover->list()->rowCount(), 3);
    // Column 1 of row 2 shows the displayValue of the third kept entry.
    EXPECT_EQ(popover->list()->item(2, 1)->text(), QStringLiteral("value of osVersion"));
    EXPECT_TRUE(popover->grab().save(platform::testing::artifactsDir(QStringLiteral("preferences"))
                                     + QStringLiteral("/software-update-popover.png")));

    // Pressed again while open: nothing new.
    pane.detailsButton()->click();
    EXPECT_EQ(pane.profilePopover(), popover);
    // The list follows the profile switch.
    const int before = FakeUpdater::made;
    // Changing this setting makes the popover reload, which calls the fake's profileData again.
    defaults().setBool(true, QStringLiteral("UDSendProfileInfo"));
    EXPECT_GT(FakeUpdater::made, before);

    // The Close button drops the pane's popover, so its accessor returns null at once.
    popover->closeButton()->click();
    EXPECT_EQ(pane.profilePopover(), nullptr);
    // Runs pending events before the pane is destroyed at the end of the test.
    QApplication::processEvents();
}

// With the host cleared there is no factory, so the pane has no updater and the popover's data and
// table are empty.
TEST_F(DXPrefsSoftwareUpdateTest, WithoutAnUpdaterThePopoverListIsEmpty) {
    DXPreferencesHost::resetForTesting();
    DXPrefsSoftwareUpdate pane(DXPrefsSoftwareUpdate::BuildKind::Release, nullptr);
    ASSERT_NE(pane.paneView(), nullptr);
    pane.paneView()->show();
    pane.showDetailsWindow();
    ASSERT_NE(pane.profilePopover(), nullptr);
    EXPECT_TRUE(pane.profilePopover()->profileData().isEmpty());
    EXPECT_EQ(pane.profilePopover()->list()->rowCount(), 0);
    pane.closeDetailsWindow();
}

} // namespace

#include "DXPrefsSoftwareUpdateTests.moc"
