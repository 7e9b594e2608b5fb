#pragma once

#include <QString>

#include <optional>

// Whether hits can be sent now.
class DXTrackerNetworkUtils {
public:
    // Some network other than loopback is up: an interface up and running with an address.
    static bool hasConnectivity();
    // The collection host can be reached: always for a loopback host, otherwise as above.
    static bool hasConnectivityToHost(const QString& hostAndPort);

    // Tests: a fixed answer for both (nullopt restores the system's).
    static void setConnectivityForTesting(std::optional<bool> connected);
};
