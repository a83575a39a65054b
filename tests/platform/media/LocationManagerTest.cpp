/*
 * Drives location updates and reverse geocoding by hand and checks what reaches the receiver.
 * Positions, access and errors are fed in through static functions, while start, stop and request
 * act on a single manager. Fixes come on a later turn of the main run loop, so a test has to
 * advance the clock or run the loop before it looks at the recorded results. Geocoding goes
 * through one replaceable handler, whose completion may be called late or from another thread.
 */
#include <thread>

#include "tests/platform/media/MediaTestSupport.h"

namespace {

using media::AuthorizationStatus;
using media::Location;
using media::LocationManager;
namespace LocationErrorCode = media::LocationErrorCode;

// Keeps one list per callback, in order of arrival; the order between different callbacks is not
// recorded.
class RecordingLocationDelegate : public media::LocationManagerDelegate {
public:
    void didUpdateLocations(LocationManager&, const std::vector<Location>& locations) override {
        // A batch is flattened here, so the size of fixes counts locations and not calls.
        for (const auto& location : locations) fixes.push_back(location);
    }
    void didUpdateToLocation(LocationManager&, const Location& newLocation,
                             const std::optional<Location>& oldLocation) override {
        pairs.emplace_back(newLocation, oldLocation);
    }
    void didFailWithError(LocationManager&, const ui::Error& error) override { errors.push_back(error); }
    void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus status) override {
        statuses.push_back(status);
    }

    std::vector<Location> fixes;
    // The second half is empty for a first fix, which has no predecessor.
    std::vector<std::pair<Location, std::optional<Location>>> pairs;
    std::vector<ui::Error> errors;
    std::vector<AuthorizationStatus> statuses;
};

class LocationManagerTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        // The base goes first: it clears the static location state and installs the manual clock
        // before a manager is created.
        MediaTest::SetUp();
        manager_ = LocationManager::create();
        delegate_ = std::make_shared<RecordingLocationDelegate>();
        manager_->setDelegate(delegate_);
    }
    std::shared_ptr<LocationManager> manager_;
    std::shared_ptr<RecordingLocationDelegate> delegate_;
};

TEST_F(LocationManagerTest, TheConfiguredPositionArrivesOneSecondAfterStartWithThatMomentsTime) {
    LocationManager::setConfiguredPosition(Location{39.9074, 116.3742, 65});
    // A coarse wish does not alter the fix: the accuracy checked below is still the configured 65.
    manager_->setDesiredAccuracy(media::LocationAccuracy::ThreeKilometers);
    manager_->startUpdatingLocation();

    // Two half steps pin the delay from both sides: nothing at 0.5 seconds, the fix at 1.0.
    clock_->advance(0.5);
    EXPECT_TRUE(delegate_->fixes.empty());
    clock_->advance(0.5);

    ASSERT_EQ(delegate_->fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate_->fixes[0].latitude, 39.9074);
    EXPECT_DOUBLE_EQ(delegate_->fixes[0].horizontalAccuracy, 65);
    // The position was configured without a time, and the clock has stood still since the second
    // step, so now() is the moment of delivery.
    EXPECT_DOUBLE_EQ(delegate_->fixes[0].timestamp, clock_->now());
    ASSERT_EQ(delegate_->pairs.size(), 1u);
    EXPECT_FALSE(delegate_->pairs[0].second) << "no earlier fix";
    EXPECT_EQ(manager_->location(), delegate_->fixes[0]);
}

TEST_F(LocationManagerTest, StoppingBeforeTheFixCancelsIt) {
    LocationManager::setConfiguredPosition(Location{39.9, 116.3, 65});
    manager_->startUpdatingLocation();
    manager_->stopUpdatingLocation();
    // Five seconds is well past the one-second delay, so a fix still pending would have shown up.
    clock_->advance(5);
    EXPECT_TRUE(delegate_->fixes.empty());
}

