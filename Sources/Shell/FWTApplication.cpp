/*
 * Applies the program's own behaviour to the application object. At construction it makes the
 * sandbox links, installs a key-equivalent hook that hands key presses to the shortcut presets,
 * and registers a scripting command that runs an action by name. Help opens the bundled index
 * page. Quitting asks the delegate first, then waits for the asynchronous review of unsaved
 * documents, and ends with the delegate's will-terminate step and an event-loop quit.
 */
#include "FWTApplication.h"

#include "Application.h"
#include "Bundle.h"
#include "DXLog.h"
#include "DXStringFormat.h"
#include "DXTracker.h"
#include "DocumentController.h"
#include "FWTAppDelegate.h"
#include "FWTSandboxLinks.h"
#include "KeyCodes.h"
#include "KeyEquivalentDispatcher.h"
#include "ShortcutPresets.h"
#include "Workspace.h"

#include <QKeyEvent>
#include <QUrl>

using namespace platform;

namespace {

// Log domain of loading (the application's domain 1).
constexpr int LoadingLogDomain = 1;

} // namespace

FWTApplication::FWTApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Closing the last document window does not end the program; quitting is a command.
    setQuitOnLastWindowClosed(false);
    initializeClass();
    KeyEquivalentDispatcher::install(&FWTApplication::handleKeyEquivalent);
    registerScriptingCommands();
}

// The destructor removes the static hook and the scripting registration so that neither one calls
// into a destroyed application.
FWTApplication::~FWTApplication() {
    KeyEquivalentDispatcher::uninstall();
    ScriptingService::shared().unregisterFromBus();
}

void FWTApplication::initializeClass() {
    // A failed link is logged only when the loading domain's level is at least 1; either way the
    // launch goes on.
    if (!FWTSandboxLinks::createSymlink(QStringLiteral("QuickTime"), QString())
        && sDomainLevel[LoadingLogDomain] >= 1) {
        DXLog(QStringLiteral("Could not create Symlink of \"QuickTime\" in Sandbox."));
    }
    if (!FWTSandboxLinks::createSymlink(QStringLiteral("com.apple.iApps.plist"), QStringLiteral("Preferences"))
        && sDomainLevel[LoadingLogDomain] >= 1) {
        DXLog(QStringLiteral("Could not create Symlink of \"com.apple.iApps.plist\" in Sandbox's Prefences-folder."));
    }
}

bool FWTApplication::handleKeyEquivalent(const QKeyEvent& event) {
    const KeyCodes::KeyPress press = KeyCodes::fromEvent(event);
    // Invalid presses and bare modifier presses return false, which leaves the event to normal
    // handling.
    if (!press.isValid() || press.isModifierOnly) {
        return false;
    }
    // Masking keeps only the key code's low 16 bits and the device-independent modifiers, so a
    // code of 0x10024 is looked up as 0x0024.
    return ShortcutPresets::performActionForKeyCode(press.keyCode & 0xFFFF,
                                                    press.modifierFlags & KeyCodes::DeviceIndependentModifierFlagsMask);
}

// Only the first argument is read. When it is missing, the invalid variant skips the lookup and
// the call goes straight to the failure reply.
ScriptingService::Reply FWTApplication::handlePerformActionCommand(const QVariantList& arguments) {
    const QVariant named = arguments.value(0);
    if (named.isValid() && ShortcutPresets::performActionForAppleScript(named.toString())) {
        return ScriptingService::Reply::success();
    }
    const QString message =
        DXStringWithFormat(QStringLiteral("Cannot handle the action name '%@'. Valid action names are: %@"),
                           named.isValid() ? named : QVariant(), ShortcutPresets::allAppleScriptActionNames());
    return ScriptingService::Reply::failure(CannotHandleActionError, message);
}

void FWTApplication::registerScriptingCommands() {
    ScriptingService::shared().registerCommand(PerformActionCommand, {{PerformActionNameArgument, QStringLiteral("s")}},
                                               {}, &FWTApplication::handlePerformActionCommand);
}

void FWTApplication::showHelp(const QVariant&) {
    const QString help =
        Bundle::mainBundle()->pathForResource(QStringLiteral("index"), QStringLiteral("html"), QStringLiteral("Help"));
    // A missing help page opens nothing, but the pageview is still tracked.
    if (!help.isEmpty()) {
        Workspace::openUrl(QUrl::fromLocalFile(help));
    }
    // Refused without effect while tracking is off; the answer does not matter here.
    DXTracker::sharedTracker().trackPageview(QStringLiteral("Help"));
}

void FWTApplication::terminate(const QVariant&) {
    // m_reviewing ignores repeat quits while the review is open, and m_terminating ignores them
    // once quitting has been accepted.
    if (m_reviewing || m_terminating) {
        return;
    }
    auto* delegate = qobject_cast<FWTAppDelegate*>(Application::delegate());
    // Without a delegate the quit goes straight to the review. A cancel returns before any flag is
    // set, so a later quit can try again.
    if (delegate && delegate->applicationShouldTerminate() == FWTAppDelegate::TerminateCancel) {
        return;
    }
    m_reviewing = true;
    // The review answers later. Its callback clears m_reviewing whatever the answer, so after a
    // refusal the next quit runs again in full.
    DocumentController::sharedDocumentController().reviewUnsavedDocuments([this, delegate](bool mayQuit) {
        m_reviewing = false;
        if (!mayQuit) {
            return;
        }
        m_terminating = true;
        if (delegate) {
            // The delegate's last step runs before the event loop is asked to stop.
            delegate->applicationWillTerminate();
        }
        QCoreApplication::quit();
    });
}
