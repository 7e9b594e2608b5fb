#pragma once

#include <QByteArray>

// gzip helpers over zlib (offered by the link; its packets are not compressed).
namespace Compression {

// The data as a gzip stream (default level, run-length strategy). Empty data stays empty.
QByteArray RLEDeflate(const QByteArray& data);

// The data decompressed from a zlib or gzip stream (the header tells which); a null
// QByteArray on any error, on a stream that does not end, or when the output would pass
// maxOutput bytes. Empty data stays empty.
QByteArray RLEInflate(const QByteArray& data, qsizetype maxOutput = qsizetype(64) << 20);

} // namespace Compression
