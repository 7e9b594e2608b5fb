/*
 * Maps home-folder places of the original layout onto XDG locations on Linux. Each base directory
 * comes from its XDG environment variable when that holds an absolute path, else from a fixed
 * folder under $HOME; the videos folder also consults user-dirs.dirs in the config directory.
 * mapHomePath normalises its input, strips the home prefix and replaces the first matching place
 * with that place's base directory.
 */
#include "StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

namespace {

// An XDG variable when set to an absolute path (relative values are ignored, as the base
// directory rules require), else the fallback under the home folder.
QString xdgDirectory(const char* variable, const QString& fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return StandardPaths::homeDirectory() + "/" + fallbackUnderHome;
}

// XDG_VIDEOS_DIR from the user-dirs file, with $HOME expanded.
QString videosFromUserDirsFile() {
    QFile file(StandardPaths::preferencesDirectory() + "/user-dirs.dirs");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    static const QRegularExpression line(QStringLiteral("^\\s*XDG_VIDEOS_DIR\\s*=\\s*\"(.*)\"\\s*$"));
    // Lines that do not match, or whose value stays relative after $HOME is expanded, are skipped
    // and the search goes on with the next line.
    while (!file.atEnd()) {
        const auto match = line.match(QString::fromUtf8(file.readLine()).trimmed());
        if (match.hasMatch()) {
            QString path = match.captured(1);
            // With HOME=/home/u, "$HOME/Films" becomes /home/u/Films.
            path.replace(QLatin1String("$HOME"), StandardPaths::homeDirectory());
            if (QDir::isAbsolutePath(path)) {
                return QDir::cleanPath(path);
            }
        }
    }
    return {};
}

} // namespace

QString StandardPaths::homeDirectory() {
    // $HOME wins over Qt's own lookup; the result is cleaned so that mapHomePath can compare
    // prefixes exactly.
    const QString home = qEnvironmentVariable("HOME");
    return QDir::cleanPath(home.isEmpty() ? QDir::homePath() : home);
}

QString StandardPaths::applicationSupportDirectory() {
    return xdgDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString StandardPaths::cachesDirectory() { return xdgDirectory("XDG_CACHE_HOME", QStringLiteral(".cache")); }

QString StandardPaths::preferencesDirectory() { return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QString StandardPaths::moviesDirectory() {
    const QString fromEnvironment = qEnvironmentVariable("XDG_VIDEOS_DIR");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment)) {
        return QDir::cleanPath(fromEnvironment);
    }
    const QString fromFile = videosFromUserDirsFile();
    return fromFile.isEmpty() ? homeDirectory() + "/Videos" : fromFile;
}

QString StandardPaths::preferencesFile(const QString& bundleIdentifier) {
    return preferencesDirectory() + "/" + bundleIdentifier + ".plist";
}

QString StandardPaths::mapHomePath(const QString& originalPath) {
    const QString home = homeDirectory();
    QString clean;
    // "~" and "~/..." expand against homeDirectory; other relative forms, including "~name", are
    // returned unchanged.
    if (originalPath == QLatin1String("~") || originalPath.startsWith(QLatin1String("~/"))) {
        clean = QDir::cleanPath(home + originalPath.mid(1));
    } else if (QDir::isAbsolutePath(originalPath)) {
        clean = QDir::cleanPath(originalPath);
    } else {
        return originalPath;
    }
    // Matching happens after "." and ".." are resolved, so ~/Library/Caches/../x is no cache.
    if (clean == home) {
        return home;
    }
    // The added slash keeps /home/user2 from matching a home of /home/user.
    if (!clean.startsWith(home + "/")) {
        return clean;
    }
    const QString relative = clean.mid(home.size());

    struct Place {
        QLatin1String prefix;
        QString (*base)();
    };
    static const Place places[] = {
        {QLatin1String("/Library/Application Support"), &StandardPaths::applicationSupportDirectory},
        {QLatin1String("/Library/Caches"), &StandardPaths::cachesDirectory},
        {QLatin1String("/Library/Preferences"), &StandardPaths::preferencesDirectory},
        {QLatin1String("/Movies"), &StandardPaths::moviesDirectory},
    };
    for (const Place& place : places) {
        // Matching is by whole path components: "~/Library/Caches/app/x" becomes cachesDirectory()
        // + "/app/x", while "~/Library/CachesOld" matches nothing and stays under $HOME. The first
        // matching entry in places wins.
        if (relative == place.prefix || relative.startsWith(place.prefix + QLatin1Char('/'))) {
            return place.base() + relative.mid(place.prefix.size());
        }
    }
    return clean;
}

} // namespace platform
