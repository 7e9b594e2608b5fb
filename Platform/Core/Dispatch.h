#pragma once

#include <QByteArray>
#include <QVariant>

#include <chrono>
#include <functional>

class QObject;

// Handing work between threads and event-loop turns.
//
// The rules every caller follows:
// - The model and all widgets live on the main thread. Work done elsewhere hands its result
//   over with dispatchMain(), which never waits.
// - dispatchMainSync() blocks its caller until the main thread has run the function. Use it
//   only from a thread the main thread never waits for (never from a worker that the main
//   thread joins, locks against or calls sync() on): otherwise both wait forever.
// - Once-only initialisation uses function-local statics or std::call_once; no wrapper is
//   needed for it.
// - Delayed work runs on the event loop of the thread named by its context object; a thread
//   without a running event loop never runs it.
namespace platform {

// True on the thread of the application object.
bool isMainThread();

// Queues fn on the main thread's event loop. Callable from any thread, the main thread
// included (it then runs on a later turn, never inside the caller). Functions queued from one
// thread run in the order they were queued.
void dispatchMain(std::function<void()> fn);

// As above, but fn is skipped when context has been destroyed by the time it would run.
void dispatchMain(const QObject* context, std::function<void()> fn);

// Runs fn on the main thread and waits for it. On the main thread fn runs at once. See the
// rule above: the main thread must never be waiting on the calling thread.
void dispatchMainSync(const std::function<void()>& fn);

// Runs fn once, after delay, on the thread of context (the main thread when context is null);
// skipped when context is destroyed first.
void dispatchAfter(std::chrono::milliseconds delay, const QObject* context, std::function<void()> fn);

// Runs fn on the process-wide pool of worker threads, concurrently with other such work.
void dispatchGlobal(std::function<void()> fn);

// --- Delayed performs, keyed by target, selector name and argument -------------------------
//
// A request runs on the event loop of the thread that made it, after delay. Every request is
// queued, identical ones included; cancelPreviousPerformRequests removes every matching one.
// The requests of a target are dropped when it is destroyed.

// Calls target's invokable method (slot or Q_INVOKABLE) named selector: with one parameter it
// receives argument converted to the parameter's type; without parameters argument is ignored.
void performAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                       std::chrono::milliseconds delay);

// Calls fn(argument) instead of a method; selector and argument still identify the request for
// cancelling and coalescing.
void performAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                       std::chrono::milliseconds delay, std::function<void(const QVariant&)> fn);

// Cancels every pending request of target with the same selector and an equal argument, then
// queues one: many calls in a burst run the work once, delay after the last call.
void performCoalescedAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                                std::chrono::milliseconds delay);
void performCoalescedAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                                std::chrono::milliseconds delay, std::function<void(const QVariant&)> fn);

// Cancels every pending request of target made on this thread.
void cancelPreviousPerformRequests(const QObject* target);

// Cancels the pending requests of target made on this thread with this selector and an equal
// argument.
void cancelPreviousPerformRequests(const QObject* target, const QByteArray& selector, const QVariant& argument);

// Number of pending requests of target made on this thread (for tests and diagnostics).
int pendingPerformRequestCount(const QObject* target);

} // namespace platform
