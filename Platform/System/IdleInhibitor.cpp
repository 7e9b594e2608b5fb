/*
 * Acquires a logind idle inhibitor lock over the system bus and wraps its file descriptor in a
 * Lock whose destructor closes it. The inhibition therefore lasts exactly as long as the returned
 * object. A process-wide factory slot, once set through setFactoryForTesting, replaces the whole
 * D-Bus path; acquire checks it first on every call.
 */
#include "IdleInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

namespace platform {

IdleInhibitor::Lock::~Lock() = default;

namespace {

class LogindLock : public IdleInhibitor::Lock {
public:
    explicit LogindLock(int fd) : m_fd(fd) {}
    // A negative descriptor is skipped; acquire only constructs this class after a successful dup.
    ~LogindLock() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

IdleInhibitor::Factory& factorySlot() {
    // A function-local static, so the slot exists before first use. An empty std::function means
    // no override is set.
    static IdleInhibitor::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<IdleInhibitor::Lock> IdleInhibitor::acquire(const QString& who, const QString& why, QString* failure) {
    if (factorySlot())
        return factorySlot()(who, why);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (failure)
            *failure = QStringLiteral("no system bus: %1").arg(bus.lastError().message());
        return nullptr;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << who << why << QStringLiteral("block");
    // Blocks the calling thread for up to 5000 ms while waiting for logind's reply.
    QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid() || !reply.value().isValid()) {
        if (failure)
            *failure = reply.error().message();
        return nullptr;
    }
    // The reply's descriptor closes with the reply: keep a copy of our own.
    const int fd = ::dup(reply.value().fileDescriptor());
    if (fd < 0) {
        if (failure)
            *failure = QStringLiteral("dup failed");
        return nullptr;
    }
    return std::make_unique<LogindLock>(fd);
}

void IdleInhibitor::setFactoryForTesting(Factory factory) { factorySlot() = std::move(factory); }

} // namespace platform
