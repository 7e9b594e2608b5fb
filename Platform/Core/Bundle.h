#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// Info-dictionary keys and the values an unfilled build leaves behind.
inline const QString BundleIdentifierKey = QStringLiteral("CFBundleIdentifier");
inline const QString BundleNameKey = QStringLiteral("CFBundleName");
inline const QString BundleExecutableKey = QStringLiteral("CFBundleExecutable");
inline const QString BundleVersionKey = QStringLiteral("CFBundleVersion");
inline const QString BundleShortVersionStringKey = QStringLiteral("CFBundleShortVersionString");
inline const QString BuildStyleKey = QStringLiteral("DXBuildStyle");
inline const QString RevisionPlaceholder = QStringLiteral("REVISION_NUMBER_PLACEHOLDER");
inline const QString BuildStylePlaceholder = QStringLiteral("BUILD_STYLE_PLACEHOLDER");

// A body of code with its identifier, information dictionary and resource folder: the main
// program, and every shared library or plug-in that registers itself.
//
// Resources live in one tree: the source tree's Resources/ in a build (FW_RESOURCES_DIR),
// <prefix>/share/framewright when installed; the environment variable FW_RESOURCES_DIR
// overrides both. The main bundle's resource folder is that root; a library's is the folder
// it registers, relative to the root unless absolute.
//
// The information dictionary is Info.plist in the resource folder when there is one, over
// values from the build: version, revision (CFBundleVersion) and build style, the last two
// left as their placeholders unless the build was configured with FW_REVISION and
// FW_BUILD_STYLE.
class Bundle {
public:
    static Bundle* mainBundle();
    static Bundle* bundleWithIdentifier(const QString& identifier);
    static QList<Bundle*> allBundles();

    // Registers a library or plug-in once; later calls with the same identifier return the
    // first bundle. `info` entries win over Info.plist and the build's values.
    static Bundle* registerBundle(const QString& identifier, const QString& resourceFolder,
                                  const QVariantMap& info = {});

    // The root of the resource tree (see above).
    static QString resourceRoot();

    QString bundleIdentifier() const { return m_identifier; }
    QVariantMap infoDictionary() const { return m_info; }
    QVariant objectForInfoDictionaryKey(const QString& key) const { return m_info.value(key); }
    // The information dictionary with the entries of the "InfoPlist" strings table over it
    // (the bundle's name and texts as the user sees them).
    QVariantMap localizedInfoDictionary() const;
    QString resourcePath() const { return m_resourcePath; }

    // <resources>/[directory/]name.type, then the same under English.lproj/; an empty type
    // takes the name as it is. A folder counts as a resource too (a document package such as an
    // RTFD). Empty when there is no such file or folder.
    QString pathForResource(const QString& name, const QString& type, const QString& directory = {}) const;

    // The value of `key` in the strings table `table` (default "Localizable"); when absent,
    // `value` unless it is empty, else the key. Each table is read once; thread-safe.
    QString localizedString(const QString& key, const QString& value = {}, const QString& table = {}) const;

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;
    ~Bundle();

private:
    Bundle(QString identifier, QString resourcePath, QVariantMap info);
    friend struct BundleRegistry;

    QString m_identifier;
    QString m_resourcePath;
    QVariantMap m_info;
};

} // namespace platform
