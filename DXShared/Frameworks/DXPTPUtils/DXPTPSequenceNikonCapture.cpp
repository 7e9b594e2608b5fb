/*
 * Takes a Nikon picture as a fixed chain: ready wait, release (autofocus drive then capture, or a
 * manual release with the autofocus mode switched), ready wait, then for each expected object an
 * ObjectAdded poll, an object-info read and a download, and last a CaptureComplete poll. Any
 * failed step ends the chain with its error and an empty result; a failed download alone does not.
 */
#include "DXPTPSequenceNikonCapture.h"

#include "DXPTPConsole.h"
#include "DXPTPNikonRequest.h"
#include "DXPTPObject.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPSequenceGetObject.h"
#include "DXPTPSequenceGetObjectInfo.h"
#include "DXPTPSequenceGetPropData.h"

DXPTPSequence::Result DXPTPSequenceNikonCapture::executeWithDevice(platform::PtpTransport* device,
                                                                   platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    platform::Error failure;
    if (!waitUntilDeviceIsReady(device, &failure)) {
        platform::setError(error, failure);
        return Result();
    }
    if (m_isAFDriveOn) {
        DXPTPConsoleLog(QStringLiteral("Capturing with AF-Drive"));
        captureWithAF(device, &failure);
    } else {
        DXPTPConsoleLog(QStringLiteral("Capturing with MF"));
        captureWithMF(device, &failure);
    }
    // captureWithAF and captureWithMF report through failure; their return value is not used here.
    if (!failure.isNull() || !waitUntilDeviceIsReady(device, &failure)) {
        platform::setError(error, failure);
        return Result();
    }

    std::shared_ptr<DXPTPObject> object;
    // RAW + JPEG makes the camera announce two objects; object is overwritten on each pass, so the
    // second download is the one returned.
    const int passes = m_isCapturingRawJpeg ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        auto added = pollDevice(device, kObjectAdded, &failure);
        if (!added || !waitUntilDeviceIsReady(device, &failure)) {
            platform::setError(error, failure);
            return Result();
        }
        DXPTPSequenceGetObjectInfo infoSequence;
        auto info = runNested(
            infoSequence, [&] { return infoSequence.executeWithDevice(device, added->eventParameter(), &failure); });
        if (!failure.isNull()) {
            platform::setError(error, failure);
            return Result();
        }
        // A failed download leaves this pass without an object; the camera still announces
        // the next one, so the capture goes on.
        DXPTPSequenceGetObject download;
        platform::Error downloadError;
        object = runNested(download, [&] { return download.executeWithDevice(device, info, &downloadError); });
    }
    if (!pollDevice(device, kCaptureComplete, &failure) || !waitUntilDeviceIsReady(device, &failure)) {
        platform::setError(error, failure);
        return Result();
    }
    // When the last download failed there is no object, and the result is empty while the error
    // stays null.
    return object ? Result(object) : Result();
}

bool DXPTPSequenceNikonCapture::captureWithAF(platform::PtpTransport* device, platform::Error* error) {
    if (!send(DXPTPRequest::requestWithOperationCode(kAFDrive), device, error)) {
        return false;
    }
    if (!waitUntilDeviceIsReady(device, error)) {
        return false;
    }
    // A refused capture shows only in error; the method still answers true, and the caller tests
    // the error.
    send(DXPTPRequest::requestWithOperationCode(kCaptureWithAF), device, error);
    return true;
}

bool DXPTPSequenceNikonCapture::captureWithMF(platform::PtpTransport* device, platform::Error* error) {
    DXPTPSequenceGetPropData read;
    // The read passes no error, so a failed read decodes as mode 0 (data shorter than one byte)
    // and takes the switch below.
    const QByteArray value =
        runNested(read, [&] { return read.executeWithDevice(device, kAutofocusModeProperty, nullptr); });
    const uint8_t mode = DXPTPSequenceGetPropData::uint8FromPropData(value);
    if (mode < 3) {
        // Autofocus would make the release wait for focus: switch to manual for this shot.
        send(DXPTPStandardRequest::requestSetDeviceProperty(kAutofocusModeProperty, 4), device, nullptr);
        if (!waitUntilDeviceIsReady(device, error)) {
            return false;
        }
    }
    // A refused release shows in the ready wait or, later, in the object poll.
    send(DXPTPNikonRequest::requestNikonInitiateCapture(), device, nullptr);
    if (!waitUntilDeviceIsReady(device, error)) {
        return false;
    }
    // Same condition as the switch above, so the mode is put back only when it was changed; a
    // failed restore lands in error.
    if (mode <= 2) {
        send(DXPTPStandardRequest::requestSetDeviceProperty(kAutofocusModeProperty, mode), device, error);
    }
    return true;
}
