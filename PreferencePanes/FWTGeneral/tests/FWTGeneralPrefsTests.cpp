// The General pane: the magnification check box and the application's answer about
// composing, asked by class name.
#include "DXPreferencesHost.h"
#include "FWTGeneralPrefsWindowController.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

TEST(FWTGeneralPrefsTest, MagnificationFollowsItsDefaultAndComposingIsAskedByName) {
    platform::UserDefaults::resetStandardUserDefaultsForTesting();
    // Starts with empty defaults and nothing registered, so the first pane gets no answer about
    // composing.
    DXPreferencesHost::resetForTesting();
    FWTGeneralPrefsWindowController without;
    EXPECT_FALSE(without.hasQuartzExtremeSupport()); // no application class: no

    // From here on the pane's question is answered true, so the check box comes up enabled.
    DXPreferencesHost::registerClassMethod(QStringLiteral("FWTAppDelegate"), QStringLiteral("hasQuartzExtremeSupport"),
                                           [](const QVariantList&) { return QVariant(true); });
    FWTGeneralPrefsWindowController pane;
    EXPECT_TRUE(pane.hasQuartzExtremeSupport());
    ASSERT_NE(pane.paneView(), nullptr);
    auto* box = pane.paneView()->findChild<QCheckBox*>(QStringLiteral("magnificationCheckbox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEnabled());
    // Nothing is stored yet, so the box starts unchecked.
    EXPECT_FALSE(box->isChecked());
    // The click goes through the binding into the default; setting the default back to false then
    // unchecks the box.
    box->click();
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey(FWTTimelineMagnificationKey));
    platform::UserDefaults::standardUserDefaults().setBool(false, FWTTimelineMagnificationKey);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(pane.paneName(), QStringLiteral("General"));
    EXPECT_EQ(pane.paneToolTip(), QStringLiteral("Basic Settings"));
    EXPECT_EQ(pane.paneID(), QStringLiteral("com.draxo.Framewright.FWTGeneral"));
    // Removes the registration so that other tests start without it.
    DXPreferencesHost::resetForTesting();
}

} // namespace
