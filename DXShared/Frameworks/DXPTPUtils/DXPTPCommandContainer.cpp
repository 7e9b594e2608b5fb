/*
 * Builds a type-1 PTP command block from an operation code and a list of uint32 parameters,
 * reporting its length and the parameters' little-endian bytes.
 */
#include "DXPTPCommandContainer.h"

#include <QtEndian>

DXPTPCommandContainer::DXPTPCommandContainer(uint16_t operationCode) {
    setType(1);
    setCode(operationCode);
}

DXPTPCommandContainer DXPTPCommandContainer::containerWithOperationCode(uint16_t operationCode) {
    return DXPTPCommandContainer(operationCode);
}

uint32_t DXPTPCommandContainer::parameterAtIndex(qsizetype index) const {
    // Out-of-range indexes read as 0.
    return index >= 0 && index < m_parameters.size() ? m_parameters[index] : 0;
}

// 12 header bytes plus 4 per parameter: three parameters give 24.
uint32_t DXPTPCommandContainer::length() const { return uint32_t(12 + 4 * m_parameters.size()); }

QByteArray DXPTPCommandContainer::payloadData() const {
    QByteArray payload(4 * m_parameters.size(), '\0');
    for (qsizetype i = 0; i < m_parameters.size(); ++i) {
        qToLittleEndian<quint32>(m_parameters[i], payload.data() + 4 * i);
    }
    return payload;
}
