// The cart worked by a script against the demo shop, the way a shopper goes through it: a product added from a
// line's page, a count changed, every line ticked, and the checkout with the default address, a voucher and a share.
// Every screenshot step is drawn by the renderer into KELVORA_RENDER_OUT (or the test's own home).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/account/KVRWeChatConfig.h"
#include "app/account/TTAdressTool.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/Cart3ViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTBaseViewController.h"
#include "app/launch/KVRURLHandOver.h"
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
#include "tests/tools/DemoShopFixture.h"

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
class PayHandOverServices : public AppLaunchServices {
public:
    bool openURL(const std::string& url, const std::string& sourceApplication, const base::Json& annotation) override {
        return KVRURLHandOver::openURL(url, sourceApplication, annotation);
    }
};

class PayScriptApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        setLaunchServices(std::make_shared<PayHandOverServices>());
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

class CartRenderingEnvironment : public testing::DriverScriptEnvironment {
public:
    CartRenderingEnvironment(testing::UiDriver& driver, std::filesystem::path folder)
        : DriverScriptEnvironment(driver, [] { return net::HttpTask::inFlightCount() > 0; }),
          folder_(std::move(folder)), driver_(driver) {}
    bool writeScreenshot(const std::filesystem::path& path) override {
        DriverScriptEnvironment::writeScreenshot(path);
        screenshots.push_back(path);
        auto window = driver_.keyWindow();
        if (!window) return false;
        std::filesystem::create_directories(folder_);
        return render::writePng(render::renderToBitmap(*window), folder_ / path.filename());
    }
    std::vector<std::filesystem::path> screenshots;

private:
    std::filesystem::path folder_;
    testing::UiDriver& driver_;
};

class CartScriptTest : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        setenv("KELVORA_API_BASE_URL", server->baseUrl().c_str(), 1);
        APIClient::resetForTesting();
    }
    void TearDown() override {
        APIClient::resetForTesting();
        unsetenv("KELVORA_API_BASE_URL");
        DemoShopFixture::TearDown();
    }

    std::filesystem::path outputFolder() const {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return out ? std::filesystem::path(out) : driver.home().path() / "shots";
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {375, 667};
        return options;
    }()};
};

TEST_F(CartScriptTest, AddCountTickAndCheckOutWithAVoucher) {
    sdk::wechat::Partner::shared().resetForTesting();
    sdk::wechat::Api::resetForTesting();
    sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
    auto app = std::make_shared<CartScriptApp>();
    driver.launch([app] { return app; });
    auto user = std::make_shared<KVRUser>();
    user->userID = 1;
    user->access_token = "demo-guest-token";
    user->isLogin = true;
    app->setUser(user);
    // The default address a sign-in would have taken from the demo address book.
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; });

    const auto file = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "cart" / "scripts" / "cart-to-checkout.kvs";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = testing::ScriptParser::parse(text.str(), "cart-to-checkout.kvs");
    ASSERT_TRUE(parsed.script) << parsed.error;
    CartRenderingEnvironment environment(driver, outputFolder());
    std::ostringstream out;
    testing::ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
    for (int turn = 0; turn < 4000; ++turn) {
        if (runner.poll() != testing::ScriptRunner::State::Running) break;
        driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; }, 0.05);
        driver.advance(0.05);
    }
    EXPECT_EQ(runner.state(), testing::ScriptRunner::State::Passed) << runner.failureReport() << out.str();
    for (const auto& shot : environment.screenshots) {
        EXPECT_TRUE(std::filesystem::is_regular_file(outputFolder() / shot.filename())) << shot;
    }
    // The cart kept what the script did: three lines, all ticked.
    const auto selects = server->requestsTo("version_three/select_update");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_NE(selects[0].field("cart_items").value_or("").find("\"selected\": \"1\""), std::string::npos);
    EXPECT_EQ(server->requestsTo("version_three/cart_update").size(), 1u);
    EXPECT_EQ(server->requestsTo("version_three/cart_add").size(), 1u);
    EXPECT_EQ(server->requestsTo("version_three/order_share").size(), 1u);
    sdk::wechat::Api::resetForTesting();
}

void runPayScript(testing::UiDriver& driver, testing::ShopServer& shop, const std::filesystem::path& shots,
                  const char* script) {
    sdk::alipay::Service::defaultService().resetForTesting();
    auto app = std::make_shared<PayScriptApp>();
    driver.launch([app] { return app; });
    auto user = std::make_shared<KVRUser>();
    user->userID = 1;
    user->access_token = "demo-guest-token";
    user->isLogin = true;
    app->setUser(user);
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; });

    const auto file = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "cart" / "scripts" / script;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = testing::ScriptParser::parse(text.str(), script);
    ASSERT_TRUE(parsed.script) << parsed.error;
    CartRenderingEnvironment environment(driver, shots);
    std::ostringstream out;
    testing::ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
    for (int turn = 0; turn < 4000; ++turn) {
        if (runner.poll() != testing::ScriptRunner::State::Running) break;
        driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; }, 0.05);
        driver.advance(0.05);
    }
    EXPECT_EQ(runner.state(), testing::ScriptRunner::State::Passed) << runner.failureReport() << out.str();
    EXPECT_EQ(shop.requestsTo("order/create").size(), 1u);
    EXPECT_EQ(shop.requestsTo("api/payment/pay").size(), 1u);
    sdk::alipay::Service::defaultService().resetForTesting();
}

TEST_F(CartScriptTest, CheckoutToAPaidOrder) { runPayScript(driver, *server, outputFolder(), "checkout-to-paid.kvs"); }

TEST_F(CartScriptTest, CheckoutToACancelledPayment) {
    runPayScript(driver, *server, outputFolder(), "checkout-pay-cancelled.kvs");
}

} // namespace
