#pragma once

#include "DXPTPSequence.h"

// Reads one device property's raw value with GetDevicePropValue, and decodes values.
class DXPTPSequenceGetPropData : public DXPTPSequence {
public:
    using DXPTPSequence::executeWithDevice;
    // The raw value, null when the camera refused or did not answer.
    QByteArray executeWithDevice(platform::PtpTransport* device, uint16_t propertyCode, platform::Error* error);

    // Value decoders; data shorter than the value's width gives 0.
    static uint8_t uint8FromPropData(const QByteArray& data);
    static uint16_t uint16FromPropData(const QByteArray& data);
    static int16_t int16FromPropData(const QByteArray& data);
    static QString stringFromUint8PropData(const QByteArray& data);
    static QString stringFromUint16PropData(const QByteArray& data);
};
