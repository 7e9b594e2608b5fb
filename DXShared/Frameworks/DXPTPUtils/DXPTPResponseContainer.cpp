/*
 * Parses received response blocks: it checks the length and type header, reads the code and
 * transaction ID when enough bytes are present, and splits the payload into uint32 parameters. The
 * received bytes are stored as they are and returned by containerData().
 */
#include "DXPTPResponseContainer.h"

#include "DXPTPConsole.h"

#include <QtEndian>

// A default-built container is already marked as a response block.
DXPTPResponseContainer::DXPTPResponseContainer() { setType(3); }

std::optional<DXPTPResponseContainer>
DXPTPResponseContainer::responseContainerWithContainerData(const QByteArray& data) {
    static const char* const name = "+[DXPTPResponseContainer responseContainerWithContainerData:]";
    DXPTPResponseContainer container;
    container.m_containerData = data;
    const qsizetype size = data.size();
    // Header fields that a short block lacks read as 0. An empty block passes the length check,
    // since 0 equals 0, but fails the type check.
    const uint32_t length = size >= 4 ? qFromLittleEndian<quint32>(data.constData()) : 0;
    const uint16_t type = size >= 6 ? qFromLittleEndian<quint16>(data.constData() + 4) : 0;
    if (qsizetype(length) != size || type != 3) {
        DXPTPConsoleLog(QStringLiteral("%1 - values do not match container data").arg(QLatin1String(name)));
        return std::nullopt;
    }
    container.setLength(length);
    container.setType(3);
    // The code needs 8 bytes and the transaction ID needs 12, so a 6- or 7-byte block that passes
    // the checks keeps code 0.
    if (size >= 8) {
        container.setCode(qFromLittleEndian<quint16>(data.constData() + 6));
    }
    if (size >= 12) {
        container.setTransactionID(qFromLittleEndian<quint32>(data.constData() + 8));
    }
    const QByteArray payload = container.payloadData();
    // For example, a 20-byte block has an 8-byte payload and gives two parameters. A 12-byte block
    // has no payload and no parameters. A 14-byte block has a 2-byte payload, so it logs and keeps
    // no parameters.
    if (payload.size() % 4 == 0) {
        for (qsizetype offset = 0; offset < payload.size(); offset += 4) {
            container.m_parameters.append(qFromLittleEndian<quint32>(payload.constData() + offset));
        }
    } else {
        DXPTPConsoleLog(
            QStringLiteral("%1 - Payload data of invalid length (%2)").arg(QLatin1String(name)).arg(payload.size()));
    }
    return container;
}

uint32_t DXPTPResponseContainer::parameterAtIndex(qsizetype index) const {
    // An index out of range gives 0, which cannot be told apart from a stored parameter of 0.
    return index >= 0 && index < m_parameters.size() ? m_parameters[index] : 0;
}

QByteArray DXPTPResponseContainer::payloadData() const {
    return m_containerData.size() >= 13 ? m_containerData.mid(12) : QByteArray();
}
