/*
 * Wires the device-based capture sources into the program at start-up. install() registers the
 * video and screen source classes with the shared registry. It also installs factories for each
 * source's settings panel and options view, and for the sidebar's continuous-recording controller.
 * The test video device is added to the shared device catalog only when the user default is on.
 * setOffersTestVideoDevice stores that default and adds or removes the device at once, so no
 * restart is needed.
 */
#include "FWTCaptureSourcesInstaller.h"

#include "FWTCaptureSourceRegistry.h"
#include "FWTCaptureSourceSettingsWindowController.h"
#include "FWTDocumentWindowParts.h"
#include "FWTScreenCaptureSource.h"
#include "FWTSidebarContinuousRecordingController.h"
#include "FWTSourceOptionsViewController.h"
#include "FWTVideoCaptureSource.h"

#include "UserDefaults.h"
#include "VideoDeviceCatalog.h"

void FWTCaptureSourcesInstaller::install() {
    FWTCaptureSourceRegistry& registry = FWTCaptureSourceRegistry::shared();
    FWTVideoCaptureSource::registerSourceClass(registry);
    FWTScreenCaptureSource::registerSourceClass(registry);
    // The first factory yields a settings window controller, or null for a null source; the second
    // makes the default options view.
    FWTCaptureSource::setPanelFactories(
        [](FWTCaptureSource* source) -> std::unique_ptr<FWTCaptureSourcePanel> {
            return FWTCaptureSourceSettingsWindowController::create(source);
        },
        &FWTDefaultSourceOptionsViewController::create);
    // Wraps the view controller in a unique_ptr of the sidebar interface type, so the document
    // window owns it.
    FWTDocumentWindowParts::shared().continuousRecordingController =
        [](FWTMovieDocumentWindowController* windowController, QWidget* view) {
            return std::unique_ptr<FWTSidebarContinuousRecordingControllerInterface>(
                FWTViewController::makeViewController<FWTSidebarContinuousRecordingController>(windowController, view));
        };
    // Reads the stored default, so a setting saved in an earlier run takes effect here.
    if (offersTestVideoDevice())
        platform::capture::VideoDeviceCatalog::shared().addTestDevice(
            platform::capture::VideoDeviceCatalog::standardTestDevice());
}

bool FWTCaptureSourcesInstaller::offersTestVideoDevice() {
    return platform::UserDefaults::standardUserDefaults().boolForKey(FWTDebugTestVideoDeviceKey);
}

void FWTCaptureSourcesInstaller::setOffersTestVideoDevice(bool offer) {
    // The default is written before the catalog changes, so a later install() agrees with what the
    // catalog shows now.
    platform::UserDefaults::standardUserDefaults().setBool(offer, FWTDebugTestVideoDeviceKey);
    auto& catalog = platform::capture::VideoDeviceCatalog::shared();
    const platform::capture::VideoDeviceInfo device = platform::capture::VideoDeviceCatalog::standardTestDevice();
    if (offer)
        catalog.addTestDevice(device);
    else
        catalog.removeTestDevice(device.name);
}
