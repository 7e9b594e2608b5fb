#pragma once
// The application delegate: the life cycle of the program from its class set-up to its last
// step at quit, the application-level menu commands, the assistants and the review prompt,
// and the launch environment checks.
//
//   class set-up (requests held, defaults, shortcuts, transformers, texts, graphics test)
//   → created (crash reporter configured, launch history cleared after a crash)
//   → will finish launching (exchange folder cleaned, speech)
//   → did finish launching, from the first turn of the event loop (consent and tracking, menu
//     keys and edition items, components and movie toolbox, start-up assistant, crash
//     reporter started, review prompt or updater, camera discovery, environment checks,
//     held requests released) → untitled document or the files named at launch
//   → termination requests (review prompt once; still cameras closing, retried on a timer,
//     given up after a bound) → will terminate.
//
// What the delegate calls of other areas goes through FWTAppDelegateServices, which the
// program fills at start and tests fill with recorders. Main thread only.
#include "FWTAppDelegateServices.h"
#include "FWTAssistantInterfaces.h"
#include "Observation.h"

#include <QLinearGradient>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class DXProgressSheet;
class QTimer;

namespace platform {
class MenuItem;
}

class FWTAppDelegate : public QObject {
    Q_OBJECT
public:
    enum class Edition { Store, Download };
    // The edition this program was built as (the FW_EDITION build option).
    static Edition builtEdition();

    enum TerminateReply { TerminateCancel = 0, TerminateNow = 1 };

    // Texts and keys.
    inline static const QString ShouldOpenUntitledFileKey = QStringLiteral("Should Open Untitled File");
    inline static const QString ShowDebugMenuKey = QStringLiteral("Show Debug Menu");
    inline static const QString AppStoreWelcomeWasShownKey = QStringLiteral("AppStoreWelcomeWasShown");
    inline static const QString ShowQuickTimeWarningKey = QStringLiteral("ShowQuickTimeWarningAtStartupV2");
    inline static const QString SGIsThreadedKey = QStringLiteral("SGIsThreaded");
    inline static const QString UseSequenceGrabberKey = QStringLiteral("UseSequenceGrabber");
    inline static const QString QTSequenceGrabberSettingsKey = QStringLiteral("QT Sequence Grabber Settings");
    inline static const QString QuartzExtremeAlertIdentifier =
        QStringLiteral("com.draxo.framewright.quartz_extreme_alert");
    inline static const QString ShowFeedbackAssistantNotification =
        QStringLiteral("AppStoreFeedbackShowFeedbackAssistant");
    inline static const QString ShowFeedbackAssistantCrashReportNotification =
        QStringLiteral("AppStoreFeedbackShowFeedbackAssistantCrashReport");
    inline static const QString FeedbackSessionTypeIssueReport = QStringLiteral("com.draxo.Feedback.IssueReport");

    // Assistant identifiers.
    inline static const QString WelcomeAssistantID = QStringLiteral("com.draxo.FWTAppStoreWelcomeAssistant");
    inline static const QString GetInTouchAssistantID = QStringLiteral("com.draxo.FWTAppStoreGetInTouchAssistant");
    inline static const QString GettingStartedMovieAssistantID =
        QStringLiteral("com.draxo.FWTGettingStartedMovieAssistant");
    inline static const QString FeedbackAssistantID = QStringLiteral("com.draxo.fwtFeedbackAssistant");

    // Quit: how often a quit waiting for still cameras looks again, and for how long at most.
    static constexpr int ShutdownRetryMilliseconds = 100;
    static constexpr qint64 ShutdownGiveUpMilliseconds = 10000;

    // The minimum movie toolbox version word (7.6.3).
    static constexpr int32_t MinimumQuickTimeVersion = 0x07630000;

    explicit FWTAppDelegate(Edition edition, FWTAppDelegateServices services, QObject* parent = nullptr);
    ~FWTAppDelegate() override;

    // The class set-up: runs once per process (a second call does nothing).
    static void initializeClass(const FWTAppDelegateServices& services);
    // Tests: the class set-up and the process-wide flags may run again.
    static void resetClassForTesting();

    // Life cycle, in the order the application object sends them.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    bool applicationShouldOpenUntitledFile() const;
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();

    // Launch steps.
    void clearTempFolder();
    void setupTracking();
    void enterQuickTime();
    void setupOCPManager();
    void setupDigitalStillCameraManager();
    void checkEnvironmentAndWarnUser();
    void checkSystemVersion();
    void supressQuickTimeComponentWarningAtStartup();

    // Menu adjustments at launch.
    void removeDebugMenu();
    void removeAppStoreMenuItems();
    void modifyHelpMenu();
    void removeMarkersMenu();

    bool isStarting() const { return m_starting; }
    bool isStopping() const { return m_stopping; }
    bool hasQuartzExtremeSupport() const;
    bool isAppStoreVersion() const { return m_isAppStore; }
    bool isBetaVersion() const { return false; }

