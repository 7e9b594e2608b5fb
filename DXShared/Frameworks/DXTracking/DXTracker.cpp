/*
 * Implements the shared usage tracker. Track calls queue tasks in a DXTrackerQueue. The dispatch
 * timer, a start or an explicit dispatch then posts work that hands one send at a time to the
 * serial send queue. Each successful send chains the next while its time budget lasts, so one pass
 * can send several hits within kDXTrackerTaskTimeOut. The mutex guards the account, delegate,
 * period, endpoint, client identifier and session counter, while the counters and flags are
 * atomics read without it. Consent is checked at start, before each send and whenever a consent
 * key changes.
 */
#include "DXTracker.h"

#include "DXTrackerConsole.h"
#include "DXTrackerNetworkUtils.h"
#include "DXTrackerQueue.h"
#include "DXTrackerSystemUtils.h"
#include "DXTrackerTaskAppView.h"
#include "DXTrackerTaskEvent.h"
#include "DXTrackerTaskSession.h"

#include "Dispatch.h"
#include "DispatchQueue.h"
#include "DispatchTimer.h"
#include "UserDefaults.h"

#include <QElapsedTimer>
#include <QUuid>

namespace {

// A send pass without a time limit.
constexpr double kUnlimitedBudget = 9223372036854775808.0; // 2^63 s

// Builds an error in the tracker's domain with the given code and message.
platform::Error trackerError(qint64 code, const QString& message) {
    return platform::Error::withDescription(kDXTrackerErrorDomain, code, message);
}

} // namespace

DXTracker& DXTracker::sharedTracker() {
    // Never destroyed: sends still running at exit must not hold the process.
    static DXTracker* const tracker = new DXTracker();
    return *tracker;
}

// A null queue falls back to the program's default queue. The destination host comes from the user
// defaults, or the default host when that key is empty.
DXTracker::DXTracker(std::unique_ptr<DXTrackerQueue> queue, QObject* parent)
    : QObject(parent), m_queue(queue ? std::move(queue) : std::make_unique<DXTrackerQueue>()),
      m_dispatchQueue(std::make_unique<platform::DispatchQueue>(QStringLiteral("DXTracker.dispatch"))),
      m_sendQueue(std::make_unique<platform::DispatchQueue>(QStringLiteral("DXTracker.send"))) {
    const QString host = platform::UserDefaults::standardUserDefaults().stringForKey(kDXTrackerDestinationHostKey);
    m_destinationHost = host.isEmpty() ? kDXTrackerDefaultDestinationHost : host;
    // The change may come from any thread: handle it there, under the tracker's locks.
    connect(
        &platform::UserDefaults::standardUserDefaults(), &platform::UserDefaults::valueChanged, this,
        [this](const QString& key) {
            // Only the two consent keys matter; other changes to the defaults are ignored.
            if (key == kDXTrackerConsentEnabledKey || key == kDXTrackerConsentAskedKey) {
                consentChanged();
            }
        },
        Qt::DirectConnection);
}

// Order matters in this destructor. Disconnecting first keeps consentChanged from running on a
// dying object. m_closing makes running dispatches and sends return early. The timer stops before
// the dispatch queue it fires on is destroyed. The task queue goes last because sends read it.
DXTracker::~DXTracker() {
    disconnect(&platform::UserDefaults::standardUserDefaults(), nullptr, this, nullptr);
    m_closing = true;
    stopDispatchTimerIfNeeded();
    m_dispatchQueue.reset();
    // Sends not yet begun leave their hits in the queue, which is saved below.
    m_sendQueue->cancelPending();
    m_sendQueue.reset();
    m_queue.reset();
}

bool DXTracker::userAllowsTracking() {
    const platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // Both keys must be YES, so a user who was never asked counts as refusing even if the enabled
    // key is set.
    return defaults.boolForKey(kDXTrackerConsentAskedKey) && defaults.boolForKey(kDXTrackerConsentEnabledKey);
}

