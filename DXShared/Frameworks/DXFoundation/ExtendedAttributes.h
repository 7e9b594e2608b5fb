#pragma once

// Typed extended attributes of files, for file URLs only (any other URL answers false, 0 or
// null without touching anything). Names are stored in the "user." namespace, the one
// Linux lets ordinary files carry. Encodings: a boolean is one byte (0 or 1), an integer the
// 8 bytes of a 64-bit signed integer in the machine's byte order, a string its UTF-8 bytes.
// Symbolic links are followed.

#include <QString>
#include <QUrl>

namespace ExtendedAttributes {

bool setBoolValue(const QUrl& url, bool value, const QString& name);
bool boolValue(const QUrl& url, const QString& name);
bool setIntegerValue(const QUrl& url, qint64 value, const QString& name);
qint64 integerValue(const QUrl& url, const QString& name);
bool setStringValue(const QUrl& url, const QString& value, const QString& name);
// Null when absent, empty or not UTF-8.
QString stringValue(const QUrl& url, const QString& name);
bool removeValue(const QUrl& url, const QString& name);

// The name as stored on Linux: "user." + name.
QByteArray storedName(const QString& name);

} // namespace ExtendedAttributes
