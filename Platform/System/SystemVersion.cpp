/*
 * Turns the os-release fields and kernel release held by SystemFacts into display texts with fixed
 * fallbacks; the overloads without arguments compute them once for a default SystemFacts.
 */
#include "SystemVersion.h"

#include "SystemFacts.h"

namespace platform {

QString SystemVersion::productVersion(const SystemFacts& facts) {
    const auto os = facts.osRelease();
    QString text = os.value(QStringLiteral("PRETTY_NAME"));
    if (text.isEmpty()) {
        // Trimmed so that a lone NAME or VERSION_ID leaves no stray blank, and two empty fields
        // give an empty text, which becomes "Linux".
        text = (os.value(QStringLiteral("NAME")) + QLatin1Char(' ') + os.value(QStringLiteral("VERSION_ID"))).trimmed();
    }
    return text.isEmpty() ? QStringLiteral("Linux") : text;
}

QString SystemVersion::productBuildVersion(const SystemFacts& facts) {
    const QString release = facts.kernelRelease();
    return release.isEmpty() ? QStringLiteral("unknown") : release;
}

QString SystemVersion::productVersion() {
    // A function-local static is set on the first call only, so later changes on the machine are
    // not seen.
    static const QString value = productVersion(SystemFacts());
    return value;
}

QString SystemVersion::productBuildVersion() {
    static const QString value = productBuildVersion(SystemFacts());
    return value;
}

} // namespace platform
