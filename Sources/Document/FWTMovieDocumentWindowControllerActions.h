#pragma once
// What the document window's commands ask of the desktop beyond the window: whether a
// program is installed (Send to Final Cut Pro, Send to iMovie). The exchange area installs
// its application launcher's answer; until then no such program counts as installed.
#include <QString>

#include <functional>

namespace FWTDocumentWindowActions {

inline const QString FinalCutBundleIdentifier = QStringLiteral("com.apple.FinalCut");
inline const QString IMovieBundleIdentifier = QStringLiteral("com.apple.iMovieApp");
// iMovie's preferences, which the iMovie export reads (home-relative).
inline const QString IAppsPreferencesPath = QStringLiteral("Library/Preferences/com.apple.iApps.plist");

std::function<bool(const QString& bundleIdentifier)>& applicationIsInstalled();

// The display name of the program at the user default "Graphics Application Path"; empty
// when it is unset or names nothing.
QString graphicsApplicationDisplayName();

} // namespace FWTDocumentWindowActions
