/*
 * Sends panel usage events to the recorder when one is set, and otherwise to the shared tracker.
 */
#include "FWTPanelUsage.h"

#include "DXTracker.h"

namespace FWTPanelUsage {

namespace {
// A function-local static, created on first use and shared by every call.
std::function<void(const QString&, const QString&)>& recorder() {
    static std::function<void(const QString&, const QString&)> function;
    return function;
}
} // namespace

void trackEvent(const QString& category, const QString& label) {
    if (recorder())
        recorder()(category, label);
    else
        DXTracker::sharedTracker().trackEvent(category, label);
}

void setRecorder(std::function<void(const QString&, const QString&)> function) { recorder() = std::move(function); }

} // namespace FWTPanelUsage
