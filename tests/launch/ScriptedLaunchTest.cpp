// Scripts working the real start-up in-process: pushes, URLs handed over and partner answers from a script reach
// the app delegate and the vendor libraries exactly as the system's and the partner apps' own paths do.

#include <sstream>

#include "app/cart/MyOrderController.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/alipay/Partner.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/DriverScriptEnvironment.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/launch/LaunchTestSupport.h"

namespace {

using launchtest::userData;
using testing::ScriptRunner;

class ScriptedLaunchTest : public launchtest::LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        sdk::alipay::Partner::shared().resetForTesting();
        sdk::wechat::Partner::shared().resetForTesting();
        server().replyJson(KVRUserRestore::kDetailPath, userData(42, "anon-token"));
        launch();
        ASSERT_TRUE(driver.runUntil([] { return sdk::im::Client::shared().isLoggedIn(); }));
        // The launch page goes once the clock moves on.
        driver.advance(10);
    }

    ScriptRunner::State run(const std::string& text) {
        auto parsed = testing::ScriptParser::parse(text, "launch.kvs");
        EXPECT_TRUE(parsed.script) << parsed.error;
        if (!parsed.script) return ScriptRunner::State::Failed;
        ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
        for (int turn = 0; turn < 2000; ++turn) {
            if (runner.poll() != ScriptRunner::State::Running) break;
            driver.runUntil([] { return !KVRAppServices::hasPendingWork(); }, 0.05);
            driver.advance(0.05);
        }
        EXPECT_EQ(runner.state(), ScriptRunner::State::Passed) << runner.failureReport();
        return runner.state();
    }

    std::shared_ptr<MyOrderController> openOrders() {
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(app->window()->rootViewController());
        auto stack = tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
        return stack ? std::dynamic_pointer_cast<MyOrderController>(stack->topViewController()) : nullptr;
    }

    testing::DriverScriptEnvironment environment{driver, [] { return KVRAppServices::hasPendingWork(); }};
    std::ostringstream out;
};

TEST_F(ScriptedLaunchTest, AnOrderNoticePushedByAScriptAsksAndOpensTheOrder) {
    run(R"(
push {"type":1,"object_id":88,"aps":{"alert":"您的订单已发货"}}
wait 您的订单已发货
alert 查看
)");
    auto orders = openOrders();
    ASSERT_TRUE(orders) << driver.dumpViewTree();
    EXPECT_EQ(orders->orderID(), 88);
    EXPECT_TRUE(driver.alerts().empty());
}

TEST_F(ScriptedLaunchTest, HandedOverUrlsReachTheVendorLibrariesAsTheSystemsHandOverDoes) {
    const std::string alipayResult = sdk::alipay::Partner::resultUrl(
        "kelvora", {{"resultStatus", "9000"}, {"memo", ""}, {"result", "out_trade_no=\"K1\"&success=\"true\""}});
    const std::string weChatPay = std::string(KVRAppServices::kWeChatAppId) + "://pay/?returnKey=&ret=-2";
    auto libraryCalls = [] {
        std::vector<base::Json> calls;
        for (const auto& entry : sdk::EventLog::shared().entries()) {
            if (entry.service == "alipay" || entry.service == "wechat") {
                calls.push_back({{"service", entry.service}, {"operation", entry.operation}, {"args", entry.args()}});
            }
        }
        return calls;
    };

    sdk::EventLog::shared().clear();
    run("open-url " + alipayResult + " com.alipay.iphoneclient\nopen-url " + weChatPay + " com.tencent.xin\n" +
        "open-url kelvora://elsewhere com.example.other\n");
    const auto scripted = libraryCalls();

    sdk::EventLog::shared().clear();
    driver.application().handOverURL(alipayResult, sdk::alipay::Partner::kSourceApplication);
    driver.application().handOverURL(weChatPay, sdk::wechat::Partner::kSourceApplication);
    driver.application().handOverURL("kelvora://elsewhere", "com.example.other");
    driver.runUntilIdle();
    EXPECT_EQ(scripted, libraryCalls());
    ASSERT_EQ(scripted.size(), 2u) << "the third URL is nobody's";
    EXPECT_EQ(scripted[0]["operation"], "processOrderWithPaymentResult");
    EXPECT_EQ(scripted[0]["args"]["handled"], true);
    EXPECT_EQ(scripted[1]["operation"], "handleOpenURL");
}

TEST_F(ScriptedLaunchTest, APartnerAnswerSetByAScriptIsHowTheNextPaymentEnds) {
    run("partner alipay cancelled\n");
    std::vector<base::Json> results;
    sdk::alipay::Service::defaultService().payOrder("out_trade_no=\"K7\"&total_fee=\"1.00\"", "kelvora",
                                                    [&results](const base::Json& result) { results.push_back(result); });
    ASSERT_TRUE(driver.runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0]["resultStatus"], "6001");

    run("partner alipay not-installed\n");
    EXPECT_FALSE(sdk::alipay::Partner::shared().isInstalled());
    run("partner wechat denied\n");
    EXPECT_EQ(sdk::wechat::Partner::shared().nextAnswer(), sdk::wechat::Partner::Answer::Denied);
}

} // namespace