TEST_F(LocationManagerTest, SimulatedFixesReachUpdatingManagersThroughTheDistanceFilter) {
    // Never started: the simulated fixes go in through a static function, and this manager must
    // not receive them.
    auto idle = LocationManager::create();
    auto idleDelegate = std::make_shared<RecordingLocationDelegate>();
    idle->setDelegate(idleDelegate);
    manager_->setDistanceFilter(100);
    manager_->startUpdatingLocation();
    // Eleven seconds old, to show that a fix is delivered late or not with its stamp unchanged.
    const double oldStamp = clock_->now() - 11;

    LocationManager::simulateLocation(39.9000, 116.3000, 50, oldStamp);
    EXPECT_TRUE(delegate_->fixes.empty()) << "fixes arrive on a later run-loop turn";
    LocationManager::simulateLocation(39.9001, 116.3000, 50, clock_->now()); // about 11 m away: held back
    // The negative accuracy must come through as it is, neither dropped nor corrected.
    LocationManager::simulateLocation(39.9100, 116.3000, -1, clock_->now()); // about 1.1 km away
    base::RunLoop::main().runUntilIdle();

    ASSERT_EQ(delegate_->fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate_->fixes[0].timestamp, oldStamp) << "time stamps are the device's, unjudged";
    EXPECT_DOUBLE_EQ(delegate_->fixes[1].horizontalAccuracy, -1);
    ASSERT_TRUE(delegate_->pairs[1].second);
    // The old location is the last one delivered, 39.9000, and not the 39.9001 that the filter
    // held back.
    EXPECT_DOUBLE_EQ(delegate_->pairs[1].second->latitude, 39.9000);
    EXPECT_TRUE(idleDelegate->fixes.empty());
}

TEST_F(LocationManagerTest, WithoutAccessAStartReportsDeniedAndNoFixes) {
    LocationManager::setAuthorizationStatus(AuthorizationStatus::Denied);
    LocationManager::setConfiguredPosition(Location{39.9, 116.3, 65});
    manager_->startUpdatingLocation();
    // Both sources are tried, the configured position and a simulated fix; the start must still
    // give a single error and no fix.
    LocationManager::simulateLocation(39.9, 116.3, 65, clock_->now());
    clock_->advance(2);

    ASSERT_EQ(delegate_->errors.size(), 1u);
    EXPECT_EQ(delegate_->errors[0].domain, media::kLocationErrorDomain);
    EXPECT_EQ(delegate_->errors[0].code, LocationErrorCode::Denied);
    EXPECT_TRUE(delegate_->fixes.empty());
}

TEST_F(LocationManagerTest, SimulatedErrorsReachUpdatingManagersAndUpdatesGoOn) {
    manager_->startUpdatingLocation();
    // Sent ahead of the fix, so the fix arriving afterwards shows that an error does not end the
    // updates.
    LocationManager::simulateError(LocationErrorCode::LocationUnknown);
    LocationManager::simulateLocation(39.9, 116.3, 65, clock_->now());
    base::RunLoop::main().runUntilIdle();

    ASSERT_EQ(delegate_->errors.size(), 1u);
    EXPECT_EQ(delegate_->errors[0].code, LocationErrorCode::LocationUnknown);
    EXPECT_EQ(delegate_->fixes.size(), 1u);
}

// One answer to the access request and what must follow from it: a fix or a Denied error.
struct AnswerCase {
    AuthorizationStatus answer;
    bool getsFix;
    bool getsDenied;
};

TEST_F(LocationManagerTest, TheUsersAnswerToTheRequestDecidesWhetherFixesFlow) {
    const AnswerCase cases[] = {
        {AuthorizationStatus::AuthorizedWhenInUse, true, false},
        {AuthorizationStatus::Denied, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // SetUp runs once for the whole test and not for each row, so the static state, the
        // manager and the delegate are renewed here; otherwise the counts would add up across
        // rows.
        LocationManager::resetForTesting();
        LocationManager::setAuthorizationStatus(AuthorizationStatus::NotDetermined);
        manager_ = LocationManager::create();
        delegate_ = std::make_shared<RecordingLocationDelegate>();
        manager_->setDelegate(delegate_);
        LocationManager::setAuthorizationAnswer(c.answer);
        LocationManager::setConfiguredPosition(Location{39.9, 116.3, 65});

        // Started while access is still undetermined: the start is kept until the answer, which
        // then brings the fix or the error.
        manager_->startUpdatingLocation();
        manager_->requestWhenInUseAuthorization();
        manager_->requestWhenInUseAuthorization(); // asked once only
        clock_->advance(3);

        EXPECT_EQ(LocationManager::authorizationStatus(), c.answer);
        // Compared as a whole list, so a second request that reported the status again would fail
        // here.
        EXPECT_EQ(delegate_->statuses, std::vector<AuthorizationStatus>{c.answer});
        EXPECT_EQ(delegate_->fixes.size(), c.getsFix ? 1u : 0u);
        EXPECT_EQ(delegate_->errors.size(), c.getsDenied ? 1u : 0u);
    }
}

TEST_F(LocationManagerTest, RequestLocationGivesOneFixOrTimesOut) {
    manager_->requestLocation();
    LocationManager::simulateLocation(39.9, 116.3, 65, clock_->now());
    // The first fix fulfils the request and ends it, so this second one must go nowhere.
    LocationManager::simulateLocation(39.95, 116.3, 65, clock_->now());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate_->fixes.size(), 1u);
    EXPECT_FALSE(manager_->isUpdating());

    // No position is configured in this test, so nothing answers this request and it runs into the
    // timeout.
    manager_->requestLocation();
    // One second short of the limit there is no error yet; the next second brings it.
    clock_->advance(LocationManager::kRequestLocationTimeout - 1);
    EXPECT_TRUE(delegate_->errors.empty());
    clock_->advance(1);
    ASSERT_EQ(delegate_->errors.size(), 1u);
    EXPECT_EQ(delegate_->errors[0].code, LocationErrorCode::LocationUnknown);
    EXPECT_FALSE(manager_->isUpdating());
}

