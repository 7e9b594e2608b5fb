#pragma once
// Notices that a file was renamed or moved to another folder while it is open, and tells
// where it went. It watches the file itself (inotify) and keeps a path handle on it, so the
// new path is known whatever folder of the same volume the file went to. Main thread only.
#include <QObject>
#include <QString>

class QSocketNotifier;

class FWTFileMoveWatcher : public QObject {
    Q_OBJECT
public:
    explicit FWTFileMoveWatcher(QObject* parent = nullptr);
    ~FWTFileMoveWatcher() override;

    // Watches `path` (an empty path stops watching). False when the file cannot be watched.
    bool watch(const QString& path);
    QString watchedPath() const { return m_path; }
    // Reads and drops every pending event (after the application moved the file itself).
    void discardPendingEvents();
    // Handles the pending events now (tests; the event loop does it otherwise).
    void processPendingEvents();

signals:
    // The file is now at `newPath`; `newPath` is empty when it was deleted or left the volume.
    void fileMoved(const QString& oldPath, const QString& newPath);

private:
    void stop();
    void readEvents(bool deliver);
    QString currentPath() const;

    int m_inotify = -1;
    int m_watch = -1;
    int m_pathHandle = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
};
