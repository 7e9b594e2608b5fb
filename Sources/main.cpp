// Framewright's entry point: the application object, the start-up registrations, the main
// menu and an untitled document. (The application delegate takes over the launch sequence
// as it lands.)
#include "Application.h"
#include "Bundle.h"
#include "DXAppleEventManager.h"
#include "DocumentController.h"
#include "FWTApplication.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSourcesInstaller.h"
#include "FWTCompositorInstaller.h"
#include "FWTControlsValueTransformers.h"
#include "FWTExchangeInstaller.h"
#include "FWTPlaybackInstaller.h"
#include "FWTWindowCaptureSourceController.h"
#include "FWTMovieDocument.h"
#include "FWTSpeechRecognition.h"
#include "FWTTimelineParts.h"
#include "FWTUserDefaultsController.h"
#include "FWTValueTransformerRegestry.h"
#include "Menu.h"
#include "MenuLoader.h"
#include "ScriptingService.h"
#include "ShortcutPresets.h"

#include <QDBusConnection>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
    FWTCompositorInstaller::install();
    FWTPlaybackInstaller::install();
    FWTWindowCaptureSourceController::install();
    FWTApplication app(argc, argv);
    FWTApplication::setOrganizationName("Draxo");
    FWTApplication::setApplicationName("Framewright");

    // Requests that arrive while launching wait until the application is ready for them.
    DXAppleEventManager::sharedAppleEventManager().suspend();
    FWTUserDefaultsController::registerPreferenceDefaults();
    ShortcutPresets::registerDefaultShortcuts();
    FWTControlsValueTransformers::registerTransformers();
    FWTValueTransformerRegestry::FWTRegsiterValueTransformer();
    FWTUserDefaultsController::cleanupExchangeFolder();
    // Spoken commands listen from the start when the user turned them on.
    FWTSpeechRecognition::setupSpeechRecognition();
    // A capture session stops listening while it runs.
    FWTCaptureServices::shared().pauseListening = &FWTSpeechRecognition::pauseListening;
    FWTCaptureServices::shared().resumeListening = &FWTSpeechRecognition::resumeListening;
    // Frames handed to the graphics application go to the user's exchange folder.
    FWTMovieDocument::installExchangeFolder();
    FWTCaptureSourcesInstaller::install();

    platform::Error error;
    if (!platform::ScriptingService::shared().registerOnBus(QDBusConnection::sessionBus(), &error)) {
        qInfo("Scripting is not offered: %s", qPrintable(error.localizedDescription()));
    }

    std::unique_ptr<platform::Menu> mainMenu = platform::MenuLoader::menuFromFile(
        platform::Bundle::mainBundle()->pathForResource(QStringLiteral("MainMenu"), QStringLiteral("plist")), &error);
    if (mainMenu) {
        platform::Application::setMainMenu(mainMenu.get());
        ShortcutPresets::installMenuKeyEquivalents();
    }

    // Projects are movie documents; the program starts with a new one.
    FWTTimelineParts::installIntoDocumentWindow();
    FWTExchangeInstaller::install();
    FWTMovieDocument::registerDocumentType();
    if (!platform::DocumentController::sharedDocumentController().openUntitledDocumentAndDisplay(true, &error)) {
        qWarning("No document window: %s", qPrintable(error.localizedDescription()));
    }
    DXAppleEventManager::sharedAppleEventManager().resume();

    // FW_QUIT_AFTER_MS lets scripts and smoke tests start the program and see it close cleanly.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("FW_QUIT_AFTER_MS", &ok);
    if (ok) {
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    }
    return app.exec();
}
