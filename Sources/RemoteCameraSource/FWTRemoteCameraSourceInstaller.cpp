/*
 * Registers the remote-camera source class with the shared capture-source registry.
 */
#include "FWTRemoteCameraSourceInstaller.h"

#include "FWTCaptureSourceRegistry.h"
#include "FWTOCPCaptureSource.h"

void FWTRemoteCameraSourceInstaller::install() {
    FWTOCPCaptureSource::registerSourceClass(FWTCaptureSourceRegistry::shared());
}
