/*
 * Runs a DNS-SD browse and turns its replies into shared NetService objects on the browser's
 * thread. The library callback copies each reply into QStrings and queues a lambda back to the
 * browser, and that lambda calls browseReply. Each queued lambda carries the generation that was
 * current when it was queued, and stop() bumps the generation, so replies from an earlier browse
 * are dropped. browseReply keys services by interface, name, type and domain, so an add creates
 * one NetService and the matching remove hands that same object out again.
 */
#include "NetServiceBrowser.h"

#include "DnsServiceRef.h"

#include <dns_sd.h>

namespace platform {

namespace {} // namespace

struct NetServiceBrowserCallbacks {
    static void DNSSD_API reply(DNSServiceRef, DNSServiceFlags flags, uint32_t ifIndex, DNSServiceErrorType err,
                                const char* name, const char* type, const char* domain, void* context) {
        // context is the browser that searchForServices passed to DNSServiceBrowse as this.
        auto* self = static_cast<NetServiceBrowser*>(context);
        // Taken now, so that a stop() or a new search between this reply and its queued lambda
        // turns the lambda into a no-op.
        const quint64 generation = self->m_generation;
        if (err != kDNSServiceErr_NoError) {
            QMetaObject::invokeMethod(
                self,
                [self, err, generation] {
                    // The m_browse check also keeps a browse that has already ended from stopping
                    // and reporting a second time.
                    if (generation == self->m_generation && self->m_browse) {
                        self->stop();
                        emit self->didNotSearch(err);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        // A reply without the Add flag is a removal; MoreComing means further replies follow at
        // once, so listeners may defer work until it is false.
        const bool added = flags & kDNSServiceFlagsAdd;
        const bool moreComing = flags & kDNSServiceFlagsMoreComing;
        // The C strings are copied here because the lambda runs later, on a later turn of the
        // event loop.
        const QString n = QString::fromUtf8(name);
        const QString t = QString::fromUtf8(type);
        const QString d = QString::fromUtf8(domain);
        QMetaObject::invokeMethod(
            self,
            [=] {
                if (generation == self->m_generation) {
                    self->browseReply(added, ifIndex, n, t, d, moreComing);
                }
            },
            Qt::QueuedConnection);
    }
};

NetServiceBrowser::NetServiceBrowser(QObject* parent) : QObject(parent) {}

NetServiceBrowser::~NetServiceBrowser() = default;

void NetServiceBrowser::searchForServices(const QString& type, const QString& domain) {
    // Stopping first frees the previous browse and bumps the generation, so its replies and
    // services never mix with the new ones.
    stop();
    DNSServiceRef ref = nullptr;
    const QByteArray t = type.toUtf8();
    const QByteArray d = domain.toUtf8();
    const DNSServiceErrorType err =
        DNSServiceBrowse(&ref, 0, kDNSServiceInterfaceIndexAny, t.constData(),
                         domain.isEmpty() ? nullptr : d.constData(), &NetServiceBrowserCallbacks::reply, this);
    if (err != kDNSServiceErr_NoError) {
        // The failure is queued rather than emitted, so didNotSearch never fires inside the
        // caller's own call; m_browse stays null, so isSearching() reads false.
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, err, generation] {
                if (generation == m_generation) {
                    emit didNotSearch(err);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // The DnsServiceRef now owns ref; its failed signal ends the browse the same way a reply error
    // does.
    m_browse.reset(new DnsServiceRef(ref));
    connect(m_browse.get(), &DnsServiceRef::failed, this, [this](int code) {
        stop();
        emit didNotSearch(code);
    });
}

void NetServiceBrowser::stop() {
    // Replies already queued belong to the old browse and are dropped by the generation.
    ++m_generation;
    m_browse.reset();
    // This drops only the browser's shares; a NetService that someone else keeps stays alive.
    m_services.clear();
}

void NetServiceBrowser::browseReply(bool added, uint32_t ifIndex, const QString& name, const QString& type,
                                    const QString& domain, bool moreComing) {
    // A newline separates the parts, for example "3\nKitchen camera\n_dxcam._tcp.\nlocal." for
    // interface 3, so one instance seen on two interfaces gives two services.
    const QString key =
        QString::number(ifIndex) + QLatin1Char('\n') + name + QLatin1Char('\n') + type + QLatin1Char('\n') + domain;
    if (added) {
        // A repeated add is ignored, so each instance is handed out only once.
        if (m_services.contains(key)) {
            return;
        }
        const NetServicePtr service = NetService::create(name, type, domain, ifIndex);
        m_services.insert(key, service);
        emit serviceFound(service, moreComing);
    } else {
        // take() removes and returns the entry; for a key never added it returns a null pointer,
        // so no signal is sent.
        const NetServicePtr service = m_services.take(key);
        if (service) {
            emit serviceRemoved(service, moreComing);
        }
    }
}

} // namespace platform
