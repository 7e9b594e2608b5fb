/*
 * Stores and reads typed values as extended attributes of local files. Each setter encodes its
 * value into bytes and hands them to write, and each getter takes bytes from read and decodes
 * them. Both reach the file under storedName, so a caller's name "tag" lands on disk as
 * "user.tag". Non-file URLs and empty names are refused before any system call.
 */
#include "ExtendedAttributes.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>

#include <sys/xattr.h>

namespace ExtendedAttributes {

namespace {

// Creates or replaces the attribute (flags 0); true only when setxattr reports success.
bool write(const QUrl& url, const QString& name, const QByteArray& bytes) {
    if (!url.isLocalFile() || name.isEmpty())
        return false;
    return ::setxattr(QFile::encodeName(url.toLocalFile()).constData(), storedName(name).constData(), bytes.constData(),
                      static_cast<size_t>(bytes.size()), 0)
           == 0;
}

// The attribute's bytes; null when the URL is no file URL or the attribute is absent.
QByteArray read(const QUrl& url, const QString& name) {
    if (!url.isLocalFile() || name.isEmpty())
        return QByteArray();
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    const QByteArray key = storedName(name);
    // The first getxattr asks only for the size and the second fills a buffer of that size; if the
    // second call fails, the pair is retried up to three rounds in all, then null is returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(path.constData(), key.constData(), nullptr, 0);
        if (size < 0)
            return QByteArray();
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        const ssize_t n = ::getxattr(path.constData(), key.constData(), bytes.data(), static_cast<size_t>(size));
        if (n >= 0) {
            bytes.truncate(n);
            // A present but empty attribute comes back as a non-null empty array, so callers can
            // tell it from an absent one, which is null.
            return bytes.isNull() ? QByteArray("") : bytes;
        }
        // The attribute grew between the two calls: ask again.
    }
    return QByteArray();
}

} // namespace

QByteArray storedName(const QString& name) { return "user." + name.toUtf8(); }

bool setBoolValue(const QUrl& url, bool value, const QString& name) {
    return write(url, name, QByteArray(1, value ? '\1' : '\0'));
}

bool boolValue(const QUrl& url, const QString& name) {
    const QByteArray bytes = read(url, name);
    // Only the first byte counts: any non-zero byte is true, and an absent or empty attribute is
    // false.
    return !bytes.isEmpty() && bytes[0] != '\0';
}

bool setIntegerValue(const QUrl& url, qint64 value, const QString& name) {
    QByteArray bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return write(url, name, bytes);
}

qint64 integerValue(const QUrl& url, const QString& name) {
    const QByteArray bytes = read(url, name);
    qint64 value = 0;
    // Fewer than 8 bytes give 0; with more, only the first 8 are read.
    if (bytes.size() < static_cast<qsizetype>(sizeof value))
        return 0;
    std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

bool setStringValue(const QUrl& url, const QString& value, const QString& name) {
    return write(url, name, value.toUtf8());
}

QString stringValue(const QUrl& url, const QString& name) {
    const QByteArray bytes = read(url, name);
    if (bytes.isEmpty())
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Bytes that are not valid UTF-8 give null rather than text with replacement characters.
    return decoder.hasError() ? QString() : text;
}

bool removeValue(const QUrl& url, const QString& name) {
    if (!url.isLocalFile() || name.isEmpty())
        return false;
    return ::removexattr(QFile::encodeName(url.toLocalFile()).constData(), storedName(name).constData()) == 0;
}

} // namespace ExtendedAttributes
