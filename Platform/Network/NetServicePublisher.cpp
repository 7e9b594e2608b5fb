/*
 * Registers one service with DNS-SD and reports the outcome as queued signals. publish() starts a
 * registration whose reference m_registration owns. The library reply queues a lambda that emits
 * didPublish with the registered name, or stops and emits didNotPublish. setTXTRecordData replaces
 * the record of the live registration, and stop() drops it.
 */
#include "NetServicePublisher.h"

#include "DnsServiceRef.h"

#include <arpa/inet.h>
#include <dns_sd.h>

namespace platform {

namespace {} // namespace

struct NetServicePublisherCallbacks {
    static void DNSSD_API reply(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType err, const char* name, const char*,
                                const char*, void* context) {
        auto* self = static_cast<NetServicePublisher*>(context);
        // The name pointer may be null; an empty string is reported then.
        const QString registered = QString::fromUtf8(name ? name : "");
        QMetaObject::invokeMethod(
            self,
            [self, err, registered] {
                // A reply queued before stop() finds no registration and is dropped.
                if (!self->m_registration) {
                    return;
                }
                if (err == kDNSServiceErr_NoError) {
                    emit self->didPublish(registered);
                } else {
                    self->stop();
                    emit self->didNotPublish(err);
                }
            },
            Qt::QueuedConnection);
    }
};

NetServicePublisher::NetServicePublisher(QObject* parent) : QObject(parent) {}

NetServicePublisher::~NetServicePublisher() = default;

bool NetServicePublisher::publish(const QString& name, const QString& type, const QString& domain, quint16 port,
                                  const QByteArray& txtRecord) {
    stop();
    DNSServiceRef ref = nullptr;
    const QByteArray n = name.toUtf8();
    const QByteArray t = type.toUtf8();
    const QByteArray d = domain.toUtf8();
    // The port goes out in network byte order through htons. An empty domain is passed as null so
    // the library picks its default.
    const DNSServiceErrorType err = DNSServiceRegister(
        &ref, 0, kDNSServiceInterfaceIndexAny, n.constData(), t.constData(), domain.isEmpty() ? nullptr : d.constData(),
        nullptr, htons(port), static_cast<uint16_t>(txtRecord.size()), txtRecord.constData(),
        &NetServicePublisherCallbacks::reply, this);
    // Because stop() already ran, a synchronous failure leaves nothing published and isPublished()
    // false.
    if (err != kDNSServiceErr_NoError) {
        return false;
    }
    m_registration.reset(new DnsServiceRef(ref));
    connect(m_registration.get(), &DnsServiceRef::failed, this, [this](int code) {
        stop();
        emit didNotPublish(code);
    });
    return true;
}

bool NetServicePublisher::setTXTRecordData(const QByteArray& txtRecord) {
    // Refused when nothing is published, or when the length would not fit the 16-bit length the
    // call takes.
    if (!m_registration || txtRecord.size() > 0xFFFF) {
        return false;
    }
    // A null record reference targets the registration's own TXT record.
    return DNSServiceUpdateRecord(m_registration->get(), nullptr, 0, static_cast<uint16_t>(txtRecord.size()),
                                  txtRecord.constData(), 0)
           == kDNSServiceErr_NoError;
}

// Dropping the reference withdraws the service; the discovery test sees this as a removal at the
// browser.
void NetServicePublisher::stop() { m_registration.reset(); }

} // namespace platform
