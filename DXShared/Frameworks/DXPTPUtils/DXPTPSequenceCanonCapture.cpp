/*
 * Takes a picture and downloads it, with two threads meeting in a queue: the event thread adds
 * each announced picture under the lock condition's mutex, and the sequence thread, after the
 * optional autofocus and the release, takes one announcement per pass. Each pass reads the object
 * info, checks the announcement record, then either acknowledges a RAW picture or downloads the
 * object whole or in chunks. Any failure or time-out tells the camera to cancel its transfer
 * through a separate sequence, because this one may already be cancelled.
 */
#include "DXPTPSequenceCanonCapture.h"

#include "DXLog.h"
#include "DXPTPCanonRequest.h"
#include "DXPTPObject.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPResponse.h"

#include <QtEndian>

namespace {

constexpr uint16_t kAutoFocus = 0x9154;
constexpr uint16_t kRemoteRelease = 0x910F;
constexpr uint16_t kTransferComplete = 0x9117;
constexpr uint16_t kCancelTransfer = 0x9118;
// An announcement's record after handle: object size at 8, image type at 32.
constexpr qsizetype kMinimumPayload = 36;

} // namespace

DXPTPCanonEventObjectDict DXPTPSequenceCanonCapture::eventContext() const {
    // lockCondition() is non-const, so this const getter casts to reach the same mutex that
    // handleEventWithCode holds while it writes the context.
    std::lock_guard guard(const_cast<DXPTPSequenceCanonCapture*>(this)->lockCondition().mutex);
    return m_eventContext;
}

bool DXPTPSequenceCanonCapture::handleEventWithCode(uint16_t code, const DXPTPCanonEventObjectDict& eventObjectDict) {
    // Only the code set through setLockConditionCode is taken; a lock code of 0 means nothing is
    // awaited, so an event with code 0 is refused even though it matches.
    if (code != lockConditionCode() || code == 0) {
        return false;
    }
    DXPTPLockCondition& condition = lockCondition();
    {
        std::lock_guard guard(condition.mutex);
        m_eventContext = eventObjectDict;
        // Entries are queued in the dict's iteration order, each key becoming a picture's handle,
        // so a list that announces RAW and JPEG together fills both passes.
        for (auto entry = eventObjectDict.cbegin(); entry != eventObjectDict.cend(); ++entry) {
            // A record without payload is kept with empty bytes: it fails the size check
            // in its turn instead of vanishing.
            const QByteArray payload = entry.value().metaType() == QMetaType::fromType<QByteArray>()
                                           ? entry.value().toByteArray()
                                           : QByteArray();
            m_announced.emplace_back(entry.key(), payload);
        }
        // Notifying under the mutex pairs with the predicate wait in
        // getObjectHandleFromCameraWithDevice, which rechecks the queue under that same mutex.
        condition.condition.notify_all();
    }
    return true;
}

void DXPTPSequenceCanonCapture::cancelTransfer(platform::PtpTransport* device, std::optional<uint32_t> handle) {
    // With a handle the cancel names that object; without one, as after a wait that saw no
    // announcement, it carries no parameter.
    const DXPTPRequest request = handle ? DXPTPRequest::requestWithOperationCode(kCancelTransfer, *handle)
                                        : DXPTPRequest::requestWithOperationCode(kCancelTransfer);
    // After a cancellation every request of this sequence fails at once, so the camera is
    // told through a sequence of its own.
    DXPTPSequenceCanon teller;
    teller.setDeviceInfo(deviceInfo());
    teller.setClock(clock());
    // The answer and any error are ignored: the caller reports its own error.
    teller.executeRequest(request, device, nullptr);
}

