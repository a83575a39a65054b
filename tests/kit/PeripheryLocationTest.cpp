/*
 * Checks how a shared location service turns position fixes, errors and time-outs into
 * notifications, and how it looks up a city name over HTTP. Simulated fixes and errors enter
 * through the location manager, while a local shop server plays the geocoder. The service answers
 * with an updated notification, whose text is set only on failure, and a finished one carrying the
 * city or nothing. The finished one arrives on a background queue, so its records sit behind a
 * mutex and tests wait for a count of them. Service, manager and environment outlive a single
 * test, so they are reset around each one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/kit/TTLocationService.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/PresentedAlert.h"
#include "tests/kit/KitTestApp.h"

namespace {

using Service = TTLocationService;

// What one notification carried: its text object, if any.
using Posted = std::optional<std::string>;

// The server must be requested before the driver is constructed, and the driver is a fixture
// member, built before `SetUp` runs.
testing::UiDriver::Options withServer() {
    testing::UiDriver::Options options;
    options.startShopServer = true;
    return options;
}

// The shape of a successful answer. The province sits beside the city, so a reader that picks the
// wrong field shows up.
base::Json cityReply(const std::string& city) {
    return {{"status", "OK"}, {"result", {{"addressComponent", {{"city", city}, {"province", "浙江省"}}}}}};
}

class PeripheryLocationTest : public ::testing::Test {
protected:
    // Resets come first so nothing from an earlier test reaches this one. The server's address is
    // known only once the driver runs, and it must be in the environment before any lookup starts.
    void SetUp() override {
        media::LocationManager::resetForTesting();
        service->resetForTesting();
        KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
        // Fatal, because the next line dereferences the server.
        ASSERT_NE(driver.server(), nullptr);
        setenv(Service::kGeocoderBaseUrlVariable, driver.server()->baseUrl().c_str(), 1);
        // The default answer; a test that needs another calls `reply` again before its lookup.
        reply(testing::ShopServer::json(cityReply("杭州市")));
        auto& centre = base::NotificationCenter::defaultCenter();
        // `updated` is written without a lock, so this notification has to arrive on the thread
        // that runs the test.
        updatedToken = centre.addObserver(Service::kUpdatedNotification, nullptr, [this](const base::Notification& n) {
            updated.push_back(textOf(n));
        });
        // The finished notification comes on the background queue that ran the request.
        finishedToken = centre.addObserver(Service::kReverseGeocodeFinishedNotification, nullptr,
                                           [this](const base::Notification& n) {
                                               // Taken on the posting thread and or-ed into the
                                               // flag, so a single arrival on the main loop is
                                               // remembered until `TearDown`.
                                               const bool onMain = base::RunLoop::main().isCurrentThread();
                                               std::lock_guard lock(finishedMutex);
                                               finishedOnMain = finishedOnMain || onMain;
                                               finished_.push_back(textOf(n));
                                           });
    }
    // Order matters. The wait for background work comes before the lock, because the finished
    // observer needs the same mutex and would otherwise block the wait. The address variable goes
    // last, when no lookup can still need it.
    void TearDown() override {
        service->resetForTesting();
        base::dispatch::waitForBackgroundIdle();
        std::lock_guard lock(finishedMutex);
        EXPECT_FALSE(finishedOnMain) << "the city is announced on the background queue, not the main loop";
        media::LocationManager::resetForTesting();
        unsetenv(Service::kGeocoderBaseUrlVariable);
    }
    // Returns nothing when the notification has no text, so a success without text differs from a
    // failure with an empty one. The text travels under `kObjectKey`, and the notification's own
    // object must stay null.
    static Posted textOf(const base::Notification& n) {
        EXPECT_EQ(n.object, nullptr);
        const auto* text = n.get<std::string>(Service::kObjectKey);
        return text ? Posted(*text) : std::nullopt;
    }
    void reply(testing::ShopServer::Reply answer) {
        // The answer is captured by value because the handler runs after `reply` has returned.
        driver.server()->on("geocoder", [answer](const testing::RecordedRequest&) { return answer; });
    }
    // `count` is the total since the last `clearFinished`, not the number of new arrivals. Each
    // poll takes the lock and releases it again, so the background observer can append in between.
    bool waitForGeocoding(std::size_t count) {
        return driver.runUntil([&] { return finished().size() >= count; });
    }
    // Hands out a copy, so callers can compare it while the background queue goes on writing.
    std::vector<Posted> finished() {
        std::lock_guard lock(finishedMutex);
        return finished_;
    }
    void clearFinished() {
        std::lock_guard lock(finishedMutex);
        finished_.clear();
    }
    // Uses the shared clock rather than the system time, so a fix stamped with it ages as the
    // driver advances.
    double now() const { return base::Clock::current().now(); }

    testing::UiDriver driver{withServer()};
    std::shared_ptr<Service> service = Service::sharedService();
    std::vector<Posted> updated;
    std::mutex finishedMutex;
    std::vector<Posted> finished_; // guarded by finishedMutex
    bool finishedOnMain = false;   // guarded by finishedMutex
    // Declared last and so destroyed first, ahead of the lists and the mutex their callbacks use.
    base::ObserverToken updatedToken, finishedToken;
};

TEST(PeripheryLocationRules, FixesAreAcceptedOnlyWhenValidFreshAndCoarseEnough) {
    struct Case {
        const char* name;
        double accuracy;
        double age;
        bool accepted;
    };
    // Both limits are inclusive: 3000 m and 10 s pass, 3001 m and 11 s do not.
    const Case cases[] = {
        {"fresh and 65 m", 65, 0, true},
        {"exactly 3 km", 3000, 0, true},
        {"10 s old", 65, 10, true},
        {"negative accuracy", -1, 0, false},
        {"11 s old", 65, 11, false},
        {"coarser than 3 km", 3001, 0, false},
    };
    const double now = 1'765'500'000.0;
    for (const auto& c : cases) {
        // The last field is the fix's time, so an age of 11 places it 11 s before `now`.
        media::Location fix{30.27, 120.15, c.accuracy, 0, -1, now - c.age};
        // The service returns a reason for refusing a fix; an empty optional means it is accepted.
        EXPECT_EQ(!Service::rejectionReason(fix, now, media::LocationAccuracy::ThreeKilometers).has_value(), c.accepted)
            << c.name;
    }
}

// A city counts only with status "OK" and as a string in the right place. A list for the result, a
// null city, HTML or an empty body must give nothing, not an exception.
TEST(PeripheryLocationRules, CityIsReadOnlyFromAnOkReply) {
    const std::pair<std::string, Posted> cases[] = {
        {cityReply("杭州市").dump(), "杭州市"},
        {R"({"status":"ZERO_RESULTS","result":{"addressComponent":{"city":"杭州市"}}})", std::nullopt},
        {R"({"status":"OK","result":{"addressComponent":{}}})", std::nullopt},
        {R"({"status":"OK","result":[]})", std::nullopt},
        {R"({"status":"OK","result":{"addressComponent":{"city":null}}})", std::nullopt},
        {"<html>busy</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [body, city] : cases) EXPECT_EQ(Service::cityFromReply(body), city) << body;
}

TEST_F(PeripheryLocationTest, AGoodFixIsStoredAnnouncedAndLookedUp) {
    service->startUpdatingLocation();
    media::LocationManager::simulateLocation(30.27412, 120.15515, 65, now());
    driver.runUntilIdle();
    // One entry without text: that is how success is announced, while failures carry a message.
    EXPECT_EQ(updated, std::vector<Posted>{std::nullopt});
    ASSERT_TRUE(waitForGeocoding(1));
    EXPECT_EQ(finished(), std::vector<Posted>{"杭州市"});

    auto request = driver.server()->lastRequest("geocoder");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    // Latitude comes first and both are rounded to four decimals: 30.27412 becomes 30.2741 and
    // 120.15515 becomes 120.1552.
    EXPECT_EQ(request->query.at("location"), "30.2741,120.1552");
    EXPECT_EQ(request->query.at("output"), "json");
    EXPECT_EQ(request->query.at("key"), KELVORA_GEOCODER_KEY_VALUE);

    // The time-out was cancelled; the next launch starts from the stored coordinate.
    driver.advance(11);
    EXPECT_EQ(updated.size(), 1u);
    service->resetForTesting();
    // The stored pair keeps all five decimals; only the request is rounded.
    EXPECT_DOUBLE_EQ(service->location().latitude, 30.27412);
    EXPECT_DOUBLE_EQ(service->location().longitude, 120.15515);
}

TEST_F(PeripheryLocationTest, StaleFixesTimeOutAndTheDefaultPlaceIsLookedUp) {
    reply(testing::ShopServer::json({{"status", "INVALID_KEY"}}));
    service->startUpdatingLocation();
    media::LocationManager::simulateLocation(30.27, 120.15, 65, now() - 11);
    driver.advance(9.9);
    EXPECT_TRUE(updated.empty());
    driver.advance(0.1);
    EXPECT_EQ(updated, std::vector<Posted>{"定位超时"});
    ASSERT_TRUE(waitForGeocoding(1));
    // A refused lookup still posts its finished notification, only without a city.
    EXPECT_EQ(finished(), std::vector<Posted>{std::nullopt});
    EXPECT_EQ(driver.server()->lastRequest("geocoder")->query.at("location"), "39.9074,116.3742");
}

TEST_F(PeripheryLocationTest, AccessDeniedBeforeStartOnlyAnnouncesIt) {
    media::LocationManager::setAuthorizationStatus(media::AuthorizationStatus::Denied);
    service->startUpdatingLocation();
    // Goes past the 10 s time-out, then drains the background queue and the main loop, so that a
    // late message or lookup would have appeared before the checks for absence.
    driver.advance(11);
    base::dispatch::waitForBackgroundIdle();
    driver.runUntilIdle();
    EXPECT_EQ(updated, std::vector<Posted>{"未打开定位服务"});
    EXPECT_TRUE(finished().empty());
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_EQ(driver.server()->requestCount(), 0u);
}

TEST_F(PeripheryLocationTest, FailuresWhileUpdating) {
    struct Case {
        int code;
        // An empty list means the error leaves the update running, with nothing announced.
        std::vector<Posted> updated;
        bool alert;
    };
    const Case cases[] = {
        {media::LocationErrorCode::LocationUnknown, {}, false},
        {media::LocationErrorCode::Denied, {"定位失败"}, true},
        {media::LocationErrorCode::Network, {"定位失败"}, false},
    };
    // A stored coordinate that is not a pair of numbers counts as none.
    base::UserDefaults::standard().setObject(base::Json{{"latitude", "north"}, {"longitude", 120}},
                                             Service::kCoordinateDefaultsKey);
    for (const auto& c : cases) {
        // Both lists start empty for each row, so waiting for one lookup cannot be met by the row
        // before.
        updated.clear();
        clearFinished();
        // A fresh launch keeps the alert of the denied row out of the count for the network row,
        // which expects none.
        driver.application().resetForTesting();
        KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
        service->resetForTesting();
        service->startUpdatingLocation();
        media::LocationManager::simulateError(c.code);
        driver.runUntilIdle();
        EXPECT_EQ(updated, c.updated) << c.code;
        EXPECT_EQ(driver.alerts().size(), c.alert ? 1u : 0u) << c.code;
        if (c.alert) {
            EXPECT_EQ(driver.alerts().front()->alertTitle(), "未开启定位服务");
        }
        // No failure was announced, so there is no lookup to wait for.
        if (c.updated.empty()) continue;
        // The stored latitude is the text "north", so the service falls back to its default place.
        EXPECT_DOUBLE_EQ(service->location().latitude, Service::kDefaultLatitude) << c.code;
        ASSERT_TRUE(waitForGeocoding(1));
        EXPECT_EQ(finished(), std::vector<Posted>{"杭州市"});
    }
    // The unknown-location error left updates running until the time-out.
    service->resetForTesting();
}

TEST_F(PeripheryLocationTest, GeocoderTransportFailuresGiveNoCity) {
    testing::ShopServer::Reply dropped;
    dropped.closeConnection = true;
    // The second answer holds a valid city but comes with status 500, so the HTTP status must
    // count as well as the body.
    const testing::ShopServer::Reply replies[] = {
        dropped,
        testing::ShopServer::json(cityReply("杭州市"), 500),
        testing::ShopServer::raw("not json", "text/plain"),
    };
    // The finished list is not cleared here, so the awaited total grows by one with each lookup.
    std::size_t expected = 0;
    for (const auto& answer : replies) {
        reply(answer);
        service->reverseGeocode();
        ASSERT_TRUE(waitForGeocoding(++expected));
        EXPECT_EQ(finished().back(), std::nullopt);
    }
    // With the server stopped the request cannot connect, and the finished notification still has
    // to come, or callers would wait forever.
    driver.server()->stop();
    service->reverseGeocode();
    ASSERT_TRUE(waitForGeocoding(++expected));
    EXPECT_EQ(finished().back(), std::nullopt);
    // Lookups called directly never post the updated notification.
    EXPECT_TRUE(updated.empty());
}

} // namespace
