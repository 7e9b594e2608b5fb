#pragma once

#include "Error.h"
#include "OCPImage.h"
#include "OCPProtocolObject.h"

#include <QVariantMap>

class OCPDevice;

// Implemented by the object that asks a device for a capture. Called on the main thread.
class OCPDeviceCaptureProtocol : public virtual OCPProtocolObject {
public:
    // The captured picture with its description.
    virtual void deviceDidCaptureImage(OCPDevice* device, const OCPImage& image, const QVariantMap& description) = 0;
    // The capture failed or timed out (a link error).
    virtual void deviceCapturingImageDidFail(OCPDevice* device, const platform::Error& error) = 0;
};
