#pragma once
// Keeps the session from acting on idleness (screen lock, automatic suspend) while a lock is
// held: a logind inhibitor lock of type "idle" in "block" mode over the system D-Bus. The
// lock lives as long as the file descriptor logind hands out; dropping the Lock closes it.
// Where logind is not reachable (containers, CI) acquire() answers null and says why.
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class IdleInhibitor {
public:
    class Lock {
    public:
        virtual ~Lock();
    };

    // `who` names the program, `why` the reason shown by the session's tools.
    static std::unique_ptr<Lock> acquire(const QString& who, const QString& why, QString* failure = nullptr);

    // Tests: replaces how locks are made (an empty function restores logind).
    using Factory = std::function<std::unique_ptr<Lock>(const QString& who, const QString& why)>;
    static void setFactoryForTesting(Factory factory);
};

} // namespace platform
