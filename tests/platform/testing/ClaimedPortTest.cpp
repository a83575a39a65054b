// Ports that loopback servers keep for their life: outside the ephemeral range, claimed across the machine, given
// back when the claim ends; and the shop server that stops and starts again on its own.

#include "platform/testing/ClaimedPort.h"
#include "platform/testing/ShopServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using testing::ClaimedPort;
using testing::ShopServer;

// Whether another holder (another open file, as another program has) could take the port's claim now.
bool claimable(int port) {
    const std::string file = std::string(ClaimedPort::kFolder) + "/" + std::to_string(port);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

std::vector<ClaimedPort> claimMany(std::size_t count) {
    std::vector<ClaimedPort> ports;
    for (std::size_t i = 0; i < count; ++i) {
        std::string error;
        auto port = ClaimedPort::claim(error);
        EXPECT_TRUE(port) << error;
        if (port) ports.push_back(std::move(*port));
    }
    return ports;
}

TEST(ClaimedPortTest, ClaimsAreDistinctOutsideTheEphemeralRangeAndHeldUntilTheirEnd) {
    int low = 0;
    int high = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    ASSERT_GT(high, low);

    auto ports = claimMany(64);
    std::set<int> numbers;
    for (const auto& port : ports) {
        EXPECT_TRUE(port.claimed());
        EXPECT_GE(port.number(), ClaimedPort::kLowest);
        EXPECT_TRUE(port.number() < low || port.number() > high) << port.number();
        EXPECT_FALSE(claimable(port.number())) << port.number();
        numbers.insert(port.number());
    }
    EXPECT_EQ(numbers.size(), ports.size());

    const int first = ports.front().number();
    ClaimedPort moved = std::move(ports.front());
    EXPECT_EQ(moved.number(), first);
    EXPECT_FALSE(claimable(first)) << "a moved claim is still held";
    moved = ClaimedPort();
    EXPECT_TRUE(claimable(first)) << "the claim ends with its object";
}

// A stopped server keeps its port: no other claim takes it meanwhile, and it starts again where its clients look.
TEST(ClaimedPortTest, AShopServerStartsAgainOnItsPortWhichNoClaimTakesWhileItIsStopped) {
    ShopServer server;
    server.replyJson("user/detail", {{"nickname", "小明"}});
    ASSERT_TRUE(server.start());
    const int port = server.port();
    EXPECT_GE(port, ClaimedPort::kLowest);
    server.stop();

    EXPECT_FALSE(claimable(port)) << "held while stopped";

    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.port(), port);
    httplib::Client client("127.0.0.1", port);
    const auto reply = client.Get("/api/user/detail");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

} // namespace
