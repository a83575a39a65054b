// The chat's location screen pushed on a navigation stack: locating, naming and sending the position in send
// mode, centring in show mode, and the failures.

#include <gtest/gtest.h>

#include "app/chat/LocationViewController.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/base/Locale.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHud.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Stores each call in order for the tests to compare. An address of nullopt is kept apart from an
// empty string, which matters for places without a name.
class SentLocations : public LocationViewDelegate {
public:
    struct Sent {
        double latitude;
        double longitude;
        std::optional<std::string> address;
    };
    void sendLocationLatitude(double latitude, double longitude, const std::optional<std::string>& address) override {
        sent.push_back({latitude, longitude, address});
    }
    std::vector<Sent> sent;
};

// Replaces both outside sources of the screen: positions come from arrive() and place names from a
// handler that answers at once, so no server or real waiting is needed. The order in a test is
// push() first, then arrive(), since a position reaches a screen that is already open.
class LocationScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base::Locale::setCurrent("zh_CN"));
        media::LocationManager::resetForTesting();
        // The geocoder names a place by its latitude band; the "nameless" band has a result without a name.
        media::Geocoder::setReverseGeocodingHandler([this](const media::Location& at, media::Geocoder::Completion done) {
            // Counted before the bands are told apart, so failed lookups count too and a test can
            // prove that no lookup was made.
            ++lookups;
            if (at.latitude > 40) return done({}, ui::Error{media::kLocationErrorDomain, 2, "network"});
            media::Placemark place;
            place.location = at;
            // The checks run from north to south: 40.5 has already failed above, 39.99 gets an
            // empty name, 39.915 gets the Dongcheng address and 39.90 the Xicheng one.
            place.name = at.latitude > 39.95 ? "" : at.latitude > 39.91 ? "北京市东城区王府井大街" : "北京市西城区西长安街";
            done({place}, std::nullopt);
        });
        root = std::make_shared<ui::ViewController>();
        app = KitTestApp::launch(driver, root);
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        media::Geocoder::setReverseGeocodingHandler({});
        media::LocationManager::resetForTesting();
        base::Locale::resetCurrent();
    }

    // Sets the delegate before the screen appears, pushes without animation and runs the loop, so
    // the caller gets a screen that has finished its first work.
    std::shared_ptr<LocationViewController> push(std::shared_ptr<LocationViewController> screen) {
        screen->setDelegate(sent);
        app->navigation()->pushViewController(screen, false);
        driver.runUntilIdle();
        return screen;
    }
    // Stamps the position with the driver's own clock, so its age is measured in test time. The
    // loop delivers it and the advance then lets timed work, such as a fading spinner, finish.
    void arrive(double latitude, double longitude) {
        media::LocationManager::simulateLocation(latitude, longitude, 5, driver.clock().now());
        driver.runUntilIdle();
        driver.advance(1);
    }
    // A screen that has no HUD and one whose HUD is hidden both count as not spinning.
    bool spinning(const LocationViewController& screen) {
        auto hud = UIViewControllerTTLoading::HUD(screen);
        return hud && hud->isShowing();
    }

    testing::UiDriver driver;
    std::shared_ptr<KitTestApp> app;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<SentLocations> sent = std::make_shared<SentLocations>();
    int lookups = 0;
};

TEST_F(LocationScreenTest, SendModeNamesThePositionAndSendsIt) {
    auto screen = push(std::make_shared<LocationViewController>());
    EXPECT_EQ(screen->title(), "位置信息");
    EXPECT_TRUE(driver.isShowing("正在定位..."));
    EXPECT_TRUE(spinning(*screen));
    ASSERT_TRUE(screen->sendButton());
    EXPECT_FALSE(screen->sendButton()->isEnabled()) << "nothing to send before a named position";
    // The title in the button's own colour, white while pressed.
    EXPECT_EQ(screen->sendButton()->titleColor(ui::ControlState::Normal), ui::Color::fromRGB255(32, 134, 158));
    EXPECT_EQ(screen->sendButton()->titleColor(ui::ControlState::Highlighted), ui::Color::white());
    EXPECT_EQ(screen->locationManager()->distanceFilter(), 5);
    EXPECT_EQ(screen->locationManager()->desiredAccuracy(), media::LocationAccuracy::BestForNavigation);

    // A position the geocoder cannot name is not taken.
    arrive(40.5, 116.4);
    // 40.5 lies above the limit of 40, so the handler was asked and answered with an error. The
    // count separates this from a position that was dropped without a lookup.
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    EXPECT_TRUE(spinning(*screen));
    EXPECT_TRUE(screen->mapView()->annotations().empty());

    arrive(39.90, 116.38);
    EXPECT_FALSE(spinning(*screen));
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    EXPECT_EQ(screen->addressString(), "北京市西城区西长安街");
    ASSERT_EQ(screen->mapView()->annotations().size(), 1u);
    EXPECT_EQ(screen->mapView()->region().center, (media::Coordinate{39.90, 116.38}));
    // Latitude has only a lower bound because the span of 0.01 is fitted to the width; a map
    // taller than it is wide shows more than 0.01 from north to south.
    EXPECT_GE(screen->mapView()->region().latitudeDelta, 0.01);
    EXPECT_NEAR(screen->mapView()->region().longitudeDelta, 0.01, 1e-12) << "a tall map keeps the width's span";
    EXPECT_EQ(screen->mapView()->annotations()[0]->title, "") << "a plain pin";

    // A later position moves the one pin and renames it.
    arrive(39.915, 116.41);
    // Still one pin after two accepted positions: the second took the place of the first instead
    // of being added to it.
    ASSERT_EQ(screen->mapView()->annotations().size(), 1u);
    EXPECT_EQ(screen->mapView()->annotations()[0]->coordinate, (media::Coordinate{39.915, 116.41}));
    EXPECT_EQ(screen->addressString(), "北京市东城区王府井大街");

    // The values sent are those of the latest accepted position. The advance after the tap gives
    // the pop time to finish before the stack is counted.
    ASSERT_TRUE(driver.tap(screen->sendButton()));
    driver.advance(1);
    ASSERT_EQ(sent->sent.size(), 1u);
    EXPECT_EQ(sent->sent[0].latitude, 39.915);
    EXPECT_EQ(sent->sent[0].longitude, 116.41);
    EXPECT_EQ(sent->sent[0].address, "北京市东城区王府井大街");
    EXPECT_EQ(driver.navigationStack().size(), 1u) << "sending goes back";
}

