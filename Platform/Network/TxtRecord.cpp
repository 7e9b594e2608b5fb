/*
 * Converts between the wire form of a TXT record, a run of strings each led by one length byte,
 * and a map of keys to raw value bytes.
 */
#include "TxtRecord.h"

namespace platform {

TxtDictionary TxtRecord::dictionaryFromData(const QByteArray& txt) {
    TxtDictionary result;
    qsizetype pos = 0;
    while (pos < txt.size()) {
        const auto length = static_cast<unsigned char>(txt.at(pos));
        ++pos;
        // For example, a length byte of 5 followed by only 3 bytes stops decoding, and the entries
        // before it are kept.
        if (length > txt.size() - pos) {
            break; // truncated record: keep what was complete
        }
        const QByteArray entry = txt.mid(pos, length);
        pos += length;
        // Empty strings and entries with no key (a leading "=") carry nothing to store.
        if (entry.isEmpty() || entry.startsWith('=')) {
            continue;
        }
        const qsizetype eq = entry.indexOf('=');
        const QString key = QString::fromUtf8(eq < 0 ? entry : entry.left(eq));
        // A key already present keeps its first value.
        if (!result.contains(key)) {
            result.insert(key, eq < 0 ? QByteArray() : entry.mid(eq + 1));
        }
    }
    return result;
}

QByteArray TxtRecord::dataFromDictionary(const TxtDictionary& dictionary) {
    QByteArray out;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QByteArray entry = it.key().toUtf8() + '=' + it.value();
        // Example: key "a" with a 254-byte value makes 1 + 1 + 254 = 256 bytes and is skipped. An
        // empty key is skipped too.
        if (it.key().isEmpty() || entry.size() > 255) {
            continue;
        }
        // The size is at most 255 here, so it fits the single length byte.
        out.append(static_cast<char>(entry.size()));
        out.append(entry);
    }
    if (out.isEmpty()) {
        out.append('\0'); // an empty TXT record is one empty string
    }
    return out;
}

} // namespace platform
