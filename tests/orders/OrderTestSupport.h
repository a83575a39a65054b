/*
 * Gives the order tests a launched app, a local shop server and a known starting state. SetUp
 * resets the shared clients before it launches OrderTestApp through the driver, and TearDown
 * resets them again so that nothing leaks into the next test. A test usually scripts the server's
 * replies, pushes a screen onto the app's navigation stack, waits in settled() and then reads
 * views, requests or toasts. The chat helpers work on a process-wide client whose scripted
 * transport records the messages sent.
 */
#pragma once

// The order screens' test app: the real AppDelegate (current user, one-user files) with a four-tab bar whose Mine
// tab holds a plain first screen, the kit and cart storyboards registered, a manual clock and the loopback shop.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/TTPayObject.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/CartStoryboards.h"
#include "app/chat/ChatCard.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KitStoryboards.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/base/TimeZone.h"
#include "platform/net/HttpTask.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace ordertest {

// Builds the window in code and keeps hold of the parts that tests drive. The storyboards are
// registered first, since instantiate() looks screens up by storyboard name.
class OrderTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKitStoryboards();
        registerCartStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        tabs = ui::TabBarController::create();
        std::vector<std::shared_ptr<ui::ViewController>> stacks;
        for (int i = 0; i < 4; ++i) {
            auto first = std::make_shared<TTBaseViewController>();
            auto stack = ui::NavigationController::create(first);
            // Index 3 is the fourth tab, the one selected below, so screens pushed on navigation
            // are on the visible tab.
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

// One order of the "order/list" reply.
inline base::Json orderEntry(std::int64_t id, const std::string& createTime, int status, int commentStatus = 0) {
    // The id runs through the record so that a test can tell orders apart: id 5 gives "KV5",
    // "secret-5" and product 1005. The price is text while the count is a number, and com and nu
    // hold a space and an ampersand, which must be escaped in a URL query.
    return {{"order_id", id},
            {"order_no", "KV" + std::to_string(id)},
            {"access_token", "secret-" + std::to_string(id)},
            {"total_price", "428.50"},
            {"total_count", 2},
            {"status", status},
            {"create_time", createTime},
            {"merchant_name", "Kelvora旗舰店"},
            {"merchant_im_id", "9"},
            {"com", "yun da"},
            {"nu", "SF 1&2"},
            {"items",
             base::Json::array({{{"product_id", 1000 + id},
                                 {"product_name", "钛架眼镜"},
                                 {"thumbnail", "http://127.0.0.1:1/p.png"},
                                 {"glass_lens_name", "1.67超薄"},
                                 {"comment_status", commentStatus}}})}};
}

class OrderScreenTest : public ::testing::Test {
protected:
    // Static because the constructor calls it while driver, a member, is still being built.
    static testing::UiDriver::Options serverOptions() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }

    OrderScreenTest() : driver(serverOptions()) {}

    // The order matters: zone and singletons are put right before launch, so the app never starts
    // on state from an earlier test. A failed ASSERT here ends SetUp, and GoogleTest then skips
    // the test body but still runs TearDown.
    void SetUp() override {
        // Order times show in the phone's time zone: fixed, so the texts are the same on every machine.
        ASSERT_TRUE(base::TimeZone::setDefault("Asia/Shanghai"));
        APIClient::resetForTesting();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        app = std::make_shared<OrderTestApp>();
        // The lambda captures this local shared_ptr by value, so it does not depend on the
        // fixture's this pointer.
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        // server() dereferences this pointer, so it has to be checked before the next line.
        ASSERT_NE(driver.server(), nullptr);
        server().setVerifySignatures(false);
    }
    // Runs while driver and app still exist, because GoogleTest destroys the fixture only
    // afterwards.
    void TearDown() override {
        TTPayObject::sharedPayObject().resetForTesting();
        sdk::im::Client::shared().resetForTesting();
        APIClient::resetForTesting();
        base::TimeZone::resetDefault();
    }

    testing::ShopServer& server() { return *driver.server(); }

    // Sets a new user object at each call; the token follows the id, so id 7 signs in with
    // "token-7". The app must have been launched, which SetUp does.
    void signIn(std::int64_t id) {
        auto user = std::make_shared<KVRUser>();
        user->userID = id;
        user->isLogin = true;
        user->access_token = "token-" + std::to_string(id);
        app->setUser(user);
    }
    // Signs the chat client in, so chat entries open the chat at once.
    void signInChat() {
        // The client is reset first and gets its transport before login, so the login runs against
        // the script. The callback writes to a local variable, hence the wait before returning. A
        // failed ASSERT leaves only this helper, not the calling test.
        auto& client = sdk::im::Client::shared();
        client.resetForTesting();
        client.registerSDKWithAppKey("kelvora#test", "apns_pro");
        client.setTransport(std::make_shared<sdk::im::ScriptedTransport>());
        bool signedIn = false;
        client.login("im_7", "pw", [&signedIn](auto&&, auto&&) { signedIn = true; });
        ASSERT_TRUE(driver.runUntil([&] { return signedIn; }));
    }
    // The card messages sent to the chat service, oldest first: the receiver and the card under "msgtype".
    struct SentChatCard {
        std::string chatter;
        base::Json card;
    };
    static std::vector<SentChatCard> sentChatCards() {
        std::vector<SentChatCard> cards;
        // Without a scripted transport, as when signInChat() was not called, the cast gives null
        // and the list is empty.
        auto transport = std::dynamic_pointer_cast<sdk::im::ScriptedTransport>(sdk::im::Client::shared().transport());
        if (!transport) return cards;
        for (const auto& message : transport->sentMessages()) {
            const base::Json* card = ChatCard::cardOf(message.ext());
            // A message that carries no card still gets an entry, with a null card, so positions
            // match the messages sent.
            cards.push_back({message.to, card ? *card : base::Json()});
        }
        return cards;
    }

    // Pushes without animation and lets pending work run, so the screen can be examined on return;
    // requests may still be open, which settled() waits for.
    void push(const std::shared_ptr<ui::ViewController>& screen) {
        app->navigation->pushViewController(screen, false);
        driver.runUntilIdle();
    }
    template <class T>
    std::shared_ptr<T> instantiate(const std::string& storyboard, const std::string& identifier) {
        // An unknown storyboard and a screen of another class than T both end in null, so callers
        // check the result.
        auto board = ui::Storyboard::named(storyboard);
        return std::dynamic_pointer_cast<T>(board ? board->instantiate(identifier) : nullptr);
    }
    // Waits until no HTTP task is in flight, then runs what the replies left queued. The result
    // tells only whether the requests ended in time, and is taken before that last run.
    bool settled() {
        const bool done = driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; });
        driver.runUntilIdle();
        return done;
    }
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        // Huds without text are left out, so each text listed from a hud is one with words in it;
        // the toasts follow after the huds.
        for (const auto& hud : driver.textHuds()) {
            if (!hud->text().empty()) texts.push_back(hud->text());
        }
        for (const auto& toast : driver.toasts()) texts.push_back(toast->text());
        return texts;
    }
    // Compares the whole text, so part of a message does not match.
    bool toastShown(const std::string& text) const {
        for (const auto& shown : toastTexts()) {
            if (shown == text) return true;
        }
        return false;
    }
    std::shared_ptr<ui::ViewController> presented() const { return app->tabs->presentedViewController(); }

    // Declared before app, so it is destroyed after the fixture has let go of its app pointer.
    testing::UiDriver driver;
    std::shared_ptr<OrderTestApp> app;
};

} // namespace ordertest
