#pragma once

#include <cstdint>

class DXPTPDeviceInfo;
namespace platform {
class PtpTransport;
}

// Decides whether a camera offers every operation the library relies on: the common set,
// and the set of its maker (told by the USB vendor id: 1193 Canon, 1200 Nikon).
class DXPTPDeviceValidator {
public:
    DXPTPDeviceValidator() = delete;

    // Both sets are always checked, so each can log its first missing operation. A device of
    // another maker has no vendor set and fails.
    static bool doesDevice(const platform::PtpTransport* device, const DXPTPDeviceInfo* info);
    // Whether every one of `count` codes is among the info's operations; logs the first that
    // is missing.
    static bool doesDeviceInfo(const DXPTPDeviceInfo* info, const uint16_t* codes, int count);
    // The maker's set by USB vendor id, its length in `count`; null and 0 for other makers.
    static const uint16_t* opcodeSetForDevice(const platform::PtpTransport* device, const DXPTPDeviceInfo* info,
                                              int* count);

    static const uint16_t kRequiredOpcodes[9];
    static const uint16_t kCanonOpcodes[9];
    static const uint16_t kNikonOpcodes[7];
};
