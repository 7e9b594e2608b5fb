#pragma once

// The hits waiting to be sent: a thread-safe first-in-first-out list of tasks, saved to a
// binary property list so that hits survive a quit. Changes are saved at most once per
// save delay (2 s): any number of changes within it cost one write, made about one delay
// after the first. Every save is atomic (a complete new file replaces the old one) and saves
// never overlap, so the file always holds one whole, ordered snapshot of the list.

#include "DXTrackerTask.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

namespace platform {
class DispatchQueue;
}

class DXTrackerQueue {
public:
    // The queue file in <application support>/<program name>/DXTrackerQueue/; its folder
    // is made when missing.
    static QString defaultFilePath();
    static QString queueDirectory();

    // An empty list, then the saved hits younger than 4 h, in their saved order.
    explicit DXTrackerQueue(QString filePath = defaultFilePath(),
                            std::chrono::milliseconds saveDelay = std::chrono::seconds(2));
    // Saves at once when a save is pending.
    ~DXTrackerQueue();

    DXTrackerQueue(const DXTrackerQueue&) = delete;
    DXTrackerQueue& operator=(const DXTrackerQueue&) = delete;

    void pushTask(std::unique_ptr<DXTrackerTask> task);
    void prependTask(std::unique_ptr<DXTrackerTask> task);
    std::unique_ptr<DXTrackerTask> popTask();
    // Empties the list and saves at once.
    void drainQueue();
    bool isEmpty() const;
    qsizetype count() const;

    // Schedules a save unless one is pending.
    void flush();
    bool saveToFile();
    void loadFromFile();

    QString filePath() const { return m_filePath; }
    // Files written so far (diagnostics).
    int writeCount() const { return m_writeCount; }

private:
    QString m_filePath;
    std::chrono::milliseconds m_saveDelay;
    mutable std::mutex m_mutex; // the list
    std::mutex m_saveMutex;     // one save at a time, snapshot and write together
    std::deque<std::unique_ptr<DXTrackerTask>> m_tasks;
    std::atomic<bool> m_savePending{false};
    std::atomic<int> m_writeCount{0};
    std::unique_ptr<platform::DispatchQueue> m_saveQueue; // runs the delayed save
};
