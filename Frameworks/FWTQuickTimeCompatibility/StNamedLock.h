#pragma once

#include <QString>

#include <mutex>

// Holds the process-wide recursive lock of a name for its scope: the same thread may nest
// scopes of one name, other threads wait, different names never block each other.
class StNamedLock {
public:
    explicit StNamedLock(const QString& name);
    virtual ~StNamedLock();
    StNamedLock(const StNamedLock&) = delete;
    StNamedLock& operator=(const StNamedLock&) = delete;

private:
    std::recursive_mutex& m_lock;
};
