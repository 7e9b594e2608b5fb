#pragma once

#include "Storage.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>

namespace moviekit {

// A movie file as sample storage and as the home of the movie atom.
//
// Media data is append-only: each append goes to the end of the file inside a media-data
// atom that stays open (its size reads "to the end of the file", preceded by a reserved
// 'wide' atom) until the movie is saved; closing turns the pair into one media-data atom with
// a 64-bit size. So the file is a valid movie file at every moment: whatever movie atom was
// last saved, followed by data it does not know of yet.
class FileStorage final : public Storage {
public:
    // Creates (or empties) the file at path, read-write.
    static std::shared_ptr<FileStorage> create(const QString& path, ResultCode* error);
    static std::shared_ptr<FileStorage> open(const QString& path, bool writable, ResultCode* error);
    ~FileStorage() override;

    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;

    int64_t size() const override { return m_size.load(); }
    ResultCode read(int64_t offset, int64_t length, char* out) const override;
    bool isWritable() const override { return m_writable; }
    ResultCode appendMediaData(const char* data, int64_t length, int64_t* offset) override;
    QString identity() const override { return m_identity; }
    QString path() const override { return m_path; }

    // Appends a whole atom (the movie atom, the file-type atom) after closing the media-data
    // atom in progress, and answers its offset.
    ResultCode appendAtom(const QByteArray& atom, int64_t* offset);
    ResultCode writeAt(int64_t offset, const QByteArray& bytes);
    // Gives the open media-data atom its final 64-bit size. Nothing when none is open.
    ResultCode closeMediaData();
    bool hasOpenMediaData() const { return m_mediaDataHeader >= 0; }
    // Continues an open media-data atom found at the end of an existing file (a 'wide' atom
    // followed by a media-data atom running to the end of the file).
    void adoptOpenMediaData(int64_t wideOffset) { m_mediaDataHeader = wideOffset; }
    ResultCode sync();
    ResultCode truncate(int64_t size);

private:
    FileStorage(int fd, QString path, bool writable, int64_t size, QString identity);
    static std::shared_ptr<FileStorage> openFile(const QString& path, int flags, bool writable, ResultCode* error);
    ResultCode writeAll(int64_t offset, const char* data, int64_t length);

    int m_fd = -1;
    QString m_path;
    bool m_writable = false;
    std::atomic<int64_t> m_size{0};
    QString m_identity;
    std::mutex m_writeMutex;
    int64_t m_mediaDataHeader = -1; // offset of the 'wide' atom of the open media data
};

} // namespace moviekit
