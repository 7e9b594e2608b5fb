/*
 * Answers questions about the running system from values gathered once per process. versions()
 * fills one static record from Gestalt words and SystemVersion texts on its first call, and every
 * version getter reads that record. The home and container helpers take the home folder from the
 * user database rather than HOME. Preference lookup reads dictionary property lists from up to
 * three folders in turn and returns the first valid value.
 */
#include "DXSystemInformation.h"

#include "Bundle.h"
#include "PropertyList.h"
#include "StandardPaths.h"

#include "Gestalt.h"
#include "SystemVersion.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

struct Versions {
    QString systemString;
    QString quickTimeString;
    int32_t systemNumber = 0;
    int32_t quickTimeNumber = 0;
    bool leopard = false;
    bool snowLeopard = false;
    bool lion = false;
    bool mountainLion = false;
    bool mavericks = false;
};

const Versions& versions() {
    // A function-local static set by a lambda, so the queries run once, on the first call from any
    // thread, and later calls share the result.
    static const Versions v = [] {
        Versions r;
        using platform::Gestalt;
        Gestalt::query(Gestalt::SystemVersion, &r.systemNumber);
        // A failed query sets the number back to 0, which is what callers see when no movie
        // toolbox registered its word.
        if (!Gestalt::query(Gestalt::QuickTimeVersion, &r.quickTimeNumber))
            r.quickTimeNumber = 0;
        r.systemString = QStringLiteral("%1 (%2)").arg(platform::SystemVersion::productVersion(),
                                                       platform::SystemVersion::productBuildVersion());
        r.quickTimeString = Gestalt::versionText(Gestalt::QuickTimeVersion);
        int32_t major = 0;
        int32_t minor = 0;
        Gestalt::query(Gestalt::SystemVersionMajor, &major);
        Gestalt::query(Gestalt::SystemVersionMinor, &minor);
        // When major is at least 10, each flag depends on minor alone: minor 9 sets all five, and
        // minor 6 sets only leopard and snowLeopard. Below 10, all stay false.
        if (major >= 10) {
            r.leopard = minor > 4;
            r.snowLeopard = minor > 5;
            r.lion = minor > 6;
            r.mountainLion = minor > 7;
            r.mavericks = minor > 8;
        }
        return r;
    }();
    return v;
}

QString realHome() {
    const passwd* pw = getpwuid(getuid());
    // A missing user entry or home field gives a null string; otherwise the entry's text is copied
    // out at once.
    return pw && pw->pw_dir ? QString::fromLocal8Bit(pw->pw_dir) : QString();
}

// Gives an invalid QVariant for a missing file, an unreadable property list, a root that is not a
// dictionary, or an absent key.
QVariant valueInFile(const QString& path, const QString& key) {
    if (!QFileInfo::exists(path))
        return {};
    const auto plist = platform::PropertyList::fromFile(path);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return {};
    return plist->toMap().value(key);
}

} // namespace

QString DXSystemVersionString() { return versions().systemString; }
QString DXQuickTimeVersionString() { return versions().quickTimeString; }
int32_t DXSystemVersionNumber() { return versions().systemNumber; }
int32_t DXQuickTimeVersionNumber() { return versions().quickTimeNumber; }
bool DXRunningOnLeopardOrHigher() { return versions().leopard; }
bool DXRunningOnSnowLeopardOrHigher() { return versions().snowLeopard; }
bool DXRunningOnLionOrHigher() { return versions().lion; }
bool DXRunningOnMountainLionOrHigher() { return versions().mountainLion; }
bool DXRunningOnMavericksOrHigher() { return versions().mavericks; }

bool DXIsSandboxed() {
    // Cached after the first call, and false whenever the Lion flag is false, whatever files
    // exist.
    static const bool sandboxed = DXRunningOnLionOrHigher() && QFileInfo::exists(QStringLiteral("/.flatpak-info"));
    return sandboxed;
}

QString DXHomeDirectory() { return realHome(); }

QString DXApplicationContainerHomeDirectory(const QString& identifier) {
    QString id = identifier;
    // Only a null identifier falls back to the main bundle. An empty non-null identifier, or a
    // main bundle without one, gives a null result. For "org.example.App" the result is the real
    // home plus "/.var/app/org.example.App".
    if (id.isNull()) {
        const platform::Bundle* main = platform::Bundle::mainBundle();
        id = main ? main->bundleIdentifier() : QString();
    }
    if (id.isEmpty())
        return QString();
    return realHome() + QStringLiteral("/.var/app/") + id;
}

QVariant DXPreferencesCopyAppValue(const QString& key, const QString& applicationIdentifier) {
    // Empty arguments or a slash in the identifier give an invalid QVariant before any file is
    // read, so the identifier always names a single file in each folder.
    if (key.isEmpty() || applicationIdentifier.isEmpty() || applicationIdentifier.contains(QLatin1Char('/'))) {
        return {};
    }
    const QString fileName = applicationIdentifier + QStringLiteral(".plist");
    // The configuration folder the defaults system uses (XDG_CONFIG_HOME) ...
    QVariant value = valueInFile(platform::StandardPaths::preferencesFile(applicationIdentifier), key);
    if (value.isValid())
        return value;
    // ... the one under the real home (HOME may point elsewhere) ...
    value = valueInFile(realHome() + QStringLiteral("/.config/") + fileName, key);
    if (value.isValid())
        return value;
    // ... and the application's sandbox container.
    const QString container = DXApplicationContainerHomeDirectory(applicationIdentifier);
    // The container keeps its settings in "config", without the leading dot used under the real
    // home.
    return container.isEmpty() ? QVariant() : valueInFile(container + QStringLiteral("/config/") + fileName, key);
}
