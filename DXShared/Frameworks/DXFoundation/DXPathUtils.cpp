/*
 * Path and file helpers built on POSIX calls and Qt's file classes: tilde expansion and cleaning,
 * type identifiers found through the MIME database and a fixed table, sizes and free space, link
 * resolution with a bounded count, conversion between relative and absolute paths, unique names,
 * and a temporary folder on the same device as a given path. Many entry points standardize their
 * input first. Most URL overloads accept only local file URLs and answer null, zero or nothing
 * otherwise. pathByResolvingAlias returns its input unchanged.
 */
#include "DXPathUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DXPathUtils {

namespace {

// File names go through Qt's local 8-bit encoding for the POSIX calls.
QByteArray encode(const QString& path) { return QFile::encodeName(path); }

// lstat describes a link itself; statPath below follows links.
bool lstatPath(const QString& path, struct stat* st) { return ::lstat(encode(path).constData(), st) == 0; }

bool statPath(const QString& path, struct stat* st) { return ::stat(encode(path).constData(), st) == 0; }

// The path itself when it exists, else its nearest existing ancestor; null when none.
QString nearestExistingAncestor(const QString& path) {
    // Relative input is made absolute against the current folder, then the walk climbs one folder
    // at a time until stat succeeds. For "/home/u/new/a.txt" where only "/home/u" exists, it stops
    // there. Failing even at "/" gives null, and so does empty input.
    QString current = stringByStandardizingPath(path);
    if (current.isEmpty())
        return QString();
    if (!current.startsWith(QLatin1Char('/')))
        current = QDir::current().absoluteFilePath(current);
    struct stat st;
    while (!statPath(current, &st)) {
        if (current == QLatin1String("/"))
            return QString();
        current = QFileInfo(current).absolutePath();
    }
    return current;
}

// Built once on first use. Several MIME names, such as the two for AVI, map to one identifier.
const QHash<QString, QString>& mimeToUti() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("image/png"), QStringLiteral("public.png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("image/tiff"), QStringLiteral("public.tiff")},
        {QStringLiteral("image/gif"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("image/bmp"), QStringLiteral("com.microsoft.bmp")},
        {QStringLiteral("image/heif"), QStringLiteral("public.heif")},
        {QStringLiteral("image/heic"), QStringLiteral("public.heic")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("public.svg-image")},
        {QStringLiteral("image/x-photoshop"), QStringLiteral("com.adobe.photoshop-image")},
        {QStringLiteral("image/vnd.adobe.photoshop"), QStringLiteral("com.adobe.photoshop-image")},
        {QStringLiteral("image/jp2"), QStringLiteral("public.jpeg-2000")},
        {QStringLiteral("image/x-canon-cr2"), QStringLiteral("com.canon.cr2-raw-image")},
        {QStringLiteral("image/x-nikon-nef"), QStringLiteral("com.nikon.raw-image")},
        {QStringLiteral("video/quicktime"), QStringLiteral("com.apple.quicktime-movie")},
        {QStringLiteral("video/mp4"), QStringLiteral("public.mpeg-4")},
        {QStringLiteral("video/mpeg"), QStringLiteral("public.mpeg")},
        {QStringLiteral("video/x-msvideo"), QStringLiteral("public.avi")},
        {QStringLiteral("video/vnd.avi"), QStringLiteral("public.avi")},
        {QStringLiteral("video/dv"), QStringLiteral("public.dv-movie")},
        {QStringLiteral("video/3gpp"), QStringLiteral("public.3gpp")},
        {QStringLiteral("video/x-m4v"), QStringLiteral("com.apple.m4v-video")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("public.mp3")},
        {QStringLiteral("audio/x-wav"), QStringLiteral("com.microsoft.waveform-audio")},
        {QStringLiteral("audio/vnd.wave"), QStringLiteral("com.microsoft.waveform-audio")},
        {QStringLiteral("audio/x-aiff"), QStringLiteral("public.aiff-audio")},
        {QStringLiteral("audio/aac"), QStringLiteral("public.aac-audio")},
        {QStringLiteral("audio/mp4"), QStringLiteral("public.mpeg-4-audio")},
        {QStringLiteral("text/plain"), QStringLiteral("public.plain-text")},
        {QStringLiteral("text/html"), QStringLiteral("public.html")},
        {QStringLiteral("text/rtf"), QStringLiteral("public.rtf")},
        {QStringLiteral("application/rtf"), QStringLiteral("public.rtf")},
        {QStringLiteral("application/xml"), QStringLiteral("public.xml")},
        {QStringLiteral("application/json"), QStringLiteral("public.json")},
        {QStringLiteral("application/pdf"), QStringLiteral("com.adobe.pdf")},
        {QStringLiteral("application/zip"), QStringLiteral("com.pkware.zip-archive")},
        {QStringLiteral("application/x-plist"), QStringLiteral("com.apple.property-list")},
        {QStringLiteral("application/x-apple-binary-plist"), QStringLiteral("com.apple.property-list")},
        {QStringLiteral("inode/directory"), QStringLiteral("public.folder")},
        {QStringLiteral("application/octet-stream"), QStringLiteral("public.data")},
    };
    return table;
}

// The identifier of a MIME type or of its nearest known ancestor; null when none is known.
QString utiForMimeType(const QMimeType& type) {
    if (!type.isValid())
        return QString();
    // Search order: the exact name, then its aliases, then its ancestors.
    const auto& table = mimeToUti();
    if (auto it = table.find(type.name()); it != table.end())
        return *it;
    for (const QString& alias : type.aliases()) {
        if (auto it = table.find(alias); it != table.end())
            return *it;
    }
    for (const QString& ancestor : type.allAncestors()) {
        // The generic binary ancestor is skipped, so an unknown type answers null rather than
        // "public.data". A type that is itself application/octet-stream still matches the
        // exact-name lookup.
        if (ancestor == QLatin1String("application/octet-stream"))
            continue;
        if (auto it = table.find(ancestor); it != table.end())
            return *it;
    }
    return QString();
}

// lstat is used so that a link to a folder is refused. The mode test requires that no group or
// other permission bits are set.
bool isOwnPrivateFolder(const QString& path) {
    struct stat st;
    return lstatPath(path, &st) && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// A private folder: created 0700, or accepted when it already is ours, a real folder (no
// link) and closed to others.
bool makePrivateFolder(const QString& path) {
    // The umask can only remove bits, so a folder made here is never open to others. When mkdir
    // fails, for example because the folder exists, the existing entry is checked instead.
    if (::mkdir(encode(path).constData(), 0700) == 0)
        return true;
    return isOwnPrivateFolder(path);
}

} // namespace

// Null stays null and empty stays empty. Only "~" and "~/..." expand to the home folder, not
// "~name". cleanPath then drops ".", "..", doubled slashes and trailing slashes, so "~/a/../b/"
// becomes "<home>/b". Links are not resolved.
QString stringByStandardizingPath(const QString& path) {
    if (path.isNull())
        return QString();
    if (path.isEmpty())
        return path;
    QString p = path;
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/"))) {
        p = QDir::homePath() + p.mid(1);
    }
    QString cleaned = QDir::cleanPath(p);
    return cleaned;
}

