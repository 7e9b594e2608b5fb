/*
 * Wraps one open file descriptor as movie storage: reads are bounds-checked against the tracked
 * size, samples are appended inside an open 'wide'+'mdat' pair, and whole atoms go after that pair
 * is closed into a sized media-data atom. m_size is the logical end and moves only after a write
 * succeeds; every write and truncate takes m_writeMutex.
 */
#include "FileStorage.h"

#include "FileDescriptorIO.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moviekit {

namespace {

// Big-endian, as atom sizes and types are stored.
void putBE32(char* p, uint32_t v) {
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}

std::shared_ptr<FileStorage> failWith(ResultCode* error, ResultCode code) {
    if (error) {
        *error = code;
    }
    return nullptr;
}

} // namespace

FileStorage::FileStorage(int fd, QString path, bool writable, int64_t size, QString identity)
    : m_fd(fd), m_path(std::move(path)), m_writable(writable), m_size(size), m_identity(std::move(identity)) {}

std::shared_ptr<FileStorage> FileStorage::openFile(const QString& path, int flags, bool writable, ResultCode* error) {
    const QByteArray name = QFile::encodeName(path);
    // Mode 0644 applies only when O_CREAT makes a new file; O_CLOEXEC keeps the descriptor out of
    // child processes.
    const int fd = ::open(name.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        return failWith(error, codeForErrno(errno));
    }
    struct stat st {};
    // Anything but a regular file, such as a directory, is closed again and reported as not found.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failWith(error, Result::FileNotFound);
    }
    // Built from device and inode, so two paths to one file give the same identity.
    const QString identity = QStringLiteral("file:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    if (error) {
        *error = Result::NoError;
    }
    return std::shared_ptr<FileStorage>(new FileStorage(fd, path, writable, int64_t(st.st_size), identity));
}

std::shared_ptr<FileStorage> FileStorage::create(const QString& path, ResultCode* error) {
    return openFile(path, O_RDWR | O_CREAT | O_TRUNC, true, error);
}

std::shared_ptr<FileStorage> FileStorage::open(const QString& path, bool writable, ResultCode* error) {
    return openFile(path, writable ? O_RDWR : O_RDONLY, writable, error);
}

FileStorage::~FileStorage() {
    if (m_writable) {
        // Open media data gets its final size here; the result is not reported.
        closeMediaData();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

ResultCode FileStorage::read(int64_t offset, int64_t length, char* out) const {
    // Bounds use the tracked size; comparing with size() - offset avoids overflowing offset +
    // length.
    if (offset < 0 || length < 0 || offset > size() || length > size() - offset) {
        return Result::EndOfFile;
    }
    return readFully(m_fd, offset, length, out);
}

ResultCode FileStorage::writeAll(int64_t offset, const char* data, int64_t length) {
    return writeFully(m_fd, offset, data, length);
}

ResultCode FileStorage::appendMediaData(const char* data, int64_t length, int64_t* offset) {
    if (!m_writable) {
        return Result::DataNotOpenForWrite;
    }
    if (length < 0 || (length > 0 && !data)) {
        return Result::ParameterError;
    }
    std::lock_guard lock(m_writeMutex);
    const int64_t start = m_size.load();
    int64_t end = start;
    if (m_mediaDataHeader < 0) {
        // A reserved 'wide' atom, then a media-data atom whose size 0 means "to the end of
        // the file": valid now, and room for the 64-bit size it gets when closed.
        char header[16];
        putBE32(header, 8);
        putBE32(header + 4, 0x77696465); // 'wide'
        putBE32(header + 8, 0);
        putBE32(header + 12, 0x6d646174); // 'mdat'
        if (const ResultCode rc = writeAll(end, header, sizeof header); rc != Result::NoError) {
            (void)::ftruncate(m_fd, off_t(start));
            return rc;
        }
        m_mediaDataHeader = end;
        // Example: at file size 1000 the 'wide' atom sits at 1000, the 'mdat' header at 1008 and
        // the sample at 1016, the offset answered; m_size becomes 1016 + length.
        end += 16;
    }
    if (const ResultCode rc = writeAll(end, data, length); rc != Result::NoError) {
        // Leave the file as it was: no half sample behind the last good one.
        (void)::ftruncate(m_fd, off_t(start));
        // Truncating to start also removed a header written in this call, so it is forgotten; an
        // older open header stays.
        if (start == m_mediaDataHeader) {
            m_mediaDataHeader = -1;
        }
        return rc;
    }
    if (offset) {
        *offset = end;
    }
    m_size = end + length;
    return Result::NoError;
}

ResultCode FileStorage::closeMediaData() {
    if (m_mediaDataHeader < 0) {
        return Result::NoError;
    }
    std::lock_guard lock(m_writeMutex);
    const int64_t total = m_size.load() - m_mediaDataHeader;
    char header[16];
    // Size 1 means a 64-bit size follows. These 16 bytes overwrite the 'wide' atom and old header,
    // so total counts from the 'wide' offset: header at 1000, file size 1516, total 516.
    putBE32(header, 1);
    putBE32(header + 4, 0x6d646174); // 'mdat'
    putBE32(header + 8, uint32_t(uint64_t(total) >> 32));
    putBE32(header + 12, uint32_t(total));
    const ResultCode rc = writeAll(m_mediaDataHeader, header, sizeof header);
    if (rc == Result::NoError) {
        m_mediaDataHeader = -1;
    }
    return rc;
}

ResultCode FileStorage::appendAtom(const QByteArray& atom, int64_t* offset) {
    if (!m_writable) {
        return Result::WritePermission;
    }
    // Closing first puts the atom after a sized media-data atom rather than inside one running to
    // the end of the file.
    if (const ResultCode rc = closeMediaData(); rc != Result::NoError) {
        return rc;
    }
    std::lock_guard lock(m_writeMutex);
    const int64_t start = m_size.load();
    if (const ResultCode rc = writeAll(start, atom.constData(), atom.size()); rc != Result::NoError) {
        (void)::ftruncate(m_fd, off_t(start));
        return rc;
    }
    m_size = start + atom.size();
    if (offset) {
        *offset = start;
    }
    return Result::NoError;
}

ResultCode FileStorage::writeAt(int64_t offset, const QByteArray& bytes) {
    if (!m_writable) {
        return Result::WritePermission;
    }
    // Only overwrites bytes already in the file; it never extends it.
    if (offset < 0 || offset + bytes.size() > m_size.load()) {
        return Result::ParameterError;
    }
    std::lock_guard lock(m_writeMutex);
    return writeAll(offset, bytes.constData(), bytes.size());
}

ResultCode FileStorage::sync() {
    if (::fdatasync(m_fd) != 0) {
        return codeForErrno(errno);
    }
    return Result::NoError;
}

ResultCode FileStorage::truncate(int64_t newSize) {
    if (!m_writable) {
        return Result::WritePermission;
    }
    std::lock_guard lock(m_writeMutex);
    if (::ftruncate(m_fd, off_t(newSize)) != 0) {
        return codeForErrno(errno);
    }
    m_size = newSize;
    // A 'wide' offset at or past the new end was cut off, so no media-data atom stays open.
    if (m_mediaDataHeader >= newSize) {
        m_mediaDataHeader = -1;
    }
    return Result::NoError;
}

} // namespace moviekit
