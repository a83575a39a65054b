// The location screen with the app's own reverse geocoding (the map service over loopback HTTP) and the position the
// device reports on its own, as in the running app: the position is sent with its street address; without a
// service that answers, the position is not taken.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/chat/LocationViewController.h"
#include "app/kit/KVRGeocodingService.h"
#include "app/kit/TTLocationService.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Locale.h"
#include "platform/media/LocationManager.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Button.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Keeps what the screen hands over in the order it arrives. The fixture gives one instance to the
// screen as its delegate, so a test can compare the position and address after a tap, or take an
// empty list as proof that nothing was sent.
class SentWithAddress : public LocationViewDelegate {
public:
    void sendLocationLatitude(double latitude, double longitude, const std::optional<std::string>& address) override {
        sent.push_back({latitude, longitude, address});
    }
    struct Sent {
        double latitude;
        double longitude;
        std::optional<std::string> address;
    };
    std::vector<Sent> sent;
};

class LocationAddressTest : public ::testing::Test {
protected:
    // Static because it runs in the initializer of driver, before SetUp; the shop server has to be
    // asked for when the driver is constructed.
    static testing::UiDriver::Options withMapService() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }
    void SetUp() override {
        ASSERT_TRUE(base::Locale::setCurrent("zh_CN"));
        media::LocationManager::resetForTesting();
        media::LocationManager::setConfiguredPosition(media::Location{30.27412, 120.15515, 10});
        app = KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
        ASSERT_NE(driver.server(), nullptr);
        // The server's address is known only once the driver runs, so the variable is set here,
        // before a screen can look anything up. The final 1 replaces a value already in the
        // environment.
        setenv(TTLocationService::kGeocoderBaseUrlVariable, driver.server()->baseUrl().c_str(), 1);
        KVRGeocodingService::install();
    }
    void TearDown() override {
        media::Geocoder::setReverseGeocodingHandler({});
        // Background work is drained before unsetenv, because changing the environment while
        // another thread reads it is undefined behaviour.
        base::dispatch::waitForBackgroundIdle();
        unsetenv(TTLocationService::kGeocoderBaseUrlVariable);
        media::LocationManager::resetForTesting();
        base::Locale::resetCurrent();
    }
    // The delegate is set before the push. No position is simulated here: the one configured in
    // SetUp arrives by itself once the delay has passed.
    std::shared_ptr<LocationViewController> openSendMode() {
        auto screen = std::make_shared<LocationViewController>();
        screen->setDelegate(sent);
        app->navigation()->pushViewController(screen, false);
        driver.runUntilIdle();
        // The device reports its position a moment after the map starts following it.
        driver.advance(media::LocationManager::kConfiguredFixDelay);
        return screen;
    }

    testing::UiDriver driver{withMapService()};
    std::shared_ptr<KitTestApp> app;
    std::shared_ptr<SentWithAddress> sent = std::make_shared<SentWithAddress>();
};

TEST_F(LocationAddressTest, TheSentPositionCarriesItsStreetAddress) {
    driver.server()->on("geocoder", [](const testing::RecordedRequest&) {
        const base::Json components = {{"province", "浙江省"}, {"city", "杭州市"}, {"district", "西湖区"},
                                       {"street", "文三路"}, {"street_number", "477号"}};
        return testing::ShopServer::json({{"status", "OK"}, {"result", {{"addressComponent", components}}}});
    });
    auto screen = openSendMode();
    // The lookup goes over HTTP and has no fixed duration in driver time, so the test waits for
    // its effect. Stopping here on failure also keeps the next line from using a request that was
    // not made.
    ASSERT_TRUE(driver.runUntil([&] { return screen->sendButton()->isEnabled(); }));
    // The query has latitude first and four decimals each: 30.27412 becomes 30.2741 and 120.15515
    // becomes 120.1552.
    EXPECT_EQ(driver.server()->lastRequest("geocoder")->query.at("location"), "30.2741,120.1552");
    EXPECT_EQ(screen->addressString(), "浙江省杭州市西湖区文三路477号");
    ASSERT_EQ(screen->mapView()->annotations().size(), 1u);
    EXPECT_EQ(screen->mapView()->annotations()[0]->title, "") << "a plain pin; the address goes with the message";

    ASSERT_TRUE(driver.tap(screen->sendButton()));
    driver.advance(1);
    ASSERT_EQ(sent->sent.size(), 1u);
    // The rounding belongs to the query alone; the delegate gets the position with all five
    // decimals, so exact comparison holds.
    EXPECT_EQ(sent->sent[0].latitude, 30.27412);
    EXPECT_EQ(sent->sent[0].longitude, 120.15515);
    EXPECT_EQ(sent->sent[0].address, "浙江省杭州市西湖区文三路477号");
}

TEST_F(LocationAddressTest, WithoutAServiceThatAnswersThePositionIsNotTaken) {
    // The variable still names the stopped server's address, so the lookup is made and fails. The
    // stop must come before the screen opens.
    driver.server()->stop();
    // The app's lookup, counting its answers so that the test waits for the failure to come back.
    auto answers = std::make_shared<std::atomic<int>>(0);
    // Replaces the handler installed in SetUp but calls the same service. The counter is shared
    // and captured by value, so it lives as long as the handler does.
    media::Geocoder::setReverseGeocodingHandler([answers](const media::Location& at, media::Geocoder::Completion done) {
        KVRGeocodingService::reverseGeocode(at, [answers, done](const std::vector<media::Placemark>& places,
                                                                const std::optional<ui::Error>& error) {
            EXPECT_TRUE(places.empty());
            EXPECT_TRUE(error);
            // The screen gets its answer before the count rises, so a count of 1 means the failure
            // has already been passed on.
            done(places, error);
            ++*answers;
        });
    });
    auto screen = openSendMode();
    // The checks below expect that nothing happened and would also hold before the lookup ended,
    // which is why the answer is awaited first.
    ASSERT_TRUE(driver.runUntil([&] { return *answers == 1; }));
    driver.runUntilIdle();
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    EXPECT_EQ(screen->addressString(), std::nullopt);
    EXPECT_TRUE(screen->mapView()->annotations().empty());
    EXPECT_TRUE(driver.isShowing("正在定位..."));
    EXPECT_TRUE(sent->sent.empty());
}

} // namespace
