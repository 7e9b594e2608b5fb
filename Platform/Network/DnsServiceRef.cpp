#include "DnsServiceRef.h"

#include <QSocketNotifier>

#include <dns_sd.h>

#include <cstdlib>

namespace platform {

namespace {

// The dns_sd library of Avahi prints a warning on first use unless told not to; the warning is
// noise for our users. The variable is set when this library is loaded, while the process has
// one thread: setenv() reallocates the environment, and a thread reading it meanwhile (every
// new QThread does, and so do the graphics and audio libraries) reads freed memory and dies.
// Does not override a value the user set on purpose.
[[maybe_unused]] const bool g_compatibilityWarningSilenced = setenv("AVAHI_COMPAT_NOWARN", "1", 0) == 0;

} // namespace

DnsServiceRef::DnsServiceRef(DNSServiceRef ref, QObject* parent) : QObject(parent), m_ref(ref) {
    if (!m_ref) {
        return;
    }
    const int fd = DNSServiceRefSockFD(m_ref);
    if (fd < 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DnsServiceRef::process);
}

DnsServiceRef::~DnsServiceRef() {
    m_notifier.reset();
    if (m_ref) {
        DNSServiceRefDeallocate(m_ref);
    }
}

void DnsServiceRef::process() {
    if (!m_ref) {
        return;
    }
    const DNSServiceErrorType err = DNSServiceProcessResult(m_ref);
    if (err != kDNSServiceErr_NoError) {
        // The daemon went away; keep the socket from firing again and tell the owner.
        m_notifier->setEnabled(false);
        QMetaObject::invokeMethod(
            this, [this, err] { emit failed(err); }, Qt::QueuedConnection);
    }
}

} // namespace platform
