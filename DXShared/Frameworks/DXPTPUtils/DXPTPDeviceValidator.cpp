/*
 * Checks a device info's operations against a fixed common list and against a per-maker list
 * chosen by USB vendor id. It logs the first missing operation by name.
 */
#include "DXPTPDeviceValidator.h"

#include "DXPTPCodeConverter.h"
#include "DXPTPConsole.h"
#include "DXPTPDeviceInfo.h"
#include "PtpTransport.h"

// The order of these arrays is the order of checking, so it decides which missing operation gets
// logged.
const uint16_t DXPTPDeviceValidator::kRequiredOpcodes[9] = {0x1001, 0x1002, 0x1003, 0x1006, 0x1004,
                                                            0x1005, 0x1009, 0x100A, 0x100B};
const uint16_t DXPTPDeviceValidator::kCanonOpcodes[9] = {0x9113, 0x9114, 0x9115, 0x9116, 0x911B,
                                                         0x911A, 0x911C, 0x910F, 0x9110};
const uint16_t DXPTPDeviceValidator::kNikonOpcodes[7] = {0x90C8, 0x90C7, 0x90C1, 0x90C0, 0x90CB, 0x9201, 0x9202};

bool DXPTPDeviceValidator::doesDevice(const platform::PtpTransport* device, const DXPTPDeviceInfo* info) {
    // Both checks run before the results are combined, so a device that misses operations from
    // both sets logs one line for each.
    const bool common = doesDeviceInfo(info, kRequiredOpcodes, 9);
    int count = 0;
    const uint16_t* vendorSet = opcodeSetForDevice(device, info, &count);
    const bool vendor = doesDeviceInfo(info, vendorSet, count);
    return common && vendor;
}

bool DXPTPDeviceValidator::doesDeviceInfo(const DXPTPDeviceInfo* info, const uint16_t* codes, int count) {
    // A null info, no codes or a count of 0 gives false, so a device without a maker set never
    // passes.
    if (count <= 0 || !codes || !info) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!info->supportedOperations().contains(codes[i])) {
            DXPTPConsoleLog(
                QStringLiteral("Device %1 does not support: %2")
                    .arg(info->model(), DXPTPCodeConverter::converterForOperationCodes().nameForCode(codes[i], info)));
            return false;
        }
    }
    return true;
}

const uint16_t* DXPTPDeviceValidator::opcodeSetForDevice(const platform::PtpTransport* device, const DXPTPDeviceInfo*,
                                                         int* count) {
    // A null device counts as vendor 0 and gets no set. The info argument is not used.
    const uint16_t vendor = device ? device->usbVendorID() : 0;
    const uint16_t* set = nullptr;
    int length = 0;
    if (vendor == 1193) {
        set = kCanonOpcodes;
        length = 9;
    } else if (vendor == 1200) {
        set = kNikonOpcodes;
        length = 7;
    }
    if (count) {
        *count = length;
    }
    return set;
}
