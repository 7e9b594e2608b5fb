/*
 * Connects the preferences window to the application. It registers string-named class methods and
 * object factories with the preferences host so panes can reach application code, and it installs
 * window, pane and update callbacks on the app-delegate services. One window controller lives in
 * function-local static state and is created on first use with the plug-in search path. Opening
 * the window rebuilds it each time, with a pane order that depends on the edition and on Alt.
 * Opening a pane works only once that controller exists, and resetForTesting discards it.
 */
#include "FWTPreferences.h"

#include "DXEvent.h"
#include "DXHotkeyCell.h"
#include "DXPreferencesHost.h"
#include "DXPreferencesWindowController.h"
#include "DXQuartzExtreme.h"
#include "FWTAppDelegateServices.h"
#include "FWTMoviePresetsViews.h"
#include "FWTSpeechRecognition.h"
#include "ShortcutPresets.h"
#include "UDUpdater.h"
#include "Workspace.h"

#include <memory>

namespace {

struct State {
    // Owned here and created lazily by windowController.
    std::unique_ptr<DXPreferencesWindowController> controller;
    // An empty path selects the built-in plug-ins path when the controller is created.
    QString searchPath;
};

// A function-local static, so the state is built on first use and shared by every call.
State& state() {
    static State s;
    return s;
}

} // namespace

// For example, a non-Store edition with Alt down gives General, Presets, Shortcuts, Helpers,
// Software Update and User Debug. A Store edition without Alt gives only the first four.
QStringList FWTPreferences::paneOrder(FWTAppDelegate::Edition edition, bool optionKeyDown) {
    QStringList order{GeneralPaneID, PresetsPaneID, ShortcutsPaneID, HelpersPaneID};
    if (edition != FWTAppDelegate::Edition::Store) {
        order.append(SoftwareUpdatePaneID);
    }
    if (optionKeyDown) {
        order.append(UserDebugPaneID);
    }
    return order;
}

// Each class method ignores its arguments and returns an empty QVariant, except
// hasQuartzExtremeSupport, which returns a bool.
void FWTPreferences::registerApplicationClasses() {
    DXPreferencesHost::registerClassMethod(QStringLiteral("ShortcutPresets"),
                                           QStringLiteral("installMenuKeyEquivalents"), [](const QVariantList&) {
                                               ShortcutPresets::installMenuKeyEquivalents();
                                               return QVariant();
                                           });
    DXPreferencesHost::registerClassMethod(QStringLiteral("FWTSpeechRecognition"),
                                           QStringLiteral("setupSpeechRecognition"), [](const QVariantList&) {
                                               FWTSpeechRecognition::setupSpeechRecognition();
                                               return QVariant();
                                           });
    DXPreferencesHost::registerClassMethod(
        QStringLiteral("FWTAppDelegate"), QStringLiteral("hasQuartzExtremeSupport"),
        [](const QVariantList&) { return QVariant(DXQuartzExtreme::isQuartzExtremeSupported()); });
    DXPreferencesHost::registerClassMethod(QStringLiteral("FWTMoviePresetsViews"), QStringLiteral("helpButtonPushed"),
                                           [](const QVariantList&) {
                                               platform::Workspace::openUrl(FWTMoviePresetsViews::helpAnchorURL());
                                               return QVariant();
                                           });
    // The update check of the software-update pane.
    DXPreferencesHost::registerFactory(QStringLiteral("UDUpdater"),
                                       [](QObject* parent) { return new UDUpdater(parent); });
    // The hot-key editor of a shortcut table: it asks the table's owner (the pane) for the
    // controller of the selected record.
    DXPreferencesHost::registerFactory(QStringLiteral("DXHotkeyCell"), [](QObject* parent) {
        auto* cell = new DXHotkeyCell(parent);
        // Without a parent, or when the parent has no such property, the cell gets no controller.
        // A QVariant holding nothing yields a null QObject*.
        if (parent) {
            cell->setHotKeyController(parent->property("hotKeyController").value<QObject*>());
        }
        return cell;
    });
}

void FWTPreferences::install(FWTAppDelegateServices& services, FWTAppDelegate::Edition edition) {
    registerApplicationClasses();
    // The edition is captured at install time, but Alt is read each time the window is opened.
    services.openPreferenceWindow = [edition](const QVariant&) {
        openPreferenceWindow(edition, DXEvent::isOptionKeyDown());
    };
    services.openPreferencePane = [](const QVariant&, const QString& paneName) { openPreferencePane(paneName); };
    // The Check for Updates… command asks the same feed as the pane.
    services.loadSoftwareUpdater = [](QString*) { return true; };
    services.checkForSoftwareUpdates = [](const QVariant&) {
        // Created on the first check and reused by every later one.
        static UDUpdater updater;
        updater.checkForUpdates(nullptr);
    };
}

DXPreferencesWindowController& FWTPreferences::windowController() {
    State& s = state();
    // Created only once; later calls return the same controller until resetForTesting clears it.
    if (!s.controller) {
        s.controller = std::make_unique<DXPreferencesWindowController>(
            s.searchPath.isEmpty() ? DXPreferencesWindowController::builtInPlugInsPath() : s.searchPath);
        s.controller->setAlwaysCentered(true);
        s.controller->setAlwaysShowsToolbar(true);
    }
    return *s.controller;
}

void FWTPreferences::openPreferenceWindow(FWTAppDelegate::Edition edition, bool optionKeyDown) {
    DXPreferencesWindowController& controller = windowController();
    // Built anew every time, so that Alt is honoured at each opening.
    controller.destroyWindow();
    controller.setPanesOrder(paneOrder(edition, optionKeyDown));
    controller.showWindow();
}

bool FWTPreferences::openPreferencePane(const QString& paneName) {
    // Returns false instead of creating the controller, so a pane cannot be shown until the window
    // has been opened since start or since the last reset.
    if (!state().controller) {
        return false;
    }
    return state().controller->loadAndDisplayPaneNamed(paneName);
}

void FWTPreferences::resetForTesting(const QString& searchPath) {
    // Destroys the controller, so the next windowController call builds a new one from this search
    // path.
    state().controller.reset();
    state().searchPath = searchPath;
}
