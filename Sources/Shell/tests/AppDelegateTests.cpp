// The application delegate's life cycle with every outside call recorded: the order of the
// launch steps, quit with still cameras that close late or never, the review prompt and
// its Feedback… buttons, the addresses opened from the online defaults, and the launch checks.
#include "Alert.h"
#include "Application.h"
#include "FWTAppDelegate.h"
#include "Gestalt.h"
#include "Menu.h"
#include "MenuItem.h"
#include "MenuLoader.h"
#include "NotificationCenter.h"
#include "OffscreenPlatform.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <memory>

using platform::UserDefaults;

namespace {

// A record of every call the delegate makes outside itself, in order.
struct Recorder {
    // Names of every outside call in order; tests compare them as whole lists or joined strings.
    QStringList steps;
    // The injected clock in milliseconds; it moves only when a test advances it.
    qint64 now = 0;
    int closingPassesLeft = 0; // still cameras report "closing" this many more times; -1: for ever
    // Returned by closeAllStillCameraSessions; the quit test expects the shutdown sheet only when
    // this is true.
    bool camerasReady = false;
    // Answered by isQuartzExtremeSupported; false leads to the no-support alert in the launch
    // checks.
    bool quartzExtreme = true;
    // Answered by lastSessionCrashed; true makes the launch reset the launch count.
    bool crashed = false;
    // Addresses handed to openUrl, in order.
    QList<QUrl> opened;
    // Statuses passed to exitProcess, which records them instead of ending the process.
    QList<int> exits;
    // Run inside requestTermination, so a test can answer a termination request synchronously.
    std::function<void()> onTerminationRequest;
};

// Records assistant loads, fed sessions and shows; loading always succeeds.
class FakeAssistantController : public FWTAssistantControllerInterface {
public:
    explicit FakeAssistantController(Recorder& r) : recorder(r) {}
    bool loadAssistantWithID(const QString& identifier) override {
        recorder.steps << QStringLiteral("loadAssistant ") + identifier;
        return true;
    }
    void feedSession(const QVariantMap& session) override {
        recorder.steps << QStringLiteral("feedSession ") + session.value(QStringLiteral("feedbackType")).toString();
    }
    void setBackgroundGradient(const QLinearGradient&) override {}
    // The delegate's crash-report flag is read at show time, which shows whether the flag was set
    // while the assistant was up.
    void showAssistant(const QVariant&) override {
        auto* delegate = qobject_cast<FWTAppDelegate*>(platform::Application::delegate());
        recorder.steps << QStringLiteral("showAssistant crash=%1")
                              .arg(delegate && delegate->showCrashReportFeedback().toBool() ? 1 : 0);
    }
    Recorder& recorder;
};

class FakeFeedbackController : public FWTAppStoreFeedbackControllerInterface {
public:
    explicit FakeFeedbackController(Recorder& r) : recorder(r) {}
    void setEnforce(bool) override { recorder.steps << QStringLiteral("enforce"); }
    void setEnforceCrashReport(bool) override { recorder.steps << QStringLiteral("enforceCrashReport"); }
    // The return value tells the delegate whether the review prompt appeared; the quit test sets
    // it through showsAtQuit.
    bool triggerFeedback(QObject*) override {
        recorder.steps << QStringLiteral("triggerFeedback");
        return showsAtQuit;
    }
    bool showsAtQuit = false;
    Recorder& recorder;
};

class FakeLaunchCounter : public FWTLaunchCounterInterface {
public:
    explicit FakeLaunchCounter(Recorder& r) : recorder(r) {}
    void resetLaunchCount() override { recorder.steps << QStringLiteral("resetLaunchCount"); }
    Recorder& recorder;
};

// Builds a complete service table in which each hook appends its name to the recorder. The
// review-prompt flag is read through the pointer when the feedback controller is made, so a test
// may set it after SetUp.
FWTAppDelegateServices recordingServices(Recorder& r, FakeLaunchCounter& counter, bool* feedbackShowsAtQuit) {
    FWTAppDelegateServices s;
    // Each step closure captures a pointer to a string literal, which lives for the whole run.
    auto step = [&r](const char* name) { return [&r, name] { r.steps << QString::fromLatin1(name); }; };
    s.suspendAppleEvents = step("suspendAppleEvents");
    s.registerPreferenceDefaults = step("registerPreferenceDefaults");
    s.registerDefaultShortcuts = step("registerDefaultShortcuts");
    s.registerValueTransformers = step("registerValueTransformers");
    s.isQuartzExtremeSupported = [&r] {
        r.steps << QStringLiteral("isQuartzExtremeSupported");
        return r.quartzExtreme;
    };
    s.configureCrashReporter = step("configureCrashReporter");
    s.lastSessionCrashed = [&r] {
        r.steps << QStringLiteral("lastSessionCrashed");
        return r.crashed;
    };
    // Hands out the fixture's counter, whose reset shows up as resetLaunchCount.
    s.launchCounter = [&counter] { return &counter; };
    s.cleanupExchangeFolder = step("cleanupExchangeFolder");
    s.setupSpeechRecognition = step("setupSpeechRecognition");
    s.toggleTrackingForUserDefaults = step("toggleTracking");
    s.trackEvent = [&r](const QString& category, const QString& label) {
        r.steps << category + QLatin1Char(' ') + label;
    };
    s.trackPageview = [&r](const QString& page) { r.steps << QStringLiteral("page ") + page; };
    s.installMenuKeyEquivalents = step("installMenuKeyEquivalents");
    s.validateQuickTimeComponents = [&r](const FWTAppDelegateServices::ComponentReport& report) {
        r.steps << QStringLiteral("validateQuickTimeComponents");
        // Reports at once, with no components listed; ComponentWarning replaces this hook to list
        // some.
        report(true, false, {});
    };
    s.enterMovies = step("enterMovies");
    s.makeAssistantController = [&r] { return std::make_unique<FakeAssistantController>(r); };
    s.makeFeedbackController = [&r, feedbackShowsAtQuit] {
        r.steps << QStringLiteral("makeFeedbackController");
        auto controller = std::make_unique<FakeFeedbackController>(r);
        controller->showsAtQuit = *feedbackShowsAtQuit;
        return controller;
    };
    s.startCrashReporter = step("startCrashReporter");
    // The updater fails to load with a message, so the download edition hides its update item, as
    // the menus test expects.
    s.loadSoftwareUpdater = [&r](QString* failure) {
        r.steps << QStringLiteral("loadSoftwareUpdater");
        *failure = QStringLiteral("none here");
        return false;
    };
    s.startRemoteCameraDiscovery = step("startRemoteCameraDiscovery");
    s.startStillCameraDiscovery = step("startStillCameraDiscovery");
    s.resumeAppleEvents = step("resumeAppleEvents");
    s.openUntitledDocument = [&r] {
        r.steps << QStringLiteral("openUntitledDocument");
        return true;
    };
    s.openDocumentFile = [&r](const QString& path) {
        r.steps << QStringLiteral("open ") + path;
        return true;
    };
    s.closeAllStillCameraSessions = [&r] {
        r.steps << QStringLiteral("closeAllStillCameraSessions");
        return r.camerasReady;
    };
    // With closingPassesLeft at 3 the answers are true, true, true, false, which is four looks, as
    // in the "closes late" case; at -1 the answer is always true.
    s.stillCameraSessionsClosing = [&r] {
        r.steps << QStringLiteral("stillCameraSessionsClosing");
        if (r.closingPassesLeft < 0) {
            return true;
        }
        return r.closingPassesLeft-- > 0;
    };
    // Invokes the test's hook, if any, before returning, so a retry happens inside the request.
    s.requestTermination = [&r](QObject*) {
        r.steps << QStringLiteral("requestTermination");
        if (r.onTerminationRequest) {
            r.onTerminationRequest();
        }
    };
    s.stopTracker = step("stopTracker");
    s.synchronizeDefaults = step("synchronizeDefaults");
    s.finishCrashReporter = step("finishCrashReporter");
    s.monotonicMilliseconds = [&r] { return r.now; };
    s.exitProcess = [&r](int status) { r.exits << status; };
    s.openUrl = [&r](const QUrl& url) {
        r.opened << url;
        return true;
    };
    // Only the FAQ key gives a web address. The feedback key gives a mailto address, which is
    // refused, and every other key gives an empty address.
    s.onlineAddress = [](const QString& key) {
        if (key == QStringLiteral("FaqURL")) {
            return QUrl(QStringLiteral("https://www.draxo.com/framewright/faq/"));
        }
        if (key == QStringLiteral("FeedbackURL")) {
            return QUrl(QStringLiteral("mailto:feedback@draxo.com"));
        }
        return QUrl();
    };
    // The version history value is a file address, so showReadMe must refuse it after appending
    // the version.
    s.onlineValue = [](const QString& key) {
        return key == QStringLiteral("VersionHistoryURL") ? QVariant(QStringLiteral("file:///etc/passwd?v="))
                                                          : QVariant();
    };
    s.onlineLocale = [] { return QStringLiteral("en_US"); };
    return s;
}

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Defaults and the delegate's class state are reset, so each test starts from a fresh
        // launch.
        UserDefaults::resetStandardUserDefaultsForTesting();
        FWTAppDelegate::resetClassForTesting();
        // Each alert is recorded as its message followed by its button titles in brackets, and is
        // answered with alertAnswer.
        platform::Alert::setResponder([this](platform::Alert& alert) {
            alerts << alert.messageText() + QStringLiteral(" [") + alert.buttonTitles().join(QLatin1Char('|'))
                          + QLatin1Char(']');
            return alertAnswer;
        });
        platform::Error error;
        // ASSERT inside SetUp stops the test when the menu description cannot be built.
        menu = platform::MenuLoader::menuFromPropertyList(mainMenuDescription(), &error);
        ASSERT_TRUE(menu) << error.localizedDescription().toStdString();
        platform::Application::setMainMenu(menu.get());
        // The services are rebuilt for every test and capture this fixture's members by reference.
        services = recordingServices(recorder, counter, &feedbackShowsAtQuit);
        // A movie toolbox as new as the launch check asks for (the shell does not load one).
        platform::Gestalt::registerSelector(platform::Gestalt::QuickTimeVersion, 0x07638000);
    }

    // The system-version selectors are registered only by LaunchChecks, but they are unregistered
    // here for every test together with the movie toolbox version.
    void TearDown() override {
        platform::Alert::setResponder({});
        // Clears the shared application state so the next test starts without this test's delegate
        // or menu.
        platform::Application::setDelegate(nullptr);
        platform::Application::setMainMenu(nullptr);
        platform::Gestalt::unregisterSelector(platform::Gestalt::SystemVersionMinor);
        platform::Gestalt::unregisterSelector(platform::Gestalt::SystemVersionBugFix);
        platform::Gestalt::unregisterSelector(platform::Gestalt::QuickTimeVersion);
        FWTAppDelegate::resetClassForTesting();
    }

    // Only the items with identifiers, and the Debug submenu's identifier, are looked up by the
    // menus test; the rest give the menu its shape.
    static QVariantMap mainMenuDescription() {
        auto item = [](const char* title, const char* action, const char* identifier = nullptr) {
            QVariantMap m{{QStringLiteral("Title"), QString::fromUtf8(title)},
                          {QStringLiteral("Action"), QString::fromLatin1(action)}};
            if (identifier) {
                m.insert(QStringLiteral("Identifier"), QString::fromLatin1(identifier));
            }
            return m;
        };
        QVariantMap separator{{QStringLiteral("Separator"), true},
                              {QStringLiteral("Identifier"), QStringLiteral("AppMenuFirstSeparator")}};
        QVariantMap app{{QStringLiteral("Title"), QStringLiteral("Framewright")},
                        {QStringLiteral("Items"),
                         QVariantList{item("About", "showAboutBox:"), separator,
                                      item("Check for Updates…", "checkForSoftwareUpdate:", "SoftwareUpdateItem")}}};
        QVariantMap debug{{QStringLiteral("Title"), QStringLiteral("Debug")},
                          {QStringLiteral("Identifier"), QStringLiteral("DebugMenu")},
                          {QStringLiteral("Items"), QVariantList{item("Open Log", "openApplicationLog:")}}};
        QVariantMap help{{QStringLiteral("Title"), QStringLiteral("Help")},
                         {QStringLiteral("Items"),
                          QVariantList{item("Get in Touch…", "showAppStoreGetInTouchAssitant:", "GetInTouchItem")}}};
        return {{QStringLiteral("Title"), QStringLiteral("Main Menu")},
                {QStringLiteral("Items"), QVariantList{app, debug, help}}};
    }

    // Class initialisation runs first, then the instance becomes the application delegate, and
    // only then do the two launch phases run, in order.
    std::unique_ptr<FWTAppDelegate> launch(FWTAppDelegate::Edition edition) {
        FWTAppDelegate::initializeClass(services);
        auto delegate = std::make_unique<FWTAppDelegate>(edition, services);
        platform::Application::setDelegate(delegate.get());
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    // Searches every item, submenus included, by object name; returns null when none matches.
    platform::MenuItem* item(const QString& identifier) const {
        for (platform::MenuItem* i : menu->allItems()) {
            if (i->objectName() == identifier) {
                return i;
            }
        }
        return nullptr;
    }

    Recorder recorder;
    FakeLaunchCounter counter{recorder};
    bool feedbackShowsAtQuit = false;
    FWTAppDelegateServices services;
    std::unique_ptr<platform::Menu> menu;
    QStringList alerts;
    // Unless a test changes it, every alert is answered with its second button.
    int alertAnswer = platform::Alert::SecondButtonReturn;
};

} // namespace

