#pragma once

#include "Error.h"

#include <QString>

#include <cstdint>

// Errors of sequences are in kDXPTPSequenceErrorDomain; the PTP response code behind one
// travels as its underlying error in kDXPTPErrorDomain.
inline const QString kDXPTPSequenceErrorDomain = QStringLiteral("kDXPTPSequenceErrorDomain");
inline const QString kDXPTPErrorDomain = QStringLiteral("kDXPTPErrorDomain");
// Seconds a request may take before it is given up.
inline constexpr double kDXPTPSequenceDefaultTimeout = 10.0;

enum DXPTPSequenceErrorCode : int {
    DXPTPSequenceErrorTimeout = 9000,
    DXPTPSequenceErrorCameraNotReady = 9001,
    DXPTPSequenceErrorBatteryEmpty = 9003,
    DXPTPSequenceErrorCancelled = 9004,
    DXPTPSequenceErrorParameterMissing = 9005,
    DXPTPSequenceErrorAutoFocus = 9006,
    DXPTPSequenceErrorHardware = 9007,
    DXPTPSequenceErrorChangeMode = 9008,
    DXPTPSequenceErrorInvalidStatus = 9009,
};

// How PTP response codes and sequence failures become errors.
namespace DXPTPSequenceErrors {

platform::Error errorWithResponseCode(uint16_t responseCode);
// Response codes with an entry of their own get its code and text (the description given
// here is dropped); every other code gives 9001 with the description, or no user info
// without one.
platform::Error errorWithResponseCode(uint16_t responseCode, const QString& localizedDescription);
platform::Error errorFromSequenceTimeout();
platform::Error errorFromSequenceExecution();
platform::Error errorFromSequenceCancelled();

} // namespace DXPTPSequenceErrors
