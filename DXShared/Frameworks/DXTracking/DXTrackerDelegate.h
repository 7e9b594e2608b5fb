#pragma once

#include <QString>

class DXTracker;

// What a tracker tells its delegate; a delegate overrides the calls it wants. Calls arrive on
// the main thread, and never after the tracker was stopped or given another delegate.
class DXTrackerDelegate {
public:
    virtual ~DXTrackerDelegate() = default;
    // A hit was given up (the session's limit was reached); hit is its form text or null.
    virtual void hitDispatched(const QString& hit) { (void)hit; }
    // After each send: the session's counts of sent and failed hits.
    virtual void trackerDispatchDidComplete(DXTracker* tracker, unsigned long eventsDispatched,
                                            unsigned long eventsFailedDispatch) {
        (void)tracker;
        (void)eventsDispatched;
        (void)eventsFailedDispatch;
    }
};