    // Assistants.
    void loadAssistants();
    FWTAssistantControllerInterface* sharedAssistantController() const { return m_sharedAssistantController.get(); }
    bool needsStartupAssistant() const;
    FWTAppStoreFeedbackControllerInterface* feedbackController() const { return m_feedbackController.get(); }
    bool shouldTerminateAfterAssistant() const { return m_shouldTerminateAfterAssistant; }
    void setShouldTerminateAfterAssistant(bool value) { m_shouldTerminateAfterAssistant = value; }
    bool shouldTerminateAfterAppStoreFeedback() const { return m_shouldTerminateAfterAppStoreFeedback; }
    void setShouldTerminateAfterAppStoreFeedback(bool value) { m_shouldTerminateAfterAppStoreFeedback = value; }
    // Asked by the feedback pane by name.
    Q_INVOKABLE QVariant showCrashReportFeedback() const { return QVariant(m_showCrashReportFeedback); }
    const QLinearGradient& backgroundGradient() const { return m_backgroundGradient; }
    void setBackgroundGradient(const QLinearGradient& gradient) { m_backgroundGradient = gradient; }
    void _updateBackgroundGradient();

    // The shutdown sheet while still cameras close (null when none is shown).
    DXProgressSheet* shutdownProgress() const { return m_shutdownProgress.get(); }
    // Tests: how long a quit waiting for still cameras waits before it looks again.
    void setShutdownRetryMilliseconds(int milliseconds) { m_shutdownRetryMilliseconds = milliseconds; }
    // Whether the program has accepted a termination (or a launch check ended it).
    bool hasTerminated() const { return m_terminated; }

    // Files named on the command line: opened when launch has finished.
    void setFilesToOpen(const QStringList& paths) { m_filesToOpen = paths; }

    // Only web addresses are opened from the online defaults (which arrive over plain http).
    static bool isOpenableOnlineAddress(const QUrl& url);

    const FWTAppDelegateServices& services() const { return m_services; }

public slots:
    // --- application commands ---
    void openPreferenceWindow(const QVariant& sender);
    void openPreferenceWindowWithHelpersTab(const QVariant& sender);
    void showAboutBox(const QVariant& sender);
    void provideFeedback(const QVariant& sender);
    void feedbackAssistant(const QVariant& sender);
    void openFAQ(const QVariant& sender);
    void showReadMe(const QVariant& sender);
    void showReadMeDocument(QObject* sender);
    void checkForSoftwareUpdate(const QVariant& sender);
    void relaunchUsingSGType(QObject* sender);
    void relaunchUsingVideoCaptureType(QObject* sender);
    void analyseViews(const QVariant& sender);
    void openApplicationLog(const QVariant& sender);
    void crashApplication(const QVariant& sender);
    void openStillCameraTestAssistant(const QVariant& sender);
    void openStillCameraDebugController(const QVariant& sender);
    void appVersionDidChange(const QVariant& sender);
    void qtVersionDidChange(const QVariant&) {}

    // --- assistants and review prompt ---
    void showAppStoreWelcomeAssitant(const QVariant& sender);
    void showAppStoreGetInTouchAssitant(const QVariant& sender);
    void showGettingStartedMovieAssistant(const QVariant& sender);
    void showFeedbackAssistant(const QVariant& sender);
    void showIssueReportAssistant(const QVariant& sender);
    void showAssistantDelayed(const QVariant& sender);
    void showNeededStartupAssistant(const QVariant& sender);
    void showAppStoreFeedbackController(const QVariant& sender);
    void showAppStoreFeedbackControllerForCrashReport(const QVariant& sender);

private:
    void showAssistantWithID(const QString& identifier, const QVariant& sender, const QVariantMap& session = {});
    void handleComponentReport(bool nothingToReport, bool showWarningAgain, const QList<QUrl>& components);
    void openOnlineAddress(const QUrl& url);
    void releaseHeldLaunchRequests();
    void relaunch();

    FWTAppDelegateServices m_services;
    QPointer<platform::MenuItem> m_debugMenuItem;
    std::unique_ptr<FWTAssistantControllerInterface> m_sharedAssistantController;
    std::unique_ptr<FWTAppStoreFeedbackControllerInterface> m_feedbackController;
    QLinearGradient m_backgroundGradient;
    std::unique_ptr<DXProgressSheet> m_shutdownProgress;
    int m_shutdownRetryMilliseconds = ShutdownRetryMilliseconds;
    qint64 m_shutdownStartedAt = -1;
    bool m_softwareUpdaterLoaded = false;
    bool m_starting = true;
    bool m_stopping = false;
    bool m_terminated = false;
    bool m_shouldTerminateAfterAssistant = false;
    bool m_shouldTerminateAfterAppStoreFeedback = false;
    bool m_shouldOpenNewDocumentAfterAppStoreFeedback = false;
    bool m_showCrashReportFeedback = false;
    bool m_isAppStore = false;
    QStringList m_filesToOpen;
    std::vector<platform::Observation> m_observations;
};
