/*
 * Answers reachability questions without sending data. Host names are resolved with getaddrinfo,
 * and a connected datagram socket asks the kernel for a route to each address. Loopback hosts
 * count as up without any interface check; other hosts depend on the local interface monitor. The
 * diagnostics call only logs.
 */
#include "URLReachability.h"

#include "DXLog.h"
#include "LocalNetworkReachability.h"

#include <QHostAddress>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// SOCK_DGRAM makes each address appear once instead of once per socket type, and port 443 gives
// connect a port to use; the list is empty when the name does not resolve.
std::vector<sockaddr_storage> resolve(const QString& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* raw = nullptr;
    // toAce turns an internationalised name into the ASCII form that the resolver expects.
    if (getaddrinfo(QUrl::toAce(host).constData(), "443", &hints, &raw) != 0) {
        return {};
    }
    std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
    std::vector<sockaddr_storage> addresses;
    for (addrinfo* a = list.get(); a; a = a->ai_next) {
        sockaddr_storage storage{};
        // The copy is capped at the storage size, so an unexpectedly long address cannot overrun
        // it.
        memcpy(&storage, a->ai_addr, std::min<size_t>(a->ai_addrlen, sizeof storage));
        addresses.push_back(storage);
    }
    return addresses;
}

// connect needs the exact size for the family, not the size of sockaddr_storage.
socklen_t lengthOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// Connecting a datagram socket sends nothing; it only asks the kernel for a route.
bool hasRoute(const sockaddr_storage& address) {
    const int fd = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // connect fails, for example with ENETUNREACH, when the kernel has no route to the address.
    const bool routed = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), lengthOf(address)) == 0;
    ::close(fd);
    return routed;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

namespace Reachability {

bool isHostReachable(const QUrl& url) {
    const QString host = url.host();
    if (host.isEmpty()) {
        return url.isLocalFile();
    }
    for (const sockaddr_storage& address : resolve(host)) {
        if (hasRoute(address)) {
            return true;
        }
    }
    return false;
}

bool isNetworkConnectionUp(const QUrl& url) {
    const QString host = url.host();
    if (host.isEmpty()) {
        return false;
    }
    if (isLoopbackHost(host)) {
        return true;
    }
    return platform::LocalNetworkReachability::localNetworkIsReachable();
}

bool showNetworkDiagnostics(const QUrl& url) {
    if (sDomainLevel[127] >= 2) {
        DXLog(QStringLiteral("%s - No network diagnosis on this system for %@"), __func__, url);
    }
    return true;
}

} // namespace Reachability
