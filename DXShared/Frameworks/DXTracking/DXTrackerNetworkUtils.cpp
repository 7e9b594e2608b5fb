/*
 * Answers whether hits can be sent: a test override held in one atomic wins over everything;
 * otherwise a loopback host always counts as reachable, and any other host falls back to the local
 * network check.
 */
#include "DXTrackerNetworkUtils.h"

#include "LocalNetworkReachability.h"

#include <QHostAddress>
#include <QUrl>

#include <atomic>

namespace {

// -1 none, 0 offline, 1 online.
std::atomic<int> gOverride{-1};

} // namespace

bool DXTrackerNetworkUtils::hasConnectivity() {
    const int fixed = gOverride;
    if (fixed >= 0) {
        return fixed == 1;
    }
    return platform::LocalNetworkReachability::localNetworkIsReachable();
}

bool DXTrackerNetworkUtils::hasConnectivityToHost(const QString& hostAndPort) {
    const int fixed = gOverride;
    if (fixed >= 0) {
        return fixed == 1;
    }
    const QString host = QUrl(QStringLiteral("https://") + hostAndPort).host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback()) {
        return true;
    }
    return hasConnectivity();
}

void DXTrackerNetworkUtils::setConnectivityForTesting(std::optional<bool> connected) {
    gOverride = connected ? (*connected ? 1 : 0) : -1;
}
