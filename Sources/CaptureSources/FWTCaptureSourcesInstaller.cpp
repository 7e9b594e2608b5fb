#include "FWTCaptureSourcesInstaller.h"

#include "FWTCaptureSourceRegistry.h"
#include "FWTVideoCaptureSource.h"

#include "UserDefaults.h"
#include "VideoDeviceCatalog.h"

void FWTCaptureSourcesInstaller::install()
{
    FWTCaptureSourceRegistry& registry = FWTCaptureSourceRegistry::shared();
    FWTVideoCaptureSource::registerSourceClass(registry);
    if (platform::UserDefaults::standardUserDefaults().boolForKey(FWTDebugTestVideoDeviceKey))
        platform::capture::VideoDeviceCatalog::shared().addTestDevice(
            platform::capture::VideoDeviceCatalog::standardTestDevice());
}
