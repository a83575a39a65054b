#pragma once

#include <string>

namespace net {

// How a host can be reached, in the phone's reachability terms.
enum class NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

// Whether `host` (a name or an address) resolves and an interface that is up can reach it. A desktop has no
// mobile network, so a reachable host is reported as Wi-Fi. Name look-ups block: call it off the main loop
// when the host is not an address.
NetworkStatus reachabilityOfHost(const std::string& host);

} // namespace net
