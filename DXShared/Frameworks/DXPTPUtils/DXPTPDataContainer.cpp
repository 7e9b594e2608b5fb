/*
 * Encodes the little-endian data phases the library sends to set camera properties.
 */
#include "DXPTPDataContainer.h"

#include <QtEndian>

QByteArray DXPTPDataContainer::payloadForUInt32Keys(const QList<uint32_t>& keys, const QList<uint32_t>& values) {
    if (keys.size() != values.size()) {
        return QByteArray();
    }
    // Two pairs give 20 bytes: the size 20 at offset 0, then key and value at 4 and 8, and at 12
    // and 16. Empty lists give 4 bytes holding 4.
    QByteArray payload(4 + 8 * keys.size(), '\0');
    qToLittleEndian<quint32>(quint32(payload.size()), payload.data());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        qToLittleEndian<quint32>(keys[i], payload.data() + 4 + 8 * i);
        qToLittleEndian<quint32>(values[i], payload.data() + 8 + 8 * i);
    }
    return payload;
}

QByteArray DXPTPDataContainer::payloadForSetDevicePropertyWithValue(uint16_t value) {
    QByteArray payload(2, '\0');
    qToLittleEndian<quint16>(value, payload.data());
    return payload;
}
