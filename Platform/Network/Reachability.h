#pragma once

#include <QObject>

#include <memory>

namespace platform {

// Tells whether the local network can be reached and announces every change of that
// answer. This base holds a state that its owner sets; localNetwork() makes the monitor
// that follows the system's interfaces. Tests use the base to play network changes.
class Reachability : public QObject {
    Q_OBJECT
public:
    explicit Reachability(bool reachable = true, QObject* parent = nullptr);
    ~Reachability() override;

    // A monitor of this computer's interfaces: the local network counts as reachable while
    // some interface other than loopback is up, running and has an IPv4 address.
    static std::unique_ptr<Reachability> localNetwork();

    bool isReachable() const { return m_reachable; }

    // Changes the state; announces it when it differs.
    void setReachable(bool reachable);

    // Begins announcing changes (the system monitor starts listening here).
    virtual bool startNotifier();

signals:
    void reachabilityChanged(bool reachable);

private:
    bool m_reachable;
};

} // namespace platform
