#pragma once

// Whether a text is an acceptable e-mail address, and when it is not, a specific error
// that says why (the assistants' forms show it).

#include "Error.h"

#include <QString>

inline const QString DXEmailValidationErrorDomain = QStringLiteral("DXEmailValidationErrorDomain");

namespace Email {

// Trimmed of white space and line breaks; then a mailbox of the allowed ASCII characters,
// "@", a domain of letters, digits, dots and hyphens, a dot and a top-level domain of 2 to 6
// letters.
bool isValidEmailAddress(const QString& text);

// The same; when false and error is given, an error of DXEmailValidationErrorDomain whose
// code tells the first rule broken, with a localized title (description) and message
// (failure reason).
bool isValidEmailAddressWithError(const QString& text, platform::Error* error);

// The code the diagnosis gives for an invalid address (1000 when no rule explains it), and
// the offending character for the codes that name one (1111, 1211, 1311).
int diagnoseEmailAddress(const QString& text, QChar* offending = nullptr);

// The error for a code.
platform::Error emailValidationError(int code, QChar offending = QChar());

} // namespace Email
