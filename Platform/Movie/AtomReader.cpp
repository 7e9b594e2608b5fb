/*
 * Reads big-endian fields from a borrowed byte range and routes every bounds check through need(),
 * whose failure is sticky: once one read overruns, every later read returns zero or an empty
 * result. nextAtom() builds on the scalar reads to parse one child header and hands back its
 * payload through sub(), which points into the same bytes. The underlying buffer must therefore
 * outlive every reader cut from it.
 */
#include "AtomReader.h"

namespace moviekit {

bool AtomReader::need(int64_t count) {
    // A negative count fails too, so skip() and sub() can never move the cursor backwards.
    if (!m_ok || count < 0 || count > remaining()) {
        m_ok = false;
        return false;
    }
    return true;
}

uint8_t AtomReader::u8() {
    if (!need(1)) {
        return 0;
    }
    return uint8_t(m_data[m_pos++]);
}

uint16_t AtomReader::u16() {
    if (!need(2)) {
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(m_data + m_pos);
    m_pos += 2;
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t AtomReader::u32() {
    if (!need(4)) {
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(m_data + m_pos);
    m_pos += 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t AtomReader::u64() {
    // If the high half overruns, the low half fails as well and the whole value is zero.
    const uint64_t high = u32();
    const uint64_t low = u32();
    return (high << 32) | low;
}

QByteArray AtomReader::bytes(int64_t count) {
    if (!need(count)) {
        return {};
    }
    QByteArray out(m_data + m_pos, qsizetype(count));
    m_pos += count;
    return out;
}

void AtomReader::skip(int64_t count) {
    if (need(count)) {
        m_pos += count;
    }
}

AtomReader AtomReader::sub(int64_t count) {
    if (!need(count)) {
        AtomReader empty;
        // A failed parent yields a failed, empty child, so a caller that tests only the child's
        // ok() still sees the error.
        empty.fail();
        return empty;
    }
    AtomReader child(m_data + m_pos, count);
    m_pos += count;
    return child;
}

bool AtomReader::nextAtom(FourCC* type, AtomReader* payload) {
    if (!m_ok) {
        return false;
    }
    const int64_t left = remaining();
    if (left == 0) {
        return false;
    }
    // Fewer than eight bytes cannot hold a header.
    if (left < 8) {
        // Only a zero terminator may trail the last child.
        for (int64_t i = 0; i < left; ++i) {
            if (m_data[m_pos + i] != 0) {
                m_ok = false;
                return false;
            }
        }
        m_pos = m_size;
        return false;
    }
    uint64_t size = u32();
    const FourCC t = fourcc();
    int64_t headerSize = 8;
    // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes.
    if (size == 1) {
        size = u64();
        headerSize = 16;
        if (!m_ok) {
            return false;
        }
    } else if (size == 0) {
        // A zero size runs to the end of the parent.
        size = uint64_t(left);
    }
    // With 20 bytes left, a size of 12 gives a 4-byte payload, while a size of 6 or 24 fails.
    if (size < uint64_t(headerSize) || size > uint64_t(left)) {
        m_ok = false;
        return false;
    }
    *type = t;
    *payload = sub(int64_t(size) - headerSize);
    return m_ok;
}

} // namespace moviekit
