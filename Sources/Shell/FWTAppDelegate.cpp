/*
 * Coordinates start-up, quit, menus and commands for the application, mostly by calling the
 * optional functions in FWTAppDelegateServices through call(), which does nothing for an unset
 * function. Process-wide set-up runs once in initializeClass and keeps its results in ClassState,
 * which the launch checks later read. Launch runs in two steps: applicationWillFinishLaunching,
 * then applicationDidFinishLaunching, which adjusts menus, runs the environment checks and only
 * then releases held open requests. Quitting goes through applicationShouldTerminate, which can
 * cancel and retry on a timer until the still cameras have closed or a time bound passes.
 */
#include "FWTAppDelegate.h"

#include "Application.h"
#include "Bundle.h"
#include "DXAlert.h"
#include "DXApplication.h"
#include "DXLog.h"
#include "DXProgressSheet.h"
#include "DXReadMeWindowController.h"
#include "DXUsedClassDetection.h"
#include "Gestalt.h"
#include "LocalizedString.h"
#include "Menu.h"
#include "MenuItem.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QColor>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

using platform::Application;
using platform::Menu;
using platform::MenuItem;
using platform::UserDefaults;

namespace {

const QString ApplicationTable = QStringLiteral("FWTApplication");
const QString DocumentTable = QStringLiteral("FWTDocument");
const QString PreferenceTable = QStringLiteral("FWTPreference");
constexpr int LoadingLogDomain = 1;
constexpr int SharedLibrariesLogDomain = 127;

// Process-wide state of the class set-up and the launch checks.
struct ClassState {
    // Set by initializeClass so that later calls return at once.
    bool initialized = false;
    // Set by initializeClass when the graphics check fails; read by the environment check and
    // hasQuartzExtremeSupport.
    bool noQuartzExtreme = false;
    // Set at the end of checkEnvironmentAndWarnUser so that the alerts appear at most once per
    // process.
    bool environmentChecked = false;
    // Texts of the launch alerts and the helpers pane name, loaded once by localize().
    QString quickTimeTitle, quickTimeMessage, quartzExtremeTitle, quartzExtremeMessage, quitButton, letMeTryButton,
        helpersPaneName;
};

ClassState& classState() {
    static ClassState state;
    return state;
}

QString text(const QString& key) {
    // Keys are the English texts; an empty default leaves the key itself when missing.
    return platform::localizedString(ApplicationTable, key, key);
}

void localize() {
    ClassState& s = classState();
    s.quickTimeTitle = text(QStringLiteral("QuickTime 7.6.3 required."));
    s.quickTimeMessage = text(QStringLiteral(
        "Framewright 2 requires QuickTime 7.6.3 (or later) to operate correctly. Please install the latest version. "
        "You can use the 'Software Update' menu entry in the Apple menu to do that."));
    s.quartzExtremeTitle = text(QStringLiteral("Insufficient Graphics Card for Framewright"));
    s.quartzExtremeMessage = text(QStringLiteral("The graphics card installed in this Mac does not support Quartz "
                                                 "Extreme. Framewright may not behave as expected."));
    s.quitButton = text(QStringLiteral("Quit"));
    s.letMeTryButton = text(QStringLiteral("Let me try"));
    s.helpersPaneName =
        platform::localizedString(PreferenceTable, QStringLiteral("Helpers"), QStringLiteral("Helpers"));
}

// Calls an optional function. When it is empty, the value-initialised result is returned instead:
// false, nullptr, an empty QUrl or QString, an invalid QVariant, or nothing for void. Launch and
// quit therefore run with any subset of services set.
template <class F, class... Args>
auto call(const F& function, Args&&... args) {
    using Result = decltype(function(std::forward<Args>(args)...));
    if (!function) {
        return Result();
    }
    return function(std::forward<Args>(args)...);
}

// The main menu's top-level item whose submenu has the identifier, and that submenu's item.
MenuItem* topLevelItemWithSubmenu(const QString& identifier) {
    Menu* mainMenu = Application::mainMenu();
    if (!mainMenu) {
        return nullptr;
    }
    // Only the main menu's direct items are searched, not nested submenus.
    for (MenuItem* item : mainMenu->items()) {
        if (item->submenu() && item->submenu()->objectName() == identifier) {
            return item;
        }
    }
    return nullptr;
}

MenuItem* itemWithIdentifier(const QString& identifier) {
    Menu* mainMenu = Application::mainMenu();
    if (!mainMenu) {
        return nullptr;
    }
    // The first item in allItems order whose objectName matches wins.
    for (MenuItem* item : mainMenu->allItems()) {
        if (item->objectName() == identifier) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

FWTAppDelegate::Edition FWTAppDelegate::builtEdition() {
#if defined(FW_STORE_EDITION) && FW_STORE_EDITION
    return Edition::Store;
#else
    return Edition::Download;
#endif
}

// --- class set-up --------------------------------------------------------------------------

void FWTAppDelegate::initializeClass(const FWTAppDelegateServices& services) {
    ClassState& s = classState();
    if (s.initialized) {
        return;
    }
    s.initialized = true;
    // Requests that arrive from now on wait until launch has finished.
    call(services.suspendAppleEvents);
    call(services.registerPreferenceDefaults);
    call(services.registerDefaultShortcuts);
    call(services.registerValueTransformers);
    // The alert texts are loaded before any check that might need them.
    localize();
    // An unset graphics check counts as supported. The result only sets a flag here, because the
    // alert waits until the launch checks in applicationDidFinishLaunching.
    if (services.isQuartzExtremeSupported && !services.isQuartzExtremeSupported()) {
        DXLog(QStringLiteral("Graphics card does not support Quartz Extreme."));
        s.noQuartzExtreme = true;
    }
}

void FWTAppDelegate::resetClassForTesting() { classState() = ClassState(); }

// --- creation ------------------------------------------------------------------------------

FWTAppDelegate::FWTAppDelegate(Edition edition, FWTAppDelegateServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_isAppStore(edition == Edition::Store) {
    m_starting = true;
    m_stopping = false;
    m_shouldTerminateAfterAssistant = false;
    // The crash reporter is configured before the last session's crash state is read.
    call(m_services.configureCrashReporter);
    FWTLaunchCounterInterface* launchCounter = call(m_services.launchCounter);
    if (call(m_services.lastSessionCrashed) && launchCounter) {
        // The review prompt must not count a launch history that ended in a crash.
        launchCounter->resetLaunchCount();
    }
    _updateBackgroundGradient();

    // The review prompt's Feedback… buttons ask for the feedback assistant.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    m_observations.push_back(
        center.addObserverForName(ShowFeedbackAssistantNotification, nullptr, [this](const platform::Notification&) {
            QMetaObject::invokeMethod(
                this, [this] { showFeedbackAssistant(QVariant()); }, Qt::QueuedConnection);
        }));
    m_observations.push_back(center.addObserverForName(ShowFeedbackAssistantCrashReportNotification, nullptr,
                                                       [this](const platform::Notification&) {
                                                           QMetaObject::invokeMethod(
                                                               this,
                                                               [this] {
                                                                   // The flag is true only for the duration of this
                                                                   // call, so needsStartupAssistant sees a crash report
                                                                   // just while this assistant is being shown.
                                                                   m_showCrashReportFeedback = true;
                                                                   showFeedbackAssistant(QVariant());
                                                                   m_showCrashReportFeedback = false;
                                                               },
                                                               Qt::QueuedConnection);
                                                       }));
}

FWTAppDelegate::~FWTAppDelegate() = default;

// --- launch --------------------------------------------------------------------------------

void FWTAppDelegate::applicationWillFinishLaunching() {
    // The exchange folder is emptied before the program finishes launching.
    clearTempFolder();
    call(m_services.setupSpeechRecognition);
}

void FWTAppDelegate::clearTempFolder() { call(m_services.cleanupExchangeFolder); }

void FWTAppDelegate::applicationDidFinishLaunching() {
    // Order matters: menu changes happen before the launch checks, and m_starting becomes false
    // only after any startup assistant has been shown.
    setupTracking();
    call(m_services.installMenuKeyEquivalents);
    removeDebugMenu();
    removeAppStoreMenuItems();
    if (!m_isAppStore) {
        modifyHelpMenu();
    }
    enterQuickTime();
    if (needsStartupAssistant()) {
        showNeededStartupAssistant(QVariant::fromValue<QObject*>(this));
    }
    m_starting = false;
    // m_terminated is set by applicationWillTerminate or by a failed system-version check, so a
    // launch already being ended does not start the crash reporter.
    if (!m_terminated) {
        call(m_services.startCrashReporter);
    }
    if (m_isAppStore) {
        m_feedbackController = call(m_services.makeFeedbackController);
    } else {
        // Default failure text, used in the log line when the loader leaves it unchanged.
        QString failure = QStringLiteral("no software-update plug-in");
        // An unset loader counts as a failure, which hides the update menu item.
        m_softwareUpdaterLoaded = m_services.loadSoftwareUpdater && m_services.loadSoftwareUpdater(&failure);
        if (!m_softwareUpdaterLoaded) {
            // sDomainLevel is indexed by log domain; this message needs level 1 or higher in the
            // shared-libraries domain.
            if (sDomainLevel[SharedLibrariesLogDomain] >= 1) {
                DXLog(QStringLiteral("%s - Loading the software-update framework failed: %@"),
                      "-[FWTAppDelegate applicationDidFinishLaunching:]", failure);
            }
            if (MenuItem* item = itemWithIdentifier(QStringLiteral("SoftwareUpdateItem"))) {
                item->setVisible(false);
            }
        }
    }
    setupOCPManager();
    setupDigitalStillCameraManager();
    checkEnvironmentAndWarnUser();
    if (m_terminated) {
        // A launch check ended the program: nothing held is delivered, nothing opens.
        return;
    }
    releaseHeldLaunchRequests();
}

void FWTAppDelegate::releaseHeldLaunchRequests() {
    // Requests held since initializeClass are delivered from here on.
    call(m_services.resumeAppleEvents);
    // Files named when the program was started are requests held like the others.
    if (!m_filesToOpen.isEmpty()) {
        for (const QString& path : std::as_const(m_filesToOpen)) {
            call(m_services.openDocumentFile, path);
        }
        m_filesToOpen.clear();
    } else if (applicationShouldOpenUntitledFile()) {
        call(m_services.openUntitledDocument);
    }
}

bool FWTAppDelegate::applicationShouldOpenUntitledFile() const {
    return UserDefaults::standardUserDefaults().boolForKey(ShouldOpenUntitledFileKey);
}

void FWTAppDelegate::setupTracking() {
    call(m_services.toggleTrackingForUserDefaults);
    // One tracking event records the edition as "AppStore" or "Download".
    call(m_services.trackEvent, QStringLiteral("ApplicationType"),
         m_isAppStore ? QStringLiteral("AppStore") : QStringLiteral("Download"));
}

void FWTAppDelegate::setupOCPManager() { call(m_services.startRemoteCameraDiscovery); }

void FWTAppDelegate::setupDigitalStillCameraManager() { call(m_services.startStillCameraDiscovery); }

// --- quit ----------------------------------------------------------------------------------

FWTAppDelegate::TerminateReply FWTAppDelegate::applicationShouldTerminate() {
    m_stopping = true;
    // The feedback prompt can delay quitting only once: the flag is set before cancelling, so the
    // next quit request passes straight through.
    if (!m_shouldTerminateAfterAppStoreFeedback && m_feedbackController
        && m_feedbackController->triggerFeedback(this)) {
        m_shouldTerminateAfterAppStoreFeedback = true;
        return TerminateCancel;
    }

    // Each still camera is asked to close once; later passes only look whether one is still
    // closing, and a camera that never finishes is given up on after a bound.
    bool waiting = false;
    // Milliseconds from a monotonic clock, so wall-clock changes do not affect the bound.
    const qint64 now = m_services.monotonicMilliseconds ? m_services.monotonicMilliseconds() : 0;
    // m_shutdownStartedAt is -1 on the first pass. When closeAllStillCameraSessions reports
    // nothing to wait for, it stays -1 and the quit goes ahead at once.
    if (m_shutdownStartedAt < 0) {
        waiting = call(m_services.closeAllStillCameraSessions);
        if (waiting) {
            m_shutdownStartedAt = now;
        }
    } else {
        waiting = call(m_services.stillCameraSessionsClosing);
        // Worked case: with the first pass at 1000 ms, a pass at 1000 plus
        // ShutdownGiveUpMilliseconds or later stops waiting even though cameras are still closing.
        if (waiting && now - m_shutdownStartedAt >= ShutdownGiveUpMilliseconds) {
            DXLog(QStringLiteral("%s - Still cameras did not close their sessions within %ld s; quitting anyway."),
                  "-[FWTAppDelegate applicationShouldTerminate:]", long(ShutdownGiveUpMilliseconds / 1000));
            waiting = false;
        }
    }

    if (waiting) {
        // The progress sheet is created on the first waiting pass only and kept across retries.
        if (!m_shutdownProgress) {
            m_shutdownProgress = std::make_unique<DXProgressSheet>(
                platform::localizedString(DocumentTable, QStringLiteral("DocumentTerminatingShuttingDownSources"),
                                          QStringLiteral("Shutting down Capture Sources")));
            m_shutdownProgress->setIndeterminate(true);
            m_shutdownProgress->show();
        }
        // Each cancelled pass schedules a fresh quit request, which asks this method again after
        // the retry interval.
        QTimer::singleShot(m_shutdownRetryMilliseconds, this, [this] { call(m_services.requestTermination, this); });
        return TerminateCancel;
    }
    // The sheet closes and the start time resets, so a later quit begins a fresh camera shutdown.
    m_shutdownProgress.reset();
    m_shutdownStartedAt = -1;
    return TerminateNow;
}

void FWTAppDelegate::applicationWillTerminate() {
    // Marks the process as ending, which applicationDidFinishLaunching checks before starting the
    // crash reporter and delivering held requests.
    m_terminated = true;
    call(m_services.stopTracker);
    call(m_services.synchronizeDefaults);
    call(m_services.finishCrashReporter);
}

// --- menus ---------------------------------------------------------------------------------

void FWTAppDelegate::removeDebugMenu() {
    // When the debug-menu default is set, the menu stays.
    if (UserDefaults::standardUserDefaults().boolForKey(ShowDebugMenuKey)) {
        return;
    }
    if (MenuItem* item = topLevelItemWithSubmenu(QStringLiteral("DebugMenu"))) {
        // Removed from the main menu and also hidden.
        Application::mainMenu()->removeItem(item);
        item->setVisible(false);
    }
}

void FWTAppDelegate::removeAppStoreMenuItems() {
    // Each edition hides the other edition's items: the store build hides the update item and the
    // separator after it, the download build hides the get-in-touch item.
    const QStringList hidden =
        m_isAppStore ? QStringList{QStringLiteral("SoftwareUpdateItem"), QStringLiteral("AppMenuFirstSeparator")}
                     : QStringList{QStringLiteral("GetInTouchItem")};
    for (const QString& identifier : hidden) {
        if (MenuItem* item = itemWithIdentifier(identifier)) {
            item->setVisible(false);
        }
    }
}

void FWTAppDelegate::modifyHelpMenu() {
    const QUrl coaching = call(m_services.onlineAddress, QStringLiteral("Upsale1to1RemoteCoaching"));
    // Without a usable web address from the services, the help menu is left unchanged.
    if (!isOpenableOnlineAddress(coaching)) {
        return;
    }
    Menu* mainMenu = Application::mainMenu();
    if (!mainMenu) {
        return;
    }
    const QString helpTitle =
        platform::localizedString(ApplicationTable, QStringLiteral("HelpMenuTitle"), QStringLiteral("Help"));
    Menu* help = nullptr;
    for (MenuItem* item : mainMenu->items()) {
        // The help menu is recognised by its localised title, not by an identifier.
        if (item->submenu() && item->title() == helpTitle) {
            help = item->submenu(); // the last match counts
        }
    }
    if (!help) {
        return;
    }
    help->addSeparatorItem();
    MenuItem* item = help->addItem(platform::localizedString(QStringLiteral("DXOnlineDefaults"),
                                                             QStringLiteral("Upsale1to1RemoteCoaching"),
                                                             QStringLiteral("Upsale1to1RemoteCoaching")),
                                   QString());
    item->setObjectName(QStringLiteral("CoachingItem"));
    // The address is captured by value when the menu is built, so later changes to the online
    // defaults do not reach this item.
    connect(item, &QAction::triggered, this, [this, coaching] { openOnlineAddress(coaching); });
}

void FWTAppDelegate::removeMarkersMenu() {
    MenuItem* movieItem = topLevelItemWithSubmenu(QStringLiteral("MovieMenu"));
    if (!movieItem) {
        return;
    }
    Menu* movie = movieItem->submenu();
    // The list is a snapshot taken before removal, so items[i - 1] still names the item that stood
    // just before the markers item.
    const QList<MenuItem*> items = movie->items();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->submenu() && items[i]->submenu()->objectName() == QStringLiteral("MarkersMenu")) {
            movie->removeItem(items[i]);
            // The separator directly above the markers submenu goes with it, so no stray separator
            // remains.
            if (i > 0 && items[i - 1]->isSeparator()) {
                movie->removeItem(items[i - 1]);
            }
            return;
        }
    }
}

// --- commands ------------------------------------------------------------------------------

bool FWTAppDelegate::isOpenableOnlineAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

void FWTAppDelegate::openOnlineAddress(const QUrl& url) {
    if (!isOpenableOnlineAddress(url)) {
        // An empty URL, such as one from a missing online key, is dropped without a log line.
        if (!url.isEmpty()) {
            DXLog(QStringLiteral("%s - Not opening %@: only web addresses are opened."),
                  "-[FWTAppDelegate openOnlineAddress:]", url.toString());
        }
        return;
    }
    call(m_services.openUrl, url);
}

void FWTAppDelegate::openPreferenceWindow(const QVariant& sender) {
    call(m_services.openPreferenceWindow, sender);
    call(m_services.trackPageview, QStringLiteral("Preferences"));
}

void FWTAppDelegate::openPreferenceWindowWithHelpersTab(const QVariant& sender) {
    openPreferenceWindow(sender);
    // The pane is named by its localised title, loaded by localize().
    call(m_services.openPreferencePane, sender, classState().helpersPaneName);
}

void FWTAppDelegate::showAboutBox(const QVariant& sender) {
    call(m_services.openAboutBox, sender);
    call(m_services.trackPageview, QStringLiteral("About"));
}

void FWTAppDelegate::provideFeedback(const QVariant& sender) {
    // For the "ja_JP" online locale, feedback goes to a web page instead of the assistant.
    if (call(m_services.onlineLocale) == QStringLiteral("ja_JP")) {
        openOnlineAddress(call(m_services.onlineAddress, QStringLiteral("FeedbackURL")));
        return;
    }
    showFeedbackAssistant(sender);
}

void FWTAppDelegate::feedbackAssistant(const QVariant& sender) { showFeedbackAssistant(sender); }

void FWTAppDelegate::openFAQ(const QVariant&) {
    openOnlineAddress(call(m_services.onlineAddress, QStringLiteral("FaqURL")));
}

void FWTAppDelegate::showReadMe(const QVariant&) {
    const QVariant history = call(m_services.onlineValue, QStringLiteral("VersionHistoryURL"));
    if (history.isValid() && !history.toString().isEmpty()) {
        openOnlineAddress(QUrl(history.toString() + DXApplication::shortVersionString()));
    }
    call(m_services.trackPageview, QStringLiteral("VersionHistory"));
}

void FWTAppDelegate::showReadMeDocument(QObject* sender) {
    DXReadMeWindowController::defaultController()->showWindow(sender);
}

void FWTAppDelegate::checkForSoftwareUpdate(const QVariant& sender) {
    // Without a loaded updater, the command does nothing.
    if (m_softwareUpdaterLoaded) {
        call(m_services.checkForSoftwareUpdates, sender);
    }
}

void FWTAppDelegate::relaunchUsingSGType(QObject* sender) {
    auto* item = qobject_cast<MenuItem*>(sender);
    if (!item) {
        return;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The menu item's tag chooses the setting: tag 9101 stores true, 9100 stores false, and any
    // other tag removes the key.
    if (item->tag() == 9101) {
        defaults.setBool(true, SGIsThreadedKey);
    } else if (item->tag() == 9100) {
        defaults.setBool(false, SGIsThreadedKey);
    } else {
        defaults.removeObjectForKey(SGIsThreadedKey);
    }
    relaunch();
}

void FWTAppDelegate::relaunchUsingVideoCaptureType(QObject* sender) {
    auto* item = qobject_cast<MenuItem*>(sender);
    if (!item) {
        return;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Same pattern: tag 9111 stores true, 9110 stores false, and any other tag removes the key
    // before relaunching.
    if (item->tag() == 9111) {
        defaults.setBool(true, UseSequenceGrabberKey);
    } else if (item->tag() == 9110) {
        defaults.setBool(false, UseSequenceGrabberKey);
    } else {
        defaults.removeObjectForKey(UseSequenceGrabberKey);
    }
    relaunch();
}

void FWTAppDelegate::relaunch() {
    // The new instance is started first; this one then quits through the quit steps.
    if (call(m_services.relaunch)) {
        call(m_services.requestTermination, this);
    }
}

void FWTAppDelegate::analyseViews(const QVariant& sender) {
    DXUsedClassDetection detection;
    detection.detectUsedClasses(sender);
}

void FWTAppDelegate::openApplicationLog(const QVariant&) { call(m_services.openUrl, QUrl::fromLocalFile(DXLogPath())); }

void FWTAppDelegate::crashApplication(const QVariant&) {
    // A real crash, so that the crash marker's signal handler runs as it would.
    std::abort();
}

void FWTAppDelegate::openStillCameraTestAssistant(const QVariant& sender) {
    call(m_services.openStillCameraTestAssistant, sender);
}

void FWTAppDelegate::openStillCameraDebugController(const QVariant& sender) {
    call(m_services.openStillCameraDebugController, sender);
}

void FWTAppDelegate::appVersionDidChange(const QVariant&) {
    UserDefaults::standardUserDefaults().removeObjectForKey(QTSequenceGrabberSettingsKey);
}

// --- assistants and the review prompt --------------------------------------------------------

void FWTAppDelegate::_updateBackgroundGradient() {
    QLinearGradient gradient(0, 0, 0, 1);
    // ObjectMode maps 0 to 1 onto the height of whatever the gradient fills: white for the top 15
    // %, then orange, darkening towards the bottom edge.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(0.15, Qt::white);
    gradient.setColorAt(0.65, QColor(254, 160, 0));
    gradient.setColorAt(0.98, QColor(233, 80, 0));
    gradient.setColorAt(1.0, QColor(241, 150, 6));
    setBackgroundGradient(gradient);
}

void FWTAppDelegate::loadAssistants() {
    // The assistant controller is made on first use and kept; it stays null when the service
    // cannot make one.
    if (!m_sharedAssistantController) {
        m_sharedAssistantController = call(m_services.makeAssistantController);
    }
}

void FWTAppDelegate::showAssistantWithID(const QString& identifier, const QVariant& sender,
                                         const QVariantMap& session) {
    loadAssistants();
    if (!m_sharedAssistantController) {
        return;
    }
    m_sharedAssistantController->loadAssistantWithID(identifier);
    // An empty session map leaves the controller's session alone.
    if (!session.isEmpty()) {
        m_sharedAssistantController->feedSession(session);
    }
    showAssistantDelayed(sender);
}

void FWTAppDelegate::showAssistantDelayed(const QVariant& sender) {
    if (!m_sharedAssistantController) {
        return;
    }
    // The current background gradient is pushed to the controller before each show.
    m_sharedAssistantController->setBackgroundGradient(m_backgroundGradient);
    m_sharedAssistantController->showAssistant(sender);
    // m_shouldTerminateAfterAssistant is false from the constructor. When set, the quit request is
    // queued so that the assistant appears first.
    if (m_shouldTerminateAfterAssistant) {
        QTimer::singleShot(0, this, [this] { call(m_services.requestTermination, this); });
    }
}

void FWTAppDelegate::showAppStoreWelcomeAssitant(const QVariant& sender) {
    showAssistantWithID(WelcomeAssistantID, sender);
}

void FWTAppDelegate::showAppStoreGetInTouchAssitant(const QVariant& sender) {
    showAssistantWithID(GetInTouchAssistantID, sender);
}

void FWTAppDelegate::showGettingStartedMovieAssistant(const QVariant& sender) {
    showAssistantWithID(GettingStartedMovieAssistantID, sender);
}

void FWTAppDelegate::showFeedbackAssistant(const QVariant& sender) { showAssistantWithID(FeedbackAssistantID, sender); }

void FWTAppDelegate::showIssueReportAssistant(const QVariant& sender) {
    showAssistantWithID(FeedbackAssistantID, sender,
                        {{QStringLiteral("feedbackType"), FeedbackSessionTypeIssueReport}});
}

bool FWTAppDelegate::needsStartupAssistant() const {
    if (m_isAppStore) {
        // The store build shows the welcome assistant until its shown-flag is stored; the download
        // build only while the crash-report flag is true.
        return !UserDefaults::standardUserDefaults().boolForKey(AppStoreWelcomeWasShownKey);
    }
    return m_showCrashReportFeedback;
}

void FWTAppDelegate::showNeededStartupAssistant(const QVariant& sender) {
    if (m_isAppStore) {
        showAppStoreWelcomeAssitant(sender);
        // The flag is stored after the assistant has been shown, so the welcome appears once per
        // user.
        UserDefaults::standardUserDefaults().setBool(true, AppStoreWelcomeWasShownKey);
    } else {
        showFeedbackAssistant(sender);
    }
}

void FWTAppDelegate::showAppStoreFeedbackController(const QVariant&) {
    if (!m_feedbackController) {
        m_feedbackController = call(m_services.makeFeedbackController);
    }
    if (m_feedbackController) {
        // Enforce makes the controller show feedback when asked here, unlike the quit-time
        // triggerFeedback call, which passes no such setting.
        m_feedbackController->setEnforce(true);
        m_feedbackController->triggerFeedback(this);
    }
}

void FWTAppDelegate::showAppStoreFeedbackControllerForCrashReport(const QVariant&) {
    if (!m_feedbackController) {
        m_feedbackController = call(m_services.makeFeedbackController);
    }
    if (m_feedbackController) {
        m_feedbackController->setEnforceCrashReport(true);
        m_feedbackController->triggerFeedback(this);
    }
}

// --- launch environment checks ---------------------------------------------------------------

bool FWTAppDelegate::hasQuartzExtremeSupport() const { return !classState().noQuartzExtreme; }

void FWTAppDelegate::enterQuickTime() {
    call(m_services.validateQuickTimeComponents,
         [this](bool nothingToReport, bool showWarningAgain, const QList<QUrl>& components) {
             handleComponentReport(nothingToReport, showWarningAgain, components);
         });
    call(m_services.enterMovies);
}

void FWTAppDelegate::handleComponentReport(bool nothingToReport, bool showWarningAgain, const QList<QUrl>& components) {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // showWarningAgain turns the warning back on and persists it, even when it had been
    // suppressed.
    if (showWarningAgain) {
        defaults.setBool(true, ShowQuickTimeWarningKey);
        defaults.synchronize();
    }
    // No alert when there is nothing to report or the user has suppressed the warning.
    if (nothingToReport || !defaults.boolForKey(ShowQuickTimeWarningKey)) {
        return;
    }
    QString informative = platform::localizedString(
                              ApplicationTable, QStringLiteral("LocQuickTimeComponentAlertInformativeText"),
                              QStringLiteral("Some of the installed QuickTime components cause Framewright to quit "
                                             "unexpectly.\n\nPlease uninstall the following components to ensure that "
                                             "Framewright runs properly."))
                          + QStringLiteral("\n\n");
    QStringList paths;
    // Each reported component adds its file name to the text and its local path to the list handed
    // to the file manager.
    for (const QUrl& url : components) {
        informative += url.fileName() + QLatin1Char('\n');
        paths << url.toLocalFile();
    }
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Warning);
    alert.setMessageText(platform::localizedString(ApplicationTable,
                                                   QStringLiteral("LocQuickTimeComponentAlertMessage"),
                                                   QStringLiteral("Incompatible QuickTime components found.")));
    alert.setInformativeText(informative);
    alert.addButton(text(QStringLiteral("OK")));
    alert.addButton(text(QStringLiteral("Reveal in Finder")));
    alert.setShowsSuppressionButton(true);
    const int answer = alert.runModal();
    if (answer == platform::Alert::SecondButtonReturn) {
        call(m_services.revealInFileManager, paths);
    }
    if (alert.isSuppressionButtonChecked()) {
        // The suppression is applied a second later through a timer bound to this object, so it is
        // dropped if the delegate is destroyed first.
        QTimer::singleShot(1000, this, [this] { supressQuickTimeComponentWarningAtStartup(); });
    }
}

void FWTAppDelegate::supressQuickTimeComponentWarningAtStartup() {
    DXLog(QStringLiteral("Supress QuickTime Component warning at startup"));
    UserDefaults::standardUserDefaults().setBool(false, ShowQuickTimeWarningKey);
    UserDefaults::standardUserDefaults().synchronize();
}

void FWTAppDelegate::checkEnvironmentAndWarnUser() {
    ClassState& s = classState();
    if (s.environmentChecked) {
        return;
    }
    if (s.noQuartzExtreme) {
        // The first button quits, the second lets the user continue without OpenGL support.
        std::unique_ptr<DXAlert> alert(DXAlert::alertWithMessageText(s.quartzExtremeTitle, s.quitButton,
                                                                     s.letMeTryButton, QString(),
                                                                     s.quartzExtremeMessage + QLatin1Char('\n')));
        alert->setIdentifier(QuartzExtremeAlertIdentifier);
        if (alert->runModal() == platform::Alert::FirstButtonReturn) {
            // Only a termination request is made here; the remaining checks still run.
            call(m_services.requestTermination, this);
        }
    }
    // The version starts at 0, so if the query does not set it, it counts as below the minimum.
    int32_t quickTime = 0;
    platform::Gestalt::query(platform::Gestalt::QuickTimeVersion, &quickTime);
    if (quickTime < MinimumQuickTimeVersion) {
        platform::Alert alert;
        alert.setAlertStyle(platform::Alert::Style::Critical);
        alert.setMessageText(s.quickTimeTitle);
        alert.setInformativeText(s.quickTimeMessage);
        alert.addButton(s.quitButton);
        alert.runModal();
        call(m_services.requestTermination, this);
    }
    checkSystemVersion();
    s.environmentChecked = true;
}

void FWTAppDelegate::checkSystemVersion() {
    int32_t minor = 0;
    int32_t bugFix = 0;
    platform::Gestalt::query(platform::Gestalt::SystemVersionMinor, &minor);
    platform::Gestalt::query(platform::Gestalt::SystemVersionBugFix, &bugFix);
    // Logging here needs level 2 or higher in the loading log domain.
    const bool logs = sDomainLevel[LoadingLogDomain] >= 2;
    // Worked cases: minor 8 passes and logs the version; 7 with bug-fix 4 passes silently; 7.3
    // shows the alert with Continue; 6.8 shows it with the quit button, and either answer ends the
    // program.
    if (minor > 7) {
        if (logs) {
            DXLog(QStringLiteral("User running on Mac OS X version 10.%ld.%ld"), long(minor), long(bugFix));
        }
        return;
    }
    if (minor == 7 && bugFix >= 4) {
        return;
    }
    // minor starts at 0, so if the query does not set it, the version counts as too old and
    // Continue is not offered.
    const bool canContinue = minor == 7;
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Critical);
    alert.setMessageText(platform::localizedString(ApplicationTable,
                                                   QStringLiteral("LocMinimumSystemVersionAlertTitle"),
                                                   QStringLiteral("Later version of Mac OS X required.")));
    const QString message = platform::localizedString(
        ApplicationTable, QStringLiteral("LocMinimumSystemVersionAlertMessage"),
        QStringLiteral(
            "Framewright requires Max OS X Lion version 10.7.4 or later to run, you currently have version %@ "
            "installed. There are known bugs in the Mac OS X version that your are running that will cause "
            "problems with Framewright.\n\nChoose Software Update to quit Framewright and have Mac OS X check "
            "for the latest version available. Running the latest Mac OS X version is generally recommended by "
            "Apple as it improves stability and security of your computer. You can also choose to Continue, "
            "but this will malfunctions in Framewright.\n"));
    // The "%@" in the localised text is replaced with the version as "10.minor.bugFix", e.g.
    // "10.7.3".
    alert.setInformativeText(
        QString(message).replace(QStringLiteral("%@"), QStringLiteral("10.%1.%2").arg(minor).arg(bugFix)));
    alert.addButton(platform::localizedString(ApplicationTable,
                                              QStringLiteral("LocMinimumSystemVersionAlertSoftwareUpdate"),
                                              QStringLiteral("Software Update…")));
    alert.addButton(canContinue ? platform::localizedString(ApplicationTable,
                                                            QStringLiteral("LocMinimumSystemVersionAlertContinue"),
                                                            QStringLiteral("Continue Anyway"))
                                : classState().quitButton);
    const int answer = alert.runModal();
    if (answer == platform::Alert::FirstButtonReturn) {
        // The system's own updater is the distribution's business on Linux; the program ends.
        m_terminated = true;
        call(m_services.exitProcess, 1);
        return;
    }
    if (canContinue) {
        if (logs) {
            DXLog(QStringLiteral("User discarded Mac OS X warning on version 10.%ld.%ld"), long(minor), long(bugFix));
        }
        return;
    }
    if (logs) {
        DXLog(QStringLiteral("User running Mac OS X version 10.%ld.%ld. Quitting..."), long(minor), long(bugFix));
    }
    // Without the option to continue, the second button ends the program too.
    m_terminated = true;
    call(m_services.exitProcess, 1);
}
