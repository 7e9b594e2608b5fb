/*
 * Builds platform::Error objects for the movie model's editing result codes. The localized texts
 * live in a single function-local Texts record guarded by its mutex and are loaded once, on first
 * use. editingErrorWithCode first makes sure the texts are loaded, then looks up the description,
 * fills the code into the generic text when the code is unknown, and for code 1011 adds a
 * suggestion that depends on where the exchange folder is. That place comes from the function
 * installed with setExchangeFolderFunction, or from the caches-folder default when none is
 * installed.
 */
#include "FWTEditingErrors.h"

#include "LocalizedString.h"
#include "StandardPaths.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace FWTEditingErrors {
namespace {

// The placeholders %d and %@ are filled by plain string replacement, not by printf-style
// formatting.
const QString kTable = QStringLiteral("FWTDocument");
const QString kUnknown = QStringLiteral("An unknown error occurred. (Error code %d)");
const QString kRestart = QStringLiteral("To get rid of them, restart your computer.");
const QString kGoTo = QStringLiteral("To get rid of them, please go to %@ and delete them manually.");

// Every field is read and written only under `mutex`. `loadCount` counts how many times the
// strings table was actually read.
struct Texts {
    QMutex mutex;
    bool loaded = false;
    int loadCount = 0;
    QHash<int, QString> descriptions;
    QString unknown;
    QString restart;
    QString goTo;
    std::function<QString()> exchangeFolder;
};

Texts& texts() {
    static Texts t;
    return t;
}

// Each code maps to its text, which also serves as the key into the strings table. The localized
// result is what gets stored, under the same code.
const std::pair<int, const char*> kDescriptions[] = {
    {1000, "This file cannot be opened by Framewright."},
    {1001, "This file cannot be opened by Framewright because no video data could be found."},
    {1004, "Framewright cannot create a movie file with this name or at the location you specified."},
    {1005, "Cannot save the movie because the movie file can be found."},
    {1006, "The selected movie file does not contain usable media data for this import operation."},
    {1007, "No video data found on the pasteboard."},
    {1008, "Inserting images was aborted because of a problem with the recorded data."},
    {1009,
     "The Cut or Copy operation was not completed, because some image data could not be placed on the clipboard."},
    {1011, "Temporary files that were created during this session could not be deleted."},
    {1012, "A new track could not be created in your movie."},
};

QString defaultExchangeFolder() {
    return platform::StandardPaths::cachesDirectory() + QStringLiteral("/com.draxo.Framewright.temporaryImages");
}

} // namespace

void localizeFWTEditingError() {
    Texts& t = texts();
    // Checking `loaded` under the lock means that concurrent first calls read the table only once,
    // and the count goes up only on that read.
    QMutexLocker lock(&t.mutex);
    if (t.loaded) {
        return;
    }
    for (const auto& [code, key] : kDescriptions) {
        t.descriptions.insert(code, platform::localizedString(kTable, QString::fromUtf8(key)));
    }
    t.unknown = platform::localizedString(kTable, kUnknown);
    t.restart = platform::localizedString(kTable, kRestart);
    t.goTo = platform::localizedString(kTable, kGoTo);
    ++t.loadCount;
    t.loaded = true;
}

platform::Error editingErrorWithCode(int32_t code) {
    // Loading has to happen before the lock below is taken: the loader locks the same
    // non-recursive QMutex, so calling it inside that scope would deadlock.
    localizeFWTEditingError();
    Texts& t = texts();
    QString description;
    QString suggestion;
    std::function<QString()> exchangeFolder;
    {
        QMutexLocker lock(&t.mutex);
        description = t.descriptions.value(code);
        // value() gives an empty string for a code that is not in the table; code 42, for example,
        // gets the generic text with "%d" replaced by "42".
        if (description.isEmpty()) {
            description = QString(t.unknown).replace(QStringLiteral("%d"), QString::number(code));
        }
        // An installed function takes precedence. An empty std::function tests false, so
        // installing one restores the default.
        exchangeFolder = t.exchangeFolder ? t.exchangeFolder : defaultExchangeFolder;
        if (code == 1011) {
            const QString folder = exchangeFolder();
            // Files in the system's temporary folder vanish with the next restart.
            suggestion = folder == QDir::tempPath() ? t.restart : QString(t.goTo).replace(QStringLiteral("%@"), folder);
        }
    }
    // The description is used both as the description and as the failure reason.
    QVariantMap info{{platform::LocalizedDescriptionKey, description},
                     {platform::LocalizedFailureReasonErrorKey, description}};
    if (!suggestion.isEmpty()) {
        info.insert(platform::LocalizedRecoverySuggestionErrorKey, suggestion);
    }
    return platform::Error(FWTEditingErrorDomain, code, info);
}

// Replaces any earlier function; the next 1011 error calls the new one.
void setExchangeFolderFunction(std::function<QString()> function) {
    Texts& t = texts();
    QMutexLocker lock(&t.mutex);
    t.exchangeFolder = std::move(function);
}

int localizationLoadCountForTesting() {
    Texts& t = texts();
    QMutexLocker lock(&t.mutex);
    return t.loadCount;
}

} // namespace FWTEditingErrors
