#pragma once
// Errors of capture sources, capture sessions and still cameras: one domain, made by code.
// Each carries the code's description and recovery suggestion (string table "FWTSource",
// whose keys are the English texts) and whether it deserves an alert: only code 1003 does
// not, it is worth a beep at most.
#include "Error.h"

#include <QString>

inline const QString FWTCaptureSourceErrorDomain = QStringLiteral("FWTCaptureSourceError");
inline const QString FWTCaptureSourceErrorIsCriticalKey = QStringLiteral("FWTCaptureSourceErrorIsCritical");
inline const QString FWTSourceStringsTable = QStringLiteral("FWTSource");

namespace FWTCaptureSourceError {

// The localised texts; loaded once, by whichever thread asks first.
QString captureErrorDescriptionWithCode(int code);
QString captureErrorRecoverySuggestionWithCode(int code);

platform::Error captureErrorWithCode(int code);
// With an underlying error (nothing is stored for a null one).
platform::Error captureErrorWithCode(int code, const platform::Error& underlyingError);

// Whether presenting the error deserves an alert (false only when it says so itself).
bool isCritical(const platform::Error& error);

} // namespace FWTCaptureSourceError