QString uti(const QString& path) {
    if (path.isNull())
        return QString();
    const QFileInfo info(path);
    // A missing or unreadable path answers null; a readable file of unknown type answers
    // "public.data".
    if (!info.exists() || !info.isReadable())
        return QString();
    if (info.isDir())
        return QStringLiteral("public.folder");
    // The database judges by content as well as by name, and the static instance is built only
    // once.
    static const QMimeDatabase db;
    const QString id = utiForMimeType(db.mimeTypeForFile(info));
    return id.isEmpty() ? QStringLiteral("public.data") : id;
}

quint64 fileSize(const QString& path) {
    const QString standardized = stringByStandardizingPath(path);
    if (standardized.isEmpty())
        return 0;
    struct stat st;
    // lstat is used, so a link counts its own size rather than its target's; any failure answers
    // 0.
    if (!lstatPath(standardized, &st))
        return 0;
    if (!S_ISDIR(st.st_mode))
        return static_cast<quint64>(st.st_size);
    quint64 total = 0;
    // Walks the whole tree, including hidden and system entries, and adds the sizes of everything
    // that is not a folder. Without the FollowSymlinks flag, the walk does not descend through
    // links to folders.
    QDirIterator it(standardized, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        struct stat s;
        if (lstatPath(item, &s) && !S_ISDIR(s.st_mode))
            total += static_cast<quint64>(s.st_size);
    }
    return total;
}

