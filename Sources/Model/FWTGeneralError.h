#pragma once
// Error objects for playback and other general failures, each with a recovery suggestion.
#include "Error.h"
#include <QString>
#include <cstdint>

namespace FWTGeneralError {

inline const QString FWTGeneralErrorDomain = QStringLiteral("FWTGeneralError");

// Loads the texts from the strings table "FWTDocument" once per process.
void localizeGeneralError();

platform::Error generalErrorWithCode(int32_t code);

} // namespace FWTGeneralError
