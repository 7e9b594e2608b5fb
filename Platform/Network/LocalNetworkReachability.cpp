/*
 * Decides local-network reachability from the interface list. Once startNotifier has run, it
 * re-checks whenever the kernel announces a link or IPv4 address change on a routing netlink
 * socket.
 */
#include "LocalNetworkReachability.h"

#include <QSocketNotifier>

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

LocalNetworkReachability::LocalNetworkReachability(QObject* parent) : Reachability(localNetworkIsReachable(), parent) {}

LocalNetworkReachability::~LocalNetworkReachability() {
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// True when some interface has an IPv4 address, is up and running, and is not loopback; IPv6-only
// interfaces do not count, and a failed getifaddrs counts as unreachable.
bool LocalNetworkReachability::localNetworkIsReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool reachable = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        const unsigned flags = a->ifa_flags;
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && (flags & IFF_UP) && (flags & IFF_RUNNING)
            && !(flags & IFF_LOOPBACK)) {
            reachable = true;
            break;
        }
    }
    freeifaddrs(list);
    return reachable;
}

bool LocalNetworkReachability::startNotifier() {
    // A second call keeps the existing socket.
    if (m_fd >= 0) {
        return true;
    }
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_fd < 0) {
        return false;
    }
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &LocalNetworkReachability::drain);
    // Re-checks after subscribing, so a change since the constructor's answer is not missed.
    setReachable(localNetworkIsReachable());
    return true;
}

void LocalNetworkReachability::drain() {
    // The messages only say that something changed; the interface list says what holds now.
    char buffer[8192];
    // The socket is nonblocking, so the loop ends once the queue is empty and one re-check covers
    // a burst of messages.
    while (::recv(m_fd, buffer, sizeof buffer, 0) > 0) {
    }
    setReachable(localNetworkIsReachable());
}

} // namespace platform