TEST_F(LocationScreenTest, APlaceWithoutANameIsSentWithoutAddress) {
    auto screen = push(std::make_shared<LocationViewController>());
    // 39.99 is above 39.95 but not above 40, so the lookup succeeds with an empty name. That is
    // enough to enable the button, unlike a failed lookup.
    arrive(39.99, 116.30);
    ASSERT_TRUE(screen->sendButton()->isEnabled());
    // Called directly instead of through a tap, so the delegate must have been called by the time
    // this returns. The empty name arrives there as nullopt, not as "".
    screen->sendLocation();
    ASSERT_EQ(sent->sent.size(), 1u);
    EXPECT_EQ(sent->sent[0].address, std::nullopt);
}

TEST_F(LocationScreenTest, ShowModeCentresWithoutLocatingOrSending) {
    // A screen made with a location is in show mode: it centres on that point and pins it at once,
    // without a manager, a send button or the locating text.
    auto screen = push(LocationViewController::initWithLocation({31.2304, 121.4737}));
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(screen->locationManager());
    EXPECT_FALSE(screen->mapView()->showsUserLocation());
    EXPECT_FALSE(driver.isShowing("正在定位..."));
    ASSERT_EQ(screen->mapView()->annotations().size(), 1u);
    EXPECT_EQ(screen->mapView()->region().center, (media::Coordinate{31.2304, 121.4737}));
    // A position from the device must pass this screen by; a count of 0 shows that it did not even
    // start a lookup.
    arrive(39.90, 116.38);
    EXPECT_EQ(lookups, 0);

    // The back arrow pops.
    ASSERT_TRUE(driver.tap(driver.findById("backButton")));
    driver.advance(1);
    EXPECT_EQ(driver.navigationStack().size(), 1u);
}

TEST_F(LocationScreenTest, FailuresHideTheSpinnerAndOnlyAnUnknownPositionAsks) {
    struct Case {
        int code;
        bool alert;
    };
    // A network error just stops the spinner, while an unknown location also raises an alert with
    // the error's text. The pair shows that the code decides this, as both errors carry the same
    // text.
    for (const Case& c : {Case{media::LocationErrorCode::Network, false}, Case{media::LocationErrorCode::LocationUnknown, true}}) {
        SCOPED_TRACE(c.code);
        auto screen = push(std::make_shared<LocationViewController>());
        // The number of alerts is taken before the error, and the check looks at the growth, so
        // alerts from earlier rounds do not matter.
        const std::size_t alerts = driver.alerts().size();
        media::LocationManager::simulateError(c.code, "请到开阔处再试");
        driver.runUntilIdle();
        driver.advance(1);
        EXPECT_FALSE(spinning(*screen));
        EXPECT_EQ(driver.alerts().size(), alerts + (c.alert ? 1 : 0));
        if (c.alert) {
            EXPECT_TRUE(driver.isShowing("请到开阔处再试"));
            // The alert is answered before the screen is popped, so the next part does not start
            // beneath it.
            EXPECT_TRUE(driver.tapAlertButton("确定"));
        }
        app->navigation()->popViewController(false);
        driver.runUntilIdle();
    }

    // Location services off: no manager of the screen's own; the map reports the refusal, which hides the spinner
    // without a question.
    media::LocationManager::setLocationServicesEnabled(false);
    // Counted again, because the round with the unknown location has raised an alert in the
    // meantime.
    const std::size_t alerts = driver.alerts().size();
    auto screen = push(std::make_shared<LocationViewController>());
    EXPECT_FALSE(screen->locationManager());
    driver.advance(1);
    EXPECT_FALSE(spinning(*screen));
    EXPECT_EQ(driver.alerts().size(), alerts);
}

TEST_F(LocationScreenTest, ADelegateThatTakesNothingOnlyGoesBack) {
    auto screen = std::make_shared<LocationViewController>();
    // The base delegate can be created as it is, so its send method has a body and a delegate need
    // not override it. The screen goes back after sending whether or not anyone took the position.
    auto silent = std::make_shared<LocationViewDelegate>();
    app->navigation()->pushViewController(screen, false);
    // Set after the push here, unlike in push(), so the screen also has to work with a delegate
    // that comes late.
    screen->setDelegate(silent);
    driver.runUntilIdle();
    arrive(39.90, 116.38);
    screen->sendLocation();
    driver.advance(1);
    EXPECT_EQ(driver.navigationStack().size(), 1u);
}

} // namespace
