#pragma once
// Turns usage tracking on and off by the user's consent. The user is asked once, at the
// first launch; the answer lives in the user defaults ("GA_ASKED", "GA_ENABLED"), and later
// changes of "GA_ENABLED" (the preferences) take effect at once. Main thread only.
#include <QMetaObject>
#include <QString>

class FWTTrackingManager {
public:
    inline static const QString AskedKey = QStringLiteral("GA_ASKED");
    inline static const QString EnabledKey = QStringLiteral("GA_ENABLED");
    // The analytics property the statistics go to (a build setting).
    static QString trackingAccountID();
    static constexpr double DispatchPeriod = 120.0;

    static FWTTrackingManager& defaultManager();

    // The stored answer; asks (modally) when there is none yet and stores the answer.
    bool userAllowsTracking();
    void enableTracking();
    void disableTracking();
    void toggleTrackingForUserDefaults();

    // Tests: forgets the observation (the next defaultManager() use observes again).
    static void resetForTesting();

private:
    FWTTrackingManager();
    ~FWTTrackingManager();
    void observe();
    void stopObserving();

    QMetaObject::Connection m_observation;
};
