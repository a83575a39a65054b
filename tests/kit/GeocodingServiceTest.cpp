// The outside map service's reverse geocoding as the platform geocoder's lookup: the address composed from the
// reply's components, replies that name nothing or are broken, and a service that cannot be reached or is not
// there, over loopback HTTP.

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/kit/KVRGeocodingService.h"
#include "app/kit/TTLocationService.h"
#include "platform/base/Dispatch.h"
#include "platform/testing/ShopServer.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Wraps address components in a successful reply. The ready-made formatted_address says "ignored",
// so a placemark that used it instead of the components would fail the comparisons.
base::Json addressReply(const base::Json& components) {
    return {{"status", "OK"}, {"result", {{"formatted_address", "ignored"}, {"addressComponent", components}}}};
}

// The name joins province, city, district, street and number in that order, leaving out what is
// missing. A province equal to its city is written once in the name but still fills both fields. A
// number without a street is dropped: 5号 does not appear after 崇明区.
TEST(GeocodingServiceRules, TheAddressIsComposedFromTheReplysComponents) {
    const media::Location at{30.2741, 120.1552, 10};
    struct Case {
        const char* name;
        base::Json components;
        std::string address, street, district, city, province;
    };
    // In the last row, values that are not texts count as missing; with the street gone its number
    // 477号 goes too, and the name shrinks to 杭州市.
    const Case cases[] = {
        {"a province's city",
         {{"province", "浙江省"}, {"city", "杭州市"}, {"district", "西湖区"}, {"street", "文三路"}, {"street_number", "477号"}},
         "浙江省杭州市西湖区文三路477号", "文三路", "西湖区", "杭州市", "浙江省"},
        {"a municipality is said once",
         {{"province", "上海市"}, {"city", "上海市"}, {"district", "浦东新区"}, {"street", "张江路"}, {"street_number", "88号"}},
         "上海市浦东新区张江路88号", "张江路", "浦东新区", "上海市", "上海市"},
        {"no street: the district",
         {{"province", "上海市"}, {"city", "上海市"}, {"district", "崇明区"}, {"street", ""}, {"street_number", "5号"}},
         "上海市崇明区", "", "崇明区", "上海市", "上海市"},
        {"components of other kinds are left out",
         {{"province", 31}, {"city", "杭州市"}, {"district", nullptr}, {"street", {"文三路"}}, {"street_number", "477号"}},
         "杭州市", "", "", "杭州市", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto place = KVRGeocodingService::placemarkFromReply(addressReply(c.components).dump(), at);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->name, c.address);
        EXPECT_EQ(place->thoroughfare, c.street);
        EXPECT_EQ(place->subLocality, c.district);
        EXPECT_EQ(place->locality, c.city);
        EXPECT_EQ(place->administrativeArea, c.province);
        // The position is the one passed in; the reply carries none.
        EXPECT_EQ(place->location, at);
    }
}

// A placemark needs a status that is the text OK, objects at both levels below it and at least one
// component that is a non-empty text. Other bodies, including ones that do not parse, give an
// empty result instead of an exception.
TEST(GeocodingServiceRules, RepliesThatNameNoPlaceGiveNone) {
    // Bodies that are not valid JSON are written as plain text because a JSON value cannot hold
    // them. The cut-off one ends right after 杭, where the raw string closes.
    const std::pair<const char*, std::string> cases[] = {
        {"not OK", base::Json{{"status", "ZERO_RESULTS"}, {"result", {{"addressComponent", {{"city", "杭州市"}}}}}}.dump()},
        {"no status", base::Json{{"result", {{"addressComponent", {{"city", "杭州市"}}}}}}.dump()},
        {"status of another kind", base::Json{{"status", 0}, {"result", {{"addressComponent", {{"city", "x"}}}}}}.dump()},
        {"result is a list", R"({"status":"OK","result":[{"addressComponent":{"city":"杭州市"}}]})"},
        {"components are a list", R"({"status":"OK","result":{"addressComponent":["杭州市"]}})"},
        {"components are null", R"({"status":"OK","result":{"addressComponent":null}})"},
        {"no component is a text", addressReply({{"province", ""}, {"city", 1}}).dump()},
        {"not JSON", "<html>busy</html>"},
        {"cut off", R"({"status":"OK","result":{"addressComponent":{"city":"杭)"},
        {"empty", ""},
    };
    for (const auto& [name, body] : cases) {
        EXPECT_FALSE(KVRGeocodingService::placemarkFromReply(body, {})) << name;
    }
}