void DXTracker::startTrackerWithAccountID(const QString& accountID, double dispatchPeriod,
                                          DXTrackerDelegate* delegate) {
    // A second start while running is ignored and does not reset the session. An empty account is
    // refused, because an empty account is what marks the tracker as stopped.
    if (isStarted() || accountID.isEmpty()) {
        return;
    }
    if (!userAllowsTracking()) {
        logDebug(QStringLiteral("No consent to tracking: not starting"));
        return;
    }
    // Collected once per start, outside the lock; basicParameters appends them to every hit.
    const DXTrackerParameters system{{QStringLiteral("an"), DXTrackerSystemUtils::appName()},
                                     {QStringLiteral("av"), DXTrackerSystemUtils::appVersion()},
                                     {QStringLiteral("aip"), QStringLiteral("1")},
                                     {QStringLiteral("ul"), DXTrackerSystemUtils::locale()},
                                     {QStringLiteral("sd"), DXTrackerSystemUtils::screenColorDepth()},
                                     {QStringLiteral("sr"), DXTrackerSystemUtils::screenResolution()}};
    {
        std::lock_guard lock(m_mutex);
        m_accountID = accountID;
        m_dispatchPeriod = dispatchPeriod;
        m_delegate = delegate;
        m_systemParameters = system;
        // Bumping the session makes delegate calls posted for an earlier session drop out.
        ++m_session;
    }
    m_hitsFailure = 0;
    m_hitsPerSession = 0;
    m_queue->pushTask(DXTrackerTaskSession::taskWithType(QStringLiteral("start")));
    m_queue->pushTask(DXTrackerTaskEvent::taskWithCategory(QStringLiteral("Version"), QString(),
                                                           DXTrackerSystemUtils::osVersion(), 1));
    startDispatchTimerIfNeeded();
    // Dispatches at once instead of waiting one timer period, so the start hits go out promptly.
    m_dispatchQueue->async([this] { dispatchAsync(); });
}

void DXTracker::stopTracker() {
    if (!isStarted()) {
        return;
    }
    // The account is read before it is cleared below, so the end hit can still be sent under it.
    const QString account = accountID();
    stopDispatchTimerIfNeeded();
    m_queue->drainQueue();
    // Cancelled sends never run the decrement in their lambda, so their number is taken off
    // m_sendOperations here.
    m_sendOperations -= m_sendQueue->cancelPending();
    const bool allowed = userAllowsTracking();
    if (allowed) {
        m_queue->pushTask(DXTrackerTaskSession::taskWithType(QStringLiteral("end")));
        m_dispatchQueue->async([this] { dispatchAsync(); });
        // Sends directly with the saved account as well, since accountID() will be empty by the
        // time the posted dispatchAsync runs.
        dispatchNextTaskWithTimeout(kDXTrackerTaskTimeOut, account);
        // Kept on disk at once: the application may quit before the hit is sent.
        m_queue->saveToFile();
    }
    {
        std::lock_guard lock(m_mutex);
        m_accountID.clear();
        m_delegate = nullptr;
        ++m_session;
    }
    // Without consent the identity is forgotten too, so a later start uses a new client
    // identifier.
    if (!allowed) {
        resetClientUUID();
    }
}

bool DXTracker::isStarted() const {
    std::lock_guard lock(m_mutex);
    return !m_accountID.isEmpty();
}

// Returns true when the caller must stop, and fills in the not-started error if one was asked for.
bool DXTracker::refuseUnlessStarted(platform::Error* error) const {
    if (isStarted()) {
        return false;
    }
    platform::setError(error, trackerError(kDXTrackerErrorNotStarted, QStringLiteral("DXTracker not Started.")));
    return true;
}

bool DXTracker::trackPageview(const QString& pageName, platform::Error* error) {
    if (refuseUnlessStarted(error)) {
        return false;
    }
    if (pageName.isEmpty()) {
        return platform::setError(
            error, trackerError(kDXTrackerErrorMissingParameter, QStringLiteral("Missing parameter pageURL")));
    }
    startDispatchTimerIfNeeded();
    m_queue->pushTask(DXTrackerTaskAppView::taskWithScreenName(pageName));
    return true;
}

bool DXTracker::trackEvent(const QString& category, const QString& action, const QString& label, quint64 value,
                           platform::Error* error) {
    if (refuseUnlessStarted(error)) {
        return false;
    }
    // Compared with hits already sent in this session; sendNextTask checks the limit again before
    // each send.
    if (m_hitsPerSession >= kDXTrackerTaskMaxHitsPersSession) {
        return platform::setError(
            error, trackerError(kDXTrackerErrorMaxHitsPerSession,
                                QStringLiteral("Max reqeust per session reached (500 Reqeust/session).")));
    }
    startDispatchTimerIfNeeded();
    m_queue->pushTask(DXTrackerTaskEvent::taskWithCategory(category, action, label, value));
    return true;
}

// These overloads pass an empty action, value 1 unless given, and no error out-parameter.
bool DXTracker::trackEvent(const QString& category) { return trackEvent(category, QString(), QString(), 1, nullptr); }

bool DXTracker::trackEvent(const QString& category, const QString& label) {
    return trackEvent(category, QString(), label, 1, nullptr);
}

bool DXTracker::trackEvent(const QString& category, const QString& label, quint64 value) {
    return trackEvent(category, QString(), label, value, nullptr);
}

bool DXTracker::dispatch() {
    if (m_queue->isEmpty()) {
        return false;
    }
    // With an unlimited budget the chain goes on until the queue empties, a send fails or the
    // tracker stops.
    dispatchNextTaskWithTimeout(kUnlimitedBudget, accountID());
    return true;
}

