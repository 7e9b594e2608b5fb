#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class DXPTPCodeConverter;
class DXPTPDeviceInfo;

// PTP strings and code lists as text.
namespace PTPString {

// Decodes the PTP string at `offset` (uint8 count n of UTF-16LE units, the terminating zero
// included) and advances `offset` by 1 + 2n. An empty string, or one that does not fit into
// the remaining bytes, reads as "-"; control characters are trimmed from both ends.
QString stringWithPTPData(const QByteArray& data, qsizetype& offset);

// A property value sent as ASCII bytes: zero bytes dropped, newlines removed.
QString stringWithPTPEnumerationData(const QByteArray& data);

// "Title:\n{\n", one "\t<name>,\n" per code (the converter's name for the code, or
// "0x%08x" without a converter), then "}\n".
QString stringFromArray(const QList<uint32_t>& codes, const QString& title,
                        const DXPTPCodeConverter* converter = nullptr, const DXPTPDeviceInfo* deviceInfo = nullptr);

} // namespace PTPString
