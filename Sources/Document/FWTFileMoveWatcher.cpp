/*
 * Keeps one inotify instance for the object's lifetime and watches at most one file at a time for
 * moves or deletion. A QSocketNotifier turns readable inotify data into a readEvents call. When a
 * move is seen, the new path is read from the /proc link of an O_PATH handle held on the file.
 * watch, stop and the event readers share the descriptors and m_path, and watch always clears the
 * previous file first.
 */
#include "FWTFileMoveWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

FWTFileMoveWatcher::FWTFileMoveWatcher(QObject* parent) : QObject(parent) {
    // The descriptor is non-blocking, so the read loop in readEvents ends once the queue is empty
    // instead of waiting. When init fails no notifier is made, and every other member then returns
    // early.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(true); });
    }
}

// The watch is removed first, because inotify_rm_watch needs the instance descriptor that is
// closed next.
FWTFileMoveWatcher::~FWTFileMoveWatcher() {
    stop();
    if (m_inotify >= 0) {
        ::close(m_inotify);
    }
}

void FWTFileMoveWatcher::stop() {
    if (m_watch >= 0 && m_inotify >= 0) {
        ::inotify_rm_watch(m_inotify, m_watch);
    }
    m_watch = -1;
    if (m_pathHandle >= 0) {
        ::close(m_pathHandle);
        m_pathHandle = -1;
    }
    m_path.clear();
}

bool FWTFileMoveWatcher::watch(const QString& path) {
    stop();
    // Drains events queued for the previous file; with m_path already cleared by stop they are
    // never delivered.
    discardPendingEvents();
    if (path.isEmpty() || m_inotify < 0) {
        return false;
    }
    const QByteArray encoded = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    m_watch = ::inotify_add_watch(m_inotify, encoded.constData(), IN_MOVE_SELF | IN_DELETE_SELF);
    if (m_watch < 0) {
        return false;
    }
    // A handle on the file itself: after a move, its link in /proc names the new path.
    m_pathHandle = ::open(encoded.constData(), O_PATH | O_CLOEXEC);
    m_path = QFileInfo(path).absoluteFilePath();
    return true;
}

QString FWTFileMoveWatcher::currentPath() const {
    if (m_pathHandle < 0) {
        return {};
    }
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_pathHandle);
    // readlink does not write a terminator; room for one byte is left, and the QByteArray takes
    // the exact length.
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    const QString target = QFile::decodeName(QByteArray(buffer, int(length)));
    // The kernel marks a file whose last name is gone.
    return target.endsWith(QLatin1String(" (deleted)")) ? QString() : target;
}

void FWTFileMoveWatcher::discardPendingEvents() { readEvents(false); }

void FWTFileMoveWatcher::processPendingEvents() { readEvents(true); }

// Reads until the queue is empty and merges the flags of every event for the current watch, so
// many queued events produce at most one fileMoved.
void FWTFileMoveWatcher::readEvents(bool deliver) {
    if (m_inotify < 0) {
        return;
    }
    alignas(inotify_event) char buffer[4096];
    bool moved = false;
    bool deleted = false;
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->wd == m_watch) {
                moved = moved || (event->mask & IN_MOVE_SELF);
                deleted = deleted || (event->mask & IN_DELETE_SELF);
            }
            // inotify records vary in length: each header is followed by event->len bytes of name.
            offset += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    if (!deliver || (!moved && !deleted) || m_path.isEmpty()) {
        return;
    }
    const QString oldPath = m_path;
    // Deletion takes precedence over a move seen in the same batch and reports an empty new path.
    const QString newPath = deleted ? QString() : currentPath();
    if (newPath == oldPath) {
        return;
    }
    emit fileMoved(oldPath, newPath);
}
