/*
 * Appends big-endian fields to one growing buffer. begin() leaves a zero size that end()
 * overwrites through patch32(), so nested atoms need paired begin/end calls, innermost ended
 * first.
 */
#include "AtomWriter.h"

namespace moviekit {

void AtomWriter::u16(uint16_t v) {
    const char b[2] = {char(v >> 8), char(v)};
    m_bytes.append(b, 2);
}

void AtomWriter::u32(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    m_bytes.append(b, 4);
}

void AtomWriter::u64(uint64_t v) {
    u32(uint32_t(v >> 32));
    u32(uint32_t(v));
}

qsizetype AtomWriter::begin(FourCC type) {
    const qsizetype mark = m_bytes.size();
    u32(0);
    fourcc(type);
    return mark;
}

void AtomWriter::patch32(qsizetype at, uint32_t value) {
    char* p = m_bytes.data() + at;
    p[0] = char(value >> 24);
    p[1] = char(value >> 16);
    p[2] = char(value >> 8);
    p[3] = char(value);
}

// The size counts from the mark, so it includes the 8-byte header: an empty atom gets 8.
void AtomWriter::end(qsizetype mark) { patch32(mark, uint32_t(m_bytes.size() - mark)); }

void AtomWriter::atom(FourCC type, const QByteArray& payload) {
    u32(uint32_t(payload.size() + 8));
    fourcc(type);
    bytes(payload);
}

} // namespace moviekit
