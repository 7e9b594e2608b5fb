#pragma once

#include "DXPTPSequenceCanon.h"
#include "DXPTPSequenceCaptureProtocol.h"

#include <deque>
#include <utility>

class DXPTPObject;
class DXPTPObjectInfo;

// Takes a picture and downloads it; the result is a std::shared_ptr<DXPTPObject>. The
// camera announces each new picture in its event list (object transfer request); the owner
// forwards those events through handleEventWithCode() while the sequence waits. With RAW +
// JPEG the camera announces two pictures; the RAW one is only acknowledged, not downloaded.
//
// Announced pictures queue up in the order they came, so a second announcement that arrives
// in the same list as the first, or before the sequence waits for it, is never lost.
class DXPTPSequenceCanonCapture : public DXPTPSequenceCanon, public DXPTPSequenceCaptureProtocol {
public:
    static constexpr uint16_t kObjectTransferRequest = 0xC186;
    // Bytes asked for per chunk of a download in parts.
    static constexpr uint32_t kPartialChunkSize = 408000;
    // Image-type code of a RAW picture in an announcement.
    static constexpr uint32_t kImageTypeRaw = 6;

    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;

    // Takes object transfer requests (any thread); other codes are not for this sequence.
    bool handleEventWithCode(uint16_t code, const DXPTPCanonEventObjectDict& eventObjectDict) override;

    bool isAFDriveOn() const override { return m_isAFDriveOn; }
    void setIsAFDriveOn(bool on) override { m_isAFDriveOn = on; }
    bool isCapturingRawJpeg() const override { return m_isCapturingRawJpeg; }
    void setIsCapturingRawJpeg(bool on) override { m_isCapturingRawJpeg = on; }
    bool isPartitialObjectTransferEnabled() const { return m_partitialObjectTransferEnabled; }
    void setPartitialObjectTransferEnabled(bool on) { m_partitialObjectTransferEnabled = on; }
    // The last announcement that reached the sequence.
    DXPTPCanonEventObjectDict eventContext() const;

    // Waits for the next announced picture: its handle and the rest of its record.
    bool getObjectHandleFromCameraWithDevice(platform::PtpTransport* device, uint32_t* handle, QByteArray* payload,
                                             platform::Error* error);
    std::shared_ptr<DXPTPObjectInfo> getObjectInfoFromCameraWithDevice(platform::PtpTransport* device, uint32_t handle);
    std::shared_ptr<DXPTPObject> transferObjectFromCameraWithDevice(platform::PtpTransport* device, uint32_t handle,
                                                                    const std::shared_ptr<DXPTPObjectInfo>& info,
                                                                    platform::Error* error);
    std::shared_ptr<DXPTPObject> transferObjectInPartsFromCameraWithDevice(platform::PtpTransport* device,
                                                                           uint32_t handle,
                                                                           const std::shared_ptr<DXPTPObjectInfo>& info,
                                                                           uint32_t size, platform::Error* error);

private:
    void cancelTransfer(platform::PtpTransport* device, std::optional<uint32_t> handle);

    bool m_isAFDriveOn = false;
    bool m_isCapturingRawJpeg = false;
    bool m_partitialObjectTransferEnabled = false;
    // Guarded by the lock condition's mutex.
    DXPTPCanonEventObjectDict m_eventContext;
    std::deque<std::pair<uint32_t, QByteArray>> m_announced;
};
