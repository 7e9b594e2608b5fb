#pragma once

// Facts of a bundle's information dictionary. Every getter without an identifier describes
// the main bundle (the program); the ...ForBundleWithIdentifier forms describe a loaded
// bundle (a shared library or plug-in that registered itself).

#include <QString>
#include <QVariantMap>

inline const QString kCompanyName = QStringLiteral("Draxo");
inline const QString kDXRevisionPlaceholderString = QStringLiteral("REVISION_NUMBER_PLACEHOLDER");
inline const QString kMaxRevisionNumber = QStringLiteral("999999");
inline const QString kDXBuildStyleKey = QStringLiteral("DXBuildStyle");
inline const QString kDXBuildStylePlaceholderString = QStringLiteral("BUILD_STYLE_PLACEHOLDER");
inline const QString kDXBuildStyleDebug = QStringLiteral("Debug");
inline const QString kDXBuildStyleTest = QStringLiteral("Test");
inline const QString kDXBuildStyleRelease = QStringLiteral("Release");
inline const QString kDXAppStoreProductNameKey = QStringLiteral("AppStoreProductName");
inline const QString kDXAppStoreProductLogoKey = QStringLiteral("AppStoreProductLogo");
inline const QString kNSBundleNameKey = QStringLiteral("CFBundleName");
inline const QString KNSBundleDisplayNameKey = QStringLiteral("CFBundleDisplayName");
inline const QString kNSBundleExecutalbeKey = QStringLiteral("CFBundleExecutable");
inline const QString kNSBundleVersionKey = QStringLiteral("CFBundleVersion");
inline const QString kNSShortVersionStringKey = QStringLiteral("CFBundleShortVersionString");
inline const QString kNSBundleIconFileKey = QStringLiteral("CFBundleIconFile");
inline const QString kNSBundleHelpBookNameKey = QStringLiteral("CFBundleHelpBookName");

// The foundation library's own bundle.
inline const QString kDXFoundationBundleIdentifier = QStringLiteral("com.draxo.DXFoundation");

namespace InfoPlist {

QVariantMap infoDict();
QVariantMap infoDictForBundleWithIdentifier(const QString& identifier);
// The information dictionary with the translations of its "InfoPlist" strings table.
QVariantMap localizedInfoDict();
QVariantMap localizedInfoDictForBundleWithIdentifier(const QString& identifier);

QString bundleName();
QString bundleNameForBundleWithIdentifier(const QString& identifier);
QString localizedBundleName();
QString localizedBundleNameForBundleWithIdentifier(const QString& identifier);
QString bundleDisplayName();
QString bundleDisplayNameForBundleWithIdentifier(const QString& identifier);
QString localizedBundleDisplayName();
QString localizedBundleDisplayNameForBundleWithIdentifier(const QString& identifier);
QString bundleExecutable();
QString bundleExecutableForBundleWithIdentifier(const QString& identifier);
// "999999" when the build left the revision placeholder; null when absent.
QString bundleVersion();
QString bundleVersionForBundleWithIdentifier(const QString& identifier);
// The leading integer of bundleVersion; 0 when absent.
qint64 bundleVersionAsNumber();
qint64 bundleVersionAsNumberForBundleWithIdentifier(const QString& identifier);
QString shortVersionString();
QString shortVersionStringForBundleWithIdentifier(const QString& identifier);
unsigned majorVersion();
QString bundleIconFile();
QString bundleIconFileForBundleWithIdentifier(const QString& identifier);
QString bundleHelpBookName();
QString bundleHelpBookNameForBundleWithIdentifier(const QString& identifier);
// "Debug" when the build left the placeholder; null when absent.
QString buildStyle();
QString buildStyleForBundleWithIdentifier(const QString& identifier);

// "Version 3.0 (Rev. 12345-F99999-R)".
QString versionString();
// "Draxo Framewright": the localized name with the maker's name in front unless it is
// already there.
QString fullProductName();
QString appStoreFullProductName();
QString appStoreProductName();
QString appStoreProductNameForBundleWithIdentifier(const QString& identifier);
// The last component of an identifier of four or more components; else null.
QString appStoreLastBundleComponent();
QString appStoreLastBundleComponentForBundleIdentifier(const QString& identifier);

// The texts versionString is built from, for a given dictionary of facts.
QString versionStringFrom(const QString& shortVersion, const QString& revision, const QString& foundationRevision,
                          const QString& buildStyle);
QString fullProductNameFrom(const QString& name);

} // namespace InfoPlist
