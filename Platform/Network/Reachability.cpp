/*
 * Holds a reachability flag that its owner sets and signals only when the flag changes;
 * localNetwork() hands out the LocalNetworkReachability monitor behind the base type.
 */
#include "Reachability.h"

#include "LocalNetworkReachability.h"

namespace platform {

Reachability::Reachability(bool reachable, QObject* parent) : QObject(parent), m_reachable(reachable) {}

Reachability::~Reachability() = default;

std::unique_ptr<Reachability> Reachability::localNetwork() { return std::make_unique<LocalNetworkReachability>(); }

void Reachability::setReachable(bool reachable) {
    // Setting the current value again returns here, so repeated sets emit nothing.
    if (reachable == m_reachable) {
        return;
    }
    m_reachable = reachable;
    emit reachabilityChanged(reachable);
}

// The base has nothing to listen to, so starting always succeeds.
bool Reachability::startNotifier() { return true; }

} // namespace platform
