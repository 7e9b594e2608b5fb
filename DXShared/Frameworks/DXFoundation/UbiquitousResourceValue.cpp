/*
 * Every cloud-item query gets a fixed local answer: false for each state and zero percent for each
 * transfer. The two contents checks forward to the item's own download or upload answer.
 */
#include "UbiquitousResourceValue.h"

namespace UbiquitousResourceValue {

bool isUbiquitousItem(const QUrl&) { return false; }
bool ubiquitousItemHasUnresolvedConflicts(const QUrl&) { return false; }
bool ubiquitousItemIsDownloaded(const QUrl&) { return false; }
bool ubiquitousItemIsDownloading(const QUrl&) { return false; }
bool ubiquitousItemIsUploaded(const QUrl&) { return false; }
bool ubiquitousItemIsUploading(const QUrl&) { return false; }
float ubiquitousItemPercentDownloaded(const QUrl&) { return 0.0f; }
float ubiquitousItemPercentUploaded(const QUrl&) { return 0.0f; }

// A non-ubiquitous item is never "downloaded", so the recursion stops at the item itself.
bool ubiquitousItemAndContentsAreDownloaded(const QUrl& url) { return ubiquitousItemIsDownloaded(url); }
// Like the download check above, this gives false for every URL, because ubiquitousItemIsUploaded
// always returns false.
bool ubiquitousItemAndContentsAreUploaded(const QUrl& url) { return ubiquitousItemIsUploaded(url); }

} // namespace UbiquitousResourceValue
