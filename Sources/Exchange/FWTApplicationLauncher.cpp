/*
 * Provides the shared launcher. A built-in one reports no running applications and refuses every
 * launch or quit request, unless a test has installed its own through the override pointer.
 */
#include "FWTApplicationLauncher.h"

namespace {

// This desktop keeps no registry of applications by bundle identifier.
class NoApplications : public FWTApplicationLauncher {
public:
    std::vector<int> runningApplications(const QString&) override { return {}; }
    bool terminate(int) override { return false; }
    bool isTerminated(int) override { return true; }
    bool launchApplication(const QString&) override { return false; }
    bool launchApplicationWithBundleIdentifier(const QString&) override { return false; }
};

FWTApplicationLauncher* s_override = nullptr;

} // namespace

FWTApplicationLauncher& FWTApplicationLauncher::shared() {
    static NoApplications none;
    // The override is read on every call, so installing or clearing it takes effect at once. A
    // null override falls back to the built-in launcher.
    return s_override ? *s_override : none;
}

void FWTApplicationLauncher::setSharedForTesting(FWTApplicationLauncher* launcher) { s_override = launcher; }
