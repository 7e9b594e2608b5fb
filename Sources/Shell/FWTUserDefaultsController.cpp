/*
 * Loads the factory-default preferences from the bundle's property list into the user defaults. It
 * also manages the exchange folder inside the caches directory, where preview and render movies
 * live. exchangeFolder finds or creates that folder. cleanupExchangeFolder lists the folder and
 * deletes preview and render movies, sparing files whose names carry the id of a process that is
 * still alive.
 */
#include "FWTUserDefaultsController.h"

#include <QRegularExpression>

#include <cerrno>
#include <limits>

#include <signal.h>

#include "Bundle.h"
#include "DXLog.h"
#include "PropertyList.h"
#include "StandardPaths.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>

using platform::Error;

namespace {

// Log domain of saving (the application's domain 2).
constexpr int SavingLogDomain = 2;
const QString ExchangeErrorDomain = QStringLiteral("FWTExchangeFolder");
constexpr int ExchangeFolderNotCreated = 1;

} // namespace

bool FWTUserDefaultsController::registerPreferenceDefaults() {
    const QString path =
        platform::Bundle::mainBundle()->pathForResource(QStringLiteral("FactoryDefaults"), QStringLiteral("plist"));
    if (path.isEmpty()) {
        DXLog(QStringLiteral("Default preferences not found in bundle."));
        return false;
    }
    Error error;
    const std::optional<QVariant> plist = platform::PropertyList::fromFile(path, &error);
    // A readable file whose root is not a dictionary is treated the same as a missing one.
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        DXLog(QStringLiteral("Default preferences not found in bundle."));
        return false;
    }
    platform::UserDefaults::standardUserDefaults().registerDefaults(plist->toMap());
    return true;
}

QString FWTUserDefaultsController::exchangeFolder(Error* error) {
    const QString caches = platform::StandardPaths::cachesDirectory();
    if (caches.isEmpty()) {
        platform::setError(error, Error::withDescription(ExchangeErrorDomain, ExchangeFolderNotCreated,
                                                         QStringLiteral("The user has no caches folder.")));
        return {};
    }
    const QString folder = QDir(caches).filePath(FWTExchangeFolderName);
    const QFileInfo info(folder);
    if (info.isDir()) {
        return folder;
    }
    // A fresh account may not have its caches folder yet, so the parents are made too.
    QString reason;
    // An entry at that path that is not a folder is not removed; the caller gets an error instead.
    if (info.exists()) {
        reason = QStringLiteral("A file is in the way at %1.").arg(folder);
    } else if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("The folder %1 could not be created.").arg(folder);
    }
    // An empty reason here means mkpath succeeded.
    if (reason.isEmpty()) {
        return folder;
    }
    const Error failure = Error(ExchangeErrorDomain, ExchangeFolderNotCreated,
                                {{platform::LocalizedDescriptionKey, reason}, {platform::FilePathErrorKey, folder}});
    if (sDomainLevel[SavingLogDomain] >= 1) {
        DXLog(QStringLiteral("Error while creating temp-image-directory: %@"), failure);
    }
    platform::setError(error, failure);
    return {};
}

bool FWTUserDefaultsController::isLiveProcessFile(const QString& name) {
    // ".fwtPreview_<pid>_<n>.mov.noindex": the renderer puts its process id into the name.
    static const QRegularExpression pattern(QStringLiteral("^\\.(?:fwtPreview|fwtPrevRender)_(\\d+)_\\d+\\."));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
        return false;
    }
    bool ok = false;
    const qint64 pid = match.captured(1).toLongLong(&ok);
    // Ids that don't fit pid_t, or are zero or negative, are rejected, since kill with 0 or -1
    // addresses process groups rather than a single process.
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    // Signal 0 only tests for existence. EPERM means a process with that id exists under another
    // user, so it still counts as live. Files carrying this process's own id count as live too.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int FWTUserDefaultsController::cleanupExchangeFolder() {
    const QString folder = exchangeFolder();
    if (folder.isEmpty()) {
        return 0;
    }
    int removed = 0;
    // Hidden and System entries are included so that names starting with a dot are listed.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (isLiveProcessFile(name)) {
            // Another running instance is using it.
            continue;
        }
        // Only entries with the two movie prefixes are removed; anything else in the folder is
        // kept.
        if (name.startsWith(FWTPreviewMovieFilePrefix)) {
            DXLog(QStringLiteral("Old preview movie found at '%@', removing."), folder);
        } else if (name.startsWith(FWTRenderMovieFilePrefix)) {
            DXLog(QStringLiteral("Old render movie found at '%@', removing."), folder);
        } else {
            continue;
        }
        // Failures are left for the next launch.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                              : QFile::remove(entry.absoluteFilePath());
        if (gone) {
            ++removed;
        }
    }
    // Counts only the entries that were actually removed.
    return removed;
}
