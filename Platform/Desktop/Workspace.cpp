/*
 * Thin wrappers over QDesktopServices, QFileInfo, QFileIconProvider, QSettings and QProcess, each
 * path first getting a leading "~" expanded. revealInFileManager has its own flow: it turns the
 * existing paths into file URIs, sends the FileManager1 ShowItems call asynchronously, and when
 * that call fails or times out opens the folder of the first file instead.
 */
#include "Workspace.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace platform {

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString FileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
// The file manager's answer may take a moment when it has to start first.
constexpr int FileManagerTimeoutMs = 5000;

// Only "~" alone and "~/…" are expanded; "~user/…" is returned as it is. Example: "~/a.mov"
// becomes the home path plus "/a.mov", since mid(1) keeps the slash.
QString expandTilde(const QString& path) {
    if (path == QLatin1String("~")) {
        return QDir::homePath();
    }
    if (path.startsWith(QLatin1String("~/"))) {
        return QDir::homePath() + path.mid(1);
    }
    return path;
}

} // namespace

bool Workspace::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

bool Workspace::openFile(const QString& path) {
    const QString expanded = expandTilde(path);
    // A missing file answers false without asking the desktop.
    return QFileInfo::exists(expanded) && QDesktopServices::openUrl(QUrl::fromLocalFile(expanded));
}

bool Workspace::revealInFileManager(const QStringList& paths) {
    return revealInFileManager(paths, QDBusConnection::sessionBus());
}

bool Workspace::revealInFileManager(const QStringList& paths, const QDBusConnection& bus) {
    QStringList uris;
    // Paths that do not exist are skipped; false comes only when none is left.
    for (const QString& path : paths) {
        const QFileInfo info(expandTilde(path));
        if (info.exists()) {
            uris.append(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded));
        }
    }
    if (uris.isEmpty()) {
        return false;
    }
    // The fallback folder is that of the first existing path, recovered from its URI.
    const QString folder = QFileInfo(QUrl(uris.constFirst()).toLocalFile()).absolutePath();
    if (!bus.isConnected()) {
        // Without a bus the folder opens at once and the result is that of the open.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
    // Asked without waiting: a file manager that has to start first must not hold up the
    // application. When nobody answers, the folder opens instead.
    QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerInterface,
                                                       QStringLiteral("ShowItems"));
    call << uris << QString(); // no startup notification id
    // The watcher has no parent; it is freed by the deleteLater in its own finished handler.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, FileManagerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        // An error covers a timeout as well as a missing service.
        if (watcher->isError()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
        watcher->deleteLater();
    });
    // True means the call was sent, not that the file manager showed anything.
    return true;
}

QIcon Workspace::iconForFile(const QString& path) {
    const QFileInfo info(expandTilde(path));
    if (!info.exists()) {
        return {};
    }
    // Made once on first use and shared by later calls.
    static QFileIconProvider provider;
    return provider.icon(info);
}

QString Workspace::displayNameForApplication(const QString& path) {
    const QFileInfo info(expandTilde(path));
    if (info.suffix() == QLatin1String("desktop") && info.isFile()) {
        // A .desktop file is read as INI. Example: "foo.bar.desktop" without a Name= answers
        // "foo.bar", the complete base name.
        QSettings entry(info.absoluteFilePath(), QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        const QString name = entry.value(QStringLiteral("Name")).toString();
        if (!name.isEmpty()) {
            return name;
        }
    }
    return info.completeBaseName();
}

bool Workspace::relaunchApplication() {
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) {
        // The first argument is the program itself, which startDetached takes separately.
        arguments.removeFirst();
    }
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

} // namespace platform
