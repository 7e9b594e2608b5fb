#pragma once

#include <QString>

namespace platform {

// Where the original home-folder places live on Linux:
//   ~/Library/Application Support/...  -> $XDG_DATA_HOME/...
//   ~/Library/Caches/...               -> $XDG_CACHE_HOME/...
//   ~/Library/Preferences/...          -> $XDG_CONFIG_HOME/...   (<id>.plist stays <id>.plist)
//   ~/Movies/...                       -> the user's videos folder
// Other paths under the home folder stay under $HOME; paths elsewhere are unchanged.
// The environment is read on every call, so tests can point HOME and XDG_* elsewhere.
class StandardPaths {
public:
    // The one mapping. Takes "~/..." or an absolute path under $HOME.
    static QString mapHomePath(const QString& originalPath);

    static QString homeDirectory();
    static QString applicationSupportDirectory(); // $XDG_DATA_HOME
    static QString cachesDirectory();             // $XDG_CACHE_HOME
    static QString preferencesDirectory();        // $XDG_CONFIG_HOME
    static QString moviesDirectory();             // the videos folder
    // $XDG_CONFIG_HOME/<identifier>.plist
    static QString preferencesFile(const QString& bundleIdentifier);
};

} // namespace platform
