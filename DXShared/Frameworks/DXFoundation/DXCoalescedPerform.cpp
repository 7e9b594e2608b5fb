/*
 * Forwards delayed, coalesced and cancelled method calls to the platform dispatch layer. The
 * shorter overloads pass an empty argument and zero delay, and delays given in seconds become
 * whole milliseconds.
 */
#include "DXCoalescedPerform.h"

#include "Dispatch.h"

#include <chrono>
#include <cmath>

namespace DXCoalescedPerform {

namespace {

// Rounds to the nearest millisecond: 0.25 s gives 250 ms and 0.0004 s gives 0. Zero, negative and
// NaN delays all give 0, because NaN fails the greater-than test.
std::chrono::milliseconds fromSeconds(double seconds) {
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
}

} // namespace

void performDelayedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object) {
    platform::performAfterDelay(receiver, selector, object, std::chrono::milliseconds(0));
}

void performCoalescedSelector(QObject* receiver, const QByteArray& selector) {
    performCoalescedSelector(receiver, selector, QVariant(), 0.0);
}

void performCoalescedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object) {
    performCoalescedSelector(receiver, selector, object, 0.0);
}

void performCoalescedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object,
                              double delaySeconds) {
    platform::performCoalescedAfterDelay(receiver, selector, object, fromSeconds(delaySeconds));
}

void cancelDelayedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object) {
    platform::cancelPreviousPerformRequests(receiver, selector, object);
}

void cancelAllDelayedSelectors(QObject* receiver) { platform::cancelPreviousPerformRequests(receiver); }

} // namespace DXCoalescedPerform
