#include <gtest/gtest.h>

#include "platform/net/Reachability.h"

namespace {

// Only addresses and empty names: a name look-up would need the outside network, which tests never use.
TEST(Reachability, LoopbackIsReachableAndNothingIsNot) {
    EXPECT_EQ(net::reachabilityOfHost("127.0.0.1"), net::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(net::reachabilityOfHost("::1"), net::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(net::reachabilityOfHost(""), net::NetworkStatus::NotReachable);
}

} // namespace