std::optional<qint64> freeDiskSpaceInBytes(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    struct statvfs vfs;
    // A file system that reports zero total blocks is treated as unknown. The result is the blocks
    // available to unprivileged users times the fragment size: 1,000 blocks of 4,096 bytes give
    // 4,096,000.
    if (::statvfs(encode(stringByStandardizingPath(path)).constData(), &vfs) != 0 || vfs.f_blocks == 0) {
        return std::nullopt;
    }
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

int16_t volumeRefNum(const QString& path) {
    // Uses the nearest existing ancestor, so paths not yet created still get a number. Device
    // number 5 gives -6, and results lie between -1 and -32767; 0 means none was found.
    const QString existing = nearestExistingAncestor(path);
    struct stat st;
    if (existing.isEmpty() || !statPath(existing, &st))
        return 0;
    // Volume reference numbers are small negative numbers; one per device number.
    return static_cast<int16_t>(-1 - static_cast<int>(st.st_dev % 32767));
}

QString volumeName(const QString& urlString) {
    if (urlString.isEmpty())
        return QString();
    return volumeName(QUrl(urlString));
}

QString pathByConditionallyResolvingSymlink(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QString();
    const QByteArray link = encode(path);
    // readlink does not terminate its output, so the count it returns sets the length. A result
    // that fills the whole 4,096-byte buffer may be cut short, so it is refused.
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), target.data(), static_cast<size_t>(target.size()));
    if (n <= 0 || n >= target.size())
        return QString();
    target.truncate(n);
    const QString text = QFile::decodeName(target);
    // A relative target is taken against the link's own folder: a link /a/l pointing to "x" gives
    // "/a/x". Only one level of links is resolved.
    if (text.startsWith(QLatin1Char('/')))
        return stringByStandardizingPath(text);
    return stringByStandardizingPath(info.absolutePath() + QLatin1Char('/') + text);
}

// Always null, so callers fall back to the path as given.
QString pathByConditionallyResolvingAlias(const QString&) { return QString(); }

QString pathByResolvingSymlink(const QString& path) {
    const QString resolved = pathByConditionallyResolvingSymlink(path);
    // A non-link or any failure returns the input unchanged.
    return resolved.isNull() ? path : resolved;
}

QString pathByResolvingAlias(const QString& path) {
    const QString resolved = pathByConditionallyResolvingAlias(path);
    return resolved.isNull() ? path : resolved;
}

QString pathByIterativelyResolvingSymlinkOrAlias(const QString& path) {
    QString current = path;
    struct stat st;
    // The first lstat fails for a missing path. A chain that ends in a missing target fails at the
    // lstat after the last step, so dangling links answer null.
    if (!lstatPath(current, &st))
        return QString();
    // Bounded: a cycle of links would otherwise never end.
    for (int resolutions = 0;; ++resolutions) {
        if (S_ISLNK(st.st_mode)) {
            if (resolutions >= MaximumLinkResolutions)
                return QString();
            current = pathByConditionallyResolvingSymlink(current);
            if (current.isNull())
                return QString();
        } else {
            return current;
        }
        if (!lstatPath(current, &st))
            return QString();
    }
}

// Rebuilds the path from "/" one component at a time and checks each one with lstat, so links in
// folder positions are found too. Relative input and any missing component answer null.
QString pathByResolvingSymlinksAndAliases(const QString& path) {
    const QString standardized = stringByStandardizingPath(path);
    if (!standardized.startsWith(QLatin1Char('/')))
        return QString();
    QString result = QStringLiteral("/");
    int budget = MaximumLinkResolutions;
    QStringList pending = standardized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (!pending.isEmpty()) {
        const QString component = pending.takeFirst();
        const QString next = stringByStandardizingPath(
            result == QLatin1String("/") ? result + component : result + QLatin1Char('/') + component);
        struct stat st;
        if (!lstatPath(next, &st))
            return QString();
        if (S_ISLNK(st.st_mode)) {
            // Each link met along the way counts against one budget for the whole path, so
            // links that point back up the path cannot loop either.
            if (--budget < 0)
                return QString();
            const QString target = pathByConditionallyResolvingSymlink(next);
            if (target.isNull())
                return QString();
            // The link's absolute target replaces the walked prefix and the link itself: with /a/l
            // pointing to "x", "/a/l/c" continues as the components a, x, c from "/".
            QStringList rest = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            rest.append(pending);
            pending = rest;
            result = QStringLiteral("/");
            continue;
        }
        result = next;
    }
    return result;
}

QString pathToTempFolderOnSameVolume(const QString& path) {
    const QString fallback = stringByStandardizingPath(QDir::tempPath());
    const QString existing = nearestExistingAncestor(path);
    struct stat target;
    // A path whose ancestors cannot be examined gets the system temporary folder.
    if (existing.isEmpty() || !statPath(existing, &target))
        return fallback;

    auto sameDevice = [&](const QString& folder) {
        struct stat st;
        return statPath(folder, &st) && st.st_dev == target.st_dev;
    };
    // The user's temporary folder when it shares the volume; else our own folder in the
    // user's caches; else a private folder at the root of the volume.
    if (sameDevice(fallback))
        return fallback;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && sameDevice(cache)) {
        const QString folder = cache + QStringLiteral("/Draxo/Temporary Items");
        // mkpath creates the parent folders; the last folder is made separately so that it is
        // private.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (makePrivateFolder(folder))
            return stringByStandardizingPath(folder);
    }
    const QString mountRoot = QStorageInfo(existing).rootPath();
    if (!mountRoot.isEmpty() && sameDevice(mountRoot)) {
        // The user id in the name keeps users of a shared volume apart. The second device check
        // refuses a folder that is itself a mount of another volume.
        const QString folder =
            stringByStandardizingPath(mountRoot + QStringLiteral("/.Temporary Items-") + QString::number(::getuid()));
        if (makePrivateFolder(folder) && sameDevice(folder))
            return folder;
    }
    return fallback;
}

