#pragma once

#include <QString>

#include <mutex>

namespace platform {

// Process-wide recursive locks found by name. A name always yields the same lock for the life
// of the process; the same thread may take it several times (it is free again after as many
// unlocks), other threads wait. Different names never block each other.
//
// Scoped use: std::lock_guard guard(NamedLock::mutex("QuickTimeLock"));
class NamedLock {
public:
    NamedLock() = delete;

    // The lock of that name, made on first use.
    static std::recursive_mutex& mutex(const QString& name);

    static void lock(const QString& name) { mutex(name).lock(); }
    static bool tryLock(const QString& name) { return mutex(name).try_lock(); }
    // Only by the thread that holds the lock, once per lock() or successful tryLock().
    static void unlock(const QString& name) { mutex(name).unlock(); }
};

} // namespace platform
