/*
 * Holds a capture request with non-owning references to the asking object and to the device.
 * Failure is reported only while the capture object can still be reached, and the device argument
 * is null once the device has been released.
 */
#include "OCPPendingCaptureRequest.h"

OCPPendingCaptureRequest::OCPPendingCaptureRequest(OCPDeviceCaptureProtocol* captureObject,
                                                   const std::shared_ptr<OCPDevice>& device,
                                                   const QString& referenceIdentifier)
    : m_captureObject(captureObject), m_device(device) {
    setReferenceIdentifier(referenceIdentifier);
}

void OCPPendingCaptureRequest::invalideWithError(const platform::Error& error) {
    if (OCPDeviceCaptureProtocol* target = m_captureObject.get()) {
        target->deviceCapturingImageDidFail(m_device.lock().get(), error);
    }
}
