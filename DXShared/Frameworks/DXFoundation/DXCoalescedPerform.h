#pragma once

// Delayed and coalesced method calls on any object, on the calling thread's event loop: a
// burst of identical requests (same method, equal argument) runs once, after the delay that
// follows the last of them. Requests die with their receiver.

#include <QByteArray>
#include <QObject>
#include <QVariant>

namespace DXCoalescedPerform {

// Calls the receiver's invokable method on the next turn of the event loop.
void performDelayedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object = {});

void performCoalescedSelector(QObject* receiver, const QByteArray& selector);
void performCoalescedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object);
// Cancels the pending calls of this method with an equal argument, then schedules one after
// delaySeconds.
void performCoalescedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object,
                              double delaySeconds);

void cancelDelayedSelector(QObject* receiver, const QByteArray& selector, const QVariant& object = {});
// Cancels every pending call to the receiver.
void cancelAllDelayedSelectors(QObject* receiver);

} // namespace DXCoalescedPerform