// Runs the lookup over real HTTP: the driver's local server plays the map service, an environment
// variable points the lookup at it, and lookUp asks through media::Geocoder. The handler and the
// variable are process-wide, so SetUp puts them in place and TearDown takes them back around each
// test.
class GeocodingServiceTest : public ::testing::Test {
protected:
    static testing::UiDriver::Options serverOptions() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }
    // The order matters: the server's address is read once the driver has launched, and it is
    // stored in the variable before the lookup is installed. A failed assertion here keeps the
    // test body from running with a null server.
    void SetUp() override {
        KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
        ASSERT_NE(driver.server(), nullptr);
        setenv(TTLocationService::kGeocoderBaseUrlVariable, driver.server()->baseUrl().c_str(), 1);
        KVRGeocodingService::install();
    }
    // Unhooks the handler first so that no new lookup reaches it, then lets background work finish
    // before the variable goes, since changing the environment while another thread reads it is a
    // data race.
    void TearDown() override {
        media::Geocoder::setReverseGeocodingHandler({});
        base::dispatch::waitForBackgroundIdle();
        unsetenv(TTLocationService::kGeocoderBaseUrlVariable);
    }
    // Sets the reply for the geocoder route. The handler keeps its own copy, because it outlives
    // this call.
    void answer(testing::ShopServer::Reply reply) {
        driver.server()->on("geocoder", [reply](const testing::RecordedRequest&) { return reply; });
    }

    // Keeps both callback arguments. lookUp wraps this in an optional, so an answer with an error
    // differs from no answer at all.
    struct Answer {
        std::vector<media::Placemark> places;
        std::optional<ui::Error> error;
    };
    // One lookup through the platform's geocoder, as the location screen makes it.
    std::optional<Answer> lookUp(const media::Location& at) {
        // Filled by the callback while runUntil drives the app; geocoder stays in scope meanwhile.
        // If the wait ends without a callback the result is empty, and the caller's ASSERT_TRUE
        // reports it.
        std::optional<Answer> answered;
        auto geocoder = media::Geocoder::create();
        geocoder->reverseGeocodeLocation(at, [&](const std::vector<media::Placemark>& places,
                                                 const std::optional<ui::Error>& error) {
            answered = Answer{places, error};
        });
        if (!driver.runUntil([&] { return answered.has_value(); })) return std::nullopt;
        return answered;
    }

    testing::UiDriver driver{serverOptions()};
};

TEST_F(GeocodingServiceTest, APositionIsNamedWithItsStreetAddress) {
    answer(testing::ShopServer::json(addressReply({{"province", "上海市"}, {"city", "上海市"}, {"district", "浦东新区"},
                                                   {"street", "张江路"}, {"street_number", "1号"}})));
    // The fifth decimal shows that coordinates are rounded, not cut: 121.59096 is sent as
    // 121.5910, where cutting would give 121.5909.
    const media::Location at{31.20404, 121.59096, 10};
    const auto answered = lookUp(at);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answered->error);
    ASSERT_EQ(answered->places.size(), 1u);
    EXPECT_EQ(answered->places[0].name, "上海市浦东新区张江路1号");
    EXPECT_EQ(answered->places[0].thoroughfare, "张江路");

    // The same request as the city's lookup: path, four decimals, JSON, the key.
    const auto request = driver.server()->lastRequest("geocoder");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->query.at("location"), "31.2040,121.5910");
    EXPECT_EQ(request->query.at("output"), "json");
    EXPECT_EQ(request->query.at("key"), KELVORA_GEOCODER_KEY_VALUE);
}

// Tells two failures apart. A reply that arrives but holds no usable address gives FoundNoResult;
// a bad status, a dropped connection, an oversized body or an absent server gives Network. The
// status 500 row carries a good address, so the status has to count before the body.
TEST_F(GeocodingServiceTest, BrokenRepliesAndAMissingServiceGiveNoResult) {
    testing::ShopServer::Reply dropped;
    dropped.closeConnection = true;
    // Well-formed JSON with a city of 300 × 1024 = 307200 characters, so its size is the one
    // ground for refusing it.
    testing::ShopServer::Reply huge = testing::ShopServer::raw(
        R"({"status":"OK","result":{"addressComponent":{"city":")" + std::string(300 * 1024, 'x') + R"("}}})",
        "application/json");
    struct Case {
        const char* name;
        testing::ShopServer::Reply reply;
        int code;
    };
    const Case cases[] = {
        {"not JSON", testing::ShopServer::raw("<html>busy</html>", "text/html"), media::GeocodeErrorCode::FoundNoResult},
        {"no address", testing::ShopServer::json({{"status", "ZERO_RESULTS"}}), media::GeocodeErrorCode::FoundNoResult},
        {"wrong kinds", testing::ShopServer::json({{"status", "OK"}, {"result", {1, 2}}}),
         media::GeocodeErrorCode::FoundNoResult},
        {"status 500", testing::ShopServer::json(addressReply({{"city", "杭州市"}}), 500), media::GeocodeErrorCode::Network},
        {"dropped", dropped, media::GeocodeErrorCode::Network},
        {"larger than a reply can be", huge, media::GeocodeErrorCode::Network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.reply);
        const auto answered = lookUp({30.27, 120.15, 10});
        ASSERT_TRUE(answered);
        EXPECT_TRUE(answered->places.empty());
        ASSERT_TRUE(answered->error);
        EXPECT_EQ(answered->error->code, c.code);
    }

    // A service that is not there: nothing listens any more.
    driver.server()->stop();
    const auto unreachable = lookUp({30.27, 120.15, 10});
    ASSERT_TRUE(unreachable);
    EXPECT_TRUE(unreachable->places.empty());
    ASSERT_TRUE(unreachable->error);
    EXPECT_EQ(unreachable->error->code, media::GeocodeErrorCode::Network);

    // Without the lookup installed, the platform's geocoder finds nothing.
    media::Geocoder::setReverseGeocodingHandler({});
    // The server is still down here, yet the code is FoundNoResult and not Network, which shows
    // that the answer no longer comes from the service lookup.
    const auto none = lookUp({30.27, 120.15, 10});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->places.empty());
    ASSERT_TRUE(none->error);
    EXPECT_EQ(none->error->code, media::GeocodeErrorCode::FoundNoResult);
}

} // namespace
