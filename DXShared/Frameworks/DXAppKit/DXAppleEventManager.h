#pragma once

#include <QList>

#include <functional>

// Holds the application's incoming requests (scripting calls over the bus, files to open)
// from launch until the application is ready for them, then delivers them in arrival order.
class DXAppleEventManager {
public:
    static DXAppleEventManager& sharedAppleEventManager();

    // From now on requests are held (the scripting service's calls too).
    void suspend();
    // Delivers what was held, in order, and stops holding.
    void resume();
    bool isSuspended() const { return m_suspended; }

    // A request: run now, or when resumed if held.
    void deliver(std::function<void()> request);
    int heldRequestCount() const { return int(m_held.size()); }

    // Test-only: forgets held requests and stops holding.
    void resetForTesting();

private:
    DXAppleEventManager() = default;
    bool m_suspended = false;
    QList<std::function<void()>> m_held;
};
