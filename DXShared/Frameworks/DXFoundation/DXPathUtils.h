#pragma once

// Small, stateless utilities for file paths and file URLs: type identifiers, sizes, free
// space and volumes, link resolution, a temporary folder on the same volume as a file (so a
// new file written there can be renamed into place), unique names, relative paths and
// human-readable byte sizes. Null QStrings and empty QUrls stand for "nil".

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace DXPathUtils {

inline const QString DXPathUtilsErrorDomain = QStringLiteral("com.draxo.DXFoundation.PathUtilsError");

// The most symbolic links followed while resolving one path (the kernel's own limit); a
// longer chain or a cycle resolves to nothing.
inline constexpr int MaximumLinkResolutions = 40;

// A leading "~" becomes the home folder; ".", ".." and repeated separators are removed.
QString stringByStandardizingPath(const QString& path);

// --- paths -----------------------------------------------------------------------------
QString uti(const QString& path);
quint64 fileSize(const QString& path);
std::optional<qint64> freeDiskSpaceInBytes(const QString& path);
int16_t volumeRefNum(const QString& path);
// The receiver is taken as a URL string: only "file://" URLs name a volume.
QString volumeName(const QString& urlString);
QString pathByResolvingSymlinksAndAliases(const QString& path);
QString pathByIterativelyResolvingSymlinkOrAlias(const QString& path);
QString pathByResolvingAlias(const QString& path);
QString pathByResolvingSymlink(const QString& path);
QString pathByConditionallyResolvingSymlink(const QString& path);
// Linux has no alias files: always null.
QString pathByConditionallyResolvingAlias(const QString& path);
QString pathToTempFolderOnSameVolume(const QString& path);
bool fileExists(const QString& path);
bool isRelativePath(const QString& path);

// --- file URLs -------------------------------------------------------------------------
QString uti(const QUrl& url);
quint64 fileSize(const QUrl& url);
std::optional<qint64> freeDiskSpaceInBytes(const QUrl& url);
int16_t volumeRefNum(const QUrl& url);
QString volumeName(const QUrl& url);
QUrl URLByResolvingSymlinksAndAliases(const QUrl& url);
QUrl URLToTempFolderOnSameVolume(const QUrl& url);
bool fileExists(const QUrl& url);
bool isRelativePath(const QUrl& url);

// --- file manager ----------------------------------------------------------------------
QString absolutePathWithBasePath(const QString& basePath, const QString& relativePath);
// The part of absolutePath below basePath, without the separator; null when absolutePath
// is not inside basePath ("/a/bc" is not inside "/a/b"), empty when they are equal.
QString relativePathWithBasePath(const QString& basePath, const QString& absolutePath);
QString uniquePathForProposedPath(const QString& proposedPath);

// --- numbers ---------------------------------------------------------------------------
// "1.5 MB": the value with one decimal and a label from the "DXFoundation" strings table.
QString byteSizeString(double bytes);

} // namespace DXPathUtils

// The preferred type identifier for a file-name extension ("png" gives "public.png"), or
// null.
QString DXUtiForExtension(const QString& extension);
