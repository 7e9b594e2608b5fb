/*
 * Keeps pending hits in a mutex-guarded deque and mirrors it to a binary property list. Every
 * change calls flush, which schedules at most one delayed save on a private dispatch queue, so a
 * burst of changes costs one write. saveToFile takes a snapshot under the list mutex while it
 * holds the save mutex, keys each task by its position and writes the file. loadFromFile, run by
 * the constructor, restores tasks in position order and drops any that are too old or dated in the
 * future. The destructor tears down the save queue before it makes a final save.
 */
#include "DXTrackerQueue.h"

#include "DXTrackerConsole.h"
#include "DXTrackerConstants.h"

#include "Dispatch.h"
#include "DispatchQueue.h"
#include "PropertyList.h"
#include "StandardPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString programName() {
    // Without a QCoreApplication there is no executable path, so a fixed folder name is used.
    return QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                        : QStringLiteral("Framewright");
}

} // namespace

QString DXTrackerQueue::queueDirectory() {
    const QString folder = platform::StandardPaths::applicationSupportDirectory() + QLatin1Char('/') + programName()
                           + QStringLiteral("/DXTrackerQueue");
    // A failure is only logged and the path is returned anyway; saveToFile makes the folder again
    // before each write.
    if (!QDir().mkpath(folder)) {
        DXTrackerConsoleLog(QStringLiteral("Unable to create %1\n%2").arg(folder, QStringLiteral("mkdir failed")));
    }
    return folder;
}

QString DXTrackerQueue::defaultFilePath() { return queueDirectory() + QLatin1Char('/') + kDXTrackerPersistQueue; }

DXTrackerQueue::DXTrackerQueue(QString filePath, std::chrono::milliseconds saveDelay)
    : m_filePath(std::move(filePath)), m_saveDelay(saveDelay),
      m_saveQueue(std::make_unique<platform::DispatchQueue>(QStringLiteral("DXTrackerQueue.save"))) {
    loadFromFile();
}

DXTrackerQueue::~DXTrackerQueue() {
    // Stops the delayed save (its thread is joined), then saves what it would have saved.
    m_saveQueue.reset();
    // The exchange clears the flag, so a save that was scheduled but never ran is done here once.
    if (m_savePending.exchange(false)) {
        saveToFile();
    }
}

void DXTrackerQueue::pushTask(std::unique_ptr<DXTrackerTask> task) {
    if (!task) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    flush();
}

void DXTrackerQueue::prependTask(std::unique_ptr<DXTrackerTask> task) {
    if (!task) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_front(std::move(task));
    }
    flush();
}

std::unique_ptr<DXTrackerTask> DXTrackerQueue::popTask() {
    std::unique_ptr<DXTrackerTask> task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty()) {
            return nullptr;
        }
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    flush();
    return task;
}

void DXTrackerQueue::drainQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.clear();
    }
    // Saves synchronously rather than through flush, so the file is emptied at once; a delayed
    // save already scheduled then writes the same empty list.
    saveToFile();
}

bool DXTrackerQueue::isEmpty() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.empty();
}

qsizetype DXTrackerQueue::count() const {
    std::lock_guard lock(m_mutex);
    return qsizetype(m_tasks.size());
}

void DXTrackerQueue::flush() {
    // The exchange sets the flag and reports whether it was already set, so only the first change
    // in a delay window schedules a save; once the save queue is gone nothing is scheduled.
    if (m_savePending.exchange(true) || !m_saveQueue) {
        return;
    }
    platform::dispatchAfter(m_saveDelay, m_saveQueue->context(), [this] {
        // The flag is cleared before saving, so a change made while the file is being written
        // schedules a fresh save.
        m_savePending = false;
        saveToFile();
    });
}

bool DXTrackerQueue::saveToFile() {
    // Holding the save mutex across both snapshot and write keeps a destructor or drainQueue save
    // from interleaving with the delayed one.
    std::lock_guard saving(m_saveMutex);
    QVariantMap file;
    {
        std::lock_guard lock(m_mutex);
        int position = 0;
        for (const auto& task : m_tasks) {
            // Keys are decimal positions ("0", "1", ...) because a dictionary keeps no order of
            // its own.
            file.insert(QString::number(position++), DXTrackerTask::dictionaryFromTask(*task));
        }
    }
    platform::Error error;
    const QByteArray data = platform::PropertyList::toData(file, platform::PropertyList::Format::Binary, &error);
    // An empty result means the snapshot can't be encoded, so the old file is left as it is.
    if (data.isEmpty()) {
        DXTrackerConsoleLog(QStringLiteral("Unable to serialize %1\n%2").arg(m_filePath, error.localizedDescription()));
        return false;
    }
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // Written beside the old file and renamed over it: a crash leaves one whole file.
    if (!platform::PropertyList::writeToFile(file, m_filePath, platform::PropertyList::Format::Binary, &error)) {
        DXTrackerConsoleLog(QStringLiteral("Unable to write %1\n%2").arg(m_filePath, error.localizedDescription()));
        return false;
    }
    ++m_writeCount;
    return true;
}

void DXTrackerQueue::loadFromFile() {
    QVariantMap file;
    if (QFileInfo::exists(m_filePath)) {
        platform::Error error;
        const auto value = platform::PropertyList::fromFile(m_filePath, &error);
        if (!value) {
            DXTrackerConsoleLog(QStringLiteral("Unable to load %1\n%2").arg(m_filePath, error.localizedDescription()));
        } else if (value->typeId() == QMetaType::QVariantMap) {
            file = value->toMap();
        } else {
            DXTrackerConsoleLog(
                QStringLiteral("Unable to load %1\n%2").arg(m_filePath, QStringLiteral("not a dictionary")));
        }
    }

    // The keys are the positions: load in that order, not in the dictionary's.
    QList<QPair<qlonglong, QVariantMap>> entries;
    for (auto it = file.constBegin(); it != file.constEnd(); ++it) {
        bool isNumber = false;
        // A key that isn't a number, or a value that isn't a dictionary, is skipped with a log
        // line; the other entries still load.
        const qlonglong position = it.key().toLongLong(&isNumber);
        if (!isNumber || it.value().typeId() != QMetaType::QVariantMap) {
            DXTrackerConsoleLog(QStringLiteral("Unable to extract task from %1").arg(it.key()));
            continue;
        }
        entries.append({position, it.value().toMap()});
    }
    // Sorting is by number because the map orders its string keys with "10" before "2"; keys "0",
    // "2" and "10" load in that numeric order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const qint64 now = DXTrackerTask::nowInMilliseconds();
    std::lock_guard lock(m_mutex);
    for (const auto& entry : entries) {
        auto task = DXTrackerTask::taskFromDictionary(entry.second);
        if (!task) {
            continue;
        }
        const qint64 age = now - task->issued();
        // A negative age means an issue time later than now and is dropped like an expired hit;
        // with now 10000 and issued 9000, the age of 1000 is kept only if it is below the maximum
        // queue time.
        if (age >= 0 && age < kDXTrackerMaxQueueTimeMiliseconds) {
            m_tasks.push_back(std::move(task));
        }
    }
}
