#include "DXPTPSequenceNikonCleanup.h"

#include "DXPTPSequenceGetObject.h"
#include "DXPTPSequenceGetObjectInfo.h"
#include "DXPTPSequenceNikonLiveViewDisable.h"

namespace {
// Seconds to wait for a picture the camera still holds: it announces them at once.
constexpr double kBufferedObjectTimeout = 0.2;
} // namespace

DXPTPSequence::Result DXPTPSequenceNikonCleanup::executeWithDevice(platform::PtpTransport* device,
                                                                   platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    const Result done(static_cast<DXPTPSequence*>(this));
    waitUntilDeviceIsReady(device, nullptr);
    DXPTPSequenceNikonLiveViewDisable disable;
    runNested(disable, [&] { return disable.executeWithDevice(device, nullptr); });
    if (!waitUntilDeviceIsReady(device, error)) {
        return Result();
    }
    // Drain the camera's buffer: each picture nobody fetched is announced again, fetched and
    // dropped, until none is left. When the buffer was empty the poll's time-out stays in the
    // error, with success as result.
    platform::Error failure;
    auto added = pollDevice(device, kObjectAdded, kBufferedObjectTimeout, &failure);
    while (added) {
        if (!waitUntilDeviceIsReady(device, error)) {
            return Result();
        }
        DXPTPSequenceGetObjectInfo infoSequence;
        auto info = runNested(
            infoSequence, [&] { return infoSequence.executeWithDevice(device, added->eventParameter(), &failure); });
        if (!failure.isNull()) {
            break;
        }
        DXPTPSequenceGetObject download;
        runNested(download, [&] { return download.executeWithDevice(device, info, nullptr); });
        if (pollDevice(device, kCaptureComplete, &failure)) {
            return done;
        }
        if (!failure.isNull()) {
            break;
        }
        added = pollDevice(device, kObjectAdded, kBufferedObjectTimeout, &failure);
    }
    platform::setError(error, failure);
    return done;
}
