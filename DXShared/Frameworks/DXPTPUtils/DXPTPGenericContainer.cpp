/*
 * Encodes a container's 12-byte little-endian header before the payload its subclass supplies, and
 * names container types.
 */
#include "DXPTPGenericContainer.h"

#include <QtEndian>

DXPTPGenericContainer::~DXPTPGenericContainer() = default;

QByteArray DXPTPGenericContainer::containerData() const {
    QByteArray data(12, '\0');
    // This field comes from length(), not from the payload's actual size, so a subclass must keep
    // the two in step. A command with 2 parameters writes 20.
    qToLittleEndian<quint32>(length(), data.data());
    qToLittleEndian<quint16>(type(), data.data() + 4);
    qToLittleEndian<quint16>(code(), data.data() + 6);
    qToLittleEndian<quint32>(transactionID(), data.data() + 8);
    data.append(payloadData());
    return data;
}

QString DXPTPGenericContainer::stringForContainerType(uint16_t type) {
    switch (type) {
    case 0:
        return QStringLiteral("Unknown");
    case 1:
        return QStringLiteral("Command Block");
    case 2:
        return QStringLiteral("Data Block");
    case 3:
        return QStringLiteral("Response Block");
    case 4:
        return QStringLiteral("Event Block");
    default:
        return QStringLiteral("Reserved");
    }
}
