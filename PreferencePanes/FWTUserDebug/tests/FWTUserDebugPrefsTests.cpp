// The user's Debug pane: its two check boxes carry their titles and follow their defaults.
#include "FWTUserDebugPrefs.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

// Only the ignore-whitelist key is set before the pane is built. That box must start checked, and
// the never-set debug box unchecked.
TEST(FWTUserDebugPrefsTest, CheckBoxesAreTitledAndBoundToTheirDefaults) {
    platform::UserDefaults::resetStandardUserDefaultsForTesting();
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, FWTIgnoreCameraWhitelistKey);
    FWTUserDebugPrefs pane;
    ASSERT_NE(pane.paneView(), nullptr);
    EXPECT_EQ(pane.debugMenuEnabledButton()->text(), QStringLiteral("Enabled Debug Menu (requires restart)"));
    EXPECT_EQ(pane.ignoreDigitalStillCameraWhilelistButton()->text(),
              QStringLiteral("Ignore Whitelisting for Digital Still Cameras (requires restart)"));
    EXPECT_FALSE(pane.debugMenuEnabledButton()->isChecked());
    EXPECT_TRUE(pane.ignoreDigitalStillCameraWhilelistButton()->isChecked());

    // A click writes the default.
    pane.debugMenuEnabledButton()->click();
    EXPECT_TRUE(defaults.boolForKey(FWTShowDebugMenuKey));
    // A change made straight to the defaults is reflected in the bound box.
    defaults.setBool(false, FWTIgnoreCameraWhitelistKey);
    EXPECT_FALSE(pane.ignoreDigitalStillCameraWhilelistButton()->isChecked());
    EXPECT_EQ(pane.paneID(), QStringLiteral("com.draxo.Framewright.FWTUserDebug"));
    EXPECT_EQ(pane.paneToolTip(), QStringLiteral("Various Debugging Settings"));
}

} // namespace
