#pragma once

// Cloud-item state of a file URL. Linux keeps no cloud items in the file system, so every
// item answers as a local one: not ubiquitous, nothing downloading or uploading.

#include <QUrl>

namespace UbiquitousResourceValue {

bool isUbiquitousItem(const QUrl& url);
bool ubiquitousItemHasUnresolvedConflicts(const QUrl& url);
bool ubiquitousItemIsDownloaded(const QUrl& url);
bool ubiquitousItemIsDownloading(const QUrl& url);
bool ubiquitousItemIsUploaded(const QUrl& url);
bool ubiquitousItemIsUploading(const QUrl& url);
float ubiquitousItemPercentDownloaded(const QUrl& url);
float ubiquitousItemPercentUploaded(const QUrl& url);

// False when the item is not downloaded (uploaded); for a folder, true only when every item
// directly inside answers true as well.
bool ubiquitousItemAndContentsAreDownloaded(const QUrl& url);
bool ubiquitousItemAndContentsAreUploaded(const QUrl& url);

} // namespace UbiquitousResourceValue