bool fileExists(const QString& path) {
    if (path.isNull())
        return false;
    struct stat st;
    // lstat is used, so a dangling link counts as existing. Null answers false, and empty input
    // fails the lstat.
    return lstatPath(stringByStandardizingPath(path), &st);
}

// Null is not relative, but an empty string is.
bool isRelativePath(const QString& path) { return !path.isNull() && !path.startsWith(QLatin1Char('/')); }

QString uti(const QUrl& url) { return url.isLocalFile() ? uti(url.toLocalFile()) : QString(); }

quint64 fileSize(const QUrl& url) { return url.isLocalFile() ? fileSize(url.toLocalFile()) : 0; }

std::optional<qint64> freeDiskSpaceInBytes(const QUrl& url) {
    return url.isLocalFile() ? freeDiskSpaceInBytes(url.toLocalFile()) : std::nullopt;
}

int16_t volumeRefNum(const QUrl& url) { return url.isLocalFile() ? volumeRefNum(url.toLocalFile()) : 0; }

QString volumeName(const QUrl& url) {
    if (!url.isLocalFile())
        return QString();
    const QStorageInfo storage(url.toLocalFile());
    if (!storage.isValid())
        return QString();
    // Only labelled volumes have a name a user can change.
    const QString name = storage.name();
    return name.isEmpty() ? QString() : name;
}

QUrl URLByResolvingSymlinksAndAliases(const QUrl& url) {
    if (!url.isLocalFile())
        return QUrl();
    const QString resolved = pathByResolvingSymlinksAndAliases(url.toLocalFile());
    return resolved.isNull() ? QUrl() : QUrl::fromLocalFile(resolved);
}

QUrl URLToTempFolderOnSameVolume(const QUrl& url) {
    // There is no local-file check here: a non-file URL gives an empty path and so falls back to
    // the system temporary folder.
    return QUrl::fromLocalFile(pathToTempFolderOnSameVolume(url.toLocalFile()));
}

bool fileExists(const QUrl& url) { return url.isLocalFile() && fileExists(url.toLocalFile()); }

bool isRelativePath(const QUrl& url) { return url.isValid() && !url.isEmpty() && isRelativePath(url.path()); }

// Joins with a slash and standardizes: "/a/b" with "../c" gives "/a/c".
QString absolutePathWithBasePath(const QString& basePath, const QString& relativePath) {
    return stringByStandardizingPath(basePath + QLatin1Char('/') + relativePath);
}

QString relativePathWithBasePath(const QString& basePath, const QString& absolutePath) {
    if (basePath.isNull() || absolutePath.isNull())
        return QString();
    // Trailing slashes are trimmed except on the root. Equal paths give an empty string and a path
    // outside the base gives null. Base "/a/b/" with "/a/b/c/d" gives "c/d", and base "/" with
    // "/x" gives "x".
    QString base = basePath;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (absolutePath == base)
        return QStringLiteral("");
    // The prefix must end at a separator: /a/bc is not inside /a/b.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!absolutePath.startsWith(prefix))
        return QString();
    return absolutePath.mid(prefix.size());
}

QString uniquePathForProposedPath(const QString& proposedPath) {
    if (!fileExists(proposedPath))
        return proposedPath;
    // Adds numbers before the extension, starting at 1, until a name is free: with "clip.mov"
    // taken, it tries "clip-1.mov" and then "clip-2.mov", and "notes" becomes "notes-1".
    // fileExists uses lstat, so a dangling link also counts as taken.
    const QFileInfo info(proposedPath);
    const QString extension = info.suffix();
    const QString stem =
        extension.isEmpty() ? proposedPath : proposedPath.left(proposedPath.size() - extension.size() - 1);
    for (int n = 1;; ++n) {
        const QString candidate = extension.isEmpty() ? QStringLiteral("%1-%2").arg(stem).arg(n)
                                                      : QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(extension);
        if (!fileExists(candidate))
            return candidate;
    }
}

} // namespace DXPathUtils

// Asks the MIME database for the types of a made-up "file.<ext>" name and returns the first with a
// known identifier. Unlike uti() there is no "public.data" fallback, so an unknown extension
// answers null.
QString DXUtiForExtension(const QString& extension) {
    if (extension.isEmpty())
        return QString();
    static const QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("file.") + extension);
    for (const QMimeType& type : types) {
        const QString id = DXPathUtils::utiForMimeType(type);
        if (!id.isEmpty())
            return id;
    }
    return QString();
}
