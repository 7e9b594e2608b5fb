#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace platform::testing {

// Runs one test inside private network and mount namespaces with its own D-Bus system bus
// and an avahi-daemon limited to the loopback interface, so that service discovery can be
// tested for real without touching the host's network.
//
// The test calls enter() first. Outside the sandbox, enter() re-runs this very test in
// `unshare` and reports the child's outcome (the caller returns at once); inside, it brings
// the daemons up and the test goes on. The object stops the daemons when it dies.
class AvahiSandbox {
public:
    enum class Role { Parent, Inside, Unavailable };

    ~AvahiSandbox();
    AvahiSandbox(AvahiSandbox&&) = default;

    static AvahiSandbox enter();

    Role role() const { return m_role; }
    // Parent: whether the child passed; Unavailable: why the sandbox could not be made.
    bool passed() const { return m_passed; }
    const QString& message() const { return m_message; }

private:
    AvahiSandbox() = default;
    static AvahiSandbox runChild();
    static AvahiSandbox setUpInside();

    Role m_role = Role::Unavailable;
    bool m_passed = false;
    QString m_message;
    std::unique_ptr<QProcess> m_dbus;
    std::unique_ptr<QProcess> m_avahi;
};

} // namespace platform::testing

// Opens a test body that must run in the sandbox: skips when namespaces or the daemons are
// not available, and ends the parent's run of the test with the child's verdict.
#define FW_AVAHI_SANDBOX(var)                                                                                          \
    auto var = ::platform::testing::AvahiSandbox::enter();                                                             \
    if (var.role() == ::platform::testing::AvahiSandbox::Role::Unavailable) {                                          \
        GTEST_SKIP() << var.message().toStdString();                                                                   \
    }                                                                                                                  \
    if (var.role() == ::platform::testing::AvahiSandbox::Role::Parent) {                                               \
        ASSERT_TRUE(var.passed()) << var.message().toStdString();                                                      \
        return;                                                                                                        \
    }
