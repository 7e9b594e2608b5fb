#pragma once

#include "Storage.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace moviekit {

// Sample bytes in an anonymous temporary file: a movie that would otherwise hold its samples
// in memory (an imported file, transcoded to raw pictures) keeps them on disk instead, so its
// memory stays bounded whatever the length of the source. The file has no name from the
// start (or loses it at once), so the system removes it when the last movie using it goes,
// crashes included.
class SpoolStorage final : public Storage {
public:
    // A new, empty spool in `folder` (created when missing); null with *error when no file
    // can be made there.
    static std::shared_ptr<SpoolStorage> create(const QString& folder, ResultCode* error);
    ~SpoolStorage() override;

    SpoolStorage(const SpoolStorage&) = delete;
    SpoolStorage& operator=(const SpoolStorage&) = delete;

    int64_t size() const override { return m_size.load(); }
    ResultCode read(int64_t offset, int64_t length, char* out) const override;
    bool isWritable() const override { return true; }
    ResultCode appendMediaData(const char* data, int64_t length, int64_t* offset) override;
    QString identity() const override { return m_identity; }

private:
    SpoolStorage(int fd, QString identity) : m_fd(fd), m_identity(std::move(identity)) {}

    int m_fd = -1;
    QString m_identity;
    std::atomic<int64_t> m_size{0};
    std::mutex m_appendMutex;
};

} // namespace moviekit
