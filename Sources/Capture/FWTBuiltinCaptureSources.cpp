// The capture-source classes built into the program. A class is offered in every document
// window once it is listed here (or registered by its own part of the program before the
// first window opens).
#include "FWTCaptureSourceRegistry.h"
#include "FWTNoneCaptureSource.h"

void FWTRegisterBuiltinCaptureSources(FWTCaptureSourceRegistry& registry) {
    FWTNoneCaptureSource::registerSourceClass(registry);
}
