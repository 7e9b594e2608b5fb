#include "DXPTPSequenceNikonIsAFDriveEnabled.h"

#include "DXPTPSequenceGetPropData.h"

DXPTPSequence::Result DXPTPSequenceNikonIsAFDriveEnabled::executeWithDevice(platform::PtpTransport* device,
                                                                            platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    if (!waitUntilDeviceIsReady(device, error)) {
        return Result();
    }
    // A failed read leaves its error with the caller and reads as mode 0 (autofocus).
    DXPTPSequenceGetPropData read;
    const QByteArray value =
        runNested(read, [&] { return read.executeWithDevice(device, kAutofocusModeProperty, error); });
    return Result(DXPTPSequenceGetPropData::uint8FromPropData(value) < 3);
}
