#pragma once

#include "Reachability.h"

#include <memory>

class QSocketNotifier;

namespace platform {

// Follows the kernel's interface and address changes through a routing netlink socket and
// re-evaluates reachability on each one.
class LocalNetworkReachability : public Reachability {
    Q_OBJECT
public:
    explicit LocalNetworkReachability(QObject* parent = nullptr);
    ~LocalNetworkReachability() override;

    bool startNotifier() override;

    // The current answer from the interface list (see Reachability::localNetwork).
    static bool localNetworkIsReachable();

private:
    void drain();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform
