// Ports that loopback servers keep for their life: outside the ephemeral range, claimed across the machine, given
// back when the claim ends; and the shop server that stops and starts again on its own.

#include "platform/testing/ClaimedPort.h"
#include "platform/testing/ShopServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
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

// A server of another program that claims nothing, listening on `port` at `address` as servers do (with address
// reuse); -1 when it cannot.
int listenWithoutClaim(int port, std::uint32_t address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<std::uint16_t>(port));
    bound.sin_addr.s_addr = htonl(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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

// A port that something listens on without a claim (a server of a program that takes ports its own way) is not
// claimed, and no claim file of it stays; once the listener is gone, the port can be claimed again.
TEST(ClaimedPortTest, APortSomethingListensOnWithoutAClaimIsNotClaimed) {
    for (const std::uint32_t address : {INADDR_LOOPBACK, INADDR_ANY}) {
        SCOPED_TRACE(address == INADDR_ANY ? "listening on every address" : "listening on loopback");
        // A port no other program takes meanwhile: claimed, listened on, then given up with the listener still there
        // (a claim elsewhere finds the listener too).
        std::string error;
        auto held = ClaimedPort::claim(error);
        ASSERT_TRUE(held) << error;
        const int port = held->number();
        const int listener = listenWithoutClaim(port, address);
        ASSERT_GE(listener, 0) << port;
        held = std::nullopt;

        EXPECT_FALSE(ClaimedPort::claimAmong({port}, error)) << port << " is listened on";
        EXPECT_FALSE(std::filesystem::exists(std::string(ClaimedPort::kFolder) + "/" + std::to_string(port)))
            << "the refused port left a claim file";
        ::close(listener);
        auto again = ClaimedPort::claimAmong({port}, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->number(), port);
    }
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
