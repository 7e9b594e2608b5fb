#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace platform {

// A DNS-SD TXT record as a dictionary of keys to raw value bytes (values are usually UTF-8
// text; a key without "=" has an empty value).
using TxtDictionary = QMap<QString, QByteArray>;

class TxtRecord {
public:
    // Decodes the length-prefixed strings of a TXT record. Malformed entries are skipped;
    // the first occurrence of a key wins, as DNS-SD requires.
    static TxtDictionary dictionaryFromData(const QByteArray& txt);

    // Encodes a dictionary; entries that do not fit in 255 bytes are left out.
    static QByteArray dataFromDictionary(const TxtDictionary& dictionary);
};

} // namespace platform
