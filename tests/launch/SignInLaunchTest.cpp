// Sign-in on the real start-up: the login gate's screen signs the member in to chat through the hook the chat
// subsystem registers, shows the reward popup the rewards subsystem registers, and WeChat's answer reaches the
// screen through the app's URL hand-over.

#include "tests/launch/LaunchTestSupport.h"

#include <cstdlib>

#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/rewards/KVRGetFlowView.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/ui/TextField.h"

namespace {

class SignInLaunchTest : public launchtest::LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        setenv(KVRWeChatConfig::kOAuthBaseUrlVariable, server().rootUrl().c_str(), 1);
        server().replyJson("user/detail", launchtest::userData(42, "srv-token"));
    }
    void TearDown() override {
        unsetenv(KVRWeChatConfig::kOAuthBaseUrlVariable);
        LaunchTest::TearDown();
    }

    std::shared_ptr<KVRLoginViewController> openLogin() {
        launch();
        EXPECT_TRUE(driver.runUntil([this] { return restore().state() == KVRUserRestore::State::Restored; }));
        KVRLoginMaster::executionWithCurrentVC(driver.visibleViewController(),
                                               [this](bool isLogin) { gateCalls.push_back(isLogin); });
        driver.settle();
        return std::dynamic_pointer_cast<KVRLoginViewController>(driver.visibleViewController());
    }
    std::vector<std::string> imLogins() {
        std::vector<std::string> names;
        for (const auto& entry : sdk::EventLog::shared().entriesFor("im", "login")) {
            names.push_back(entry.args().at("username").get<std::string>());
        }
        return names;
    }
    static base::Json member(std::int64_t id) {
        base::Json data = launchtest::userData(id, "member-" + std::to_string(id));
        data["is_flow"] = 1;
        data["flow_count"] = 300;
        return data;
    }

    std::vector<bool> gateCalls;
};

TEST_F(SignInLaunchTest, MobileSignInShowsTheRewardAndSignsTheMemberInToChat) {
    auto login = openLogin();
    ASSERT_TRUE(login);
    server().replyJson("user/verify_code", member(77));
    ASSERT_TRUE(driver.typeText(login->userName(), "13800138000"));
    ASSERT_TRUE(driver.typeText(login->securityFiled(), "246810"));
    ASSERT_TRUE(driver.tapById("endBtn"));
    ASSERT_TRUE(driver.runUntil([this] { return !driver.findAllOfType<KVRGetFlowView>().empty(); }));
    EXPECT_TRUE(driver.isShowing("恭喜您获得300兆流量"));
    ASSERT_TRUE(driver.runUntil([this] { return !imLogins().empty() && imLogins().back() == "im_77"; }));

    driver.advance(KVRGetFlowView::kShowSeconds);
    EXPECT_EQ(gateCalls, std::vector<bool>{true});
    auto stored = fileUser();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->userID, 77);
    EXPECT_TRUE(stored->isLogin);
}

TEST_F(SignInLaunchTest, WeChatAnswerTravelsThroughTheAppsUrlHandOver) {
    server().onExternal("/sns/oauth2/access_token", [](const testing::RecordedRequest&) {
        return testing::ShopServer::json({{"access_token", "AT"}, {"openid", "OID"}});
    });
    server().onExternal("/sns/userinfo", [](const testing::RecordedRequest&) {
        return testing::ShopServer::json({{"openid", "OID"}, {"nickname", "n"}, {"unionid", "U"}});
    });
    server().replyJson("user/verify_code_weixin", member(78));
    auto login = openLogin();
    ASSERT_TRUE(login);
    ASSERT_TRUE(driver.isShowing("微信登录"));
    ASSERT_TRUE(driver.tapById("sendAuthRequest"));
    ASSERT_TRUE(driver.runUntil([this] { return !gateCalls.empty(); }));
    EXPECT_EQ(gateCalls, std::vector<bool>{true});
    EXPECT_EQ(server().lastRequest("user/verify_code_weixin")->field("weixin_unionid"), "U");
    EXPECT_EQ(app->user()->userID, 78);
    EXPECT_TRUE(driver.findAllOfType<KVRGetFlowView>().empty());
    EXPECT_EQ(sdk::wechat::Partner::shared().answeredUrls().size(), 1u);
}

} // namespace
