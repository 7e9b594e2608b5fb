#pragma once

#include <QByteArray>
#include <QString>

// Texts the library's descriptions share.
namespace DXPTPDescriptions {

// Bytes as "<0c000000 01000110 00000000>", "(null)" for null data.
QString dataDescription(const QByteArray& data);

} // namespace DXPTPDescriptions
