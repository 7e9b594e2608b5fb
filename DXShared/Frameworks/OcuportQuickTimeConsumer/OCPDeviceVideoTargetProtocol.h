#pragma once

#include "OCPImage.h"
#include "OCPProtocolObject.h"

#include <QSizeF>
#include <QVariantMap>

class OCPDevice;

// Implemented by the receiver of a device's preview pictures. Pictures come on the main
// thread; deviceDesiredOutputSize may be asked from the link's own threads.
class OCPDeviceVideoTargetProtocol : public virtual OCPProtocolObject {
public:
    virtual void deviceDidOutputImage(OCPDevice* device, const OCPImage& image, const QVariantMap& description) = 0;
    // The size in pixels pictures should have; an empty size means "not ready".
    virtual QSizeF deviceDesiredOutputSize(OCPDevice* device) = 0;
    // True to reconnect once after the camera closed the connection cleanly.
    virtual bool deviceShouldReconnectOnDisconnect(OCPDevice* device) = 0;

    // A picture the camera captured on its own command.
    virtual void deviceDidTriggerCaptureImage(OCPDevice*, const OCPImage&, const QVariantMap&) {}
    virtual void deviceDidReceiveNewRawFrame(OCPDevice*, const QByteArray&, const QVariantMap&) {}
};
