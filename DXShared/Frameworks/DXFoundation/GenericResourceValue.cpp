/*
 * Convenience getters, each forwarding one fixed key to ResourceValue without an error pointer, so
 * a failure shows only as false, an invalid date, an empty URL or a null variant.
 */
#include "GenericResourceValue.h"

#include "ResourceValue.h"

namespace GenericResourceValue {

bool isRegularFile(const QUrl& url) {
    return ResourceValue::boolValueForResource(url, ResourceValue::IsRegularFileKey);
}
bool isDirectory(const QUrl& url) { return ResourceValue::boolValueForResource(url, ResourceValue::IsDirectoryKey); }
// The status is taken without following links, so this answers for the link itself, while
// isReadable and its neighbours use access and answer for the target.
bool isSymbolicLink(const QUrl& url) {
    return ResourceValue::boolValueForResource(url, ResourceValue::IsSymbolicLinkKey);
}
QDateTime creationDate(const QUrl& url) {
    return ResourceValue::dateValueForResource(url, ResourceValue::CreationDateKey);
}
QDateTime modificationDate(const QUrl& url) {
    return ResourceValue::dateValueForResource(url, ResourceValue::ContentModificationDateKey);
}
bool isReadable(const QUrl& url) { return ResourceValue::boolValueForResource(url, ResourceValue::IsReadableKey); }
bool isWriteable(const QUrl& url) { return ResourceValue::boolValueForResource(url, ResourceValue::IsWritableKey); }
bool isExecutable(const QUrl& url) { return ResourceValue::boolValueForResource(url, ResourceValue::IsExecutableKey); }
bool volumeSupportsHardlinks(const QUrl& url) {
    return ResourceValue::boolValueForResource(url, ResourceValue::VolumeSupportsHardLinksKey);
}
QUrl volumeURL(const QUrl& url) {
    return ResourceValue::objectValueForResource(url, ResourceValue::VolumeURLKey).toUrl();
}
// A null variant on failure; otherwise the device's major number shifted 32 bits left and combined
// with its minor number.
QVariant volumeIdentifier(const QUrl& url) {
    return ResourceValue::objectValueForResource(url, ResourceValue::VolumeIdentifierKey);
}

} // namespace GenericResourceValue
