#pragma once

// The process-wide text log: one log file chosen at start, an optional mirror of every line
// on the console (stderr, stamped with time and process), and a table of per-domain levels
// that call sites read before they build a message:
//
//     if (sDomainLevel[7] >= 2) DXLog("%s - Inserted %ld frames", __func__, count);
//
// Levels: 1 or more errors and warnings, 2 or more progress, 3 or more per-call detail.
// Domains 0..7 belong to the application, 127 to the shared libraries.

#include "DXStringFormat.h"

#include <QString>

#include <atomic>
#include <cstdint>

// Per-domain levels, read directly by call sites; all 0 when the library is loaded.
// Atomic words so that any thread may read while the main thread sets them.
extern std::atomic<long> sDomainLevel[128];

// Log destinations, stored in the user default "DXLogDestination".
enum DXLogDestinationValue : long {
    DXLogDestinationNone = 0,
    DXLogDestinationFile = 1,
    DXLogDestinationFileAndConsole = 2,
};

inline const QString DXLogDestinationKey = QStringLiteral("DXLogDestination");

// Registers 1 as the default of "DXLogDestination" and forgets the cached value.
void DXLogSetDefaultDestination();
// Caches the destination and stores it in the user defaults.
void DXLogSetDestination(long destination);
// The cached destination, read from the user defaults on first use (0 when absent).
long DXLogDestination();

// The standardized path of the log file, also when opening it failed; empty (null) before
// DXLogOpen and after DXLogClose.
QString DXLogPath();

void DXLogSetDomainLevel(unsigned long domain, long level);
long DXLogDomainLevel(unsigned long domain);

// Opens the log: refuses a second open, rotates a log larger than 1 MiB to its last MiB,
// appends a session header. Returns false when the destination is below 1, when a log is
// already open, or when the file cannot be opened for appending (the path is remembered
// in that last case, so DXLogPath and DXLogContent still answer).
bool DXLogOpen(const QString& path);
void DXLogClose();

// Writes one already formatted line to the console (destination 2) and to the open log.
void DXLogWriteLine(const QString& message);

// Formats one message and writes it as one line. Returns before formatting when the
// destination is below 1; a format that fails writes nothing.
template <typename... Args>
void DXLog(const QString& format, const Args&... args) {
    if (DXLogDestination() < 1) {
        return;
    }
    if (auto message = DXStringWithFormatChecked(format, args...)) {
        DXLogWriteLine(*message);
    }
}

// Logs a failed system call; nothing when the code is 0. The operation may be null.
void DXLogError(int32_t code, const char* operation, const char* file, long line);

// The last part of the log file (at most its last 10,240 bytes, from the first full line);
// null when there is no log file.
QString DXLogContent();

// The size above which DXLogOpen cuts the log, and the size DXLogContent reads.
inline constexpr qint64 DXLogMaximumSize = 1048576;
inline constexpr qint64 DXLogContentSize = 10240;
