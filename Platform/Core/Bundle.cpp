/*
 * Keeps one registry of bundles for the whole process. The main bundle is built lazily under a
 * mutex from the resource root, and libraries are registered once per identifier. The registry
 * owns every bundle through unique_ptr for the life of the process. Each information dictionary is
 * layered from build values, then Info.plist, then explicit entries, then the identifier. Strings
 * tables are read on first use and cached per bundle and table under a separate mutex.
 */
#include "Bundle.h"

#include "PropertyList.h"
#include "StringsTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <map>
#include <memory>

#ifndef FW_RESOURCES_DIR
// With no build value, resourceRoot() falls back to an empty path.
#define FW_RESOURCES_DIR ""
#endif
#ifndef FW_VERSION
#define FW_VERSION "1.0.0"
#endif
#ifndef FW_REVISION
// Matches RevisionPlaceholder in Bundle.h, so an unfilled revision can be detected; the same holds
// for the build style below.
#define FW_REVISION "REVISION_NUMBER_PLACEHOLDER"
#endif
#ifndef FW_BUILD_STYLE
#define FW_BUILD_STYLE "BUILD_STYLE_PLACEHOLDER"
#endif

namespace platform {

struct BundleRegistry {
    // Guards main and libraries only.
    QMutex mutex;
    std::unique_ptr<Bundle> main;
    // A std::map keyed by identifier, so allBundles() lists libraries in identifier order.
    std::map<QString, std::unique_ptr<Bundle>> libraries;

    // Loaded strings tables per bundle and table name.
    QMutex tablesMutex;
    // Keyed by bundle identifier, a newline, then the table name.
    QHash<QString, StringsTable::Entries> tables;

    static BundleRegistry& instance() {
        static BundleRegistry registry;
        return registry;
    }

    // Bundle's constructor is private and this struct is its friend, so every bundle is made here.
    static Bundle* make(QString identifier, QString resourcePath, QVariantMap info) {
        return new Bundle(std::move(identifier), std::move(resourcePath), std::move(info));
    }
};

namespace {

// Each later insert overwrites an earlier one. If Info.plist sets CFBundleVersion to "42", that
// replaces the build revision, an explicit entry would replace "42", and a non-empty identifier
// always wins last.
QVariantMap buildInfo(const QString& identifier, const QString& resourcePath, const QVariantMap& explicitInfo) {
    QVariantMap info{
        {BundleShortVersionStringKey, QStringLiteral(FW_VERSION)},
        {BundleVersionKey, QStringLiteral(FW_REVISION)},
        {BuildStyleKey, QStringLiteral(FW_BUILD_STYLE)},
    };
    const QString infoPath = resourcePath + "/Info.plist";
    if (QFileInfo::exists(infoPath)) {
        const auto fromFile = PropertyList::fromFile(infoPath);
        // An unreadable plist, or one whose root is not a dictionary, is ignored silently.
        if (fromFile && fromFile->metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap map = fromFile->toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                info.insert(it.key(), it.value());
            }
        }
    }
    for (auto it = explicitInfo.constBegin(); it != explicitInfo.constEnd(); ++it) {
        info.insert(it.key(), it.value());
    }
    if (!identifier.isEmpty()) {
        info.insert(BundleIdentifierKey, identifier);
    }
    return info;
}

// With organizationDomain "example.org" and applicationName "Viewer", the result is
// "org.example.Viewer". Without a domain, the prefix is "com." plus the lower-cased organization
// name. Fixed defaults replace an empty organization or application name.
QString mainIdentifierFallback() {
    const QString domain = QCoreApplication::organizationDomain();
    QString prefix;
    if (!domain.isEmpty()) {
        QStringList parts = domain.split(u'.');
        std::reverse(parts.begin(), parts.end());
        prefix = parts.join(u'.');
    } else {
        const QString organization = QCoreApplication::organizationName();
        prefix = QStringLiteral("com.") + (organization.isEmpty() ? QStringLiteral("draxo") : organization.toLower());
    }
    const QString name = QCoreApplication::applicationName();
    return prefix + "." + (name.isEmpty() ? QStringLiteral("Framewright") : name);
}

} // namespace

Bundle::Bundle(QString identifier, QString resourcePath, QVariantMap info)
    : m_identifier(std::move(identifier)), m_resourcePath(std::move(resourcePath)), m_info(std::move(info)) {}

Bundle::~Bundle() = default;

QString Bundle::resourceRoot() {
    // The environment variable wins over the installed tree, which wins over the build path.
    const QString fromEnvironment = qEnvironmentVariable("FW_RESOURCES_DIR");
    if (!fromEnvironment.isEmpty()) {
        return QDir::cleanPath(fromEnvironment);
    }
    // applicationDirPath() needs the application object, so the installed tree is tried only when
    // one exists.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + "/../share/framewright";
        if (QFileInfo(installed).isDir()) {
            return QDir::cleanPath(installed);
        }
    }
    return QDir::cleanPath(QStringLiteral(FW_RESOURCES_DIR));
}

