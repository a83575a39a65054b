#pragma once

// The cart and checkout tests' app: the real AppDelegate (current user, one-user files) with the account and cart
// scenes registered and a plain first screen in a navigation stack, on a manual clock and the loopback shop server;
// and the app in its paying shape, a tab bar of four stacks with the payment apps answering through the URL hand-over.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/AccountStoryboards.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/account/KVRLoginViewController.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/CartStoryboards.h"
#include "tests/account/LoopbackScreenTest.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTBaseViewController.h"
#include "app/launch/KVRURLHandOver.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace carttest {

class CartTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerAccountStoryboards();
        registerCartStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        root = std::make_shared<TTBaseViewController>();
        navigation = ui::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }

    std::shared_ptr<TTBaseViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
};

// URLs handed back by the payment apps (and WeChat's sign-in) take the app's real road.
class PayHandOverServices : public AppLaunchServices {
public:
    bool openURL(const std::string& url, const std::string& sourceApplication, const base::Json& annotation) override {
        return KVRURLHandOver::openURL(url, sourceApplication, annotation);
    }
};

// The app's shape for paying: a tab bar of four navigation stacks, the account and cart scenes registered.
class PayTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerAccountStoryboards();
        registerCartStoryboards();
        setLaunchServices(std::make_shared<PayHandOverServices>());
        auto window = ui::Window::create(ui::Screen::main().bounds());
        tabs = ui::TabBarController::create();
        std::vector<std::shared_ptr<ui::ViewController>> stacks;
        for (int index = 0; index < 4; ++index) {
            stacks.push_back(ui::NavigationController::create(std::make_shared<TTBaseViewController>()));
        }
        tabs->setViewControllers(stacks);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<ui::NavigationController> stack(std::size_t index) const {
        return std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[index]);
    }
    std::shared_ptr<ui::TabBarController> tabs;
};

// One cart line as the server writes it: every value a text.
inline base::Json cartLine(const std::string& id, const std::string& productId, const std::string& checked,
                           const std::string& count = "1", const std::string& lensId = "0",
                           const std::string& isAmbitus = "1") {
    return {{"cart_item_id", id},          {"product_id", productId},      {"is_ambitus", isAmbitus},
            {"product_name", "镜架" + id}, {"product_price", "128"},       {"special_price", "0"},
            {"product_thumb_url", ""},     {"color_id", "11"},             {"color_name", "玳瑁色"},
            {"size", "M"},                 {"count", count},               {"lens_product_id", lensId},
            {"lens_product_name", "镜片"}, {"p_lens_price", "60"},         {"lens_thumb_url", ""},
            {"optometry_id", "0"},         {"checked", checked},           {"frame_width", "136"},
            {"eye_examine_name", ""},      {"activity_name", ""},          {"activity_id", "0"},
            {"use_special_price", "0"},    {"activity_tag", ""}};
}

inline base::Json cartData(const base::Json& lines, const std::string& totalPrice = "128",
                           const std::string& totalCount = "1", const std::string& deliveryFee = "0") {
    return {{"total_price", totalPrice},
            {"total_count", totalCount},
            {"delivery_fee", deliveryFee},
            {"total_special_price", totalPrice},
            {"cart_items", lines}};
}

class CartScreenTestBase : public LoopbackScreenTest<CartTestApp> {
protected:
    void TearDown() override {
        sdk::wechat::Api::resetForTesting();
        LoopbackScreenTest<CartTestApp>::TearDown();
    }
    // WeChat as a shopper's phone has it: installed, the app registered, nothing shared yet.
    static void installWeChat() {
        sdk::wechat::Partner::shared().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
    }
    void signIn(std::int64_t id = 42) {
        auto user = std::make_shared<KVRUser>();
        user->userID = id;
        user->isLogin = true;
        user->nickName = "林晓";
        user->mobile = "13812345678";
        app->setUser(user);
    }
};

} // namespace carttest
