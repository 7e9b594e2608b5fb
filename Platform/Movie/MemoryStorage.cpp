/*
 * Keeps sample bytes as the blocks they were appended in, each with its start offset, so appending
 * adds a block and reading finds the first block by binary search and copies on through the ones
 * after it; reads and appends lock one mutex.
 */
#include "MemoryStorage.h"

#include <algorithm>
#include <cstring>

namespace moviekit {

MemoryStorage::MemoryStorage(QByteArray initial) {
    if (!initial.isEmpty()) {
        m_size = initial.size();
        m_starts.push_back(0);
        m_blocks.push_back(std::move(initial));
    }
}

int64_t MemoryStorage::size() const {
    std::lock_guard lock(m_mutex);
    return m_size;
}

ResultCode MemoryStorage::read(int64_t offset, int64_t length, char* out) const {
    std::lock_guard lock(m_mutex);
    // Compares length with m_size - offset rather than adding offset and length, so huge values
    // cannot overflow the check.
    if (offset < 0 || length < 0 || offset > m_size || length > m_size - offset) {
        return Result::EndOfFile;
    }
    // The block holding the first byte, then on through the following ones.
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    // upper_bound finds the first block starting after offset, and the one before it holds the
    // byte: with blocks starting at 0 and 100, offset 150 gives block 1, 50 bytes in. For a zero
    // length the loop never runs.
    size_t block = size_t(std::distance(m_starts.begin(), it)) - 1;
    while (length > 0) {
        const QByteArray& bytes = m_blocks[block];
        const int64_t inBlock = offset - m_starts[block];
        const int64_t n = std::min<int64_t>(length, bytes.size() - inBlock);
        std::memcpy(out, bytes.constData() + inBlock, size_t(n));
        out += n;
        offset += n;
        length -= n;
        ++block;
    }
    return Result::NoError;
}

ResultCode MemoryStorage::appendMediaData(const char* data, int64_t length, int64_t* offset) {
    if (length < 0 || (length > 0 && !data)) {
        return Result::ParameterError;
    }
    std::lock_guard lock(m_mutex);
    if (offset) {
        *offset = m_size;
    }
    // A zero-length append reports the current size and adds no block, which keeps m_starts
    // strictly increasing for upper_bound.
    if (length > 0) {
        m_starts.push_back(m_size);
        m_blocks.emplace_back(data, qsizetype(length));
        m_size += length;
    }
    return Result::NoError;
}

QString MemoryStorage::identity() const { return QStringLiteral("memory:%1").arg(quintptr(this), 0, 16); }

} // namespace moviekit
