#pragma once

#include "Error.h"

#include <memory>

class OCPDevice;

// The device manager's side of a device: told about the start and end of connections, on
// the device's socket delegate queue.
class OCPDeviceDelegate {
public:
    virtual ~OCPDeviceDelegate();
    virtual void deviceConnectionEstablished(const std::shared_ptr<OCPDevice>& device) = 0;
    // A null error for a clean close.
    virtual void deviceConnectionDidClose(const std::shared_ptr<OCPDevice>& device, const platform::Error& error) = 0;
};
