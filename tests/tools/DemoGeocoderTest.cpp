// The demo's map service over loopback HTTP, as the app asks it: positions in and around Shanghai are named down to
// the street, farther ones have no address, unreadable requests are refused; what it answers is what the app's
// reverse geocoding reads.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/kit/KVRGeocodingService.h"
#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoGeocoder.h"

namespace {

class DemoGeocoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        DemoGeocoder::install(server);
        ASSERT_TRUE(server.start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    }
    // The reply to the app's request for `location` (sent as given; nothing: no location at all).
    base::Json ask(const std::optional<std::string>& location) {
        httplib::Params query{{"output", "json"}, {"key", "demo"}};
        if (location) query.emplace("location", *location);
        auto reply = client->Get(DemoGeocoder::kPath, query, httplib::Headers{});
        if (!reply || reply->status != 200) {
            ADD_FAILURE() << "HTTP " << (reply ? std::to_string(reply->status) : "failure");
            return {};
        }
        lastBody = reply->body;
        return base::Json::parse(reply->body, nullptr, false);
    }

    testing::ShopServer server;
    std::unique_ptr<httplib::Client> client;
    std::string lastBody;
};

TEST_F(DemoGeocoderTest, PositionsInAndAroundTheCityAreNamed) {
    struct Case {
        const char* name;
        const char* location;
        const char* district;
        const char* street;
        const char* address;
    };
    const Case cases[] = {
        {"where the demo's device stands", "31.2040,121.5910", "浦东新区", "张江路", "上海市浦东新区张江路1号"},
        {"the city's centre", "31.2307,121.4728", "黄浦区", "人民大道", "上海市黄浦区人民大道1号"},
        {"a street on the island", "31.6230,121.3970", "崇明区", "八一路", "上海市崇明区八一路1号"},
        {"far from every street it knows", "31.0500,121.7800", "浦东新区", "", "上海市浦东新区"},
        {"to the millionth of a degree", "31.204012,121.591034", "浦东新区", "张江路", "上海市浦东新区张江路1号"},
        {"in whole degrees", "31,121", "青浦区", "", "上海市青浦区"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const base::Json reply = ask(std::string(c.location));
        ASSERT_EQ(reply.value("status", ""), "OK") << reply.dump();
        const base::Json& components = reply["result"]["addressComponent"];
        EXPECT_EQ(components.value("province", ""), "上海市");
        EXPECT_EQ(components.value("city", ""), "上海市");
        EXPECT_EQ(components.value("district", ""), c.district);
        EXPECT_EQ(components.value("street", ""), c.street);
        EXPECT_EQ(reply["result"].value("formatted_address", ""), c.address);

        // The app reads the same address from it.
        const auto place = KVRGeocodingService::placemarkFromReply(lastBody, {});
        ASSERT_TRUE(place);
        EXPECT_EQ(place->name, c.address);
        EXPECT_EQ(place->subLocality, c.district);
    }
}

TEST_F(DemoGeocoderTest, PositionsFarAwayHaveNoAddressAndUnreadableOnesAreRefused) {
    struct Case {
        std::optional<std::string> location;
        const char* status;
    };
    const Case cases[] = {
        {"30.2741,120.1552", "ZERO_RESULTS"}, // Hangzhou, 160 km away
        {"39.9074,116.3742", "ZERO_RESULTS"},
        {std::nullopt, "INVALID_PARAMETERS"},
        {"", "INVALID_PARAMETERS"},
        {"31.2040", "INVALID_PARAMETERS"},
        {"north,east", "INVALID_PARAMETERS"},
        {"31.2040,121.5910x", "INVALID_PARAMETERS"},
        {"91,121", "INVALID_PARAMETERS"},
        {"31,181", "INVALID_PARAMETERS"},
        {"nan,121", "INVALID_PARAMETERS"},
        {"1e400,121", "INVALID_PARAMETERS"},
        // Two plain decimals of up to six places, nothing else around them.
        {"31.2040001,121.5910", "INVALID_PARAMETERS"},
        {" 31.2040,121.5910", "INVALID_PARAMETERS"},
        {"31.2040, 121.5910", "INVALID_PARAMETERS"},
        {"+31.2040,121.5910", "INVALID_PARAMETERS"},
        {"3.12040e1,121.5910", "INVALID_PARAMETERS"},
        {"0x1F,121", "INVALID_PARAMETERS"},
        {"31.2040,121.5910,0", "INVALID_PARAMETERS"},
        {"90.000001,121", "INVALID_PARAMETERS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.value_or("(none)").substr(0, 40));
        const base::Json reply = ask(c.location);
        EXPECT_EQ(reply.value("status", ""), c.status) << reply.dump();
        EXPECT_FALSE(reply.contains("result"));
        EXPECT_FALSE(KVRGeocodingService::placemarkFromReply(lastBody, {}));
    }
}

} // namespace
