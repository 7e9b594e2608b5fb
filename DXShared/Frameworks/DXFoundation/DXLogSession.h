#pragma once

// The parts of opening the log that touch other services: the destination user default,
// rotation of a grown log file and the session header.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace DXLogSession {

void registerDefaultDestination(long destination);
void storeDestination(long destination);
// The stored destination; 0 when the user default is absent.
long readDestination();

// When the file at path is larger than maximumSize bytes, keeps only its last maximumSize
// bytes, moving it aside to "<name>~.<ext>" while doing so; the side file is removed.
void rotate(const QString& path, qint64 maximumSize);

// The path of the side file used by rotate.
QString sideFilePath(const QString& path);

// The header written at each opening of the log: a rule, the log's name, versions, system,
// movie toolbox version word, date and the user's full name.
QByteArray sessionHeader(const QString& logPath);

// "2024-03-01 12:00:00 +0100": date, time and offset from UTC.
QString dateDescription(const QDateTime& when);

// The user's full name from the user database, else the login name.
QString userFullName();

} // namespace DXLogSession
