#pragma once

// The running system's real version texts: the distribution's name and version (from
// os-release) and the kernel release. They stand where the original platform showed its
// product version and build ("10.7.5 (11G63)"); the version words of Gestalt are the
// compatibility values.

#include <QString>

namespace platform {

class SystemFacts;

class SystemVersion {
public:
    // "Debian GNU/Linux 12 (bookworm)"; NAME and VERSION_ID when there is no PRETTY_NAME;
    // "Linux" when os-release is missing.
    static QString productVersion(const SystemFacts& facts);
    // The kernel release, "6.1.0-18-amd64"; "unknown" when it cannot be read.
    static QString productBuildVersion(const SystemFacts& facts);

    // The same for the running system, read once.
    static QString productVersion();
    static QString productBuildVersion();
};

} // namespace platform