Bundle* Bundle::mainBundle() {
    BundleRegistry& registry = BundleRegistry::instance();
    // The lock is held through creation, so concurrent first calls build a single main bundle.
    QMutexLocker lock(&registry.mutex);
    if (!registry.main) {
        const QString root = resourceRoot();
        // The empty identifier stops buildInfo from inserting one, so an identifier from
        // Info.plist is kept.
        QVariantMap info = buildInfo({}, root, {});
        QString identifier = info.value(BundleIdentifierKey).toString();
        if (identifier.isEmpty()) {
            identifier = mainIdentifierFallback();
            info.insert(BundleIdentifierKey, identifier);
        }
        // Only a missing key is filled; an empty value from Info.plist stays.
        if (!info.contains(BundleNameKey)) {
            info.insert(BundleNameKey, QCoreApplication::applicationName());
        }
        if (!info.contains(BundleExecutableKey)) {
            info.insert(BundleExecutableKey, QCoreApplication::applicationName());
        }
        registry.main.reset(BundleRegistry::make(identifier, root, info));
    }
    return registry.main.get();
}

Bundle* Bundle::registerBundle(const QString& identifier, const QString& resourceFolder, const QVariantMap& info) {
    // mainBundle() takes registry.mutex itself and QMutex is not recursive, so it must be called
    // before the lock below.
    Bundle* main = mainBundle();
    // The main identifier always returns the main bundle; resourceFolder and info are ignored.
    if (identifier == main->bundleIdentifier()) {
        return main;
    }
    BundleRegistry& registry = BundleRegistry::instance();
    QMutexLocker lock(&registry.mutex);
    auto found = registry.libraries.find(identifier);
    // A repeated identifier returns the first bundle and ignores the new folder and info.
    if (found != registry.libraries.end()) {
        return found->second.get();
    }
    // A relative folder such as "Plugins/Foo" becomes <root>/Plugins/Foo.
    const QString path = QDir::isAbsolutePath(resourceFolder) ? QDir::cleanPath(resourceFolder)
                                                              : QDir::cleanPath(resourceRoot() + "/" + resourceFolder);
    Bundle* bundle = BundleRegistry::make(identifier, path, buildInfo(identifier, path, info));
    registry.libraries.emplace(identifier, std::unique_ptr<Bundle>(bundle));
    return bundle;
}

Bundle* Bundle::bundleWithIdentifier(const QString& identifier) {
    Bundle* main = mainBundle();
    if (identifier == main->bundleIdentifier()) {
        return main;
    }
    BundleRegistry& registry = BundleRegistry::instance();
    QMutexLocker lock(&registry.mutex);
    auto found = registry.libraries.find(identifier);
    return found == registry.libraries.end() ? nullptr : found->second.get();
}

QList<Bundle*> Bundle::allBundles() {
    QList<Bundle*> bundles{mainBundle()};
    BundleRegistry& registry = BundleRegistry::instance();
    QMutexLocker lock(&registry.mutex);
    for (const auto& [identifier, bundle] : registry.libraries) {
        bundles.append(bundle.get());
    }
    return bundles;
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& directory) const {
    if (name.isEmpty()) {
        return {};
    }
    // ("Help", ".html") and ("Help", "html") both give "Help.html".
    const QString file = type.isEmpty() ? name : name + "." + (type.startsWith(u'.') ? type.mid(1) : type);
    const QString sub = directory.isEmpty() ? QString() : "/" + directory;
    // For directory "Images" the search order is <res>/Images, <res>/Images/English.lproj, then
    // <res>/English.lproj/Images. Without a directory, the last two are the same folder. The first
    // existing file or folder wins.
    for (const QString& folder :
         {m_resourcePath + sub, m_resourcePath + sub + "/English.lproj", m_resourcePath + "/English.lproj" + sub}) {
        const QString candidate = folder + "/" + file;
        if (QFileInfo::exists(candidate)) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}

QVariantMap Bundle::localizedInfoDictionary() const {
    QVariantMap info = m_info;
    const QString path = pathForResource(QStringLiteral("InfoPlist"), QStringLiteral("strings"));
    if (!path.isEmpty()) {
        // A table that fails to parse is skipped without a warning, unlike in localizedString().
        if (const auto entries = StringsTable::fromFile(path)) {
            for (auto it = entries->constBegin(); it != entries->constEnd(); ++it) {
                info.insert(it.key(), it.value());
            }
        }
    }
    return info;
}

QString Bundle::localizedString(const QString& key, const QString& value, const QString& table) const {
    const QString tableName = table.isEmpty() ? QStringLiteral("Localizable") : table;
    const QString cacheKey = m_identifier + u'\n' + tableName;
    BundleRegistry& registry = BundleRegistry::instance();
    // The lock is held through the file read, so each table is parsed once while other threads
    // wait.
    QMutexLocker lock(&registry.tablesMutex);
    auto found = registry.tables.constFind(cacheKey);
    if (found == registry.tables.constEnd()) {
        StringsTable::Entries entries;
        const QString path = pathForResource(tableName, QStringLiteral("strings"));
        if (!path.isEmpty()) {
            Error error;
            if (auto parsed = StringsTable::fromFile(path, &error)) {
                entries = std::move(*parsed);
            } else {
                qWarning("%s", qPrintable(error.localizedDescription()));
            }
        }
        // An empty result is cached as well, so a missing or broken table is not retried and warns
        // only once.
        found = registry.tables.insert(cacheKey, entries);
    }
    const auto entry = found->constFind(key);
    if (entry != found->constEnd()) {
        return *entry;
    }
    // An absent key returns the caller's value, or the key itself when that value is empty.
    return value.isEmpty() ? key : value;
}

} // namespace platform
