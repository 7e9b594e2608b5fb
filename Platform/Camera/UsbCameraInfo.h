#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// Where a still camera sits on the USB bus and how its PTP interface (still-image class
// 06/01/01) is reached.
struct UsbCameraInfo {
    uint8_t busNumber = 0;
    uint8_t deviceAddress = 0;
    uint16_t vendorID = 0;
    uint16_t productID = 0;
    uint8_t interfaceNumber = 0;
    uint8_t alternateSetting = 0;
    uint8_t bulkIn = 0;
    uint8_t bulkOut = 0;
    uint8_t interruptIn = 0; // 0 when the camera has no event endpoint
    uint16_t bulkMaxPacketSize = 512;

    QString description() const {
        return QStringLiteral("USB camera %1:%2 at bus %3 address %4")
            .arg(vendorID, 4, 16, QChar('0'))
            .arg(productID, 4, 16, QChar('0'))
            .arg(busNumber)
            .arg(deviceAddress);
    }
    bool sameDevice(const UsbCameraInfo& other) const {
        return busNumber == other.busNumber && deviceAddress == other.deviceAddress;
    }
};

} // namespace platform
