#pragma once

// A resolved file: the absolute path of an existing file or folder. Empty when unresolved.

#include "ResultCode.h"

#include <QString>
#include <QUrl>

struct FSSpec {
    QString path;
    bool isNull() const { return path.isEmpty(); }
};

// Resolves the path of an existing item; on failure the FSSpec is emptied and the
// error (-43 for a missing item) returned.
moviekit::ResultCode FilePathToFSSpec(const QString& path, FSSpec* spec);
// The same for a file URL; -43 for a URL that names no local file.
moviekit::ResultCode FileURLToFSSpec(const QUrl& url, FSSpec* spec);
