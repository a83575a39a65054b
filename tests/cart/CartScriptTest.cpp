// The cart worked by a script against the demo shop, the way a shopper goes through it: a product added from a
// line's page, a count changed, every line ticked, and the checkout with the default address, a voucher and a share.
// Every screenshot step is drawn by the renderer into KELVORA_RENDER_OUT (or the test's own home).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CartTestApp.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/account/TTAdressTool.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/Cart3ViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTBaseViewController.h"
#include "app/launch/KelvoraStoryboards.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/ui/TabBarController.h"
#include "platform/net/HttpTask.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/DriverScriptEnvironment.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class CartScriptApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        navigation = ui::NavigationController::create(std::make_shared<Cart3ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<ui::NavigationController> navigation;
};

// The app's shape for paying: the cart on the first of four tabs, payment apps answering through the URL hand-over.
class PayScriptApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        setLaunchServices(std::make_shared<carttest::PayHandOverServices>());
        auto window = ui::Window::create(ui::Screen::main().bounds());
        auto tabs = ui::TabBarController::create();
        std::vector<std::shared_ptr<ui::ViewController>> stacks{
            ui::NavigationController::create(std::make_shared<Cart3ViewController>())};
        for (int index = 1; index < 4; ++index) {
            stacks.push_back(ui::NavigationController::create(std::make_shared<TTBaseViewController>()));
        }
        tabs->setViewControllers(stacks);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
};

class CartScriptTest : public demoshop::DemoShopScriptTest {
protected:
    void runPayScript(const char* script);
};

TEST_F(CartScriptTest, AddCountTickAndCheckOutWithAVoucher) {
    sdk::wechat::Partner::shared().resetForTesting();
    sdk::wechat::Api::resetForTesting();
    sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
    auto app = std::make_shared<CartScriptApp>();
    // Signed in before the cart's first load, as a restart of the member's app is.
    app->setUser(signedInMember());
    driver.launch([app] { return app; });
    // The default address a sign-in would have taken from the demo address book.
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; });

    runScriptFile("tests/cart/scripts/cart-to-checkout.kvs");
    // The cart kept what the script did: three lines, all ticked.
    const auto selects = server->requestsTo("version_three/select_update");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_NE(selects[0].field("cart_items").value_or("").find("\"selected\": \"1\""), std::string::npos);
    EXPECT_EQ(server->requestsTo("version_three/cart_update").size(), 1u);
    EXPECT_EQ(server->requestsTo("version_three/cart_add").size(), 1u);
    EXPECT_EQ(server->requestsTo("version_three/order_share").size(), 1u);
    sdk::wechat::Api::resetForTesting();
}

// From the cart to a created order paid (or not) through the Alipay partner, in the four-tab app.
void CartScriptTest::runPayScript(const char* script) {
    sdk::alipay::Service::defaultService().resetForTesting();
    auto app = std::make_shared<PayScriptApp>();
    app->setUser(signedInMember());
    driver.launch([app] { return app; });
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    driver.runUntilRepliesHandled();
    runScriptFile(std::filesystem::path("tests/cart/scripts") / script);
    EXPECT_EQ(server->requestsTo("order/create").size(), 1u);
    EXPECT_EQ(server->requestsTo("api/payment/pay").size(), 1u);
    sdk::alipay::Service::defaultService().resetForTesting();
}

TEST_F(CartScriptTest, CheckoutToAPaidOrder) { runPayScript("checkout-to-paid.kvs"); }

TEST_F(CartScriptTest, CheckoutToACancelledPayment) {
    runPayScript("checkout-pay-cancelled.kvs");
}

} // namespace
