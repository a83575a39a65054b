/*
 * Runs an application through a test driver and checks what reaches its delegate, in which order
 * and in which application state. A recording delegate turns each callback into a short string,
 * and tests compare the list taken since the last check. Answers that arrive asynchronously need
 * the driver to run the loop, and timed ones need it to advance the clock. The last tests cover
 * the main entry point and the registries that build scenes and views by name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Records every delegate call in order.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application& app, const base::Json& options) override {
        // An app launched without options gets a null value, which dumps as "null" and gives the
        // event "launch null".
        events.push_back("launch " + options.dump());
        window_ = ui::Window::create();
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        // Making the window key here is what lets a test compare the application's key window with
        // the delegate's.
        window_->makeKeyAndVisible();
        (void)app;
        return true;
    }
    void willResignActive(ui::Application&) override { events.push_back("resign"); }
    void didEnterBackground(ui::Application&) override { events.push_back("background"); }
    void willEnterForeground(ui::Application&) override { events.push_back("foreground"); }
    void didBecomeActive(ui::Application&) override { events.push_back("active"); }
    void willTerminate(ui::Application&) override { events.push_back("terminate"); }
    bool handleOpenURL(ui::Application&, const std::string& url) override {
        events.push_back("handle " + url);
        return true;
    }
    void didRegisterForRemoteNotifications(ui::Application&, const std::string& token) override {
        // Only the length of the token is recorded, so tests do not depend on its contents.
        events.push_back("token " + std::to_string(token.size()));
    }
    void didFailToRegisterForRemoteNotifications(ui::Application&, const ui::Error& error) override {
        events.push_back("register failed " + error.description);
    }
    void didReceiveRemoteNotification(ui::Application& app, const base::Json& payload) override {
        // The state is read during the callback, which shows whether the push came before or after
        // the app became active.
        events.push_back("push " + payload.dump() + (app.applicationState() == ui::ApplicationState::Active ? " active" : " inactive"));
    }
    void didReceiveLocalNotification(ui::Application&, const ui::LocalNotification& n) override {
        events.push_back("local " + n.alertBody);
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }

    // Returns the events so far and empties the list, so the next comparison sees only what
    // happened in between. Tests also call it just to drop the launch events.
    std::vector<std::string> take() {
        auto copy = events;
        events.clear();
        return copy;
    }

    std::vector<std::string> events;
    std::shared_ptr<ui::Window> window_;
};

using Events = std::vector<std::string>;

// Each test starts with an app that has already launched, so "launch null" and "active" are in the
// list until taken.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The downcast is valid because the factory passed to the driver makes a RecordingDelegate
        // and nothing else.
        delegate = std::static_pointer_cast<RecordingDelegate>(
            driver.launch([] { return std::make_shared<RecordingDelegate>(); }));
    }
    ui::Application& app() { return driver.application(); }

    testing::UiDriver driver;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(ApplicationTest, LaunchAndStateChangesReachTheDelegateInOrder) {
    EXPECT_EQ(delegate->take(), (Events{"launch null", "active"}));
    EXPECT_EQ(app().keyWindow(), delegate->window());
    EXPECT_EQ(app().mainWindow(), delegate->window());

    std::vector<std::string> posted;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        ui::Application::kDidEnterBackgroundNotification, nullptr, [&](const base::Notification& n) { posted.push_back(n.name); });
    app().enterBackground();
    EXPECT_EQ(app().applicationState(), ui::ApplicationState::Background);
    app().enterForeground();
    app().terminate();
    // Going to the background reports two steps and coming back two more. Terminating from the
    // active state adds a single event, with no "resign" before it.
    EXPECT_EQ(delegate->take(), (Events{"resign", "background", "foreground", "active", "terminate"}));
    EXPECT_EQ(posted.size(), 1u);
}

TEST(ApplicationLaunchTest, LaunchOptionsCarryThePushThatStartedTheApp) {
    testing::UiDriver driver;
    auto launched = std::static_pointer_cast<RecordingDelegate>(
        driver.launch([] { return std::make_shared<RecordingDelegate>(); },
                      base::Json{{ui::Application::kLaunchOptionsRemoteNotificationKey, {{"type", 1}}}}));
    // Only the first event is compared, since becoming active may add more after the launch.
    EXPECT_EQ(launched->events.front(), R"(launch {"UIApplicationLaunchOptionsRemoteNotificationKey":{"type":1}})");
}

TEST_F(ApplicationTest, OutgoingURLsGoToTheHandlerOfTheirSchemeAndAreRecorded) {
    std::vector<std::string> partner;
    app().registerURLHandler("weixin", [&](const std::string& url) {
        partner.push_back(url);
        return true;
    });
    struct Case {
        std::string url;
        bool canOpen;
    };
    for (const Case& c : {Case{"weixin://app/pay", true}, Case{"WEIXIN://x", true}, Case{"alipay://pay", false},
                          Case{"no-scheme", false}, Case{"", false}}) {
        EXPECT_EQ(app().canOpenURL(c.url), c.canOpen) << c.url;
        EXPECT_EQ(app().openURL(c.url), c.canOpen) << c.url;
    }
    EXPECT_EQ(partner, (std::vector<std::string>{"weixin://app/pay", "WEIXIN://x"}));
    // All five openURL calls are recorded, refused ones included. The canOpenURL calls made
    // alongside them add nothing.
    EXPECT_EQ(app().openedURLs().size(), 5u);
}

TEST_F(ApplicationTest, IncomingURLsFallBackToTheOneArgumentHandler) {
    delegate->take();
    EXPECT_TRUE(app().handOverURL("kelvora://pay?result=9000", "com.alipay.iphoneclient"));
    // The recording delegate overrides only the handler that takes a URL alone, so the second
    // argument of handOverURL does not appear in the event.
    EXPECT_EQ(delegate->take(), (Events{"handle kelvora://pay?result=9000"}));
}

TEST_F(ApplicationTest, RemoteRegistrationAnswersOnTheNextTurnWithATokenOrTheFailure) {
    delegate->take();
    app().registerForRemoteNotifications();
    EXPECT_TRUE(delegate->events.empty()) << "the answer is asynchronous";
    driver.runUntilIdle();
    EXPECT_TRUE(app().isRegisteredForRemoteNotifications());
    // The first registration has already been answered, so this failure affects only the next one.
    // The "32" in the expected events is the token's length.
    app().setRemoteRegistrationFailure(ui::Error{"push", 3010, "simulator"});
    app().registerForRemoteNotifications();
    driver.runUntilIdle();
    EXPECT_EQ(delegate->take(), (Events{"token 32", "register failed simulator"}));
}

TEST_F(ApplicationTest, PushesArriveInTheCurrentStateAndOpenedOnesWhileInactive) {
    delegate->take();
    app().receiveRemoteNotification({{"type", 0}});
    app().enterBackground();
    // Drops the first push and the move to the background, leaving only what opening the next push
    // causes.
    delegate->take();
    app().openRemoteNotification({{"f", "shop"}});
    // The payload is handed over between "foreground" and "active", which is why it is recorded as
    // inactive.
    EXPECT_EQ(delegate->take(), (Events{"foreground", R"(push {"f":"shop"} inactive)", "active"}));
}

TEST_F(ApplicationTest, LocalNotificationsAreRecordedAndDeliveredWhenTheClockReachesThem) {
    delegate->take();
    ui::LocalNotification soon;
    soon.alertBody = "A:hi";
    soon.fireDate = driver.clock().now() + 60;
    app().scheduleLocalNotification(soon);
    ASSERT_EQ(app().scheduledLocalNotifications().size(), 1u);
    driver.advance(59);
    EXPECT_TRUE(delegate->events.empty());
    // Reaches second 60 exactly: a notification is due when the clock equals its fire date, not
    // only once it is past.
    driver.advance(1);
    EXPECT_EQ(delegate->take(), (Events{"local A:hi"}));
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());

    app().enterBackground();
    delegate->take();
    ui::LocalNotification now;
    now.alertBody = "B:yo";
    app().presentLocalNotificationNow(now);
    driver.runUntilIdle();
    EXPECT_TRUE(delegate->events.empty()) << "a background app only shows it";
    ASSERT_EQ(app().deliveredLocalNotifications().size(), 1u);
    // Opening by index brings the app to the front and hands the notification over before the app
    // is active. It also uses the entry up, so the same index gives false the second time.
    EXPECT_TRUE(app().openDeliveredLocalNotification(0));
    EXPECT_EQ(delegate->take(), (Events{"foreground", "local B:yo", "active"}));
    EXPECT_FALSE(app().openDeliveredLocalNotification(0));

    // The fire date of this notification has been reached by now, so the cancel has to come before
    // the loop gets a turn. The app is active again, so a delivery would show in the events.
    app().scheduleLocalNotification(soon);
    app().cancelAllLocalNotifications();
    driver.advance(120);
    EXPECT_TRUE(delegate->events.empty());
}

TEST(ApplicationMainTest, MainLaunchesAndRunsTheLoopUntilQuit) {
    testing::UiDriver driver;
    struct QuitsAtOnce : ui::ApplicationDelegate {
        bool didFinishLaunching(ui::Application& app, const base::Json&) override {
            // Posting the quit leaves it for the loop to run once main has started it. Without it
            // main would not return.
            base::RunLoop::main().post([&app] { app.quit(); });
            return true;
        }
    };
    std::shared_ptr<ui::ApplicationDelegate> made;
    // The factory also stores the delegate it makes, so the next check can tell that the
    // application holds that same object.
    EXPECT_EQ(ui::Application::main(0, nullptr, [&] { return made = std::make_shared<QuitsAtOnce>(); }), 0);
    EXPECT_EQ(driver.application().delegate(), made);
    EXPECT_EQ(driver.application().applicationState(), ui::ApplicationState::Active);
}

TEST(StoryboardTest, RegisteredScenesAreMadeFreshAndUnknownNamesGiveNothing) {
    testing::UiDriver driver;
    struct Scene : ui::ViewController {
        // The flag shows that instantiating a scene calls awakeFromNib, since nothing else here
        // sets it.
        void awakeFromNib() override { awoken = true; }
        bool awoken = false;
    };
    int made = 0;
    ui::Storyboard::registerFactory("Cart3.0", "Cart3ViewController", [&] {
        ++made;
        return std::make_shared<Scene>();
    });
    ui::Storyboard::registerFactory("Cart3.0", "Other", [] { return nullptr; });
    EXPECT_EQ(ui::Storyboard::named("Home_Dec"), nullptr);
    auto board = ui::Storyboard::named("Cart3.0");
    ASSERT_TRUE(board);
    auto first = std::dynamic_pointer_cast<Scene>(board->instantiate("Cart3ViewController"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->awoken);
    // The first scene is still held, so a different pointer proves that a new object was made.
    EXPECT_NE(board->instantiate("Cart3ViewController"), first);
    EXPECT_EQ(board->instantiate("Missing"), nullptr);
    EXPECT_EQ(board->instantiate("Other"), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<Scene>(board->instantiateInitial())) << "the first scene by default";
    ui::Storyboard::setInitialIdentifier("Cart3.0", "Other");
    EXPECT_EQ(board->instantiateInitial(), nullptr);
    // Three scenes came from the counting factory: two by identifier and one as the default
    // initial scene. "Missing" and "Other" never reach it.
    EXPECT_EQ(made, 3);

    ui::Nib::registerFactory("TTPickerCell", [] { return ui::View::create(); });
    EXPECT_EQ(ui::Nib::load("TTPickerCell").size(), 1u);
    EXPECT_TRUE(ui::Nib::load("Unknown").empty());
    // The registry is static and would carry over into other tests. The factory above also refers
    // to a local counter, so it must not stay registered after this test.
    ui::Storyboard::resetForTesting();
    EXPECT_EQ(ui::Storyboard::named("Cart3.0"), nullptr);
}

} // namespace
