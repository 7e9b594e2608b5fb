// Service discovery must not change the process environment once threads may be reading it.
#include "NetServiceBrowser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

namespace {

// Shared libraries are initialised before this program's own statics, and both before main()
// starts any thread: what is set here was set while the process had one thread.
const bool g_silencedBeforeMain = std::getenv("AVAHI_COMPAT_NOWARN") != nullptr;

} // namespace

TEST(DiscoveryEnvironment, TheCompatibilityWarningIsSilencedBeforeAnyThreadStarts) {
    EXPECT_TRUE(g_silencedBeforeMain);

    // A browse leaves the environment alone (a setenv() then would free it under any thread
    // reading it): a value taken away here stays away.
    qunsetenv("AVAHI_COMPAT_NOWARN");
    {
        platform::NetServiceBrowser browser;
        browser.searchForServices(QStringLiteral("_dxcam._tcp"), QString());
        QCoreApplication::processEvents();
        browser.stop();
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("AVAHI_COMPAT_NOWARN"));
    qputenv("AVAHI_COMPAT_NOWARN", "1");
}
