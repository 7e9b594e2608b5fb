// Framewright's entry point: logging, the application object and its delegate, the main
// menu, and the event loop, inside which the delegate finishes launching.
#include "Alert.h"
#include "Application.h"
#include "Bundle.h"
#include "DXLog.h"
#include "DesktopSession.h"
#include "DocumentController.h"
#include "FWTAppDelegate.h"
#include "FWTApplication.h"
#include "FWTApplicationMenuWindow.h"
#include "FWTAssistantWiring.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSourcesInstaller.h"
#include "FWTCompositorInstaller.h"
#include "FWTControlsValueTransformers.h"
#include "FWTEffectsInstaller.h"
#include "FWTExchangeInstaller.h"
#include "FWTMovieDocument.h"
#include "FWTPlaybackInstaller.h"
#include "FWTPreferences.h"
#include "FWTRemoteCameraSourceInstaller.h"
#include "FWTSpeechRecognition.h"
#include "FWTTimelineParts.h"
#include "FWTViewPanelsInstaller.h"
#include "FWTWindowCaptureSourceController.h"
#include "Menu.h"
#include "MenuLoader.h"
#include "OCPDeviceManager.h"
#include "ScriptingService.h"
#include "StandardPaths.h"
#include "ToolboxVersion.h"
#include "UserDefaults.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

// The application's log domains, by the user-default key that sets each one's level.
const char* const LogDomainKeys[] = {"FWTLogDomainSources",   "FWTLogDomainLoading", "FWTLogDomainSaving",
                                     "FWTLogDomainCapturing", "FWTLogDomainUndo",    "FWTLogDomainPasteboard",
                                     "FWTLogDomainExport",    "FWTLogDomainMovie"};

void setupLogging() {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    for (unsigned long domain = 0; domain < std::size(LogDomainKeys); ++domain) {
        const QVariant level = defaults.objectForKey(QString::fromLatin1(LogDomainKeys[domain]));
        DXLogSetDomainLevel(domain, level.isValid() ? long(level.toLongLong()) : 1);
    }
    DXLogSetDomainLevel(127, 1);
    DXLogSetDefaultDestination();
    DXLogOpen(platform::StandardPaths::applicationSupportDirectory()
              + QStringLiteral("/Draxo/Framewright/Logs/Framewright.log"));
}

// The program's own calls of the areas above the shell.
void addProgramServices(FWTAppDelegateServices& services) {
    // The controls' transformers join the shell's.
    services.registerValueTransformers = [shell = services.registerValueTransformers] {
        FWTControlsValueTransformers::registerTransformers();
        shell();
    };
    services.enterMovies = [] { moviekit::registerToolboxVersion(); };
    services.startRemoteCameraDiscovery = [] {
        OCPDeviceManager* manager = OCPDeviceManager::sharedManager();
        if (!manager->isRunning()) {
            manager->start();
        }
    };
    services.openUntitledDocument = [] {
        platform::Error error;
        if (!platform::DocumentController::sharedDocumentController().openUntitledDocumentAndDisplay(true, &error)) {
            qWarning("No document window: %s", qPrintable(error.localizedDescription()));
            return false;
        }
        return true;
    };
    services.openDocumentFile = [](const QString& path) {
        platform::Error error;
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        if (!platform::DocumentController::sharedDocumentController().openDocumentWithContentsOfUrl(url, true,
                                                                                                    &error)) {
            platform::Alert::presentError(error, nullptr);
            return false;
        }
        return true;
    };
    services.requestTermination = [](QObject* sender) {
        platform::Application::sendAction(QStringLiteral("terminate:"), qApp, QVariant::fromValue(sender));
    };
}

// The edition this program runs as: the build's, or the store edition for the copy of the
// program built to test that edition's start-up.
FWTAppDelegate::Edition programEdition() {
#if defined(FW_PROGRAM_STORE_EDITION)
    return FWTAppDelegate::Edition::Store;
#else
    return FWTAppDelegate::builtEdition();
#endif
}

} // namespace

