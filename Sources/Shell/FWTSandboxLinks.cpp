/*
 * Finds the user's real home through the user database and links files from the process's own
 * Library folder to the real Library. homePOSIXPath feeds libraryPOSIXPath. The two-argument
 * createSymlink pairs that path with containerLibraryPath ($HOME/Library), and the four-argument
 * form does the work with both roots given explicitly.
 */
#include "FWTSandboxLinks.h"

#include "DXLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
// Log domain of saving (the application's domain 2).
constexpr int SavingLogDomain = 2;
} // namespace

namespace FWTSandboxLinks {

QString homePOSIXPath() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when no limit is known; a 16384-byte buffer is used then.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    const int result = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (result != 0 || !found) {
        if (sDomainLevel[SavingLogDomain] > 0) {
            DXLog(QStringLiteral("ERROR: Could not get user information from password db (error: %i)"),
                  result != 0 ? result : ENOENT);
        }
        return {};
    }
    if (!found->pw_dir || !*found->pw_dir) {
        return {};
    }
    return QString::fromLocal8Bit(found->pw_dir);
}

QString libraryPOSIXPath() {
    const QString home = homePOSIXPath();
    return home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral("Library"));
}

QString containerLibraryPath() { return QDir(QDir::homePath()).filePath(QStringLiteral("Library")); }

bool createSymlink(const QString& name, const QString& subfolder) {
    return createSymlink(name, subfolder, libraryPOSIXPath(), containerLibraryPath());
}

bool createSymlink(const QString& name, const QString& subfolder, const QString& realLibrary,
                   const QString& containerLibrary) {
    if (realLibrary.isEmpty()) {
        return false;
    }
    const QString relative = subfolder.isEmpty() ? name : subfolder + QLatin1Char('/') + name;
    const QString target = QDir::cleanPath(realLibrary + QLatin1Char('/') + relative);
    const QString link = QDir::cleanPath(containerLibrary + QLatin1Char('/') + relative);
    // Not sandboxed: the "link" is the file itself, reachable as it is.
    if (target == link) {
        return true;
    }
    const QFileInfo linkInfo(link);
    // isSymLink also covers a dangling link, for which exists() is false; an existing link is left
    // as it is, whatever it points to.
    if (linkInfo.exists() || linkInfo.isSymLink()) {
        return true;
    }
    if (!QFileInfo::exists(target)) {
        return false;
    }
    QDir().mkpath(linkInfo.absolutePath());
    // The link's parent folders are made first. A failed link call still counts as success when a
    // symbolic link is at the path afterwards.
    return QFile::link(target, link) || QFileInfo(link).isSymLink();
}

} // namespace FWTSandboxLinks
