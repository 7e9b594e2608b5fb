/*
 * Turns a byte array into a gzip stream and back with zlib, letting zlib write into the tail of a
 * QByteArray that grows in steps. total_out marks how much of the buffer is valid, and each
 * function returns a null array on failure.
 */
#include "Compression.h"

#include <zlib.h>

#include <algorithm>

namespace Compression {

namespace {
constexpr qsizetype kDeflateStep = 16384;
constexpr qsizetype kMinInflateStep = 16384;
} // namespace

QByteArray RLEDeflate(const QByteArray& data) {
    if (data.isEmpty()) {
        return data;
    }
    z_stream z{};
    // Window bits 15 + 16 ask zlib for a gzip wrapper, and Z_RLE limits matches to runs of the
    // previous byte.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_RLE) != Z_OK) {
        return {};
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray out;
    int status = Z_OK;
    do {
        out.resize(out.size() + kDeflateStep);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = uInt(kDeflateStep);
        status = deflate(&z, Z_FINISH);
    } while (status == Z_OK && z.avail_out == 0);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

QByteArray RLEInflate(const QByteArray& data, qsizetype maxOutput) {
    if (data.isEmpty()) {
        return data;
    }
    z_stream z{};
    // Window bits 15 + 32 let zlib detect a zlib or a gzip header by itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK) {
        return {};
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    // A step of at least 16 KiB: growing by half of a tiny input would never make room.
    const qsizetype step = std::max(data.size() / 2, kMinInflateStep);
    QByteArray out;
    // The first buffer is 1.5 times the input plus 1, capped at maxOutput, so 1000 input bytes
    // start with 1501.
    out.resize(std::min(maxOutput, data.size() + data.size() / 2 + 1));
    int status = Z_OK;
    for (;;) {
        if (qsizetype(z.total_out) >= out.size()) {
            if (out.size() >= maxOutput) {
                status = Z_BUF_ERROR;
                break;
            }
            out.resize(std::min(maxOutput, out.size() + step));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = uInt(out.size() - qsizetype(z.total_out));
        status = inflate(&z, Z_SYNC_FLUSH);
        if (status == Z_STREAM_END) {
            break;
        }
        // Z_BUF_ERROR with no room left only means the buffer is full, so the loop runs again to
        // grow it.
        if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_out == 0)) {
            break; // corrupt data, or input used up before the end of the stream
        }
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        return {};
    }
    out.resize(qsizetype(z.total_out));
    return out;
}

} // namespace Compression
