// The application's preferences window with the real pane plug-ins of the build: the order
// of the Preferences… command by edition and Alt key, the Helpers pane opened by name, the
// application classes the panes reach by name, and a screenshot of every pane.
#include "DXPreferencesHost.h"
#include "DXPreferencesWindowController.h"
#include "FWTAppDelegateServices.h"
#include "FWTPreferences.h"
#include "ShortcutPresets.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using Edition = FWTAppDelegate::Edition;

// Returns the pane IDs in the controller's current order. windowController creates the controller
// on first use, so this works even before any test opened the window.
QStringList shownPanes() {
    QStringList ids;
    for (DXPreferencePane* pane : FWTPreferences::windowController().panes()) {
        ids.append(pane->paneID());
    }
    return ids;
}

class FWTPreferencesTest : public ::testing::Test {
protected:
    // Each test starts from fresh user defaults and a controller that will be rebuilt over the
    // default pane folder. TearDown resets the same way, so no window or pane carries into the
    // next test.
    void SetUp() override {
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
        FWTPreferences::resetForTesting();
    }
    void TearDown() override { FWTPreferences::resetForTesting(); }
};

// Covers all four combinations of edition and Alt. Software update appears only in the Download
// edition, and the Debug pane, when Alt is down, always comes last.
TEST_F(FWTPreferencesTest, PaneOrderFollowsEditionAndAltKey) {
    const QStringList fixed{FWTPreferences::GeneralPaneID, FWTPreferences::PresetsPaneID,
                            FWTPreferences::ShortcutsPaneID, FWTPreferences::HelpersPaneID};
    EXPECT_EQ(FWTPreferences::paneOrder(Edition::Download, false),
              fixed + QStringList(FWTPreferences::SoftwareUpdatePaneID));
    const QStringList withDebug =
        fixed + QStringList{FWTPreferences::SoftwareUpdatePaneID, FWTPreferences::UserDebugPaneID};
    EXPECT_EQ(FWTPreferences::paneOrder(Edition::Download, true), withDebug);
    EXPECT_EQ(FWTPreferences::paneOrder(Edition::Store, false), fixed);
    EXPECT_EQ(FWTPreferences::paneOrder(Edition::Store, true), fixed + QStringList(FWTPreferences::UserDebugPaneID));
}

// Opening three times with different arguments shows that the pane list follows each call, not
// just the first.
TEST_F(FWTPreferencesTest, TheWindowIsRebuiltAtEveryOpeningWithTheBuiltPanes) {
    FWTPreferences::openPreferenceWindow(Edition::Download, true);
    // Every pane the order names is built into the program's pane folder.
    EXPECT_EQ(shownPanes(), FWTPreferences::paneOrder(Edition::Download, true));
    EXPECT_TRUE(FWTPreferences::windowController().toolbar()->isVisible());
    EXPECT_EQ(shownPanes().last(), FWTPreferences::UserDebugPaneID);

    FWTPreferences::openPreferenceWindow(Edition::Download, false);
    // Reopening without Alt drops the Debug pane that the previous opening showed.
    EXPECT_FALSE(shownPanes().contains(FWTPreferences::UserDebugPaneID));
    FWTPreferences::openPreferenceWindow(Edition::Store, false);
    EXPECT_FALSE(shownPanes().contains(FWTPreferences::SoftwareUpdatePaneID));
}

// Uses the delegate's commands the way the menu does. install must fill both callbacks, the window
// opens on General, and the pane name "Helpers" resolves to the Helpers pane ID.
TEST_F(FWTPreferencesTest, TheDelegateCommandsOpenTheWindowAndTheHelpersPane) {
    FWTAppDelegateServices services;
    FWTPreferences::install(services, Edition::Download);
    ASSERT_TRUE(services.openPreferenceWindow && services.openPreferencePane);
    services.openPreferenceWindow(QVariant());
    ASSERT_NE(FWTPreferences::windowController().window(), nullptr);
    EXPECT_TRUE(FWTPreferences::windowController().window()->isVisible());
    EXPECT_EQ(FWTPreferences::windowController().selectedPane()->paneID(), FWTPreferences::GeneralPaneID);
    services.openPreferencePane(QVariant(), QStringLiteral("Helpers"));
    EXPECT_EQ(FWTPreferences::windowController().selectedPane()->paneID(), FWTPreferences::HelpersPaneID);
    // The application classes the panes ask for by name are there.
    EXPECT_TRUE(
        DXPreferencesHost::respondsTo(QStringLiteral("ShortcutPresets"), QStringLiteral("installMenuKeyEquivalents")));
    EXPECT_TRUE(DXPreferencesHost::respondsTo(QStringLiteral("FWTSpeechRecognition"),
                                              QStringLiteral("setupSpeechRecognition")));
    EXPECT_TRUE(
        DXPreferencesHost::respondsTo(QStringLiteral("FWTAppDelegate"), QStringLiteral("hasQuartzExtremeSupport")));
    EXPECT_TRUE(
        DXPreferencesHost::respondsTo(QStringLiteral("FWTMoviePresetsViews"), QStringLiteral("helpButtonPushed")));
    EXPECT_TRUE(services.loadSoftwareUpdater(nullptr));
    QObject owner;
    EXPECT_NE(DXPreferencesHost::makeObject(QStringLiteral("DXHotkeyCell"), &owner), nullptr);
    QObject* updater = DXPreferencesHost::makeObject(QStringLiteral("UDUpdater"), &owner);
    ASSERT_NE(updater, nullptr);
    // indexOfMethod needs the normalized signature. The two checks confirm that UDUpdater's
    // invokable methods are reachable under the names the pane uses.
    EXPECT_GE(updater->metaObject()->indexOfMethod("checkForUpdates(QObject*)"), 0);
    EXPECT_GE(updater->metaObject()->indexOfMethod("profileData()"), 0);
}

// Builds the window directly instead of through openPreferenceWindow, adding the FWTDebug pane
// that no paneOrder result contains, so every pane gets a screenshot.
TEST_F(FWTPreferencesTest, ScreenshotsOfEveryPane) {
    // What the application registers at start.
    ShortcutPresets::registerDefaultShortcuts();
    FWTPreferences::registerApplicationClasses();
    DXPreferencesWindowController& controller = FWTPreferences::windowController();
    // Starts with no window, so the one shown below is built with the order set here.
    controller.destroyWindow();
    QStringList order = FWTPreferences::paneOrder(Edition::Download, true);
    order.append(QStringLiteral("com.draxo.Framewright.FWTDebug"));
    controller.setPanesOrder(order);
    controller.showWindow();
    const QString folder = platform::testing::artifactsDir(QStringLiteral("preferences"));
    const QList<QAction*> buttons = controller.toolbar()->actions();
    // One toolbar button per pane ID. A plug-in that fails to load would shorten the list and stop
    // the test here, before any screenshot is taken.
    ASSERT_EQ(buttons.size(), order.size());
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->trigger();
        // Lets the pane switch lay out and paint before the window is grabbed.
        QApplication::processEvents();
        // The file name uses the last dotted part of the pane ID. For example, index 2 gives
        // pane-2-FWTShortcuts.png.
        const QString name = controller.selectedPane()->paneID().section(u'.', -1);
        EXPECT_TRUE(controller.window()->grab().save(folder + QStringLiteral("/pane-%1-%2.png").arg(i).arg(name)));
    }
}

} // namespace