DXPTPSequence::Result DXPTPSequenceCanonCapture::executeWithDevice(platform::PtpTransport* device,
                                                                   platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    // Announcements count from here on: one that comes right after the release, before the
    // first wait, is kept for it.
    {
        // Clearing happens under the mutex because the event thread may be writing to the queue at
        // the same moment.
        std::lock_guard guard(lockCondition().mutex);
        m_announced.clear();
    }
    setLockConditionCode(kObjectTransferRequest);
    // Autofocus runs only when m_isAFDriveOn is set, and a failed autofocus ends the sequence
    // before the release.
    if (m_isAFDriveOn && !runStep(DXPTPRequest::requestWithOperationCode(kAutoFocus), device, error)) {
        return Result();
    }
    if (!runStep(DXPTPRequest::requestWithOperationCode(kRemoteRelease), device, error)) {
        return Result();
    }

    std::shared_ptr<DXPTPObject> object;
    // RAW + JPEG waits for two announcements, every other mode for one.
    const int passes = m_isCapturingRawJpeg ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        uint32_t handle = 0;
        QByteArray payload;
        if (!getObjectHandleFromCameraWithDevice(device, &handle, &payload, error)) {
            return Result();
        }
        // A null info does not stop the pass; it is passed to the download as it is.
        auto info = getObjectInfoFromCameraWithDevice(device, handle);
        // Both fields read below end by byte 36 (offset 32 plus four), so a 20-byte record fails
        // here with the execution error instead of reading past its end.
        if (payload.size() < kMinimumPayload) {
            if (sDomainLevel[127] > 0) {
                DXLog(QStringLiteral("%s - Error: too few data. should be 36 byte or more but is only %i byte."),
                      "-[DXPTPSequenceCanonCapture executeWithDevice:error:]", int(payload.size()));
            }
            platform::setError(error, DXPTPSequenceErrors::errorFromSequenceExecution());
            return Result();
        }
        // The size feeds only the download in parts.
        const uint32_t size = qFromLittleEndian<quint32>(payload.constData() + 8);
        const uint32_t imageType = qFromLittleEndian<quint32>(payload.constData() + 32);
        // A RAW picture is skipped only in RAW + JPEG mode: it gets a transfer-complete whose
        // answer is ignored, and object keeps its value from the other pass.
        if (imageType == kImageTypeRaw && m_isCapturingRawJpeg) {
            executeRequest(DXPTPRequest::requestWithOperationCode(kTransferComplete, handle), device, nullptr);
            continue;
        }
        // A later pass overwrites object, so with two non-RAW announcements the second picture is
        // the result.
        object = m_partitialObjectTransferEnabled
                     ? transferObjectInPartsFromCameraWithDevice(device, handle, info, size, error)
                     : transferObjectFromCameraWithDevice(device, handle, info, error);
        if (!object) {
            return Result();
        }
    }
    // object is still empty when every pass was a skipped RAW picture.
    return object ? Result(object) : Result();
}

bool DXPTPSequenceCanonCapture::getObjectHandleFromCameraWithDevice(platform::PtpTransport* device, uint32_t* handle,
                                                                    QByteArray* payload, platform::Error* error) {
    // The code is set again so that callers other than executeWithDevice also have announcements
    // accepted.
    setLockConditionCode(kObjectTransferRequest);
    std::optional<std::pair<uint32_t, QByteArray>> next;
    // The wait also ends on cancellation or after the default time-out, and then answers false
    // unless the queue has filled.
    const bool announced = waitForTimeIntervall(kDXPTPSequenceDefaultTimeout, [&] { return !m_announced.empty(); });
    if (announced) {
        std::lock_guard guard(lockCondition().mutex);
        // The queue is checked again under the lock, and an entry is taken only if one is still
        // there.
        if (!m_announced.empty()) {
            next = m_announced.front();
            m_announced.pop_front();
        }
    }
    if (next) {
        *handle = next->first;
        *payload = next->second;
        return true;
    }
    // A cancellation is kept apart from a time-out so the caller gets 9004 instead of 9000; both
    // cases tell the camera to drop the pending transfer.
    if (isCancelled()) {
        cancelTransfer(device, std::nullopt);
        platform::setError(error, DXPTPSequenceErrors::errorFromSequenceCancelled());
        return false;
    }
    DXLog(QStringLiteral("%s - timeout while waiting for the object transfer request"),
          "-[DXPTPSequenceCanonCapture getObjectHandleFromCameraWithDevice:error:]");
    cancelTransfer(device, std::nullopt);
    platform::setError(error, DXPTPSequenceErrors::errorFromSequenceTimeout());
    return false;
}