int main(int argc, char** argv) {
    // X11 (through XWayland on a Wayland desktop) so that the windows can be placed; without any
    // desktop the program says why and ends.
    if (!platform::capture::applyPlatformChoice()) {
        return 1;
    }
    FWTAssistantWiring::prepareEnvironment();
    if (qEnvironmentVariableIsSet("NSZombieEnabled")) {
        DXLog(QStringLiteral("*** NSZombieEnabled enabled! ***"));
    }
    FWTCompositorInstaller::install();
    FWTEffectsInstaller::install();
    FWTPlaybackInstaller::install();
    FWTViewPanelsInstaller::install();
    FWTWindowCaptureSourceController::install();
    FWTApplication app(argc, argv);
    FWTApplication::setOrganizationName("Draxo");
    FWTApplication::setApplicationName("Framewright");
    setupLogging();
    // A time lapse keeps the session awake through logind on the system bus.
    if (!QDBusConnection::systemBus().isConnected()) {
        DXLog(QStringLiteral("%s - Power management registration failed."), "main");
    }

    FWTAppDelegateServices services = FWTAppDelegateServices::standard();
    addProgramServices(services);
    FWTAssistantWiring::install(services);
    FWTPreferences::install(services, programEdition());
    FWTAppDelegate::initializeClass(services);

    platform::Error error;
    std::unique_ptr<platform::Menu> mainMenu = platform::MenuLoader::menuFromFile(
        platform::Bundle::mainBundle()->pathForResource(QStringLiteral("MainMenu"), QStringLiteral("plist")), &error);
    if (mainMenu) {
        platform::Application::setMainMenu(mainMenu.get());
    } else {
        qWarning("No main menu: %s", qPrintable(error.localizedDescription()));
    }

    FWTAppDelegate delegate(programEdition(), services);
    platform::Application::setDelegate(&delegate);
    QStringList files = app.arguments();
    files.removeFirst();
    delegate.setFilesToOpen(files);

    if (!platform::ScriptingService::shared().registerOnBus(QDBusConnection::sessionBus(), &error)) {
        qInfo("Scripting is not offered: %s", qPrintable(error.localizedDescription()));
    }
    // A capture session stops listening while it runs.
    FWTCaptureServices::shared().pauseListening = &FWTSpeechRecognition::pauseListening;
    FWTCaptureServices::shared().resumeListening = &FWTSpeechRecognition::resumeListening;
    // Frames handed to the graphics application go to the user's exchange folder.
    FWTMovieDocument::installExchangeFolder();
    FWTCaptureSourcesInstaller::install();
    FWTRemoteCameraSourceInstaller::install();
    FWTTimelineParts::installIntoDocumentWindow();
    FWTExchangeInstaller::install();
    FWTMovieDocument::registerDocumentType();

    FWTApplicationMenuWindow menuWindow;
    delegate.applicationWillFinishLaunching();
    QTimer::singleShot(0, &delegate, [&delegate, &menuWindow] {
        delegate.applicationDidFinishLaunching();
        menuWindow.update();
    });
    // A session manager ending the session asks like the Quit command does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&app] { app.terminate(QVariant()); });

    // FW_QUIT_AFTER_MS lets scripts and smoke tests start the program and see it quit through
    // the quit steps.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("FW_QUIT_AFTER_MS", &ok);
    if (ok) {
        QTimer::singleShot(quitAfter, &app, [&app] {
            // FW_SCREENSHOT: the document window as it looks now, menus included.
            const QString screenshot = qEnvironmentVariable("FW_SCREENSHOT");
            if (!screenshot.isEmpty()) {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window->inherits("FWTDocumentWindow") && window->isVisible()) {
                        window->grab().save(screenshot);
                        break;
                    }
                }
            }
            app.terminate(QVariant());
        });
    }
    const int result = app.exec();
    DXLogClose();
    return result;
}
