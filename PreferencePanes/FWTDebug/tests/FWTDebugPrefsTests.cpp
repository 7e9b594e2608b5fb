// The log-level pop-ups: item ↔ stored key ↔ applied level, both ways.
#include "DXLog.h"
#include "FWTDebugPrefs.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// All eight domains are set to level 0 and the defaults are cleared, so only setLogLevel can
// change the levels checked later.
class FWTDebugPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
        for (int domain = 0; domain < 8; ++domain) {
            DXLogSetDomainLevel(domain, 0);
        }
    }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
};

TEST_F(FWTDebugPrefsTest, PopupsShowTheStoredLevels) {
    // Export is domain 6, Sources domain 0 and Movie domain 7: the stored levels 5, −1 and 0 map
    // to items 7, 1 and 2.
    defaults().setInteger(5, QStringLiteral("FWTLogDomainExport"));
    defaults().setInteger(-1, QStringLiteral("FWTLogDomainSources"));
    defaults().setInteger(0, QStringLiteral("FWTLogDomainMovie"));
    FWTDebugPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    EXPECT_EQ(pane.popupForDomain(6)->currentIndex(), 7);
    EXPECT_EQ(pane.popupForDomain(0)->currentIndex(), 1);
    EXPECT_EQ(pane.popupForDomain(7)->currentIndex(), 2);
    EXPECT_EQ(pane.popupForDomain(3)->currentIndex(), 0); // not stored: the default item
    EXPECT_EQ(pane.popupForDomain(6)->objectName(), QStringLiteral("ibExportPopup"));
    // Eight pop-ups, one per domain key.
    EXPECT_EQ(pane.paneView()->findChildren<QComboBox*>().size(), 8);
}

TEST_F(FWTDebugPrefsTest, ChoosingAnItemStoresAndAppliesItsLevel) {
    struct Case {
        int domain;
        int item;
        QVariant stored; // invalid: the key removed
        long applied;
    };
    const Case cases[] = {
        {0, 1, qint64(-1), -1}, {1, 2, qint64(0), 0}, {3, 5, qint64(3), 3}, {6, 7, qint64(5), 5}, {7, 0, QVariant(), 1},
    };
    FWTDebugPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    defaults().setInteger(4, QStringLiteral("FWTLogDomainMovie")); // item 0 must remove it
    for (const Case& c : cases) {
        QComboBox* popup = pane.popupForDomain(c.domain);
        // setCurrentIndex does not emit activated, so the action is called by hand.
        popup->setCurrentIndex(c.item);
        pane.setLogLevel(popup);
        const QString key = FWTDebugPrefs::logDomainKeys()[c.domain];
        // Reads the persistent domain, so a removed key shows as an invalid value.
        const QVariant stored = defaults().persistentDomain().value(key);
        EXPECT_EQ(stored.isValid(), c.stored.isValid()) << c.domain;
        if (c.stored.isValid()) {
            EXPECT_EQ(stored.toLongLong(), c.stored.toLongLong()) << c.domain;
        }
        EXPECT_EQ(DXLogDomainLevel(c.domain), c.applied) << c.domain;
    }
    // The pop-ups read back what was stored.
    FWTDebugPrefs again;
    ASSERT_NE(again.paneView(), nullptr);
    EXPECT_EQ(again.popupForDomain(0)->currentIndex(), 1);
    EXPECT_EQ(again.popupForDomain(6)->currentIndex(), 7);
    EXPECT_EQ(again.popupForDomain(7)->currentIndex(), 0);
}

TEST_F(FWTDebugPrefsTest, ASenderThatIsNoneOfThePopupsChangesNothing) {
    FWTDebugPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    // This combo box is not among the pane's pop-ups, so indexOf gives −1 and setLogLevel returns
    // before touching the defaults; a null sender takes the same path.
    QComboBox stranger;
    stranger.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    stranger.setCurrentIndex(2);
    const QVariantMap before = defaults().persistentDomain();
    pane.setLogLevel(&stranger);
    pane.setLogLevel(nullptr);
    EXPECT_EQ(defaults().persistentDomain(), before);
    EXPECT_EQ(pane.paneID(), QStringLiteral("com.draxo.Framewright.FWTDebug"));
    EXPECT_EQ(pane.paneName(), QStringLiteral("Debug"));
    EXPECT_EQ(pane.paneView()->findChildren<QWidget*>(QStringLiteral("backgroundGradient")).size(), 0);
}

} // namespace
