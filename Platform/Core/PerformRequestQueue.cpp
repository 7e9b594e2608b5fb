#include "PerformRequestQueue.h"

#include <QMetaMethod>
#include <QThreadStorage>
#include <QtDebug>

namespace platform {

namespace {

// Finds the invokable method called name that best fits an argument: one parameter when an
// argument is given, none otherwise, falling back to the other form.
QMetaMethod findMethod(const QObject* target, const QByteArray& name, bool haveArgument) {
    const QMetaObject* meta = target->metaObject();
    QMetaMethod fallback;
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if (m.name() != name || m.methodType() == QMetaMethod::Signal || m.parameterCount() > 1) {
            continue;
        }
        if ((m.parameterCount() == 1) == haveArgument) {
            return m;
        }
        fallback = m;
    }
    return fallback;
}

} // namespace

PerformRequestQueue& PerformRequestQueue::current() {
    // QThreadStorage deletes each thread's queue when that thread ends (the main thread's when
    // the application object goes), so pending timers never outlive their thread.
    static QThreadStorage<PerformRequestQueue*> storage;
    if (!storage.hasLocalData()) {
        storage.setLocalData(new PerformRequestQueue);
    }
    return *storage.localData();
}

void PerformRequestQueue::add(QObject* target, const QByteArray& selector, const QVariant& argument,
                              std::chrono::milliseconds delay, Handler handler) {
    if (!target) {
        return;
    }
    Request request;
    request.sequence = m_nextSequence++;
    request.due = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
    request.key = target;
    request.target = target;
    request.selector = selector;
    request.argument = argument;
    request.handler = std::move(handler);
    // A dead target's requests go with it; the QPointer also guards the window in which the
    // destruction happens on another thread and this notice is still queued.
    request.destroyedConnection = connect(target, &QObject::destroyed, this, [this, target] { cancel(target); });
    m_requests.push_back(std::move(request));
    rearm();
}

void PerformRequestQueue::cancel(const QObject* target) {
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        auto next = std::next(it);
        if (it->key == target) {
            erase(it);
        }
        it = next;
    }
    rearm();
}

void PerformRequestQueue::cancel(const QObject* target, const QByteArray& selector, const QVariant& argument) {
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        auto next = std::next(it);
        if (it->key == target && it->selector == selector && it->argument == argument) {
            erase(it);
        }
        it = next;
    }
    rearm();
}

int PerformRequestQueue::pendingCount(const QObject* target) const {
    return int(
        std::count_if(m_requests.begin(), m_requests.end(), [target](const Request& r) { return r.key == target; }));
}

void PerformRequestQueue::erase(std::list<Request>::iterator it) {
    disconnect(it->destroyedConnection);
    m_requests.erase(it);
}

void PerformRequestQueue::fireDue() {
    // Only requests that existed when the timer fired run in this pass: a request queued by a
    // running one with delay 0 waits for the next turn instead of looping here. Each is taken
    // out before it runs, so a request may cancel others, including ones due in this pass.
    const std::uint64_t limit = m_nextSequence;
    for (;;) {
        const auto now = Clock::now();
        auto due = m_requests.end();
        for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
            if (it->sequence < limit && it->due <= now
                && (due == m_requests.end() || it->due < due->due
                    || (it->due == due->due && it->sequence < due->sequence))) {
                due = it;
            }
        }
        if (due == m_requests.end()) {
            break;
        }
        Request request = std::move(*due);
        erase(due);
        invoke(request);
    }
    rearm();
}

void PerformRequestQueue::rearm() {
    if (!m_timerConfigured) {
        m_timerConfigured = true;
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { fireDue(); });
    }
    if (m_requests.empty()) {
        m_timer.stop();
        return;
    }
    auto earliest = m_requests.front().due;
    for (const Request& r : m_requests) {
        earliest = std::min(earliest, r.due);
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now());
    m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
}

void PerformRequestQueue::invoke(Request& request) {
    QObject* target = request.target.data();
    if (!target) {
        return;
    }
    if (request.handler) {
        request.handler(request.argument);
        return;
    }
    const bool haveArgument = request.argument.isValid();
    const QMetaMethod method = findMethod(target, request.selector, haveArgument);
    if (!method.isValid()) {
        qWarning("performAfterDelay: %s has no invokable method named %s", target->metaObject()->className(),
                 request.selector.constData());
        return;
    }
    if (method.parameterCount() == 0) {
        method.invoke(target, Qt::DirectConnection);
        return;
    }
    const QMetaType type = method.parameterMetaType(0);
    if (type == QMetaType::fromType<QVariant>()) {
        method.invoke(target, Qt::DirectConnection, Q_ARG(QVariant, request.argument));
        return;
    }
    QVariant converted = request.argument;
    if (!haveArgument) {
        converted = QVariant(type);
    } else if (!converted.convert(type)) {
        qWarning("performAfterDelay: cannot pass a %s to %s::%s", request.argument.typeName(),
                 target->metaObject()->className(), request.selector.constData());
        return;
    }
    const QByteArray typeName = method.parameterTypeName(0);
    method.invoke(target, Qt::DirectConnection, QGenericArgument(typeName.constData(), converted.constData()));
}

} // namespace platform
