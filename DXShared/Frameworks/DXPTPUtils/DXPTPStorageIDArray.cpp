/*
 * Decodes a GetStorageIDs answer into ascending storage ids and prints them as a hex list titled
 * Storage IDs.
 */
#include "DXPTPStorageIDArray.h"

#include "PTPArray.h"
#include "PTPString.h"

void DXPTPStorageIDArray::parse() {
    qsizetype offset = 0;
    m_storageIDs = PTPArray::sortedArrayFromUInt32PTPData(wrapperData(), offset);
}

QString DXPTPStorageIDArray::summaryString() const {
    return PTPString::stringFromArray(m_storageIDs, QStringLiteral("Storage IDs"));
}
