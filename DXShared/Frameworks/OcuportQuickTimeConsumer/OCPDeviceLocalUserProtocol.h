#pragma once

#include "OCPProtocolObject.h"

#include <QString>

class OCPDevice;

// Implemented by the document's source that claims a device. The link never asks for these.
class OCPDeviceLocalUserProtocol : public virtual OCPProtocolObject {
public:
    virtual QString deviceLocalUserDisplayName(OCPDevice* device) = 0;
    virtual QString deviceLocalUserStatus(OCPDevice* device) = 0;
};
