// The program's location services on a computer: the position given in KELVORA_POSITION is what the device
// reports, and positions are named by the map service the app asks for cities; an unusable position is none.

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/kit/TTLocationService.h"
#include "app/launch/KVRAppServices.h"
#include "platform/base/Dispatch.h"
#include "platform/media/Geocoder.h"
#include "platform/media/LocationManager.h"
#include "tests/launch/LaunchTestSupport.h"

namespace {

// A table of texts and the position each must give, with nullopt for a refusal. Spaces around a
// number and a leading plus are accepted, and the bounds belong to the range: "90,-180" passes
// while 90.5 and 180.01 are refused. "nan" and "1e999" have rows of their own because common
// number parsers accept the first and turn the second into infinity, and neither is a point on the
// globe.
TEST(DevicePositionRules, APositionIsTwoNumbersWithinTheGlobe) {
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> position;
    };
    const Case cases[] = {
        {"31.2040,121.5910", std::pair{31.2040, 121.5910}},
        {" 31.2 , 121.5 ", std::pair{31.2, 121.5}},
        {"-33.8688,+151.2093", std::pair{-33.8688, 151.2093}},
        {"90,-180", std::pair{90.0, -180.0}},
        {"90.5,0", std::nullopt},
        {"0,180.01", std::nullopt},
        {"31.2040", std::nullopt},
        {"31.2040;121.5910", std::nullopt},
        {"31.2040,121.5910,5", std::nullopt},
        {"north,east", std::nullopt},
        {"nan,121", std::nullopt},
        {"1e999,121", std::nullopt},
        {",", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto position = KVRAppServices::positionFromText(c.text);
        // This has to be an ASSERT: once both sides agree on having a value, the skip below leaves
        // only rows where position and c.position can both be dereferenced.
        ASSERT_EQ(position.has_value(), c.position.has_value()) << c.text;
        if (!position) continue;
        EXPECT_DOUBLE_EQ(position->latitude, c.position->first) << c.text;
        EXPECT_DOUBLE_EQ(position->longitude, c.position->second) << c.text;
        // Follows the Core Location convention in which a negative accuracy marks a fix as
        // invalid, so zero still passes.
        EXPECT_GE(position->horizontalAccuracy, 0) << "a valid fix";
    }
}

// Hears the fixes one location manager delivers.
class HeardFixes : public media::LocationManagerDelegate {
public:
    // Keeps the fixes in the order of delivery and ignores the previous location, so a test can
    // check both how many came and what they hold.
    void didUpdateToLocation(media::LocationManager&, const media::Location& location,
                             const std::optional<media::Location>&) override {
        fixes.push_back(location);
    }
    std::vector<media::Location> fixes;
};

class DevicePositionTest : public launchtest::LaunchTest {
protected:
    // The handler, the location manager's state and the two environment variables belong to the
    // process, not to the fixture, so whatever stayed set would reach the next test. Background
    // work is waited for before the location manager is reset, and the base class tears down last.
    void TearDown() override {
        media::Geocoder::setReverseGeocodingHandler({});
        base::dispatch::waitForBackgroundIdle();
        media::LocationManager::resetForTesting();
        unsetenv(KVRAppServices::kDevicePositionVariable);
        unsetenv(TTLocationService::kGeocoderBaseUrlVariable);
        LaunchTest::TearDown();
    }
    // What a location manager hears once updates started, after the device had time to answer.
    std::vector<media::Location> fixesHeard() {
        auto manager = media::LocationManager::create();
        auto heard = std::make_shared<HeardFixes>();
        manager->setDelegate(heard);
        manager->startUpdatingLocation();
        // Goes one past the configured delay, so that a fix due exactly at the delay has been
        // delivered before updates stop. With no usable position the same wait ends with an empty
        // list.
        driver.advance(media::LocationManager::kConfiguredFixDelay + 1);
        manager->stopUpdatingLocation();
        return heard->fixes;
    }
};

TEST_F(DevicePositionTest, TheDeviceReportsTheGivenPositionAndTheMapServiceNamesIt) {
    // Both variables are in place before connectLocationServices() runs; the final 1 makes setenv
    // replace a value that the surrounding environment may already hold.
    setenv(KVRAppServices::kDevicePositionVariable, "31.2040,121.5910", 1);
    setenv(TTLocationService::kGeocoderBaseUrlVariable, server().baseUrl().c_str(), 1);
    // Province and city are both 上海市, as for a city that is its own province. The name expected at
    // the end holds it once, followed by district, street and number, so plain joining of all five
    // parts would fail.
    server().on("geocoder", [](const testing::RecordedRequest&) {
        const base::Json components = {{"province", "上海市"}, {"city", "上海市"}, {"district", "浦东新区"},
                                       {"street", "张江路"}, {"street_number", "1号"}};
        return testing::ShopServer::json({{"status", "OK"}, {"result", {{"addressComponent", components}}}});
    });
    KVRAppServices::connectLocationServices();
    launch();

    const auto fixes = fixesHeard();
    // The size is asserted because fixes[0] is read below and passed to the geocoder.
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(fixes[0].latitude, 31.2040);
    EXPECT_DOUBLE_EQ(fixes[0].longitude, 121.5910);

    // Stays empty until the callback has run. An answer without places sets "(none)", so the wait
    // below ends on that answer too and the comparison then shows what came back. The callback
    // writes to this local by reference, so the test must not leave the scope before the answer.
    std::optional<std::string> name;
    auto geocoder = media::Geocoder::create();
    geocoder->reverseGeocodeLocation(fixes[0], [&](const std::vector<media::Placemark>& places,
                                                   const std::optional<ui::Error>&) {
        name = places.empty() ? std::string("(none)") : places.front().name;
    });
    ASSERT_TRUE(driver.runUntil([&] { return name.has_value(); }));
    EXPECT_EQ(name, "上海市浦东新区张江路1号");
}

TEST_F(DevicePositionTest, WithoutAUsablePositionTheDeviceReportsNone) {
    // Covers a variable that is set but empty and one that holds no numbers. The services are
    // connected again for each text, and fixesHeard() makes a new manager each time, so the second
    // round does not reuse the first one's manager.
    for (const char* text : {"", "somewhere"}) {
        setenv(KVRAppServices::kDevicePositionVariable, text, 1);
        KVRAppServices::connectLocationServices();
        EXPECT_TRUE(fixesHeard().empty()) << text;
    }
}

} // namespace
