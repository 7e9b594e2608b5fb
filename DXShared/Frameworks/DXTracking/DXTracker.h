#pragma once

// The process-wide usage tracker. The application starts it with the analytics property
// identifier once the user has agreed, records screen views and events while it runs, and
// stops it when the user withdraws consent or the application quits. Hits are queued on
// disk and sent one at a time from a serial send queue, a few each dispatch period, over
// https to the collection host.
//
// Consent is checked here too: without "GA_ASKED" and "GA_ENABLED" both YES in the user
// defaults the tracker does not start and sends nothing. When "GA_ENABLED" turns NO the
// queued hits are dropped and the client identifier is forgotten, so a later consent
// starts a new, unrelated identity.
//
// Start and stop come from the main thread; track calls may come from any thread.

#include "DXTrackerConstants.h"
#include "DXTrackerDelegate.h"
#include "DXTrackerQueue.h"
#include "DXTrackerTask.h"

#include "Error.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace platform {
class DispatchQueue;
class DispatchTimer;
} // namespace platform

class DXTracker : public QObject {
    Q_OBJECT
public:
    static DXTracker& sharedTracker();

    // A tracker over queue (by default the queue file of the program).
    explicit DXTracker(std::unique_ptr<DXTrackerQueue> queue = nullptr, QObject* parent = nullptr);
    ~DXTracker() override;

    // Ignored while started or without the user's consent. Otherwise sets the three,
    // zeroes the counters and opens a session: a "start" session hit and a "Version" event
    // are queued and a send pass begins at once.
    void startTrackerWithAccountID(const QString& accountID, double dispatchPeriod, DXTrackerDelegate* delegate);
    // Ignored while stopped. Otherwise drops the unsent hits, sends an "end" session hit
    // and forgets the identifier and the delegate.
    void stopTracker();
    bool isStarted() const;

    bool trackPageview(const QString& pageName, platform::Error* error = nullptr);
    bool trackEvent(const QString& category, const QString& action, const QString& label, quint64 value,
                    platform::Error* error = nullptr);
    bool trackEvent(const QString& category);
    bool trackEvent(const QString& category, const QString& label);
    bool trackEvent(const QString& category, const QString& label, quint64 value);
    // Starts a send pass without a time limit; false when nothing is queued.
    bool dispatch();

    QString accountID() const;
    double dispatchPeriod() const;
    DXTrackerDelegate* delegate() const;
    bool debug() const { return m_debug; }
    void setDebug(bool debug) { m_debug = debug; }
    bool dryRun() const { return m_dryRun; }
    void setDryRun(bool dryRun) { m_dryRun = dryRun; }
    // Host (optionally with a port) and path of the endpoint "https://<host>/<path>".
    QString destinationHost() const;
    void setDestinationHost(const QString& host);
    QString destinationPathPrefix() const;
    void setDestinationPathPrefix(const QString& prefix);
    // How long one send may take before it counts as failed (60 s).
    std::chrono::milliseconds requestTimeout() const;
    void setRequestTimeout(std::chrono::milliseconds timeout);
    // The client identifier (cid), made and stored in the user defaults on first use.
    QString clientUUID();
    DXTrackerQueue& queue() { return *m_queue; }
    unsigned long hitsPerSession() const { return m_hitsPerSession; }
    unsigned long hitsFailure() const { return m_hitsFailure; }

    // Whether the user agreed to tracking ("GA_ASKED" and "GA_ENABLED" both YES).
    static bool userAllowsTracking();
    // Forgets the client identifier here and in the user defaults.
    void resetClientUUID();

    // Waits until the dispatch and send queues have run what they hold (tests, shutdown).
    void waitUntilIdle();

private:
    void startDispatchTimerIfNeeded();
    void stopDispatchTimerIfNeeded();
    void dispatchAsync();
    void dispatchNextTaskWithTimeout(double budgetSeconds, const QString& accountID);
    void sendNextTask(double budgetSeconds, const QString& accountID);
    void consentChanged();
    DXTrackerParameters basicParameters(const QString& accountID);
    void notifyDelegate(bool limitReached, const QString& hit);
    bool refuseUnlessStarted(platform::Error* error) const;
    void logDebug(const QString& line) const;

    mutable std::mutex m_mutex; // identifier, delegate, period, endpoint, client identifier
    QString m_accountID;
    double m_dispatchPeriod = 0;
    DXTrackerDelegate* m_delegate = nullptr;
    quint64 m_session = 0; // counts starts and stops; delegate calls of an old session are dropped
    QString m_destinationHost;
    QString m_destinationPathPrefix = QStringLiteral("collect");
    QString m_clientUUID;
    std::chrono::milliseconds m_requestTimeout{std::chrono::seconds(60)};
    std::atomic<bool> m_debug{false};
    std::atomic<bool> m_dryRun{false};
    std::atomic<unsigned long> m_hitsPerSession{0};
    std::atomic<unsigned long> m_hitsFailure{0};
    std::atomic<int> m_sendOperations{0}; // queued or running
    std::atomic<bool> m_closing{false};
    DXTrackerParameters m_systemParameters; // an, av, ul, sd, sr: read on the main thread at start

    std::unique_ptr<DXTrackerQueue> m_queue;
    std::unique_ptr<platform::DispatchQueue> m_dispatchQueue; // timer ticks and dispatchAsync
    std::unique_ptr<platform::DispatchQueue> m_sendQueue;     // one send at a time
    std::unique_ptr<platform::DispatchTimer> m_timer;
};
