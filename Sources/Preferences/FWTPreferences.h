#pragma once

#include "FWTAppDelegate.h"

#include <QString>
#include <QStringList>

class DXPreferencesWindowController;
struct FWTAppDelegateServices;

// The preferences window of the application: the pane plug-ins of the program's pane
// folder, in the order of the Preferences… command, and the application classes the panes
// reach by name (shortcut table, speech commands, the hot-key editor, the composing check).
class FWTPreferences {
public:
    FWTPreferences() = delete;

    inline static const QString GeneralPaneID = QStringLiteral("com.draxo.Framewright.FWTGeneral");
    inline static const QString PresetsPaneID = QStringLiteral("com.draxo.Framewright.FWTPresets");
    inline static const QString ShortcutsPaneID = QStringLiteral("com.draxo.Framewright.FWTShortcuts");
    inline static const QString HelpersPaneID = QStringLiteral("com.draxo.Framewright.FWTHelpers");
    inline static const QString SoftwareUpdatePaneID = QStringLiteral("com.draxo.DXPreferences.DXPrefsSoftwareUpdate");
    inline static const QString UserDebugPaneID = QStringLiteral("com.draxo.Framewright.FWTUserDebug");

    // General, presets, shortcuts, helpers; software update except in the store edition; the
    // user's Debug pane only while Alt (Option) is held.
    static QStringList paneOrder(FWTAppDelegate::Edition edition, bool optionKeyDown);

    // Registers the application classes with the pane host and fills the delegate's
    // preferences commands.
    static void install(FWTAppDelegateServices& services, FWTAppDelegate::Edition edition);
    static void registerApplicationClasses();

    // The window controller, made on first use with the program's pane folder, centred and
    // always with its toolbar; kept for the run.
    static DXPreferencesWindowController& windowController();
    // Rebuilds the window with the current order and shows it.
    static void openPreferenceWindow(FWTAppDelegate::Edition edition, bool optionKeyDown);
    static bool openPreferencePane(const QString& paneName);

    // Tests: a controller over another folder (the next windowController() makes it).
    static void resetForTesting(const QString& searchPath = {});
};