QString DXTracker::accountID() const {
    std::lock_guard lock(m_mutex);
    return m_accountID;
}

double DXTracker::dispatchPeriod() const {
    std::lock_guard lock(m_mutex);
    return m_dispatchPeriod;
}

DXTrackerDelegate* DXTracker::delegate() const {
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

QString DXTracker::destinationHost() const {
    std::lock_guard lock(m_mutex);
    return m_destinationHost;
}

void DXTracker::setDestinationHost(const QString& host) {
    std::lock_guard lock(m_mutex);
    m_destinationHost = host;
}

QString DXTracker::destinationPathPrefix() const {
    std::lock_guard lock(m_mutex);
    return m_destinationPathPrefix;
}

void DXTracker::setDestinationPathPrefix(const QString& prefix) {
    std::lock_guard lock(m_mutex);
    m_destinationPathPrefix = prefix;
}

std::chrono::milliseconds DXTracker::requestTimeout() const {
    std::lock_guard lock(m_mutex);
    return m_requestTimeout;
}

void DXTracker::setRequestTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    m_requestTimeout = timeout;
}

// The lock is dropped while the defaults are read or written. Whatever value reaches m_clientUUID
// first is kept, so callers in this process see one identifier.
QString DXTracker::clientUUID() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_clientUUID.isEmpty()) {
            return m_clientUUID;
        }
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    QString stored = defaults.stringForKey(kDXTrackerClientUUIDKey);
    if (stored.isEmpty()) {
        stored = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults.setObject(stored, kDXTrackerClientUUIDKey);
        // The new identifier is written out at once, so it survives a quit before the next save.
        defaults.synchronize();
    }
    std::lock_guard lock(m_mutex);
    if (m_clientUUID.isEmpty()) {
        m_clientUUID = stored;
    }
    return m_clientUUID;
}

// Clears the in-memory copy first; the next clientUUID call then makes and stores a fresh
// identifier.
void DXTracker::resetClientUUID() {
    {
        std::lock_guard lock(m_mutex);
        m_clientUUID.clear();
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kDXTrackerClientUUIDKey);
    defaults.synchronize();
}

// Runs on the thread that changed the default. A grant does nothing here, since starting is left
// to the application.
void DXTracker::consentChanged() {
    if (userAllowsTracking()) {
        return;
    }
    // Nothing recorded before the withdrawal leaves the computer, and the identity goes.
    m_queue->drainQueue();
    resetClientUUID();
}

void DXTracker::waitUntilIdle() {
    // A send may queue the next one, and the dispatch queue may queue sends: repeat until
    // both are quiet.
    do {
        m_dispatchQueue->waitUntilIdle();
        m_sendQueue->waitUntilIdle();
    } while (m_sendOperations > 0);
}

void DXTracker::logDebug(const QString& line) const {
    if (m_debug) {
        DXTrackerConsoleLog(line);
    }
}

void DXTracker::startDispatchTimerIfNeeded() {
    std::lock_guard lock(m_mutex);
    // A zero or negative period means no timer: sends happen only on start, stop or an explicit
    // dispatch. m_closing keeps a timer from being created during destruction.
    if (m_dispatchPeriod <= 0 || m_timer || m_closing) {
        return;
    }
    // Leeway is a tenth of the interval. For example, a period of 30 s gives an interval of 30000
    // ms and a leeway of 3000 ms.
    const auto interval = std::chrono::milliseconds(qint64(m_dispatchPeriod * 1000));
    m_timer = std::make_unique<platform::DispatchTimer>(*m_dispatchQueue, interval, interval / 10,
                                                        [this] { dispatchAsync(); });
    // The first tick comes one period from now: the session start dispatches at once.
    m_timer->start();
    logDebug(QStringLiteral("Starting Tracking timer for each %1 seconds").arg(m_dispatchPeriod, 0, 'f', 6));
}

void DXTracker::stopDispatchTimerIfNeeded() {
    // The timer is moved out under the lock and stopped after the lock is released, since its
    // ticks call methods that take the same mutex.
    std::unique_ptr<platform::DispatchTimer> timer;
    {
        std::lock_guard lock(m_mutex);
        timer = std::move(m_timer);
    }
    if (timer) {
        timer->stop();
        logDebug(QStringLiteral("Stopping Tracking timer"));
    }
}

void DXTracker::dispatchAsync() {
    logDebug(QStringLiteral("Dispatching next tracking tasks ..."));
    // Skips while a send is queued or running, so timer ticks do not start passes on top of a
    // running chain.
    if (!m_queue->isEmpty() && m_sendOperations == 0) {
        dispatchNextTaskWithTimeout(kDXTrackerTaskTimeOut, accountID());
    } else {
        logDebug(QStringLiteral("Queue is empty, nothing to do for now, waiting for next time intervall %1")
                     .arg(dispatchPeriod(), 0, 'f', 6));
    }
}

