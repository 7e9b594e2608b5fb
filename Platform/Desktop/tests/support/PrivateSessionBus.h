#pragma once

#include <QString>

// Tests that need a session bus of their own run inside `dbus-run-session`: an outer test
// starts this test binary again under it, with a filter naming the inner tests, and checks
// that they passed. Inner tests skip themselves when they are not inside such a bus.
namespace platform::testing {

// True inside the bus made by runInsidePrivateSessionBus().
bool insidePrivateSessionBus();

struct PrivateBusRun {
    bool started = false; // false when dbus-run-session is missing or did not start
    int exitCode = -1;
    QString output; // standard output and error of the inner run
    // True when the inner run passed and ran at least one test without skipping it.
    bool passed() const;
};

// Runs this binary's tests matching `gtestFilter` inside a new private session bus.
PrivateBusRun runInsidePrivateSessionBus(const QString& gtestFilter, int timeoutMs = 60000);

} // namespace platform::testing
