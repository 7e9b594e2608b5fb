/*
 * Answers questions about a local file by key, from one statx call plus access, pathconf, statvfs
 * or QStorageInfo where a key needs them. Every typed getter calls objectValueForResource and
 * keeps the result only when its variant type fits, so a key of the wrong type yields a null
 * value. Every setter funnels into setObjectValue, which changes only the content modification
 * time. Failures are reported through fail as POSIX-domain errors carrying the strerror text and
 * the file path.
 */
#include "ResourceValue.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ResourceValue {

namespace {

// Hands the built error to platform::setError and passes its result back, which setObjectValue
// then returns as its own.
bool fail(platform::Error* error, int code, const QUrl& url) {
    return platform::setError(
        error, platform::Error(POSIXErrorDomain, code,
                               {{platform::LocalizedDescriptionKey, QString::fromLocal8Bit(std::strerror(code))},
                                {platform::FilePathErrorKey, url.toLocalFile()}}));
}

// Truncated to milliseconds: 10 s and 999999999 ns give 10999 ms.
QDateTime fromTimespec(const struct statx_timestamp& t) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

QVariant objectValueForResource(const QUrl& url, const QString& key, platform::Error* error) {
    if (!url.isLocalFile()) {
        fail(error, EINVAL, url);
        return {};
    }
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    struct statx sx;
    std::memset(&sx, 0, sizeof sx);
    // The file must be reachable even for keys such as NameKey. Links are not followed, so type,
    // size and dates describe the link itself. BTIME is only requested, and whether it came back
    // is checked below.
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        fail(error, errno, url);
        return {};
    }
    if (key == IsRegularFileKey)
        return S_ISREG(sx.stx_mode);
    if (key == IsDirectoryKey)
        return S_ISDIR(sx.stx_mode);
    if (key == IsSymbolicLinkKey)
        return S_ISLNK(sx.stx_mode);
    if (key == FileSizeKey)
        return static_cast<qint64>(sx.stx_size);
    if (key == NameKey)
        return QFileInfo(url.toLocalFile()).fileName();
    if (key == ContentModificationDateKey)
        return fromTimespec(sx.stx_mtime);
    if (key == CreationDateKey) {
        if (!(sx.stx_mask & STATX_BTIME)) {
            fail(error, ENOTSUP, url);
            return {};
        }
        return fromTimespec(sx.stx_btime);
    }
    if (key == IsReadableKey)
        return ::access(path.constData(), R_OK) == 0;
    if (key == IsWritableKey)
        return ::access(path.constData(), W_OK) == 0;
    if (key == IsExecutableKey)
        return ::access(path.constData(), X_OK) == 0;
    if (key == IsUbiquitousItemKey)
        return false;
    if (key == VolumeURLKey)
        return QUrl::fromLocalFile(QStorageInfo(url.toLocalFile()).rootPath());
    if (key == VolumeIdentifierKey) {
        // Major 8 and minor 1 give 8 << 32 | 1 = 34359738369.
        return static_cast<qulonglong>(sx.stx_dev_major) << 32 | sx.stx_dev_minor;
    }
    if (key == VolumeSupportsHardLinksKey) {
        // pathconf gives -1 on failure, which reads as false.
        const long max = ::pathconf(path.constData(), _PC_LINK_MAX);
        return max > 1;
    }
    if (key == VolumeAvailableCapacityKey) {
        struct statvfs vfs;
        if (::statvfs(path.constData(), &vfs) != 0) {
            fail(error, errno, url);
            return {};
        }
        // Blocks free to unprivileged users times the fragment size, in bytes.
        return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
    }
    // Any unknown key is EINVAL.
    fail(error, EINVAL, url);
    return {};
}

QVariant numberValueForResource(const QUrl& url, const QString& key, platform::Error* error) {
    const QVariant v = objectValueForResource(url, key, error);
    // Bool counts as a number, so boolValueForResource works on the true/false answers; a string,
    // date or URL answer becomes null.
    return isNumber(v) ? v : QVariant();
}

QString stringValueForResource(const QUrl& url, const QString& key, platform::Error* error) {
    const QVariant v = objectValueForResource(url, key, error);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QDateTime dateValueForResource(const QUrl& url, const QString& key, platform::Error* error) {
    const QVariant v = objectValueForResource(url, key, error);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

bool boolValueForResource(const QUrl& url, const QString& key, platform::Error* error) {
    // A null variant reads as false, 0 or 0.0 in these three getters, so a failure and a real
    // false or zero look alike unless error is given.
    return numberValueForResource(url, key, error).toBool();
}

qint64 integerValueForResource(const QUrl& url, const QString& key, platform::Error* error) {
    return numberValueForResource(url, key, error).toLongLong();
}

float floatValueForResource(const QUrl& url, const QString& key, platform::Error* error) {
    return numberValueForResource(url, key, error).toFloat();
}

bool setObjectValue(const QUrl& url, const QVariant& value, const QString& key, platform::Error* error) {
    if (!url.isLocalFile())
        return fail(error, EINVAL, url);
    if (key != ContentModificationDateKey || value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid()) {
        // Every other key is read-only here.
        return fail(error, EPERM, url);
    }
    const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time untouched, so only times[1], the modification time, is
    // set; 1500 ms gives 1 s and 500000000 ns.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ms / 1000);
    times[1].tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    // Flags 0: a symbolic link is followed and its target changed.
    if (::utimensat(AT_FDCWD, QFile::encodeName(url.toLocalFile()).constData(), times, 0) != 0) {
        return fail(error, errno, url);
    }
    return true;
}

bool setBoolValue(const QUrl& url, bool value, const QString& key, platform::Error* error) {
    // Only a valid QDateTime under ContentModificationDateKey passes setObjectValue, so for a
    // local file this setter and the integer, float and string setters always end in EPERM.
    return setObjectValue(url, QVariant(value), key, error);
}

bool setIntegerValue(const QUrl& url, qint64 value, const QString& key, platform::Error* error) {
    return setObjectValue(url, QVariant(value), key, error);
}

bool setFloatValue(const QUrl& url, float value, const QString& key, platform::Error* error) {
    return setObjectValue(url, QVariant(value), key, error);
}

bool setNumberValue(const QUrl& url, const QVariant& value, const QString& key, platform::Error* error) {
    return setObjectValue(url, value, key, error);
}

bool setStringValue(const QUrl& url, const QString& value, const QString& key, platform::Error* error) {
    return setObjectValue(url, QVariant(value), key, error);
}

bool setDateValue(const QUrl& url, const QDateTime& value, const QString& key, platform::Error* error) {
    return setObjectValue(url, QVariant(value), key, error);
}

} // namespace ResourceValue
