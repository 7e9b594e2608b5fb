#include "NamedLock.h"

#include <QHash>

#include <memory>

namespace platform {

std::recursive_mutex& NamedLock::mutex(const QString& name) {
    // The table only grows. Its guard is held just for look-up and insertion; the caller takes
    // the named lock after the guard is released, so a thread waiting for a named lock never
    // blocks the table. The table is never destroyed: threads may still take locks while the
    // process exits.
    static std::mutex* guard = new std::mutex;
    static auto* table = new QHash<QString, std::shared_ptr<std::recursive_mutex>>;
    std::lock_guard lock(*guard);
    std::shared_ptr<std::recursive_mutex>& entry = (*table)[name];
    if (!entry) {
        entry = std::make_shared<std::recursive_mutex>();
    }
    return *entry;
}

} // namespace platform
