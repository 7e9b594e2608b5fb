#pragma once
// Turns the movie model's result codes into error objects the document and the panels
// present. Project and editing failures; see FWTGeneralError.h for playback failures.
#include "Error.h"
#include <QString>
#include <cstdint>
#include <functional>

namespace FWTEditingErrors {

inline const QString FWTEditingErrorDomain = QStringLiteral("FWTEditingError");

// Loads the texts from the strings table "FWTDocument" once per process.
void localizeFWTEditingError();

// The error for `code`: its description also as the failure reason; 1011 adds a recovery
// suggestion naming the image exchange folder. Unknown codes get the generic text.
platform::Error editingErrorWithCode(int32_t code);

// Where the image exchange folder is. The user-defaults controller installs its own answer;
// until it does, the folder in the user's caches folder is used.
void setExchangeFolderFunction(std::function<QString()> function);

// Tests only: how often the strings table was read.
int localizationLoadCountForTesting();

} // namespace FWTEditingErrors
