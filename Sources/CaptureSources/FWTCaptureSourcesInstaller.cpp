#include "FWTCaptureSourcesInstaller.h"

#include "FWTCaptureSourceRegistry.h"
#include "FWTDocumentWindowParts.h"
#include "FWTSidebarContinuousRecordingController.h"
#include "FWTVideoCaptureSource.h"

#include "UserDefaults.h"
#include "VideoDeviceCatalog.h"

void FWTCaptureSourcesInstaller::install()
{
    FWTCaptureSourceRegistry& registry = FWTCaptureSourceRegistry::shared();
    FWTVideoCaptureSource::registerSourceClass(registry);
    FWTDocumentWindowParts::shared().continuousRecordingController = [](FWTMovieDocumentWindowController* windowController,
                                                                         QWidget* view) {
        return std::unique_ptr<FWTSidebarContinuousRecordingControllerInterface>(
            FWTViewController::makeViewController<FWTSidebarContinuousRecordingController>(windowController, view));
    };
    if (platform::UserDefaults::standardUserDefaults().boolForKey(FWTDebugTestVideoDeviceKey))
        platform::capture::VideoDeviceCatalog::shared().addTestDevice(
            platform::capture::VideoDeviceCatalog::standardTestDevice());
}