// The launch order of both editions, one table each; the steps the Part orders are the ones
// a later step may rely on (held requests released last, the assistant before the crash
// reporter and camera discovery).
TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder) {
    // Steps shared by both editions, which come before the edition-specific steps; comparing
    // joined strings shows the full order in a failure message.
    const QStringList common{"suspendAppleEvents",       "registerPreferenceDefaults",
                             "registerDefaultShortcuts", "registerValueTransformers",
                             "isQuartzExtremeSupported", "configureCrashReporter",
                             "lastSessionCrashed",       "cleanupExchangeFolder",
                             "setupSpeechRecognition",   "toggleTracking"};
    struct Case {
        FWTAppDelegate::Edition edition;
        QStringList rest;
    } cases[] = {
        {FWTAppDelegate::Edition::Store,
         {"ApplicationType AppStore", "installMenuKeyEquivalents", "validateQuickTimeComponents", "enterMovies",
          "loadAssistant com.draxo.FWTAppStoreWelcomeAssistant", "showAssistant crash=0", "startCrashReporter",
          "makeFeedbackController", "startRemoteCameraDiscovery", "startStillCameraDiscovery", "resumeAppleEvents",
          "openUntitledDocument"}},
        {FWTAppDelegate::Edition::Download,
         {"ApplicationType Download", "installMenuKeyEquivalents", "validateQuickTimeComponents", "enterMovies",
          "startCrashReporter", "loadSoftwareUpdater", "startRemoteCameraDiscovery", "startStillCameraDiscovery",
          "resumeAppleEvents", "openUntitledDocument"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition == FWTAppDelegate::Edition::Store ? "store" : "download");
        recorder.steps.clear();
        UserDefaults::resetStandardUserDefaultsForTesting();
        // Removing the shown flag makes the store launch show the welcome assistant.
        UserDefaults::standardUserDefaults().removeObjectForKey(FWTAppDelegate::AppStoreWelcomeWasShownKey);
        UserDefaults::standardUserDefaults().setBool(true, FWTAppDelegate::ShouldOpenUntitledFileKey);
        FWTAppDelegate::resetClassForTesting();
        auto delegate = launch(c.edition);
        EXPECT_EQ(recorder.steps.join(QStringLiteral(", ")).toStdString(),
                  (common + c.rest).join(QStringLiteral(", ")).toStdString());
        EXPECT_FALSE(delegate->isStarting());
    }
    // The welcome assistant shows once: the second store launch goes straight on.
    for (int launchNumber = 1; launchNumber <= 2; ++launchNumber) {
        // Defaults are not reset in this loop, so the shown flag written by the first launch is
        // still set for the second.
        recorder.steps.clear();
        FWTAppDelegate::resetClassForTesting();
        auto store = launch(FWTAppDelegate::Edition::Store);
        EXPECT_EQ(recorder.steps.contains(QStringLiteral("showAssistant crash=0")), launchNumber == 1);
    }
}

TEST_F(AppDelegateTest, FilesNamedAtLaunchOpenInsteadOfAnUntitledDocument) {
    UserDefaults::standardUserDefaults().setBool(true, FWTAppDelegate::ShouldOpenUntitledFileKey);
    FWTAppDelegate::initializeClass(services);
    FWTAppDelegate delegate(FWTAppDelegate::Edition::Download, services);
    // The files are set before the launch finishes, so they replace the untitled document even
    // though the default asks for one.
    delegate.setFilesToOpen({QStringLiteral("/a.mov"), QStringLiteral("/b.mov")});
    delegate.applicationDidFinishLaunching();
    // The files open after held events are resumed, in the order given, and no untitled document
    // opens.
    const QStringList tail = recorder.steps.mid(recorder.steps.indexOf(QStringLiteral("resumeAppleEvents")));
    EXPECT_EQ(tail.join(QLatin1Char(',')), QStringLiteral("resumeAppleEvents,open /a.mov,open /b.mov"));
}

TEST_F(AppDelegateTest, WithoutTheUntitledDefaultLaunchEndsWithoutADocument) {
    UserDefaults::standardUserDefaults().setBool(false, FWTAppDelegate::ShouldOpenUntitledFileKey);
    auto delegate = launch(FWTAppDelegate::Edition::Download);
    // The launch ends on resumeAppleEvents, so no untitled document was opened.
    EXPECT_EQ(recorder.steps.last(), QStringLiteral("resumeAppleEvents"));
}

TEST_F(AppDelegateTest, ALaunchAfterACrashClearsTheLaunchHistoryBeforeWillFinish) {
    recorder.crashed = true;
    auto delegate = launch(FWTAppDelegate::Edition::Download);
    // The reset must come before the exchange-folder clean-up in the recorded order.
    const int reset = recorder.steps.indexOf(QStringLiteral("resetLaunchCount"));
    ASSERT_GE(reset, 0);
    EXPECT_LT(reset, recorder.steps.indexOf(QStringLiteral("cleanupExchangeFolder")));
}

TEST_F(AppDelegateTest, MenusFollowTheEditionAndTheDebugDefault) {
    struct Case {
        FWTAppDelegate::Edition edition;
        bool showDebug;
        bool updateVisible, separatorVisible, getInTouchVisible, debugPresent;
    } cases[] = {
        {FWTAppDelegate::Edition::Store, false, false, false, true, false},
        // The download edition's updater does not load here: its item goes too.
        {FWTAppDelegate::Edition::Download, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        // The fixture is set up and torn down by hand for each case, so each case gets a fresh
        // menu and fresh defaults.
        SetUp();
        // The debug default is written before the launch, because the launch reads it.
        UserDefaults::standardUserDefaults().setBool(c.showDebug, FWTAppDelegate::ShowDebugMenuKey);
        auto delegate = launch(c.edition);
        EXPECT_EQ(item(QStringLiteral("SoftwareUpdateItem"))->isVisible(), c.updateVisible);
        EXPECT_EQ(item(QStringLiteral("AppMenuFirstSeparator"))->isVisible(), c.separatorVisible);
        EXPECT_EQ(item(QStringLiteral("GetInTouchItem"))->isVisible(), c.getInTouchVisible);
        bool debug = false;
        // The Debug menu is judged by whether it is still among the top-level submenus, not by its
        // visibility.
        for (platform::MenuItem* top : menu->items()) {
            debug = debug || (top->submenu() && top->submenu()->objectName() == QStringLiteral("DebugMenu"));
        }
        EXPECT_EQ(debug, c.debugPresent);
        TearDown();
    }
}

// Quit: the cameras are asked once; a late one is waited for on a timer with the shutdown
// sheet up; one that never closes is given up on after the bound, and the quit goes through.
TEST_F(AppDelegateTest, QuitWaitsForStillCamerasWithABound) {
    struct Case {
        const char* name;
        bool ready;
        int closingPasses; // -1: never closes
        // expectedLooks is the number of times stillCameraSessionsClosing is asked.
        int expectedLooks;
    } cases[] = {
        {"no camera", false, 0, 0},
        {"closes late", true, 3, 4},
        {"never closes", true, -1, int(FWTAppDelegate::ShutdownGiveUpMilliseconds / 1000)},
    };
    // For "never closes", each retry advances the clock by 1000 ms, so the give-up bound divided
    // by 1000 gives the number of looks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = Recorder();
        recorder.camerasReady = c.ready;
        recorder.closingPassesLeft = c.closingPasses;
        FWTAppDelegate delegate(FWTAppDelegate::Edition::Download, services);
        // A zero delay lets each retry timer fire on the next processEvents turn.
        delegate.setShutdownRetryMilliseconds(0);
        FWTAppDelegate::TerminateReply last = delegate.applicationShouldTerminate();
        bool sheetShown = delegate.shutdownProgress() != nullptr;
        // Each retry is a new termination request a second later on the injected clock.
        recorder.onTerminationRequest = [&] {
            // Each retry advances the injected clock by one second.
            recorder.now += 1000;
            last = delegate.applicationShouldTerminate();
            sheetShown = sheetShown || delegate.shutdownProgress();
        };
        // At most 100 event-loop turns are run while the answer is Cancel, so a case that never
        // ends cannot loop for ever.
        for (int turn = 0; turn < 100 && last == FWTAppDelegate::TerminateCancel; ++turn) {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(last, FWTAppDelegate::TerminateNow);
        EXPECT_TRUE(delegate.isStopping());
        // The cameras are asked to close only once, however many retries follow.
        EXPECT_EQ(recorder.steps.count(QStringLiteral("closeAllStillCameraSessions")), 1);
        EXPECT_EQ(recorder.steps.count(QStringLiteral("stillCameraSessionsClosing")), c.expectedLooks);
        EXPECT_EQ(sheetShown, c.ready);
        // The shutdown sheet is gone once the quit goes through.
        EXPECT_EQ(delegate.shutdownProgress(), nullptr);
    }
}

TEST_F(AppDelegateTest, WillTerminateStopsTrackingSavesAndEndsTheCrashMarker) {
    FWTAppDelegate delegate(FWTAppDelegate::Edition::Download, services);
    recorder.steps.clear();
    delegate.applicationWillTerminate();
    // The exact order is checked: tracking stops, defaults are saved, and the crash reporter
    // finishes last.
    EXPECT_EQ(recorder.steps, (QStringList{"stopTracker", "synchronizeDefaults", "finishCrashReporter"}));
}

// The review prompt shows once at a quit request and cancels it; the next request skips it.
TEST_F(AppDelegateTest, TheReviewPromptCancelsOneQuit) {
    feedbackShowsAtQuit = true;
    // With the welcome already shown, the store launch goes straight on and makes the feedback
    // controller.
    UserDefaults::standardUserDefaults().setBool(true, FWTAppDelegate::AppStoreWelcomeWasShownKey);
    auto delegate = launch(FWTAppDelegate::Edition::Store);
    EXPECT_EQ(delegate->applicationShouldTerminate(), FWTAppDelegate::TerminateCancel);
    // The cancelled request sets this flag, which lets the next request through.
    EXPECT_TRUE(delegate->shouldTerminateAfterAppStoreFeedback());
    recorder.steps.clear();
    EXPECT_EQ(delegate->applicationShouldTerminate(), FWTAppDelegate::TerminateNow);
    // The second request does not trigger the prompt again.
    EXPECT_FALSE(recorder.steps.contains(QStringLiteral("triggerFeedback")));
}

// The review prompt's Feedback… buttons reach the feedback assistant, the crash variant in
// crash-report mode (which the feedback pane reads through showCrashReportFeedback).
TEST_F(AppDelegateTest, ReviewPromptFeedbackButtonsOpenTheFeedbackAssistant) {
    FWTAppDelegate delegate(FWTAppDelegate::Edition::Store, services);
    // Registered as the application delegate so the fake assistant can read
    // showCrashReportFeedback.
    platform::Application::setDelegate(&delegate);
    struct Case {
        QString notification;
        QString shown;
    } cases[] = {
        {FWTAppDelegate::ShowFeedbackAssistantNotification, "showAssistant crash=0"},
        {FWTAppDelegate::ShowFeedbackAssistantCrashReportNotification, "showAssistant crash=1"},
    };
    for (const Case& c : cases) {
        recorder.steps.clear();
        platform::NotificationCenter::defaultCenter().postNotificationName(c.notification);
        // Delivery is awaited by processing events before the steps are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.steps, (QStringList{"loadAssistant com.draxo.fwtFeedbackAssistant", c.shown}));
        // After the assistant shows, the crash flag is back to false, even in the crash variant.
        EXPECT_FALSE(delegate.showCrashReportFeedback().toBool());
    }
    recorder.steps.clear();
    // The issue report feeds its session type after loading and before showing.
    delegate.showIssueReportAssistant(QVariant());
    EXPECT_EQ(recorder.steps, (QStringList{"loadAssistant com.draxo.fwtFeedbackAssistant",
                                           "feedSession com.draxo.Feedback.IssueReport", "showAssistant crash=0"}));
}

// Addresses from the online defaults (fetched over plain http) open only when they are web
// addresses.
TEST_F(AppDelegateTest, OnlyWebAddressesOpenFromTheOnlineDefaults) {
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://www.draxo.com/faq/", true}, {"http://www.draxo.com/", true},      {"HTTPS://www.draxo.com/", true},
        {"file:///etc/passwd", false},        {"mailto:feedback@draxo.com", false}, {"javascript:alert(1)", false},
        {"smb://host/share", false},          {"https:///nohost", false},           {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FWTAppDelegate::isOpenableOnlineAddress(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
    }
    FWTAppDelegate delegate(FWTAppDelegate::Edition::Download, services);
    // Only the FAQ address opens. The refused read-me address is not opened, yet its page view is
    // still tracked.
    delegate.openFAQ(QVariant());
    delegate.showReadMe(QVariant()); // a file address with the version appended: refused
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.draxo.com/framewright/faq/"))});
    EXPECT_TRUE(recorder.steps.contains(QStringLiteral("page VersionHistory")));
}

// The launch checks with injected versions and answers.
TEST_F(AppDelegateTest, LaunchChecks) {
    using platform::Gestalt;
    struct Case {
        const char* name;
        bool quartzExtreme;
        int32_t quickTime, minor, bugFix;
        int answer;
        int terminations;
        QList<int> exits;
        // terminations counts termination requests, exits holds exit statuses, and alertCount
        // counts alerts shown during the launch.
        int alertCount;
    } cases[] = {
        {"all fine", true, 0x07638000, 9, 5, platform::Alert::FirstButtonReturn, 0, {}, 0},
        {"QuickTime 7.6.3 passes", true, 0x07630000, 8, 0, platform::Alert::FirstButtonReturn, 0, {}, 0},
        {"QuickTime 7.6.2", true, 0x07620000, 9, 5, platform::Alert::FirstButtonReturn, 1, {}, 1},
        {"no Quartz Extreme, quit", false, 0x07638000, 9, 5, platform::Alert::FirstButtonReturn, 1, {}, 1},
        {"no Quartz Extreme, let me try", false, 0x07638000, 9, 5, platform::Alert::SecondButtonReturn, 0, {}, 1},
        {"10.7.3 continue", true, 0x07638000, 7, 3, platform::Alert::SecondButtonReturn, 0, {}, 1},
        {"10.7.3 update", true, 0x07638000, 7, 3, platform::Alert::FirstButtonReturn, 0, {1}, 1},
        {"10.6.8 quit", true, 0x07638000, 6, 8, platform::Alert::SecondButtonReturn, 0, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FWTAppDelegate::resetClassForTesting();
        recorder = Recorder();
        recorder.quartzExtreme = c.quartzExtreme;
        alerts.clear();
        alertAnswer = c.answer;
        Gestalt::registerSelector(Gestalt::QuickTimeVersion, c.quickTime);
        Gestalt::registerSelector(Gestalt::SystemVersionMinor, c.minor);
        Gestalt::registerSelector(Gestalt::SystemVersionBugFix, c.bugFix);
        // As the case names show, an exit ends the launch before held events are resumed, and a
        // refused toolbox or display check requests termination instead.
        auto delegate = launch(FWTAppDelegate::Edition::Download);
        EXPECT_EQ(recorder.steps.count(QStringLiteral("requestTermination")), c.terminations);
        EXPECT_EQ(recorder.exits, c.exits);
        EXPECT_EQ(alerts.size(), c.alertCount) << alerts.join(QLatin1Char('\n')).toStdString();
        // The delegate keeps whatever the support check answered, whatever the user chose.
        EXPECT_EQ(delegate->hasQuartzExtremeSupport(), c.quartzExtreme);
        // An ended process delivers nothing held and opens nothing.
        EXPECT_EQ(recorder.steps.contains(QStringLiteral("resumeAppleEvents")), c.exits.isEmpty());
        // Once per process.
        alerts.clear();
        // The checks run once per process, so a second call shows no alert.
        delegate->checkEnvironmentAndWarnUser();
        EXPECT_TRUE(alerts.isEmpty());
    }
}

// The component warning lists one file per line after a blank line, shows only while the
// default allows it, and switches itself on again when the validator says so.
TEST_F(AppDelegateTest, ComponentWarning) {
    // Two local component files; the warning lists only their file names.
    const QList<QUrl> components{QUrl::fromLocalFile(QStringLiteral("/opt/codecs/Bad.component")),
                                 QUrl::fromLocalFile(QStringLiteral("/opt/codecs/Worse.component"))};
    services.validateQuickTimeComponents = [&](const FWTAppDelegateServices::ComponentReport& report) {
        report(false, true, components);
    };
    QString informative;
    platform::Alert::setResponder([&](platform::Alert& alert) {
        informative = alert.informativeText();
        return platform::Alert::FirstButtonReturn;
    });
    FWTAppDelegate delegate(FWTAppDelegate::Edition::Download, services);
    delegate.enterQuickTime();
    // With a true second report argument, the warning default is switched back on.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(FWTAppDelegate::ShowQuickTimeWarningKey));
    EXPECT_TRUE(informative.endsWith(QStringLiteral("properly.\n\nBad.component\nWorse.component\n")))
        << informative.toStdString();

    informative.clear();
    // Suppressing the warning and then getting a false second argument means the next validation
    // shows no alert.
    delegate.supressQuickTimeComponentWarningAtStartup();
    services.validateQuickTimeComponents = [&](const FWTAppDelegateServices::ComponentReport& report) {
        report(false, false, components);
    };
    FWTAppDelegate quiet(FWTAppDelegate::Edition::Download, services);
    quiet.enterQuickTime();
    EXPECT_TRUE(informative.isEmpty());
}

TEST_F(AppDelegateTest, RelaunchCommandsSetTheirDefaultOnlyFromMenuItems) {
    // Each relaunch is recorded and reports success.
    services.relaunch = [&] {
        recorder.steps << QStringLiteral("relaunch");
        return true;
    };
    FWTAppDelegate delegate(FWTAppDelegate::Edition::Download, services);
    recorder.steps.clear();
    platform::MenuItem threaded(QStringLiteral("Threaded"), QStringLiteral("relaunchUsingSGType:"));
    // A menu item sender with a tag; the relaunch sets the threaded default from it.
    threaded.setTag(9101);
    delegate.relaunchUsingSGType(&threaded);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(FWTAppDelegate::SGIsThreadedKey));
    // The relaunch comes first, then the termination request.
    EXPECT_EQ(recorder.steps, (QStringList{"relaunch", "requestTermination"}));
    recorder.steps.clear();
    QObject notAMenuItem;
    // A sender that is not a menu item sets no default and makes no outside call.
    delegate.relaunchUsingVideoCaptureType(&notAMenuItem);
    EXPECT_TRUE(recorder.steps.isEmpty());
}
