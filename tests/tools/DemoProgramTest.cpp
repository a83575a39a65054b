// The demo shop's program as hostile clients find it, each test with a shop process of its own: a Range field never
// makes it build more than its reply, a low limit of open files never keeps a new request waiting behind idle
// connections, and two shops hand out secrets of their own.

#include "DemoShopProgram.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/platform/testing/RawShopClient.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoStore.h"

namespace {

using base::Json;
using demoshop::DemoShopProgram;
using rawshop::kBound;
using rawshop::RawConnection;
using rawshop::statusOf;

// The app's common fields and `fields`, as a form (the programs here run with --no-verify: no signature).
httplib::Params appForm(std::map<std::string, std::string> fields) {
    fields.emplace("device_id", "demo");
    fields.emplace("platform_name", "ios");
    return {fields.begin(), fields.end()};
}

// The "data" of the shop's answer to a post of `fields` to the API's `path`; null when it gave none.
Json dataOf(int port, const std::string& path, const std::map<std::string, std::string>& fields) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(kBound);
    const auto reply = client.Post("/api/" + path, appForm(fields));
    EXPECT_TRUE(reply && reply->status == 200) << path;
    const Json answer = reply ? Json::parse(reply->body, nullptr, false) : Json();
    EXPECT_TRUE(answer.is_object() && answer.value("code", 0) == 1) << path << ": " << (reply ? reply->body : "");
    return answer.is_object() ? answer.value("data", Json()) : Json();
}

// The status and the size of the body of the reply to `request`, the body dropped as it arrives.
std::pair<int, std::size_t> replySize(int port, httplib::Request request) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(kBound);
    std::size_t bytes = 0;
    request.content_receiver = [&bytes](const char*, std::size_t length, std::uint64_t, std::uint64_t) {
        bytes += length;
        return true;
    };
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    if (!client.send(request, response, error)) return {-1, bytes};
    return {response.status, bytes};
}

// A GET of the shop's launch picture and a post of the catalogue's product list, each with a Range field of the
// 2 700 ranges a field line holds and asked four at a time: each is answered with its whole body, and the shop's
// peak memory rises by less than its replies of ranges once took (it built every range into the reply in memory:
// 150 MB for the picture, 42.7 MB for the list, each).
TEST(DemoProgramTest, ARangeFieldNeverMakesTheShopBuildMoreThanItsReply) {
    DemoShopProgram shop({"--no-verify"});
    ASSERT_NE(shop.port(), 0);
    std::string ranges = "bytes=0-";
    for (int n = 1; n < 2700; ++n) ranges += ",0-";
    ASSERT_LE(ranges.size() + std::string("Range: \r\n").size(), std::size_t{8 * 1024});

    const auto picture = [] {
        httplib::Request request;
        request.method = "GET";
        request.path = "/images/launch_ad.png";
        return request;
    };
    const auto productList = [] {
        httplib::Request request;
        request.method = "POST";
        request.path = "/api/filter/product_list";
        request.body = httplib::detail::params_to_query_str(appForm({{"access_token", "0"}, {"page_index", "0"}}));
        request.set_header("Content-Type", "application/x-www-form-urlencoded");
        return request;
    };
    for (const auto& [what, make] : {std::pair{"the picture", std::function<httplib::Request()>(picture)},
                                     std::pair{"the product list", std::function<httplib::Request()>(productList)}}) {
        SCOPED_TRACE(what);
        const auto [status, whole] = replySize(shop.port(), make());
        ASSERT_EQ(status, 200);
        const std::size_t before = shop.memoryFigure("VmHWM");
        std::vector<std::future<std::pair<int, std::size_t>>> asked;
        for (int n = 0; n < 4; ++n) {
            httplib::Request request = make();
            request.set_header("Range", ranges);
            asked.push_back(std::async(std::launch::async, replySize, shop.port(), std::move(request)));
        }
        for (auto& reply : asked) EXPECT_EQ(reply.get(), std::pair(200, whole)) << "the whole body, once";
        // The list's own work takes some (62 MiB under the address sanitizer, which keeps what is freed for a while).
        EXPECT_LT(shop.memoryFigure("VmHWM") - before, std::size_t{128} << 20) << "the shop's peak memory rose";
    }
}

