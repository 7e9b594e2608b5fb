#pragma once
// Other desktop applications by bundle identifier: which are running, asking one to quit,
// whether it has, and launching one. The iMovie hand-off needs these; this platform has no
// such registry of applications, so the shared launcher finds none running and launches
// none. Tests install a scripted one.
#include <QString>

#include <vector>

class FWTApplicationLauncher {
public:
    virtual ~FWTApplicationLauncher() = default;
    // Handles of the running instances of the application.
    virtual std::vector<int> runningApplications(const QString& bundleIdentifier) = 0;
    // Asks the instance to quit; false when it refuses.
    virtual bool terminate(int application) = 0;
    virtual bool isTerminated(int application) = 0;
    virtual bool launchApplication(const QString& name) = 0;
    virtual bool launchApplicationWithBundleIdentifier(const QString& bundleIdentifier) = 0;

    // The launcher in use, and the test seam to replace it (null restores the shared one).
    static FWTApplicationLauncher& shared();
    static void setSharedForTesting(FWTApplicationLauncher* launcher);
};
