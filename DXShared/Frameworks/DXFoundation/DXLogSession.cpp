/*
 * Supplies the parts of opening the log that touch user defaults, the file system and system
 * queries: the destination stored under "DXLogDestination", size-capped rotation through a side
 * file, and the text of the session header. The functions keep no state of their own; each call
 * reads the defaults, files or system facts afresh.
 */
#include "DXLogSession.h"

#include "InfoPlist.h"

#include "Gestalt.h"
#include "SystemVersion.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace DXLogSession {

void registerDefaultDestination(long destination) {
    platform::UserDefaults::standardUserDefaults().registerDefaults(
        {{QStringLiteral("DXLogDestination"), QVariant::fromValue<qint64>(destination)}});
}

void storeDestination(long destination) {
    platform::UserDefaults::standardUserDefaults().setInteger(destination, QStringLiteral("DXLogDestination"));
}

long readDestination() {
    return static_cast<long>(
        platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("DXLogDestination")));
}

// Inserts "~" before the extension: "/logs/app.log" gives "/logs/app~.log", and a name without an
// extension such as "/logs/app" gives "/logs/app~.".
QString sideFilePath(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString base = path;
    if (!suffix.isEmpty()) {
        base.chop(suffix.size() + 1);
    }
    return base + QStringLiteral("~.") + suffix;
}

void rotate(const QString& path, qint64 maximumSize) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= maximumSize) {
        return;
    }
    // Failures here are not reported: the log then simply keeps growing this session.
    const QString side = sideFilePath(path);
    // A leftover side file is removed first, because QFile::rename refuses to overwrite an
    // existing file.
    QFile::remove(side);
    if (!QFile::rename(path, side)) {
        return;
    }
    QFile sideFile(side);
    if (sideFile.open(QIODevice::ReadOnly)) {
        const qint64 size = sideFile.size();
        // Keeps the last maximumSize bytes: a 1,500,000-byte log with a 1,048,576-byte cap is read
        // from offset 451,424.
        sideFile.seek(size - maximumSize);
        const QByteArray tail = sideFile.read(maximumSize);
        QFile fresh(path);
        if (fresh.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fresh.write(tail);
            fresh.flush();
            fresh.close();
        }
        sideFile.close();
    }
    QFile::remove(side);
}

QString userFullName() {
    const passwd* pw = getpwuid(getuid());
    if (!pw) {
        return QString();
    }
    // The GECOS field: full name, then office details separated by commas.
    QString gecos = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(QLatin1Char(','), 0, 0);
    // The full name is the text before the first comma; when that is empty, the login name is used
    // instead.
    return gecos.isEmpty() ? QString::fromLocal8Bit(pw->pw_name) : gecos;
}

// The offset is in seconds east of UTC and is written as sign, hours and minutes: 3600 gives
// "+0100", -16200 gives "-0430" and UTC gives "+0000".
QString dateDescription(const QDateTime& when) {
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + QLatin1Char(offset < 0 ? '-' : '+')
           + QStringLiteral("%1%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// When the revision equals kDXRevisionPlaceholderString, kMaxRevisionNumber is shown in its place.
QString revisionOrPlaceholder(const QString& revision) {
    return revision == kDXRevisionPlaceholderString ? kMaxRevisionNumber : revision;
}

} // namespace

QByteArray sessionHeader(const QString& logPath) {
    QString shortVersion = QStringLiteral("-");
    QString revision = QStringLiteral("-");
    QString style = QStringLiteral("*");
    const QVariantMap info = InfoPlist::infoDict();
    // Without an info dictionary the version and revision stay "-" and the style stays "*".
    if (!info.isEmpty()) {
        shortVersion = info.value(kNSShortVersionStringKey).toString();
        revision = revisionOrPlaceholder(info.value(kNSBundleVersionKey).toString());
        const QVariant buildStyle = info.value(kDXBuildStyleKey);
        if (buildStyle.isValid()) {
            style = buildStyle.toString();
            // A placeholder style counts as the debug style, and any style of two or more
            // characters is cut to its first character, so "Release" shows as "R".
            if (style == kDXBuildStylePlaceholderString) {
                style = kDXBuildStyleDebug;
            }
            if (style.size() >= 2) {
                style = style.left(1);
            }
        }
    }
    QString foundationRevision = QStringLiteral("-");
    const QVariantMap foundationInfo = InfoPlist::infoDictForBundleWithIdentifier(kDXFoundationBundleIdentifier);
    if (!foundationInfo.isEmpty()) {
        foundationRevision = revisionOrPlaceholder(foundationInfo.value(kNSBundleVersionKey).toString());
    }

    int32_t quickTime = 0;
    // A failed query leaves 0, printed as "00000000". The word is shown as eight upper-case
    // hexadecimal digits, and negative values keep their bits through the unsigned cast.
    if (!platform::Gestalt::query(platform::Gestalt::QuickTimeVersion, &quickTime)) {
        quickTime = 0;
    }

    QByteArray header("\n\n");
    header += QByteArray(73, '-');
    header += '\n';
    header += "New session: " + QFileInfo(logPath).fileName().toUtf8() + '\n';
    header += "Version: " + shortVersion.toUtf8() + " (Rev. " + revision.toUtf8() + "-F" + foundationRevision.toUtf8()
              + '-' + style.toUtf8() + ")\n";
    header += "System: " + platform::SystemVersion::productVersion().toUtf8() + " ("
              + platform::SystemVersion::productBuildVersion().toUtf8() + ")\n";
    header += "QuickTime: " + QByteArray::number(static_cast<uint32_t>(quickTime), 16).toUpper().rightJustified(8, '0')
              + '\n';
    header += "Date: " + dateDescription(QDateTime::currentDateTime()).toUtf8() + '\n';
    header += "User: " + userFullName().toUtf8() + "\n\n";
    return header;
}

} // namespace DXLogSession