std::shared_ptr<DXPTPObjectInfo>
DXPTPSequenceCanonCapture::getObjectInfoFromCameraWithDevice(platform::PtpTransport* device, uint32_t handle) {
    // No error is reported: a failed or non-OK answer just gives no info.
    auto response = executeRequest(DXPTPCanonRequest::requestCanonGetObjectInfoForHandle(handle), device, nullptr);
    if (!response || response->responseCode() != 0x2001) {
        return nullptr;
    }
    auto info = DXPTPDataWrapper::wrapperWithResponse<DXPTPObjectInfo>(response.get());
    if (info) {
        info->setHandle(handle);
        info->setDeviceInfo(deviceInfo());
    }
    return info;
}

std::shared_ptr<DXPTPObject>
DXPTPSequenceCanonCapture::transferObjectFromCameraWithDevice(platform::PtpTransport* device, uint32_t handle,
                                                              const std::shared_ptr<DXPTPObjectInfo>& info,
                                                              platform::Error* error) {
    std::shared_ptr<DXPTPResponse> response;
    // A failed download cancels this handle on the camera; runStep has already written the step's
    // error.
    if (!runStep(DXPTPCanonRequest::requestCanonGetObjectForHandle(handle), device, error, &response)) {
        cancelTransfer(device, handle);
        return nullptr;
    }
    auto object = DXPTPObject::objectWithData(response->inData(), info);
    if (object) {
        object->setDeviceInfo(deviceInfo());
    }
    // If the transfer-complete step fails, the downloaded object is dropped and that step's error
    // is returned.
    if (!runStep(DXPTPRequest::requestWithOperationCode(kTransferComplete, handle), device, error)) {
        return nullptr;
    }
    return object;
}

std::shared_ptr<DXPTPObject>
DXPTPSequenceCanonCapture::transferObjectInPartsFromCameraWithDevice(platform::PtpTransport* device, uint32_t handle,
                                                                     const std::shared_ptr<DXPTPObjectInfo>& info,
                                                                     uint32_t size, platform::Error* error) {
    // failure keeps the first problem, so every way out of the loop shares one cleanup path.
    QByteArray collected;
    platform::Error failure;
    uint32_t offset = 0;
    uint32_t remaining = size;
    // For a size of 1,000,000 the requests ask for 408000, 408000 and 184000 bytes at offsets 0,
    // 408000 and 816000; a size of 0 still sends one request of length 0, whose empty chunk ends
    // the loop.
    do {
        const uint32_t length = std::min(remaining, kPartialChunkSize);
        std::shared_ptr<DXPTPResponse> response;
        if (!runStep(DXPTPCanonRequest::requestCanonGetPartitialObjectForHandle(handle, offset, length), device,
                     &failure, &response)) {
            cancelTransfer(device, handle);
            break;
        }
        const QByteArray chunk = response->inData();
        // A chunk must move the download on and stay inside the object; anything else would
        // repeat the same request for ever or run past the object's end.
        if ((chunk.isEmpty() && length > 0) || uint32_t(chunk.size()) > remaining) {
            failure = DXPTPSequenceErrors::errorFromSequenceExecution();
            break;
        }
        collected.append(chunk);
        // The offset moves by the bytes that actually came, so after a short chunk the next
        // request asks for the rest from there.
        offset += uint32_t(chunk.size());
        remaining -= uint32_t(chunk.size());
    } while (remaining != 0);

    // This cancel covers both a failed request and a rejected chunk.
    if (!failure.isNull()) {
        cancelTransfer(device, handle);
        platform::setError(error, failure);
        return nullptr;
    }
    auto object = DXPTPObject::objectWithData(collected, info);
    if (object) {
        object->setDeviceInfo(deviceInfo());
    }
    return object;
}
