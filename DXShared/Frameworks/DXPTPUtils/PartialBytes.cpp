/*
 * Range-checks with DXPTPByteReader::require, then points into data's own buffer; nothing is
 * copied.
 */
#include "PartialBytes.h"

#include "DXPTPByteReader.h"

namespace PartialBytes {

const char* bytesAtOffset(const QByteArray& data, qsizetype offset, qsizetype length) {
    DXPTPByteReader(data, offset).require(length);
    return data.constData() + offset;
}

} // namespace PartialBytes
