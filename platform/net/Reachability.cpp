/*
 * Tells whether a host is reachable without connecting to it: the host is resolved to addresses,
 * which are tried in turn against the machine's own network interfaces until one passes.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace net {

namespace {

bool isLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

// An interface other than loopback that is up and running, with an address of `family`.
bool hasOutsideInterface(int family) {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return false;
    bool found = false;
    for (ifaddrs* i = interfaces; i != nullptr && !found; i = i->ifa_next) {
        // An interface may have no address, so the null check comes before the family is read.
        found = i->ifa_addr != nullptr && i->ifa_addr->sa_family == family && (i->ifa_flags & IFF_UP) &&
                (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK);
    }
    freeifaddrs(interfaces);
    return found;
}

} // namespace

NetworkStatus reachabilityOfHost(const std::string& host) {
    if (host.empty()) return NetworkStatus::NotReachable;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps the list from naming an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return NetworkStatus::NotReachable;
    bool reachable = false;
    for (addrinfo* a = found; a != nullptr && !reachable; a = a->ai_next) {
        // A loopback address needs no outside interface, so the machine itself counts as reachable
        // while offline.
        reachable = isLoopback(a->ai_addr) || hasOutsideInterface(a->ai_addr->sa_family);
    }
    freeaddrinfo(found);
    return reachable ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

} // namespace net
