#pragma once

#include "FourCC.h"

#include <QByteArray>

#include <cstdint>

namespace moviekit {

// Builds atoms in memory, big-endian. begin() writes a size placeholder that end() fills in,
// so nested atoms are written in one pass.
class AtomWriter {
public:
    void u8(uint8_t v) { m_bytes.append(char(v)); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void i64(int64_t v) { u64(uint64_t(v)); }
    void fourcc(FourCC v) { u32(v); }
    void bytes(const QByteArray& b) { m_bytes.append(b); }
    void zeros(int count) { m_bytes.append(count, '\0'); }

    // Starts an atom of that type; answers the mark end() needs.
    qsizetype begin(FourCC type);
    void end(qsizetype mark);
    // Overwrites four bytes written earlier (a count known only at the end).
    void patch32(qsizetype at, uint32_t value);
    // A whole atom from its type and payload.
    void atom(FourCC type, const QByteArray& payload);

    const QByteArray& data() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

} // namespace moviekit
