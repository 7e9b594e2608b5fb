/*
 * Parses GetObjectHandles data from offset zero into a sorted uint32 list and prints that list
 * labelled "Object handles".
 */
#include "DXPTPObjectHandleArray.h"

#include "PTPArray.h"
#include "PTPString.h"

void DXPTPObjectHandleArray::parse() {
    qsizetype offset = 0;
    m_objectHandles = PTPArray::sortedArrayFromUInt32PTPData(wrapperData(), offset);
}

QString DXPTPObjectHandleArray::summaryString() const {
    return PTPString::stringFromArray(m_objectHandles, QStringLiteral("Object handles"));
}
