#pragma once

#include "FourCC.h"

#include <QByteArray>

#include <cstdint>

namespace moviekit {

// A bounded big-endian cursor over the bytes of one atom's payload. Every read is checked
// against the end; a read past it yields zero and marks the reader failed, so parsers read a
// whole structure and test ok() once. Nothing here allocates more than the bytes present.
class AtomReader {
public:
    AtomReader() = default;
    AtomReader(const char* data, int64_t size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    explicit AtomReader(const QByteArray& bytes) : AtomReader(bytes.constData(), bytes.size()) {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    int64_t size() const { return m_size; }
    int64_t position() const { return m_pos; }
    int64_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    const char* data() const { return m_data; }

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    int64_t i64() { return int64_t(u64()); }
    FourCC fourcc() { return u32(); }
    QByteArray bytes(int64_t count);
    void skip(int64_t count);
    // The next `count` bytes as their own reader; this one moves past them.
    AtomReader sub(int64_t count);
    // The rest of the bytes as their own reader; this one moves to its end.
    AtomReader rest() { return sub(remaining()); }

    // Reads the header of the next child atom and hands back its payload. Answers false at the
    // end of this reader (a trailing 32-bit zero, as some containers carry, counts as the end)
    // and on a malformed header (then ok() turns false): a size below the header's own, a size
    // past the end of the parent, a 64-bit size of less than 16.
    bool nextAtom(FourCC* type, AtomReader* payload);

private:
    bool need(int64_t count);

    const char* m_data = nullptr;
    int64_t m_size = 0;
    int64_t m_pos = 0;
    bool m_ok = true;
};

} // namespace moviekit
