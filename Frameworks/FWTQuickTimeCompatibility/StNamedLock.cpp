#include "StNamedLock.h"

#include "NamedLock.h"

// The table's guard is held only while the lock is found; the lock itself is taken after.
StNamedLock::StNamedLock(const QString& name) : m_lock(platform::NamedLock::mutex(name)) { m_lock.lock(); }

StNamedLock::~StNamedLock() { m_lock.unlock(); }
