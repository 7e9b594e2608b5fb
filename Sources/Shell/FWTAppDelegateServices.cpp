/*
 * Builds the standard service table, in which each function calls one of the shell's shared
 * objects or static calls. Every call is made only when the delegate runs that step, not when the
 * table is built. The fields bound here are the class set-up, crash marker, exchange folder,
 * speech, tracking, menu keys, component check, updater stub, defaults sync, clock, exit, about
 * box, workspace and online defaults. Any field left unset stays empty, which counts as a step
 * that does nothing, until the program fills it before the delegate is made.
 */
#include "FWTAppDelegateServices.h"

#include "CrashMarker.h"
#include "DXAppleEventManager.h"
#include "DXOnlineDefaults.h"
#include "DXPathUtils.h"
#include "DXQuartzExtreme.h"
#include "DXQuickTimeComponentValidator.h"
#include "DXTracker.h"
#include "FWTAboutBoxController.h"
#include "FWTSpeechRecognition.h"
#include "FWTTrackingManager.h"
#include "FWTUserDefaultsController.h"
#include "FWTValueTransformerRegestry.h"
#include "ShortcutPresets.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cstdlib>

namespace {

// The marker that tells the next launch this one did not end normally: beside the
// program's other state in the user's XDG state folder.
QString crashMarkerPath() {
    // An unset or empty XDG_STATE_HOME falls back to the standard default, so a home of /home/u
    // gives /home/u/.local/state/Framewright/session-running.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/Framewright/session-running");
}

} // namespace

// The launch counter, movie toolbox, assistant and feedback factories, camera, document,
// termination and preference functions are not bound here and stay empty.
FWTAppDelegateServices FWTAppDelegateServices::standard() {
    FWTAppDelegateServices s;
    s.suspendAppleEvents = [] { DXAppleEventManager::sharedAppleEventManager().suspend(); };
    s.resumeAppleEvents = [] { DXAppleEventManager::sharedAppleEventManager().resume(); };
    s.registerPreferenceDefaults = [] { FWTUserDefaultsController::registerPreferenceDefaults(); };
    s.registerDefaultShortcuts = [] { ShortcutPresets::registerDefaultShortcuts(); };
    s.registerValueTransformers = [] { FWTValueTransformerRegestry::FWTRegsiterValueTransformer(); };
    s.isQuartzExtremeSupported = [] { return DXQuartzExtreme::isQuartzExtremeSupported(); };

    // The path is worked out when configure runs, not when the table is built, so it reads the
    // environment of that moment.
    s.configureCrashReporter = [] { platform::CrashMarker::configure(crashMarkerPath()); };
    s.lastSessionCrashed = [] { return platform::CrashMarker::lastSessionCrashed(); };
    // A marker that cannot be written only logs a warning; the launch goes on without crash
    // reporting.
    s.startCrashReporter = [] {
        if (!platform::CrashMarker::start()) {
            qWarning("Crash reporting is off: cannot write %s", qPrintable(platform::CrashMarker::markerPath()));
        }
    };
    s.finishCrashReporter = [] { platform::CrashMarker::finish(); };

    s.cleanupExchangeFolder = [] { FWTUserDefaultsController::cleanupExchangeFolder(); };
    s.setupSpeechRecognition = [] { FWTSpeechRecognition::setupSpeechRecognition(); };

    s.toggleTrackingForUserDefaults = [] { FWTTrackingManager::defaultManager().toggleTrackingForUserDefaults(); };
    // Hits are refused without effect while tracking is off; the answers do not matter.
    s.trackEvent = [](const QString& category, const QString& label) {
        DXTracker::sharedTracker().trackEvent(category, label);
    };
    s.trackPageview = [](const QString& page) { DXTracker::sharedTracker().trackPageview(page); };
    s.stopTracker = [] { DXTracker::sharedTracker().stopTracker(); };
    s.installMenuKeyEquivalents = [] { ShortcutPresets::installMenuKeyEquivalents(); };
    // The lambda adapts the validator's four-list callback to the three-argument ComponentReport
    // by dropping the last list, and it captures report by value so the callback still holds it
    // after this call returns.
    s.validateQuickTimeComponents = [](const ComponentReport& report) {
        DXQuickTimeComponentValidator::validator()->validateQuickTimeComponents(
            [report](bool nothingToReport, bool showWarningAgain, const QList<QUrl>& components, const QList<QUrl>&) {
                report(nothingToReport, showWarningAgain, components);
            },
            platform::UserDefaults::standardUserDefaults());
    };
    // The software-update plug-in is not shipped on Linux: the distribution updates the program.
    s.loadSoftwareUpdater = [](QString* failure) {
        if (failure) {
            *failure = QStringLiteral("no software-update plug-in is installed");
        }
        // This always returns false, so any caller takes its failure path; the reason is written
        // only when a non-null pointer is given.
        return false;
    };

    s.synchronizeDefaults = [] { platform::UserDefaults::standardUserDefaults().synchronize(); };
    // The static timer is shared by every copy of the table and starts on the first call, so that
    // call returns about 0 and later calls count from it.
    s.monotonicMilliseconds = [] {
        static QElapsedTimer clock;
        if (!clock.isValid()) {
            clock.start();
        }
        return clock.elapsed();
    };
    // std::exit runs static destructors and atexit handlers but none of the delegate's quit steps.
    s.exitProcess = [](int status) { std::exit(status); };

    s.openAboutBox = [](const QVariant& sender) { FWTAboutBoxController::sharedController().openAboutBox(sender); };
    s.openUrl = [](const QUrl& url) { return platform::Workspace::openUrl(url); };
    s.revealInFileManager = [](const QStringList& paths) { return platform::Workspace::revealInFileManager(paths); };
    s.relaunch = [] { return platform::Workspace::relaunchApplication(); };
    s.onlineAddress = [](const QString& key) { return DXOnlineDefaults::sharedOnlineDefaults().URLForKey(key); };
    s.onlineValue = [](const QString& key) { return DXOnlineDefaults::sharedOnlineDefaults().objectForKey(key); };
    s.onlineLocale = [] { return DXOnlineDefaults::currentUserLocale(); };
    return s;
}
