/*
 * Checks that a Reachability signals only real changes, and that the system monitor starts out
 * agreeing with the static interface check.
 */
#include "LocalNetworkReachability.h"
#include "Reachability.h"

#include <gtest/gtest.h>

using platform::Reachability;

TEST(Reachability, AnnouncesOnlyRealChanges) {
    Reachability monitor(false);
    QList<bool> seen;
    QObject::connect(&monitor, &Reachability::reachabilityChanged, [&](bool reachable) { seen.append(reachable); });
    // The flag is already false, so this set and the second true emit nothing; only true and then
    // false are seen.
    monitor.setReachable(false);
    monitor.setReachable(true);
    monitor.setReachable(true);
    monitor.setReachable(false);
    EXPECT_EQ(seen, (QList<bool>{true, false}));
    EXPECT_FALSE(monitor.isReachable());
}

TEST(Reachability, SystemMonitorStartsWithTheInterfaceListsAnswer) {
    auto monitor = Reachability::localNetwork();
    ASSERT_TRUE(monitor->startNotifier());
    // Both answers come from the interface list read moments apart, so they agree unless an
    // interface changes between the reads.
    EXPECT_EQ(monitor->isReachable(), platform::LocalNetworkReachability::localNetworkIsReachable());
}