void DXTracker::dispatchNextTaskWithTimeout(double budgetSeconds, const QString& account) {
    // An empty account means the tracker is stopped.
    if (m_closing || account.isEmpty() || m_queue->isEmpty()) {
        return; // not started: the hits wait for the next start
    }
    // While offline nothing is sent, and the hits stay queued for the next tick.
    if (!DXTrackerNetworkUtils::hasConnectivityToHost(destinationHost())) {
        return;
    }
    // Counted before posting, so waitUntilIdle and dispatchAsync see the send as soon as it is
    // queued.
    ++m_sendOperations;
    m_sendQueue->async([this, budgetSeconds, account] {
        sendNextTask(budgetSeconds, account);
        --m_sendOperations;
    });
}

// clientUUID takes the mutex itself, so it is called before the lock is taken here. The order is
// v, tid and cid, then the system parameters.
DXTrackerParameters DXTracker::basicParameters(const QString& account) {
    DXTrackerParameters parameters{{QStringLiteral("v"), QStringLiteral("1")},
                                   {QStringLiteral("tid"), account},
                                   {QStringLiteral("cid"), clientUUID()}};
    std::lock_guard lock(m_mutex);
    parameters += m_systemParameters;
    return parameters;
}

void DXTracker::sendNextTask(double budgetSeconds, const QString& account) {
    if (m_closing) {
        return;
    }
    // Consent is checked again on the send thread, and a withdrawal drops everything queued.
    if (!userAllowsTracking()) {
        m_queue->drainQueue();
        return;
    }
    std::unique_ptr<DXTrackerTask> task = m_queue->popTask();
    if (!task) {
        return;
    }
    // At the limit the popped task and all queued ones are dropped. The delegate is told through
    // hitDispatched with an empty string.
    if (m_hitsPerSession >= kDXTrackerTaskMaxHitsPersSession) {
        ++m_hitsFailure;
        notifyDelegate(true, QString());
        logDebug(QStringLiteral("Exceeting Max-Hits current: %1 max: %2")
                     .arg(m_hitsPerSession.load())
                     .arg(kDXTrackerTaskMaxHitsPersSession));
        m_queue->drainQueue();
        return;
    }

    const QUrl endpoint(QStringLiteral("https://%1/%2").arg(destinationHost(), destinationPathPrefix()));
    const DXTrackerParameters parameters = basicParameters(account);
    QElapsedTimer clock;
    clock.start();
    platform::Error error;
    const bool sent = task->executeWithURL(endpoint, parameters, &error, m_debug, m_dryRun, requestTimeout());
    // Elapsed nanoseconds become seconds. For example, a send taking 0.3 s of a 1.0 s budget
    // leaves 0.7 s, which becomes the next send's budget.
    const double consumption = double(clock.nsecsElapsed()) / 1e9;
    const double remaining = budgetSeconds - consumption;
    logDebug(QStringLiteral("remaining: %1 consumption %2").arg(remaining, 0, 'f', 6).arg(consumption, 0, 'f', 6));

    if (sent) {
        ++m_hitsPerSession;
        notifyDelegate(false, task->executionURL());
        if (remaining > 0) {
            // accountID() is read again, so a stop during the send ends the chain: an empty
            // account returns at once.
            dispatchNextTaskWithTimeout(remaining, accountID());
        }
        return;
    }
    ++m_hitsFailure;
    notifyDelegate(false, QString());
    logDebug(QStringLiteral("Error while sending Task\n%1").arg(error.localizedDescription()));
    if (!DXTrackerNetworkUtils::hasConnectivityToHost(destinationHost())) {
        m_queue->prependTask(std::move(task)); // offline: try again later
    }
    // Otherwise the server refused it: sending it again would fail again.
}

// Snapshots the session and counters on the calling thread, then calls the delegate on the main
// thread. There the session is compared again and the delegate re-read under the lock, so a stop
// or restart in between drops the call. limitReached selects hitDispatched; otherwise
// trackerDispatchDidComplete gets the sent and failed counts.
void DXTracker::notifyDelegate(bool limitReached, const QString& hit) {
    quint64 session = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_delegate) {
            return;
        }
        session = m_session;
    }
    const unsigned long sent = m_hitsPerSession;
    const unsigned long failed = m_hitsFailure;
    platform::dispatchMain(this, [this, session, limitReached, hit, sent, failed] {
        DXTrackerDelegate* delegate = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_session != session) {
                return; // stopped or restarted meanwhile: not this delegate's business
            }
            delegate = m_delegate;
        }
        if (!delegate) {
            return;
        }
        if (limitReached) {
            delegate->hitDispatched(hit);
        } else {
            delegate->trackerDispatchDidComplete(this, sent, failed);
        }
    });
}
