#pragma once
// Everything the application delegate calls outside itself, one function each, so that the
// launch order is one place to read and tests can record it. standard() binds what the shell
// reaches (defaults, shortcuts, speech, tracking, the held requests, the crash marker, the
// platform's version words); the program adds the other areas' calls (movie toolbox,
// cameras, documents, assistants, preferences, about box) before the delegate is made. An
// empty function is a step that does nothing here.
#include "FWTAssistantInterfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;

struct FWTAppDelegateServices {
    // --- class set-up ---
    std::function<void()> suspendAppleEvents;
    std::function<void()> registerPreferenceDefaults;
    std::function<void()> registerDefaultShortcuts;
    std::function<void()> registerValueTransformers;
    std::function<bool()> isQuartzExtremeSupported;

    // --- creation ---
    std::function<void()> configureCrashReporter;
    std::function<bool()> lastSessionCrashed;
    std::function<FWTLaunchCounterInterface*()> launchCounter;

    // --- will finish launching ---
    std::function<void()> cleanupExchangeFolder;
    std::function<void()> setupSpeechRecognition;

    // --- did finish launching ---
    std::function<void()> toggleTrackingForUserDefaults;
    std::function<void(const QString& category, const QString& label)> trackEvent;
    std::function<void(const QString& page)> trackPageview;
    std::function<void()> installMenuKeyEquivalents;
    // Reports the installed components that make the program misbehave: nothing to report,
    // switch the warning on again, the components' file URLs.
    using ComponentReport =
        std::function<void(bool nothingToReport, bool showWarningAgain, const QList<QUrl>& components)>;
    std::function<void(const ComponentReport& report)> validateQuickTimeComponents;
    std::function<void()> enterMovies;
    std::function<std::unique_ptr<FWTAssistantControllerInterface>()> makeAssistantController;
    std::function<std::unique_ptr<FWTAppStoreFeedbackControllerInterface>()> makeFeedbackController;
    std::function<void()> startCrashReporter;
    // Download edition: loads the software-update plug-in; false (with the reason) when it
    // cannot be loaded.
    std::function<bool(QString* failure)> loadSoftwareUpdater;
    std::function<void(const QVariant& sender)> checkForSoftwareUpdates;
    std::function<void()> startRemoteCameraDiscovery;
    std::function<void()> startStillCameraDiscovery;
    std::function<void()> resumeAppleEvents;
    std::function<bool()> openUntitledDocument;
    std::function<bool(const QString& path)> openDocumentFile;

    // --- quit ---
    // Asks every ready still camera to close its session; true when it asked at least one.
    std::function<bool()> closeAllStillCameraSessions;
    // Whether a still camera is still closing its session.
    std::function<bool()> stillCameraSessionsClosing;
    // Sends the application's terminate: again.
    std::function<void(QObject* sender)> requestTermination;
    std::function<void()> stopTracker;
    std::function<void()> synchronizeDefaults;
    std::function<void()> finishCrashReporter;
    // Milliseconds of a clock that only moves forward.
    std::function<qint64()> monotonicMilliseconds;
    // Ends the process at once, without the quit steps.
    std::function<void(int status)> exitProcess;

    // --- commands ---
    std::function<void(const QVariant& sender)> openPreferenceWindow;
    std::function<void(const QVariant& sender, const QString& paneName)> openPreferencePane;
    std::function<void(const QVariant& sender)> openAboutBox;
    std::function<void(const QVariant& sender)> openStillCameraTestAssistant;
    std::function<void(const QVariant& sender)> openStillCameraDebugController;
    std::function<bool(const QUrl& url)> openUrl;
    std::function<bool(const QStringList& paths)> revealInFileManager;
    // The online defaults: an address (invalid when absent), a raw value, the locale.
    std::function<QUrl(const QString& key)> onlineAddress;
    std::function<QVariant(const QString& key)> onlineValue;
    std::function<QString()> onlineLocale;
    // Starts a new instance of the program (this one quits afterwards).
    std::function<bool()> relaunch;

    static FWTAppDelegateServices standard();
};
