/*
 * Writes each line to stderr as UTF-8 plus a newline and flushes at once.
 */
#include "DXTrackerConsole.h"

#include <cstdio>

void DXTrackerConsoleLog(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
