/*
 * Builds platform::Error objects for general failures. Code 1001 gets the playback texts; every
 * other code gets the generic text with its number filled in. The localized texts are loaded once
 * into a mutex-guarded function-local record, and generalErrorWithCode loads them before it takes
 * the lock itself, because the loader locks the same mutex.
 */
#include "FWTGeneralError.h"

#include "LocalizedString.h"

#include <QMutex>
#include <QMutexLocker>

namespace FWTGeneralError {
namespace {

struct Texts {
    QMutex mutex;
    bool loaded = false;
    QString playback;
    QString playbackSuggestion;
    QString unknown;
    QString unknownSuggestion;
};

Texts& texts() {
    static Texts t;
    return t;
}

} // namespace

void localizeGeneralError() {
    Texts& t = texts();
    QMutexLocker lock(&t.mutex);
    // The check under the lock keeps concurrent first calls from loading twice.
    if (t.loaded) {
        return;
    }
    const QString table = QStringLiteral("FWTDocument");
    t.playback = platform::localizedString(table, QStringLiteral("The movie cannot be played back."));
    t.playbackSuggestion =
        platform::localizedString(table, QStringLiteral("Please save your work, relaunch Framewright and try again."));
    t.unknown = platform::localizedString(table, QStringLiteral("An unknown error occurred. (Error code %d)"));
    t.unknownSuggestion = platform::localizedString(
        table,
        QStringLiteral("Please contact Draxo Software support and describe the process that led to this error."));
    t.loaded = true;
}

platform::Error generalErrorWithCode(int32_t code) {
    localizeGeneralError();
    Texts& t = texts();
    QMutexLocker lock(&t.mutex);
    // Only 1001 counts as a playback failure. Code 7, for example, gets the generic text with "%d"
    // replaced by "7", together with the generic suggestion.
    const bool playback = code == 1001;
    const QString description =
        playback ? t.playback : QString(t.unknown).replace(QStringLiteral("%d"), QString::number(code));
    return platform::Error(
        FWTGeneralErrorDomain, code,
        {{platform::LocalizedDescriptionKey, description},
         {platform::LocalizedRecoverySuggestionErrorKey, playback ? t.playbackSuggestion : t.unknownSuggestion}});
}

} // namespace FWTGeneralError
