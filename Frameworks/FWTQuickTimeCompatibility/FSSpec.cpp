/*
 * Resolves a path or a file URL to the absolute path of an existing item; when given, the out
 * FSSpec is written either way and is left empty on failure.
 */
#include "FSSpec.h"

#include <QFileInfo>

moviekit::ResultCode FilePathToFSSpec(const QString& path, FSSpec* spec) {
    FSSpec resolved;
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists())
        resolved.path = info.absoluteFilePath();
    if (spec)
        *spec = resolved;
    // An empty path, or one naming no existing item, leaves resolved null, which gives
    // FileNotFound.
    return resolved.isNull() ? moviekit::Result::FileNotFound : moviekit::Result::NoError;
}

moviekit::ResultCode FileURLToFSSpec(const QUrl& url, FSSpec* spec) {
    if (!url.isLocalFile()) {
        if (spec)
            *spec = FSSpec();
        return moviekit::Result::FileNotFound;
    }
    return FilePathToFSSpec(url.toLocalFile(), spec);
}
