#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// Builders of data phases sent to the camera.
class DXPTPDataContainer {
public:
    DXPTPDataContainer() = delete;

    // Canon's extended property setting: uint32 total size (4 + 8 n), then n pairs of uint32
    // key and value. Null when the two lists differ in length.
    static QByteArray payloadForUInt32Keys(const QList<uint32_t>& keys, const QList<uint32_t>& values);

    // The two bytes of a uint16 property value.
    static QByteArray payloadForSetDevicePropertyWithValue(uint16_t value);
};
