/*
 * Resolves a DNS-SD service in two steps: DNSServiceResolve finds host, port and TXT record, then
 * an A-record query collects the host's IPv4 addresses; it can also monitor the TXT record. The
 * library's C callbacks only copy their data and queue a call through later(), so state changes
 * and signals happen on a later turn of the event loop, outside the library. Each queued handler
 * first checks that its operation still exists, so results that arrive after stop(), a failure or
 * a new resolve() are dropped. One single-shot timer bounds both steps.
 */
#include "NetService.h"

#include "DnsServiceRef.h"

#include <QPointer>

#include <arpa/inet.h>
#include <dns_sd.h>

namespace platform {

namespace {

// Queues f on service's thread; a call queued with a context object is dropped if that object is
// destroyed before it runs.
template <typename F>
void later(NetService* service, F&& f) {
    QMetaObject::invokeMethod(service, std::forward<F>(f), Qt::QueuedConnection);
}

} // namespace

struct NetServiceCallbacks {
    static void DNSSD_API resolveReply(DNSServiceRef, DNSServiceFlags, uint32_t ifIndex, DNSServiceErrorType err,
                                       const char*, const char* host, uint16_t port, uint16_t txtLen,
                                       const unsigned char* txt, void* context) {
        auto* self = static_cast<NetService*>(context);
        // Errors are queued as well, so fail() never runs inside the library.
        if (err != kDNSServiceErr_NoError) {
            later(self, [self, err] { self->fail(err); });
            return;
        }
        // A null host becomes an empty name. The port arrives in network byte order, hence ntohs.
        const QString hostName = QString::fromUtf8(host ? host : "");
        const QByteArray txtData(reinterpret_cast<const char*>(txt), txtLen);
        const quint16 hostPort = ntohs(port);
        later(self, [self, hostName, hostPort, txtData, ifIndex] {
            self->resolvedService(hostName, hostPort, txtData, ifIndex);
        });
    }

    static void DNSSD_API addressReply(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType err,
                                       const char*, uint16_t rrtype, uint16_t, uint16_t rdlen, const void* rdata,
                                       uint32_t, void* context) {
        auto* self = static_cast<NetService*>(context);
        if (err != kDNSServiceErr_NoError) {
            later(self, [self, err] { self->fail(err); });
            return;
        }
        // Only added IPv4 answers of exactly four bytes are used; removals and other record types
        // are ignored.
        if (rrtype != kDNSServiceType_A || rdlen != 4 || !(flags & kDNSServiceFlagsAdd)) {
            return;
        }
        quint32 ipv4 = 0;
        memcpy(&ipv4, rdata, 4);
        const QHostAddress address(ntohl(ipv4));
        // Passed on so that foundAddress waits for the last answer of a batch before finishing.
        const bool moreComing = flags & kDNSServiceFlagsMoreComing;
        later(self, [self, address, moreComing] { self->foundAddress(address, moreComing); });
    }

