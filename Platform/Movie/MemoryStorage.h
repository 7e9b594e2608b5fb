#pragma once

#include "Storage.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <vector>

namespace moviekit {

// Sample bytes kept in memory, for movies without a file (new movies, clones' own additions,
// fuzzing and tests). Appended blocks are kept as they came, so appending never copies what
// is already there.
class MemoryStorage final : public Storage {
public:
    MemoryStorage() = default;
    explicit MemoryStorage(QByteArray initial);

    int64_t size() const override;
    ResultCode read(int64_t offset, int64_t length, char* out) const override;
    bool isWritable() const override { return true; }
    ResultCode appendMediaData(const char* data, int64_t length, int64_t* offset) override;
    QString identity() const override;

private:
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_blocks;
    std::vector<int64_t> m_starts;
    int64_t m_size = 0;
};

} // namespace moviekit
