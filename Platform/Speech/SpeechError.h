#pragma once

#include <QString>

namespace platform {

// The domain of the errors of speech recognition and its audio feeds.
inline const QString SpeechErrorDomain = QStringLiteral("SpeechError");

} // namespace platform