// Under a low limit of open files (a soft 128 under a hard 256), the shop raises its own to the hard limit and lets
// wait only as many connections as its descriptors leave room for: 300 clients that sent part of a head each keep
// no new request waiting, which is answered before any of them has waited the ten seconds a head has (once it waited
// for them, and they were told 408). The oldest of them are closed to make room.
TEST(DemoProgramTest, UnderALowLimitOfOpenFilesIdleConnectionsNeverKeepANewRequestWaiting) {
    DemoShopProgram shop({}, rlimit{128, 256});
    ASSERT_NE(shop.port(), 0);
    EXPECT_EQ(shop.openFilesLimit(), 256u) << "the soft limit raised to the hard one";
    constexpr int kIdle = 300;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int n = 0; n < kIdle; ++n) {
        idle.push_back(std::make_unique<RawConnection>(shop.port()));
        ASSERT_TRUE(idle.back()->connected() && idle.back()->send("GET /images/launch_ad.png HTTP/1.1\r\n")) << n;
    }
    RawConnection request(shop.port());
    ASSERT_TRUE(request.send("GET /images/launch_ad.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const auto reply = request.untilClosed();
    ASSERT_TRUE(reply);
    EXPECT_EQ(statusOf(reply), 200);

    int waiting = 0;
    for (auto& connection : idle) {
        if (connection->quiet()) {
            ++waiting;
            continue;
        }
        // Closed to make room, told nothing.
        EXPECT_EQ(connection->untilClosed().value_or(""), "");
    }
    EXPECT_GT(waiting, 0);
    EXPECT_LT(waiting, 256) << "no more wait than the shop's descriptors allow";
}

// Every secret comes from the system's random source: two shops started alike hand out different first guest tokens
// and different signs for the same first payment (a generator of a fixed seed made them the same).
TEST(DemoProgramTest, TwoShopsHandOutSecretsOfTheirOwn) {
    struct Secrets {
        std::string guest;
        std::string sign;
    };
    const auto secretsOf = [](const DemoShopProgram& shop) {
        const std::string member = DemoSignIn::kMemberToken;
        Secrets secrets;
        secrets.guest = dataOf(shop.port(), "user/detail", {{"access_token", "0"}}).value("access_token", "");
        const Json unpaid = dataOf(shop.port(), "order/unpay_list", {{"access_token", member}})["order_list"];
        if (!unpaid.is_array() || unpaid.empty()) {
            ADD_FAILURE() << "the member has no unpaid order";
            return secrets;
        }
        const std::string orderNo = unpaid[0].value("order_no", "");
        secrets.sign = dataOf(shop.port(), "api/payment/pay",
                              {{"access_token", member},
                               {"order_no", orderNo},
                               {"order_id", orderNo},
                               {"pay_type", std::to_string(DemoStore::kWeChatPay)},
                               {"total_price", unpaid[0].value("order_price", "")}})
                           .value("sign", "");
        return secrets;
    };
    DemoShopProgram first({"--no-verify"});
    DemoShopProgram second({"--no-verify"});
    ASSERT_TRUE(first.port() != 0 && second.port() != 0);
    const Secrets one = secretsOf(first);
    const Secrets other = secretsOf(second);
    for (const std::string& secret : {one.guest, one.sign, other.guest, other.sign}) {
        EXPECT_TRUE(std::regex_match(secret, std::regex("[0-9a-f]{32}"))) << secret;
    }
    EXPECT_NE(one.guest, other.guest);
    EXPECT_NE(one.sign, other.sign);
}

} // namespace
