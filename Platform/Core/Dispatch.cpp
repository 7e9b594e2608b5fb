#include "Dispatch.h"

#include "PerformRequestQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtDebug>

namespace platform {

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace {

// Qt's event queue hands a queued call to the main thread under Qt's own mutex, which in the
// system's (uninstrumented) Qt library ThreadSanitizer cannot see. These two tell it of that
// hand-over, so that what the posting thread wrote before dispatching is ordered before the
// call; without ThreadSanitizer they are nothing.
void announceHandOver([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#endif
}

void acceptHandOver([[maybe_unused]] void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#endif
}

QObject* mainContext() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("dispatch: no application object; the work is dropped");
    }
    return app;
}

} // namespace

bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void dispatchMain(std::function<void()> fn) {
    if (QObject* app = mainContext()) {
        // Posted events to one receiver keep their posting order, whichever thread posts.
        // Qt lets go of the posted call from both threads, and whichever is last destroys it:
        // the function is moved out and destroyed as it runs, so what it holds always ends on
        // the main thread, never on the posting thread.
        auto work = std::make_shared<std::function<void()>>(std::move(fn));
        announceHandOver(work.get());
        QMetaObject::invokeMethod(
            app,
            [work = std::move(work)]() mutable {
                acceptHandOver(work.get());
                const std::function<void()> run = std::move(*work);
                work.reset();
                run();
            },
            Qt::QueuedConnection);
    }
}

void dispatchMain(const QObject* context, std::function<void()> fn) {
    QPointer<const QObject> guard(context);
    dispatchMain([guard, fn = std::move(fn)] {
        if (guard) {
            fn();
        }
    });
}

void dispatchMainSync(const std::function<void()>& fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    if (QObject* app = mainContext()) {
        QMetaObject::invokeMethod(
            app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
    }
}

void dispatchAfter(std::chrono::milliseconds delay, const QObject* context, std::function<void()> fn) {
    const QObject* receiver = context ? context : mainContext();
    if (!receiver) {
        return;
    }
    QTimer::singleShot(delay, Qt::PreciseTimer, receiver, std::move(fn));
}

void dispatchGlobal(std::function<void()> fn) { QThreadPool::globalInstance()->start(std::move(fn)); }

void performAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                       std::chrono::milliseconds delay) {
    PerformRequestQueue::current().add(target, selector, argument, delay, {});
}

void performAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                       std::chrono::milliseconds delay, std::function<void(const QVariant&)> fn) {
    PerformRequestQueue::current().add(target, selector, argument, delay, std::move(fn));
}

void performCoalescedAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                                std::chrono::milliseconds delay) {
    PerformRequestQueue& queue = PerformRequestQueue::current();
    queue.cancel(target, selector, argument);
    queue.add(target, selector, argument, delay, {});
}

void performCoalescedAfterDelay(QObject* target, const QByteArray& selector, const QVariant& argument,
                                std::chrono::milliseconds delay, std::function<void(const QVariant&)> fn) {
    PerformRequestQueue& queue = PerformRequestQueue::current();
    queue.cancel(target, selector, argument);
    queue.add(target, selector, argument, delay, std::move(fn));
}

void cancelPreviousPerformRequests(const QObject* target) { PerformRequestQueue::current().cancel(target); }

void cancelPreviousPerformRequests(const QObject* target, const QByteArray& selector, const QVariant& argument) {
    PerformRequestQueue::current().cancel(target, selector, argument);
}

int pendingPerformRequestCount(const QObject* target) { return PerformRequestQueue::current().pendingCount(target); }

} // namespace platform
