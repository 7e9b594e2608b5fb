/*
 * Keeps the shared tracker running or stopped according to the user's consent stored in the user
 * defaults. defaultManager lazily connects to the defaults' change signal, so a later change of
 * the enabled key calls toggleTrackingForUserDefaults. That method compares the wanted state with
 * the tracker and starts or stops it. userAllowsTracking asks once with a modal alert and stores
 * both keys while the observation is disconnected.
 */
#include "FWTTrackingManager.h"

#include "Alert.h"
#include "DXTracker.h"
#include "LocalizedString.h"
#include "UserDefaults.h"

#include <QObject>

#ifndef FW_TRACKING_ACCOUNT_ID
// Used only when the build does not define FW_TRACKING_ACCOUNT_ID itself.
#define FW_TRACKING_ACCOUNT_ID "UA-000000-00"
#endif

using platform::UserDefaults;

namespace {

const QString StringsTable = QStringLiteral("FWTApplication");

} // namespace

QString FWTTrackingManager::trackingAccountID() { return QStringLiteral(FW_TRACKING_ACCOUNT_ID); }

FWTTrackingManager& FWTTrackingManager::defaultManager() {
    static FWTTrackingManager manager;
    // A default-constructed Connection converts to false, so the first call, and the first one
    // after resetForTesting, connects.
    if (!manager.m_observation) {
        manager.observe();
    }
    return manager;
}

FWTTrackingManager::FWTTrackingManager() = default;

FWTTrackingManager::~FWTTrackingManager() { stopObserving(); }

void FWTTrackingManager::observe() {
    m_observation = QObject::connect(
        &UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, [this](const QString& key) {
            // A change before the question was answered waits for it.
            if (key == EnabledKey && UserDefaults::standardUserDefaults().boolForKey(AskedKey)) {
                // Requiring the asked key means a toggle from here reads the stored answer and
                // never brings up the consent alert inside a change notification.
                toggleTrackingForUserDefaults();
            }
        });
}

void FWTTrackingManager::stopObserving() {
    QObject::disconnect(m_observation);
    m_observation = {};
}

bool FWTTrackingManager::userAllowsTracking() {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(AskedKey)) {
        return defaults.boolForKey(EnabledKey);
    }
    platform::Alert alert;
    alert.setMessageText(platform::localizedString(StringsTable, QStringLiteral("FWTTrackingUsageAlertTitle"),
                                                   QStringLiteral("Diagnostics & Usage")));
    alert.setInformativeText(platform::localizedString(
        StringsTable, QStringLiteral("FWTTrackingUsageAlertMessage"),
        QStringLiteral("Help Draxo Software to improve its products and services by automatically sending anonymous "
                       "diagnostic and usage data.")));
    alert.addButton(platform::localizedString(StringsTable, QStringLiteral("FWTTrackingUsageAlertDefaultButton"),
                                              QStringLiteral("Automatically Send")));
    alert.addButton(platform::localizedString(StringsTable, QStringLiteral("FWTTrackingUsageAlertAlternateButton"),
                                              QStringLiteral("Don't Send")));
    // Any result but the first button, including dismissing the alert, counts as refusal.
    const bool allowed = alert.runModal() == platform::Alert::FirstButtonReturn;
    // Our own writes must not toggle tracking behind this call's back.
    stopObserving();
    defaults.setBool(true, AskedKey);
    defaults.setBool(allowed, EnabledKey);
    defaults.synchronize();
    observe();
    return allowed;
}

void FWTTrackingManager::enableTracking() {
    DXTracker& tracker = DXTracker::sharedTracker();
    // Without a stored answer this shows the alert; a tracker that is already started is left
    // alone.
    if (userAllowsTracking() && !tracker.isStarted()) {
        tracker.startTrackerWithAccountID(trackingAccountID(), DispatchPeriod, nullptr);
    }
}

void FWTTrackingManager::disableTracking() {
    DXTracker& tracker = DXTracker::sharedTracker();
    if (tracker.isStarted()) {
        tracker.stopTracker();
    }
}

void FWTTrackingManager::toggleTrackingForUserDefaults() {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Without a stored answer the user is asked here. For example, asked false leads to the alert,
    // and its answer becomes the wanted state.
    const bool wanted = defaults.boolForKey(AskedKey) ? defaults.boolForKey(EnabledKey) : userAllowsTracking();
    // Only a mismatch acts. When tracking is wanted and the tracker is stopped, enableTracking
    // starts it after rereading consent. When it is not wanted and the tracker is running, the
    // tracker is stopped.
    if (wanted != DXTracker::sharedTracker().isStarted()) {
        if (wanted) {
            enableTracking();
        } else {
            disableTracking();
        }
    }
    defaults.synchronize();
}

void FWTTrackingManager::resetForTesting() { defaultManager().stopObserving(); }
