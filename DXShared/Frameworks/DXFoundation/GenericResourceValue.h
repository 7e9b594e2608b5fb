#pragma once

// Read-only getters of a file URL's resource values; false, 0 or null when a value cannot
// be read.

#include <QDateTime>
#include <QUrl>
#include <QVariant>

namespace GenericResourceValue {

bool isRegularFile(const QUrl& url);
bool isDirectory(const QUrl& url);
bool isSymbolicLink(const QUrl& url);
QDateTime creationDate(const QUrl& url);
QDateTime modificationDate(const QUrl& url);
bool isReadable(const QUrl& url);
bool isWriteable(const QUrl& url);
bool isExecutable(const QUrl& url);
bool volumeSupportsHardlinks(const QUrl& url);
QUrl volumeURL(const QUrl& url);
QVariant volumeIdentifier(const QUrl& url);

} // namespace GenericResourceValue
