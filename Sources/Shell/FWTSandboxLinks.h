#pragma once

#include <QString>

// The user's real home and library folders (from the user database, not $HOME, which a
// sandbox points into its container) and symbolic links from the container's library to
// files of the real one. Outside a sandbox the container is the real home: nothing to link.
namespace FWTSandboxLinks {

// The real home folder of the process's user; empty when the user database has none.
QString homePOSIXPath();
// "Library" inside it; empty without a home.
QString libraryPOSIXPath();
// The process's own library folder: "Library" inside $HOME.
QString containerLibraryPath();

// Links containerLibrary/subfolder/name to realLibrary/subfolder/name. True when something
// already is at the link (also when link and target are the same place); false without a
// real library or when nothing is at the target; else whether the link could be made.
bool createSymlink(const QString& name, const QString& subfolder);
bool createSymlink(const QString& name, const QString& subfolder, const QString& realLibrary,
                   const QString& containerLibrary);

} // namespace FWTSandboxLinks
