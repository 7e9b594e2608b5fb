/*
 * Reads property 0x5001 and returns its first byte as an int; an empty value, which the base gives
 * on any failure, becomes an empty Result.
 */
#include "DXPTPSequenceGetPropBatteryLevel.h"

DXPTPSequence::Result DXPTPSequenceGetPropBatteryLevel::executeWithDevice(platform::PtpTransport* device,
                                                                          platform::Error* error) {
    const QByteArray value = DXPTPSequenceGetPropData::executeWithDevice(device, uint16_t(0x5001), error);
    if (value.isEmpty()) {
        return Result();
    }
    return Result(int(uint8FromPropData(value)));
}
