/*
 * Reads facts from a bundle's information dictionary and derives names, versions and build styles
 * from them. Every public getter reaches a dictionary through infoOf or localizedInfoOf, which
 * turn a null identifier into the main bundle and any other identifier into a registered bundle. A
 * missing bundle or key yields an empty map or a null text. Name getters fall back from localized
 * to plain and from display name to name, and placeholder values left by the build are replaced.
 */
#include "InfoPlist.h"

#include "Bundle.h"
#include "DXFoundationBundle.h"

#include <QStringList>

namespace InfoPlist {

namespace {

// Only a null identifier means the main bundle; an empty but non-null one is looked up as an
// identifier. DXFoundationBundle() is called before every lookup.
const platform::Bundle* bundleFor(const QString& identifier) {
    DXFoundationBundle();
    return identifier.isNull() ? platform::Bundle::mainBundle() : platform::Bundle::bundleWithIdentifier(identifier);
}

QVariantMap infoOf(const QString& identifier) {
    const platform::Bundle* bundle = bundleFor(identifier);
    return bundle ? bundle->infoDictionary() : QVariantMap();
}

QVariantMap localizedInfoOf(const QString& identifier) {
    const platform::Bundle* bundle = bundleFor(identifier);
    return bundle ? bundle->localizedInfoDictionary() : QVariantMap();
}

// An absent key gives a null text, not an empty one, and the header's "null when absent" promises
// rest on this.
QString stringOf(const QVariantMap& map, const QString& key) {
    const QVariant v = map.value(key);
    return v.isValid() ? v.toString() : QString();
}

QString nonEmpty(const QString& first, const QString& second) { return first.isEmpty() ? second : first; }

QString nameOf(const QString& id) { return stringOf(infoOf(id), kNSBundleNameKey); }
QString localizedNameOf(const QString& id) {
    return nonEmpty(stringOf(localizedInfoOf(id), kNSBundleNameKey), nameOf(id));
}
QString displayNameOf(const QString& id) { return nonEmpty(stringOf(infoOf(id), KNSBundleDisplayNameKey), nameOf(id)); }
// Falls back in three steps: localized display name, then plain display name, then plain name,
// each taken only when the one before it is empty.
QString localizedDisplayNameOf(const QString& id) {
    return nonEmpty(stringOf(localizedInfoOf(id), KNSBundleDisplayNameKey), displayNameOf(id));
}

QString versionOf(const QString& id) {
    const QString version = stringOf(infoOf(id), kNSBundleVersionKey);
    return version == kDXRevisionPlaceholderString ? kMaxRevisionNumber : version;
}

// Reads ASCII digits from the start and stops at the first other character, so "12.3" gives 12,
// "3.0.1" gives 3 and "abc" gives 0. Non-ASCII digits, which isDigit accepts, also stop it, and it
// stops before any digit that could push the value past the largest qint64.
qint64 leadingInteger(const QString& text) {
    qint64 value = 0;
    for (QChar c : text) {
        if (!c.isDigit() || c.unicode() > 127)
            break;
        if (value > (Q_INT64_C(0x7FFFFFFFFFFFFFFF) - 9) / 10)
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

QString styleOf(const QString& id) {
    const QString style = stringOf(infoOf(id), kDXBuildStyleKey);
    return style == kDXBuildStylePlaceholderString ? kDXBuildStyleDebug : style;
}

QString lastComponentOf(const QString& bundleIdentifier) {
    const QStringList parts = bundleIdentifier.split(QLatin1Char('.'));
    // Four or more dot-separated parts are required: "a.b.c.d" gives "d", while "a.b.c" gives
    // null.
    return parts.size() >= 4 ? parts.last() : QString();
}

// Shortens to keep characters only when the text has at least longest characters: cut("123456", 6,
// 5) gives "12345", while "12345" passes unchanged.
QString cut(const QString& text, qsizetype longest, qsizetype keep) {
    return text.size() >= longest ? text.left(keep) : text;
}

} // namespace

QVariantMap infoDict() { return infoOf(QString()); }
QVariantMap infoDictForBundleWithIdentifier(const QString& identifier) { return infoOf(identifier); }
QVariantMap localizedInfoDict() { return localizedInfoOf(QString()); }
QVariantMap localizedInfoDictForBundleWithIdentifier(const QString& identifier) { return localizedInfoOf(identifier); }

QString bundleName() { return nameOf(QString()); }
QString bundleNameForBundleWithIdentifier(const QString& identifier) { return nameOf(identifier); }
QString localizedBundleName() { return localizedNameOf(QString()); }
QString localizedBundleNameForBundleWithIdentifier(const QString& identifier) { return localizedNameOf(identifier); }
QString bundleDisplayName() { return displayNameOf(QString()); }
QString bundleDisplayNameForBundleWithIdentifier(const QString& identifier) { return displayNameOf(identifier); }
QString localizedBundleDisplayName() { return localizedDisplayNameOf(QString()); }
QString localizedBundleDisplayNameForBundleWithIdentifier(const QString& identifier) {
    return localizedDisplayNameOf(identifier);
}
QString bundleExecutable() { return stringOf(infoDict(), kNSBundleExecutalbeKey); }
QString bundleExecutableForBundleWithIdentifier(const QString& identifier) {
    return stringOf(infoOf(identifier), kNSBundleExecutalbeKey);
}
QString bundleVersion() { return versionOf(QString()); }
QString bundleVersionForBundleWithIdentifier(const QString& identifier) { return versionOf(identifier); }
qint64 bundleVersionAsNumber() { return leadingInteger(bundleVersion()); }
qint64 bundleVersionAsNumberForBundleWithIdentifier(const QString& identifier) {
    return leadingInteger(versionOf(identifier));
}
QString shortVersionString() { return stringOf(infoDict(), kNSShortVersionStringKey); }
QString shortVersionStringForBundleWithIdentifier(const QString& identifier) {
    return stringOf(infoOf(identifier), kNSShortVersionStringKey);
}
unsigned majorVersion() { return static_cast<unsigned>(leadingInteger(shortVersionString())); }
QString bundleIconFile() { return stringOf(infoDict(), kNSBundleIconFileKey); }
QString bundleIconFileForBundleWithIdentifier(const QString& identifier) {
    return stringOf(infoOf(identifier), kNSBundleIconFileKey);
}
QString bundleHelpBookName() { return stringOf(infoDict(), kNSBundleHelpBookNameKey); }
QString bundleHelpBookNameForBundleWithIdentifier(const QString& identifier) {
    return stringOf(infoOf(identifier), kNSBundleHelpBookNameKey);
}
QString buildStyle() { return styleOf(QString()); }
QString buildStyleForBundleWithIdentifier(const QString& identifier) { return styleOf(identifier); }

QString versionStringFrom(const QString& shortVersion, const QString& revision, const QString& foundationRevision,
                          const QString& style) {
    // Empty parts become star placeholders. Revisions of six or more characters are cut to five
    // and the style to its initial, so "3.0", "123456", "99999" and "Release" give "Version 3.0
    // (Rev. 12345-F99999-R)", and a revision placeholder's "999999" shows as "99999".
    return QStringLiteral("Version %1 (Rev. %2-F%3-%4)")
        .arg(shortVersion.isEmpty() ? QStringLiteral("*.*") : shortVersion,
             revision.isEmpty() ? QStringLiteral("****") : cut(revision, 6, 5),
             foundationRevision.isEmpty() ? QStringLiteral("****") : cut(foundationRevision, 6, 5),
             style.isEmpty() ? QStringLiteral("*") : cut(style, 2, 1));
}

QString versionString() {
    // The foundation revision comes from the foundation library's own bundle, and the other parts
    // come from the main bundle.
    return versionStringFrom(shortVersionString(), bundleVersion(),
                             bundleVersionForBundleWithIdentifier(kDXFoundationBundleIdentifier), buildStyle());
}

QString fullProductNameFrom(const QString& name) {
    // An empty name gives the maker's name followed by a space.
    if (name.startsWith(kCompanyName))
        return name;
    return QStringLiteral("%1 %2").arg(kCompanyName, name);
}

QString fullProductName() { return fullProductNameFrom(localizedBundleName()); }
QString appStoreFullProductName() { return fullProductNameFrom(localizedBundleDisplayName()); }
QString appStoreProductName() { return localizedBundleDisplayName(); }
QString appStoreProductNameForBundleWithIdentifier(const QString& identifier) {
    return localizedDisplayNameOf(identifier);
}
QString appStoreLastBundleComponent() {
    const platform::Bundle* bundle = platform::Bundle::mainBundle();
    return bundle ? lastComponentOf(bundle->bundleIdentifier()) : QString();
}
QString appStoreLastBundleComponentForBundleIdentifier(const QString& identifier) {
    return lastComponentOf(identifier);
}

} // namespace InfoPlist
