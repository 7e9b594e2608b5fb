#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The desktop around the application: opening addresses and files with the user's programs,
// showing files in the file manager, file icons, restarting the application.
class Workspace {
public:
    // Opens the address with the user's preferred program; false when none could be started.
    static bool openUrl(const QUrl& url);
    // Opens a local file with the program the desktop associates with it.
    static bool openFile(const QString& path);

    // Shows the files selected in the file manager (the desktop's FileManager1 service on the
    // session bus); when that service does not answer, opens the folder of the first file.
    // Returns at once; false when no path exists (or, without a bus, the folder did not open).
    static bool revealInFileManager(const QStringList& paths);
    // As above on a given bus (tests use a private bus).
    static bool revealInFileManager(const QStringList& paths, const QDBusConnection& bus);

    // The icon the desktop shows for the file at `path` ("~" is expanded); a null icon when
    // the path does not exist.
    static QIcon iconForFile(const QString& path);

    // The display name of a program given by its path or its .desktop file: the desktop
    // entry's Name= when there is one, else the file name without extension.
    static QString displayNameForApplication(const QString& path);

    // Starts the application again with the same arguments; the caller then quits.
    static bool relaunchApplication();
};

} // namespace platform
