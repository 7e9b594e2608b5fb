#pragma once

#include "Error.h"

#include <QString>
#include <QVariantMap>

// The link's own errors: domain "OcuportError", codes 0 to 5.
inline const QString OcuportErrorDomain = QStringLiteral("OcuportError");

enum OcuportErrorCode : int {
    OcuportErrorUnknownError = 0,
    OcuportErrorAlreadyCapturing = 1,
    OcuportErrorCaptureRequestTimedOut = 2,
    OcuportErrorConnectionTimedOut = 3,
    OcuportErrorClosedByRemoteSide = 4,
    OcuportErrorUnableToConnect = 5,
};

// Keys of the dictionary form in which errors cross the wire.
inline const QString kOCPErrorDomainKey = QStringLiteral("errorDomain");
inline const QString kOCPErrorCodeKey = QStringLiteral("errorCode");
inline const QString kOCPErrorUserInfoKey = QStringLiteral("userInfo");

namespace OcuportError {

// An error of the link's domain whose description is the localised text of the code.
platform::Error ocuportErrorWithCode(int code);

// The text of a code from the "OCPShared" table of the link's resources; a code outside
// 0…5 gets the generic text with its number.
QString ocuportErrorDescriptionWithCode(int code);

// {"errorDomain", "errorCode", "userInfo"} of ocuportErrorWithCode(code).
QVariantMap ocuportErrorDictionaryRepresentationWithCode(int code);

// The error a dictionary describes. Without "errorCode": a null error. With relocalize:
// the link error of that code with this computer's texts. Without: the dictionary's
// domain, code and user info when domain and user info are both present, else null.
platform::Error ocuportErrorFromDictionaryRepresentation(const QVariantMap& dictionary, bool relocalize);

} // namespace OcuportError

// The link's resource bundle ("OcuscanResources.bundle"), found once for the process.
namespace platform {
class Bundle;
}
platform::Bundle* ocuscanBundle();
