/*
 * Turns PTP response codes and sequence failures into platform::Error values in the sequence
 * domain. A table lookup gives known response codes their own sequence code and localisation key,
 * and the response code rides along as an underlying error in the PTP domain. Codes without a row
 * fall back to the camera-not-ready code.
 */
#include "DXPTPSequenceErrors.h"

#include "DXPTPResources.h"

namespace DXPTPSequenceErrors {

namespace {

// One table row: a PTP response code, the sequence error code it becomes and the key of its
// localised text.
struct Entry {
    uint16_t responseCode;
    int code;
    const char* key;
};

// 0x2013 (Store_Not_Available: no card, or the card is busy) shares the code of an empty
// battery so that callers keep treating it as "the camera cannot take pictures now", but it
// has its own text: a missing card must not read as an empty battery.
const Entry kEntries[] = {
    {0xA102, DXPTPSequenceErrorCameraNotReady, "DXPTPSequenceErrorCameraNotReady"},
    {0x2013, DXPTPSequenceErrorBatteryEmpty, "DXPTPSequenceErrorStoreNotAvailable"},
    {0xA101, DXPTPSequenceErrorBatteryEmpty, "DXPTPSequenceErrorBatteryEmpty"},
    {0xA002, DXPTPSequenceErrorAutoFocus, "DXPTPSequenceErrorAutoFocus"},
    {0xA001, DXPTPSequenceErrorHardware, "DXPTPSequenceErrorHardware"},
    {0xA003, DXPTPSequenceErrorChangeMode, "DXPTPSequenceErrorChangeMode"},
    {0xA004, DXPTPSequenceErrorInvalidStatus, "DXPTPSequenceErrorInvalidStatus"},
};

// Builds a sequence-domain error whose description is the localised string for key.
platform::Error localizedError(int code, const char* key) {
    return platform::Error(kDXPTPSequenceErrorDomain, code,
                           {{platform::LocalizedDescriptionKey, DXPTPResources::localizedString(QLatin1String(key))}});
}

} // namespace

platform::Error errorWithResponseCode(uint16_t responseCode) { return errorWithResponseCode(responseCode, QString()); }

platform::Error errorWithResponseCode(uint16_t responseCode, const QString& localizedDescription) {
    const platform::Error underlying(kDXPTPErrorDomain, responseCode);
    // Linear search: the first row matching responseCode wins, and for such codes the caller's
    // description is ignored.
    for (const Entry& entry : kEntries) {
        if (entry.responseCode == responseCode) {
            platform::Error error = localizedError(entry.code, entry.key);
            error.setUserInfoValue(platform::UnderlyingErrorKey, QVariant::fromValue(underlying));
            return error;
        }
    }
    // A null description gives a bare 9001 error without even the underlying response code; an
    // empty but non-null description still attaches both.
    if (localizedDescription.isNull()) {
        return platform::Error(kDXPTPSequenceErrorDomain, DXPTPSequenceErrorCameraNotReady);
    }
    return platform::Error(kDXPTPSequenceErrorDomain, DXPTPSequenceErrorCameraNotReady,
                           {{platform::LocalizedDescriptionKey, localizedDescription},
                            {platform::UnderlyingErrorKey, QVariant::fromValue(underlying)}});
}

platform::Error errorFromSequenceTimeout() {
    return localizedError(DXPTPSequenceErrorTimeout, "DXPTPSequenceErrorTimeout");
}

platform::Error errorFromSequenceExecution() {
    return localizedError(DXPTPSequenceErrorParameterMissing, "DXPTPSequenceErrorParameterMissing");
}

platform::Error errorFromSequenceCancelled() {
    return localizedError(DXPTPSequenceErrorCancelled, "DXPTPSequenceErrorCancelled");
}

} // namespace DXPTPSequenceErrors
