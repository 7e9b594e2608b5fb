/*
 * Starts live view between ready waits, optionally focuses, waits again, and then wires a frame
 * grabber from two fresh sequences: one that fetches frames and one of this class that starts live
 * view again.
 */
#include "DXPTPSequenceNikonLiveViewEnable.h"

#include "DXPTPConsole.h"
#include "DXPTPLiveViewFrameGrabber.h"
#include "DXPTPSequenceNikonGetLiveImage.h"
#include "DXPTPSequenceNikonLiveViewAdjustFocus.h"

DXPTPSequence::Result DXPTPSequenceNikonLiveViewEnable::executeWithDevice(platform::PtpTransport* device,
                                                                          platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    platform::Error failure;
    if (!waitUntilDeviceIsReady(device, &failure)
        || !send(DXPTPRequest::requestWithOperationCode(kStartLiveView), device, &failure)
        || !waitUntilDeviceIsReady(device, &failure)) {
        platform::setError(error, failure);
        return Result();
    }
    DXPTPConsoleLog(QStringLiteral("Enable Life preview and AF-Drive=%1").arg(m_isAFDriveOn ? "YES" : "NO"));
    if (m_isAFDriveOn) {
        DXPTPSequenceNikonLiveViewAdjustFocus focus;
        runNested(focus, [&] { return focus.executeWithDevice(device, &failure); });
        if (!failure.isNull()) {
            platform::setError(error, failure);
            return Result();
        }
    }
    if (!waitUntilDeviceIsReady(device, &failure)) {
        platform::setError(error, failure);
        return Result();
    }
    auto getImage = std::make_shared<DXPTPSequenceNikonGetLiveImage>();
    // The new sequence keeps the default autofocus setting (off), so a restart from the grabber
    // skips the focus step.
    auto reenable = std::make_shared<DXPTPSequenceNikonLiveViewEnable>();
    // Both children take this sequence's device info and clock, so their waits and time-outs run
    // on the same clock and their events carry the same device info.
    for (DXPTPSequence* sequence :
         {static_cast<DXPTPSequence*>(getImage.get()), static_cast<DXPTPSequence*>(reenable.get())}) {
        sequence->setDeviceInfo(deviceInfo());
        sequence->setClock(clock());
    }
    std::shared_ptr<DXPTPLiveViewFrameGrabber> grabber =
        std::make_shared<DXPTPNikonLiveViewFrameGrabber>(device, deviceInfo(), getImage, reenable);
    return Result(grabber);
}
