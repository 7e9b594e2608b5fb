#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
typedef struct _DNSServiceRef_t* DNSServiceRef;

namespace platform {

// Owns one dns_sd operation (browse, resolve, query, register) and feeds its results to the
// event loop of the thread that made it: the library signals through a socket, and
// processing the socket runs the operation's C callback on this thread. Owners queue what
// the callback reports, so that no user code runs inside the library and an operation can be
// destroyed from any handler.
class DnsServiceRef : public QObject {
    Q_OBJECT
public:
    // Takes ownership of a started operation; null is allowed and gives an inactive object.
    explicit DnsServiceRef(DNSServiceRef ref, QObject* parent = nullptr);
    ~DnsServiceRef() override;

    DNSServiceRef get() const { return m_ref; }
    bool isActive() const { return m_ref != nullptr; }

signals:
    // The library reported a broken connection to the daemon (queued, like all results).
    void failed(int errorCode);

private:
    void process();

    DNSServiceRef m_ref = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform
