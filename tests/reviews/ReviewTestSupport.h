#pragma once

// The review and after-sales screens' test app: the real AppDelegate (current user) with a four-tab bar whose Mine
// tab holds a plain first screen, the kit, account, cart and review storyboards registered, a manual clock and the
// loopback shop, which checks every request's signature.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/CartStoryboards.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KitStoryboards.h"
#include "app/kit/TTBaseViewController.h"
#include "app/reviews/ReviewsStoryboards.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/MultiPhotoPicker.h"
#include "platform/net/HttpTask.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace reviewtest {

class ReviewTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKitStoryboards();
        registerCartStoryboards();
        registerReviewsStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        tabs = ui::TabBarController::create();
        std::vector<std::shared_ptr<ui::ViewController>> stacks;
        for (int i = 0; i < 4; ++i) {
            auto first = std::make_shared<TTBaseViewController>();
            auto stack = ui::NavigationController::create(first);
            if (i == 3) {
                root = first;
                navigation = stack;
            }
            stacks.push_back(stack);
        }
        tabs->setViewControllers(stacks);
        tabs->setSelectedIndex(3);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }

    std::shared_ptr<ui::TabBarController> tabs;
    std::shared_ptr<TTBaseViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
};

// The form fields a request carried, without the client's common parameters.
inline std::set<std::string> ownFields(const testing::RecordedRequest& request) {
    std::set<std::string> names;
    for (const auto& [name, value] : request.form) {
        if (name != "access_token" && name != "device_id" && name != "platform_name" && name != "secret_kvr") {
            names.insert(name);
        }
    }
    return names;
}

// A picture of one colour, different for every `shade`, so uploads can be told apart.
inline std::shared_ptr<ui::Image> photo(int shade) {
    return ui::Image::solid(ui::Color::fromRGB255(shade * 40 % 256, 90, 200), {40, 30});
}

class ReviewScreenTest : public ::testing::Test {
protected:
    static testing::UiDriver::Options serverOptions() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }

    ReviewScreenTest() : driver(serverOptions()) {}

    void SetUp() override {
        APIClient::resetForTesting();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        media::ImagePicker::resetForTesting();
        media::MultiPhotoPicker::resetForTesting();
        app = std::make_shared<ReviewTestApp>();
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        ASSERT_NE(driver.server(), nullptr);
        auto user = std::make_shared<KVRUser>();
        user->userID = 7;
        user->isLogin = true;
        user->access_token = "token-7";
        app->setUser(user);
    }
    void TearDown() override {
        media::ImagePicker::resetForTesting();
        media::MultiPhotoPicker::resetForTesting();
        sdk::im::Client::shared().resetForTesting();
        APIClient::resetForTesting();
    }

    testing::ShopServer& server() { return *driver.server(); }

    // Signs the chat client in, so chat entries open the chat at once.
    void signInChat() {
        auto& client = sdk::im::Client::shared();
        client.resetForTesting();
        client.registerSDKWithAppKey("kelvora#test", "apns_pro");
        client.setTransport(std::make_shared<sdk::im::ScriptedTransport>());
        bool signedIn = false;
        client.login("im_7", "pw", [&signedIn](auto&&, auto&&) { signedIn = true; });
        ASSERT_TRUE(driver.runUntil([&] { return signedIn; }));
    }

    // Pushes a screen as the user centre does, with the tab bar hidden.
    void push(const std::shared_ptr<ui::ViewController>& screen) {
        screen->setHidesBottomBarWhenPushed(true);
        app->navigation->pushViewController(screen, false);
        driver.runUntilIdle();
    }
    template <class T>
    std::shared_ptr<T> instantiate(const std::string& storyboard, const std::string& identifier) {
        auto board = ui::Storyboard::named(storyboard);
        return std::dynamic_pointer_cast<T>(board ? board->instantiate(identifier) : nullptr);
    }
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(app->navigation->topViewController());
    }
    // The cell of a row, scrolled into sight (tables make cells for the rows they show).
    template <class Cell>
    std::shared_ptr<Cell> shownCell(ui::TableView& table, int row) {
        table.scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::None, false);
        driver.runUntilIdle();
        return std::dynamic_pointer_cast<Cell>(table.cellForRow(ui::IndexPath::forRow(row, 0)));
    }
    // Runs the loop until no request is in flight, then until nothing more is due now.
    bool settled() {
        const bool done = driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; });
        driver.runUntilIdle();
        return done;
    }
    // Lets the upload helper's pauses pass, one request at a time, until nothing is in flight or due.
    bool uploadsSettled(int steps = 12) {
        for (int i = 0; i < steps; ++i) {
            if (!settled()) return false;
            driver.advance(1.0);
        }
        return settled();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& hud : driver.textHuds()) {
            if (!hud->text().empty()) texts.push_back(hud->text());
        }
        for (const auto& toast : driver.toasts()) texts.push_back(toast->text());
        return texts;
    }
    bool shown(const std::string& text) const {
        for (const auto& message : messages()) {
            if (message == text) return true;
        }
        return false;
    }
    // The screen of that kind presented over the app (an alert, a sheet, a picker, the chat), if any.
    template <class T>
    std::shared_ptr<T> presented() const {
        for (auto shown = app->tabs->presentedViewController(); shown; shown = shown->presentedViewController()) {
            if (auto typed = std::dynamic_pointer_cast<T>(shown)) return typed;
        }
        return nullptr;
    }
    // Taps the button of the alert or action sheet on screen and lets it go away.
    bool answerAlert(const std::string& title) {
        const bool tapped = driver.tapAlertButton(title);
        driver.advance(1);
        return tapped;
    }

    testing::UiDriver driver;
    std::shared_ptr<ReviewTestApp> app;
};

} // namespace reviewtest
