#pragma once

#include "OCPAbstractPendingRequest.h"
#include "OCPDeviceCaptureProtocol.h"

#include <memory>

class OCPDevice;

// A capture asked of a device by a capture object (neither is owned).
class OCPPendingCaptureRequest : public OCPAbstractPendingRequest {
public:
    OCPPendingCaptureRequest(OCPDeviceCaptureProtocol* captureObject, const std::shared_ptr<OCPDevice>& device,
                             const QString& referenceIdentifier);

    std::shared_ptr<OCPDevice> device() const { return m_device.lock(); }
    OCPDeviceCaptureProtocol* captureObject() const { return m_captureObject.get(); }

    // Tells the capture object that its capture failed.
    void invalideWithError(const platform::Error& error) override;

private:
    OCPWeakReference<OCPDeviceCaptureProtocol> m_captureObject;
    std::weak_ptr<OCPDevice> m_device;
};