    static void DNSSD_API txtReply(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType err, const char*,
                                   uint16_t rrtype, uint16_t, uint16_t rdlen, const void* rdata, uint32_t,
                                   void* context) {
        auto* self = static_cast<NetService*>(context);
        // Errors are ignored here, so a failing TXT query raises no signal.
        if (err != kDNSServiceErr_NoError || rrtype != kDNSServiceType_TXT || !(flags & kDNSServiceFlagsAdd)) {
            return;
        }
        const QByteArray txt(static_cast<const char*>(rdata), rdlen);
        later(self, [self, txt] { self->receivedTxt(txt); });
    }
};

NetServicePtr NetService::create(const QString& name, const QString& type, const QString& domain,
                                 uint32_t interfaceIndex) {
    return NetServicePtr(new NetService(name, type, domain, interfaceIndex));
}

NetService::NetService(QString name, QString type, QString domain, uint32_t interfaceIndex)
    : m_name(std::move(name)), m_type(std::move(type)), m_domain(std::move(domain)), m_interfaceIndex(interfaceIndex) {
    // When the timer fires, the resolve ends through fail() with ErrorTimeout.
    m_resolveTimer.setSingleShot(true);
    connect(&m_resolveTimer, &QTimer::timeout, this, [this] { fail(ErrorTimeout); });
}

NetService::~NetService() = default;

// Starts over: earlier operations are dropped, addresses are cleared and an empty domain means
// local. A start error is queued like every other result, so a didNotResolve handler never runs
// inside resolve().
void NetService::resolve(int timeoutMs) {
    dropResolveOperations();
    m_addresses.clear();
    DNSServiceRef ref = nullptr;
    const QByteArray name = m_name.toUtf8();
    const QByteArray type = m_type.toUtf8();
    const QByteArray domain = (m_domain.isEmpty() ? QStringLiteral("local.") : m_domain).toUtf8();
    const DNSServiceErrorType err = DNSServiceResolve(&ref, 0, m_interfaceIndex, name.constData(), type.constData(),
                                                      domain.constData(), &NetServiceCallbacks::resolveReply, this);
    if (err != kDNSServiceErr_NoError) {
        later(this, [this, err] { fail(err); });
        return;
    }
    m_resolver.reset(new DnsServiceRef(ref));
    connect(m_resolver.get(), &DnsServiceRef::failed, this, &NetService::fail);
    // The timer keeps running through the address step and stops only in dropResolveOperations.
    m_resolveTimer.start(timeoutMs);
}

// Sets the results directly; no lookup is started or stopped.
void NetService::setResolved(const QString& hostName, quint16 port, const QList<QHostAddress>& addresses,
                             const QByteArray& txtRecord) {
    m_hostName = hostName;
    m_port = port;
    m_addresses = addresses;
    m_txtRecord = txtRecord;
}

void NetService::stop() { dropResolveOperations(); }

void NetService::dropResolveOperations() {
    m_resolveTimer.stop();
    m_resolver.reset();
    m_addressQuery.reset();
}

// m_resolver is reset before the address query starts, so from here on foundAddress() checks
// m_addressQuery; the query runs on the interface the service reply came from.
void NetService::resolvedService(const QString& host, quint16 port, const QByteArray& txt, uint32_t ifIndex) {
    if (!m_resolver) {
        return; // stopped meanwhile
    }
    m_hostName = host;
    m_port = port;
    m_txtRecord = txt;
    m_resolver.reset();
    // The compatibility library has no address lookup of its own; ask for the host's A
    // record on the interface the service was seen on.
    DNSServiceRef ref = nullptr;
    const QByteArray hostName = host.toUtf8();
    const DNSServiceErrorType err =
        DNSServiceQueryRecord(&ref, 0, ifIndex, hostName.constData(), kDNSServiceType_A, kDNSServiceClass_IN,
                              &NetServiceCallbacks::addressReply, this);
    if (err != kDNSServiceErr_NoError) {
        fail(err);
        return;
    }
    m_addressQuery.reset(new DnsServiceRef(ref));
    connect(m_addressQuery.get(), &DnsServiceRef::failed, this, &NetService::fail);
}

// Duplicates are skipped. Example: answers flagged more, more, then last add up to three addresses
// and give one didResolveAddress, which also ends the resolve.
void NetService::foundAddress(const QHostAddress& address, bool moreComing) {
    if (!m_addressQuery) {
        return;
    }
    if (!m_addresses.contains(address)) {
        m_addresses.append(address);
    }
    if (moreComing) {
        return;
    }
    dropResolveOperations();
    emit didResolveAddress();
}

// Dropped after stopMonitoring, since a TXT answer may still be queued.
void NetService::receivedTxt(const QByteArray& txt) {
    if (!m_monitor) {
        return;
    }
    m_txtRecord = txt;
    emit didUpdateTXTRecordData(txt);
}

// Ends the resolve and reports the code under ErrorCodeKey: a library code, a DnsServiceRef
// failure or ErrorTimeout.
void NetService::fail(int code) {
    if (!m_resolver && !m_addressQuery) {
        return; // a monitoring failure, or a late report after the end
    }
    dropResolveOperations();
    emit didNotResolve({{ErrorCodeKey, code}});
}

// Opens a TXT query on the full service name that stays open, so each added TXT answer reaches
// receivedTxt. A second call keeps the current query; if the name cannot be built or the query
// cannot start, monitoring stays off with no report.
void NetService::startMonitoring() {
    if (m_monitor) {
        return;
    }
    // DNSServiceConstructFullName writes into a buffer of kDNSServiceMaxDomainName bytes.
    char fullName[kDNSServiceMaxDomainName];
    const QByteArray name = m_name.toUtf8();
    const QByteArray type = m_type.toUtf8();
    const QByteArray domain = (m_domain.isEmpty() ? QStringLiteral("local.") : m_domain).toUtf8();
    if (DNSServiceConstructFullName(fullName, name.constData(), type.constData(), domain.constData()) != 0) {
        return;
    }
    DNSServiceRef ref = nullptr;
    if (DNSServiceQueryRecord(&ref, 0, m_interfaceIndex, fullName, kDNSServiceType_TXT, kDNSServiceClass_IN,
                              &NetServiceCallbacks::txtReply, this)
        != kDNSServiceErr_NoError) {
        return;
    }
    m_monitor.reset(new DnsServiceRef(ref));
}

// Deleting the DnsServiceRef deallocates the query, and any answer still queued is dropped by
// receivedTxt.
void NetService::stopMonitoring() { m_monitor.reset(); }

} // namespace platform