TEST(LocationTest, DistanceIsTheGreatCircleDistance) {
    const Location beijing{39.9042, 116.4074};
    const Location shanghai{31.2304, 121.4737};
    // The 5 km margin, under half a percent of the distance, leaves room for the earth radius
    // chosen.
    EXPECT_NEAR(beijing.distanceFrom(shanghai), 1'067'000, 5'000);
    EXPECT_DOUBLE_EQ(beijing.distanceFrom(beijing), 0);
}

class GeocoderTest : public mediatest::MediaTest {};

TEST_F(GeocoderTest, TheHooksAnswerFromAnyThreadArrivesOnTheMainLoop) {
    media::Geocoder::setReverseGeocodingHandler([](const Location& location, media::Geocoder::Completion done) {
        // The location and the completion are captured by copy, because the detached thread can
        // outlive this handler's call.
        std::thread([location, done] {
            media::Placemark placemark;
            placemark.location = location;
            placemark.locality = "北京市";
            done({placemark}, std::nullopt);
        }).detach();
    });
    auto geocoder = media::Geocoder::create();
    std::vector<media::Placemark> found;
    bool answered = false;
    geocoder->reverseGeocodeLocation(Location{39.9, 116.3, 65}, [&](const auto& placemarks, const auto& error) {
        EXPECT_TRUE(base::RunLoop::main().isCurrentThread());
        EXPECT_FALSE(error);
        found = placemarks;
        answered = true;
    });
    // Still true even if the thread has already answered, since the answer is taken in only when
    // the main loop runs.
    EXPECT_TRUE(geocoder->isGeocoding());
    // Waits for the answer, with a limit, because the callback writes to this function's local
    // variables.
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return answered; }, 10));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].locality, "北京市");
    EXPECT_FALSE(geocoder->isGeocoding());
}

TEST_F(GeocoderTest, NoHookFindsNothingAndACancelAnswersOnce) {
    auto geocoder = media::Geocoder::create();
    std::vector<int> codes;
    // Records 0 for an answer without an error, so a success would stand out among the codes.
    auto collect = [&](const auto&, const std::optional<ui::Error>& error) { codes.push_back(error ? error->code : 0); };
    geocoder->reverseGeocodeLocation(Location{}, collect);
    base::RunLoop::main().runUntilIdle();

    media::Geocoder::Completion held;
    // Keeps the completion instead of calling it, which leaves the request pending for the busy
    // and cancel cases.
    media::Geocoder::setReverseGeocodingHandler([&](const Location&, media::Geocoder::Completion done) { held = done; });
    geocoder->reverseGeocodeLocation(Location{}, collect);
    geocoder->reverseGeocodeLocation(Location{}, collect); // busy
    geocoder->cancelGeocode();
    held({media::Placemark{}}, std::nullopt); // too late
    base::RunLoop::main().runUntilIdle();

    // The cancelled request is answered before the refused one, though the refusal was asked for
    // first. There is no fourth entry: the late completion adds nothing.
    EXPECT_EQ(codes, (std::vector<int>{media::GeocodeErrorCode::FoundNoResult, media::GeocodeErrorCode::Canceled,
                                       media::GeocodeErrorCode::Network}));
}

} // namespace
