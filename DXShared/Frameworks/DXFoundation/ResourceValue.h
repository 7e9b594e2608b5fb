#pragma once

// Typed access to the resource values of a file URL by key. The keys are the original
// platform's names; Linux answers them from stat/statx and statvfs. Only the modification
// date can be set. Failures fill the error with the POSIX domain and errno.

#include "Error.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace ResourceValue {

inline const QString POSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");

inline const QString IsRegularFileKey = QStringLiteral("NSURLIsRegularFileKey");
inline const QString IsDirectoryKey = QStringLiteral("NSURLIsDirectoryKey");
inline const QString IsSymbolicLinkKey = QStringLiteral("NSURLIsSymbolicLinkKey");
inline const QString CreationDateKey = QStringLiteral("NSURLCreationDateKey");
inline const QString ContentModificationDateKey = QStringLiteral("NSURLContentModificationDateKey");
inline const QString IsReadableKey = QStringLiteral("NSURLIsReadableKey");
inline const QString IsWritableKey = QStringLiteral("NSURLIsWritableKey");
inline const QString IsExecutableKey = QStringLiteral("NSURLIsExecutableKey");
inline const QString FileSizeKey = QStringLiteral("NSURLFileSizeKey");
inline const QString NameKey = QStringLiteral("NSURLNameKey");
inline const QString VolumeSupportsHardLinksKey = QStringLiteral("NSURLVolumeSupportsHardLinksKey");
inline const QString VolumeURLKey = QStringLiteral("NSURLVolumeURLKey");
inline const QString VolumeIdentifierKey = QStringLiteral("NSURLVolumeIdentifierKey");
inline const QString VolumeAvailableCapacityKey = QStringLiteral("NSURLVolumeAvailableCapacityKey");
inline const QString IsUbiquitousItemKey = QStringLiteral("NSURLIsUbiquitousItemKey");

// The value, or an invalid QVariant (with the error filled) when it cannot be read.
QVariant objectValueForResource(const QUrl& url, const QString& key, platform::Error* error = nullptr);
// The value only when it has that type, else null.
QVariant numberValueForResource(const QUrl& url, const QString& key, platform::Error* error = nullptr);
QString stringValueForResource(const QUrl& url, const QString& key, platform::Error* error = nullptr);
QDateTime dateValueForResource(const QUrl& url, const QString& key, platform::Error* error = nullptr);
bool boolValueForResource(const QUrl& url, const QString& key, platform::Error* error = nullptr);
qint64 integerValueForResource(const QUrl& url, const QString& key, platform::Error* error = nullptr);
float floatValueForResource(const QUrl& url, const QString& key, platform::Error* error = nullptr);

bool setObjectValue(const QUrl& url, const QVariant& value, const QString& key, platform::Error* error = nullptr);
bool setBoolValue(const QUrl& url, bool value, const QString& key, platform::Error* error = nullptr);
bool setIntegerValue(const QUrl& url, qint64 value, const QString& key, platform::Error* error = nullptr);
bool setFloatValue(const QUrl& url, float value, const QString& key, platform::Error* error = nullptr);
bool setNumberValue(const QUrl& url, const QVariant& value, const QString& key, platform::Error* error = nullptr);
bool setStringValue(const QUrl& url, const QString& value, const QString& key, platform::Error* error = nullptr);
bool setDateValue(const QUrl& url, const QDateTime& value, const QString& key, platform::Error* error = nullptr);

} // namespace ResourceValue
