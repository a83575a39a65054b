// Sign in with WeChat end to end: the WeChat stand-in answers the authorisation through the app's URL, the login
// screen asks the loopback OAuth service for the token and the profile, and signs in to the shop with it.

#include "tests/account/AccountTestApp.h"

#include "app/account/KVRLoginViewController.h"
#include "app/api/ApiLog.h"
#include "app/rewards/KVRGetFlowView.h"
#include "platform/sdk/EventLog.h"
#include "platform/ui/Button.h"

#include <fstream>
#include <iterator>

namespace accounttest {
namespace {

// Used both to register the replies and to count the requests, so the two cannot drift apart.
constexpr const char* kTokenPath = "/sns/oauth2/access_token";
constexpr const char* kProfilePath = "/sns/userinfo";

// A complete profile, with "sex" as a number and the rest as texts. Tests that need a poorer one
// take this and remove keys.
base::Json weChatProfile() {
    return {{"openid", "OPENID-1"}, {"nickname", "小明"}, {"sex", 1},          {"province", "广东"},
            {"city", "深圳"},       {"country", "CN"},    {"headimgurl", "http://img/1.png"},
            {"unionid", "UNION-1"}};
}

// Sets up a sign-in that succeeds at every step: WeChat's grant, the token, the profile, the shop.
// A test replaces only the reply of the step it wants to go wrong, and the steps before it keep
// working.
class WeChatSignInTest : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        // The sink holds a pointer to this fixture, so TearDown has to take it away before the
        // fixture is destroyed.
        ApiLog::setSink([this](const std::string& line) { logLines.push_back(line); });
        server->onExternal(kTokenPath, [](const testing::RecordedRequest&) {
            // The token holds "/" and "+" on purpose: if it were put into the profile URL
            // unescaped, the "+" would arrive as a blank.
            return testing::ShopServer::json({{"access_token", "AT/1+2"}, {"openid", "OPENID-1"}, {"expires_in", 7200}});
        });
        server->onExternal(kProfilePath, [](const testing::RecordedRequest&) {
            return testing::ShopServer::json(weChatProfile());
        });
        // The reply announces a reward, so the check that no reward popup appears has something to
        // prove.
        base::Json member = memberReply(77, "");
        member["is_flow"] = 1;
        member["flow_count"] = 100;
        server->replyJson("user/verify_code_weixin", member);
    }
    void TearDown() override {
        ApiLog::setSink(nullptr);
        AccountScreenTest::TearDown();
    }

    // Signs the user out first, so that the gate has to show the login screen, and records what
    // the gate later tells its caller. May be called again within a test once the earlier login
    // screen has been left.
    void openLogin() {
        app->setUser<KVRUser>(nullptr);
        KVRLoginMaster::executionWithCurrentVC(root, [this](bool isLogin) { gateCalls.push_back(isLogin); });
        driver->settle();
        login = std::dynamic_pointer_cast<KVRLoginViewController>(driver->visibleViewController());
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(login);
    }
    // Taps the WeChat bar and lets WeChat answer; the loopback fetches are waited for by the caller.
    void pressWeChat() {
        ASSERT_TRUE(driver->tapById("sendAuthRequest"));
        driver->advance(0.1);
    }
    // A HUD without text counts as the loading sign and one with text as a message, so a toast
    // still on show does not keep waitUntilIdle waiting.
    bool loadingShown() const {
        for (const auto& hud : driver->textHuds()) {
            if (hud->text().empty()) return true;
        }
        return false;
    }
    // Returns at once when nothing is loading. Callers therefore wait for the request they expect
    // first; otherwise this could return before the chain has got going.
    void waitUntilIdle() {
        ASSERT_TRUE(driver->runUntil([&] { return !loadingShown(); }));
    }

    // One entry for each time the gate calls back, so both a missing and a doubled call can be
    // seen.
    std::vector<bool> gateCalls;
    std::vector<std::string> logLines;
    // A strong reference, which keeps the screen alive after it closes; a test that checks its
    // release has to reset this first.
    std::shared_ptr<KVRLoginViewController> login;
};

TEST_F(WeChatSignInTest, CodeTokenProfileAndShopSignInCarryTheirExactValues) {
    openLogin();
    // Set before pressWeChat, because WeChat answers while that helper advances the clock.
    sdk::wechat::Partner::shared().setAuthCode("c0de&x=1 +");
    pressWeChat();
    // The shop is asked last, with what the profile brought, so waiting for its request covers the
    // token and profile fetches as well.
    ASSERT_TRUE(driver->runUntil([&] { return !server->requestsTo("user/verify_code_weixin").empty(); }));
    waitUntilIdle();
    driver->advance(1);

    const auto& received = sdk::wechat::Partner::shared().receivedRequests();
    ASSERT_EQ(received.size(), 1u);
    const auto* auth = dynamic_cast<const sdk::wechat::SendAuthReq*>(received.front().get());
    ASSERT_NE(auth, nullptr);
    // This scope asks for the user's profile; without it the grant would not cover the userinfo
    // call that follows.
    EXPECT_EQ(auth->scope, "snsapi_userinfo");
    EXPECT_EQ(auth->state, "KelvoraLogin");

    auto exchange = outsideRequests(kTokenPath);
    ASSERT_EQ(exchange.size(), 1u);
    EXPECT_EQ(exchange[0].method, "GET");
    // The code comes back intact although it holds "&", "=", a blank and "+": each value is escaped.
    EXPECT_EQ(exchange[0].query, (std::map<std::string, std::string>{{"appid", "wx5fb2d83c19e0a6b4"},
                                                                      {"secret", "e49c873b1dfba68188a45cbc43410e0d"},
                                                                      {"code", "c0de&x=1 +"},
                                                                      {"grant_type", "authorization_code"}}));
    auto profile = outsideRequests(kProfilePath);
    ASSERT_EQ(profile.size(), 1u);
    // The server shows the decoded values. "AT/1+2" with its plus intact proves the token was
    // escaped on the way out.
    EXPECT_EQ(profile[0].query,
              (std::map<std::string, std::string>{{"access_token", "AT/1+2"}, {"openid", "OPENID-1"}}));

    auto signIn = server->lastRequest("user/verify_code_weixin");
    ASSERT_TRUE(signIn);
    // Each profile key goes to the shop with "weixin_" in front, and the number 1 for "sex"
    // arrives as the text "1".
    const std::map<std::string, std::string> expected = {
        {"weixin_openid", "OPENID-1"}, {"weixin_sex", "1"},        {"weixin_nickname", "小明"},
        {"weixin_province", "广东"},   {"weixin_city", "深圳"},    {"weixin_country", "CN"},
        {"weixin_headimgurl", "http://img/1.png"}, {"weixin_unionid", "UNION-1"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(signIn->field(key), value) << key;
    EXPECT_EQ(signIn->field("device_id"), UIDeviceExtensions::uniqueIdentifier());

    ASSERT_TRUE(currentUser());
    // User 77 comes from the shop's reply in SetUp: the shop decides who is signed in, and the
    // WeChat profile only identifies the person to it.
    EXPECT_EQ(currentUser()->userID, 77);
    EXPECT_TRUE(currentUser()->isLogin);
    EXPECT_EQ(chatSignIns, (std::vector<std::pair<std::string, std::string>>{{"im-77", "pw-77"}}));
    // The gate must answer once, with true; a second call would run the caller's action twice.
    EXPECT_EQ(gateCalls, std::vector<bool>{true});
    EXPECT_EQ(driver->visibleViewController(), root);
    // No reward popup on this road, whatever the reply says.
    EXPECT_TRUE(driver->findAllOfType<KVRGetFlowView>().empty());
    // Nothing holds the closed screen: no chain, timer or client keeps it.
    std::weak_ptr<KVRLoginViewController> closed = login;
    // The fixture's own reference has to go first, or the screen would still be alive because of
    // the test itself.
    login.reset();
    // Lets work that is still queued finish and drop its references before the screen is checked.
    driver->advance(1);
    EXPECT_TRUE(closed.expired());
    // The URL with the app secret is never written to the log.
    for (const auto& line : logLines) EXPECT_EQ(line.find(KVRWeChatConfig::kAppSecret), std::string::npos) << line;
    // Nor the grant WeChat handed back, nor the token it was exchanged for: neither in the request log nor in the
    // SDK event log, which records the return address that carried the grant.
    std::ifstream in(sdk::EventLog::filePath());
    const std::string events((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Proves that the log was written and read. Without this line the searches below would also
    // pass on an empty file.
    EXPECT_NE(events.find("handleOpenURL"), std::string::npos) << events;
    // Only the beginnings are searched for. Letters and digits survive escaping, so "c0de" finds
    // the code in either form, while the token's "/" may be written as %2F and needs both
    // spellings.
    for (const char* secret : {"c0de", "AT/1", "AT%2F1"}) {
        EXPECT_EQ(events.find(secret), std::string::npos) << secret << " in\n" << events;
        for (const auto& line : logLines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// The profile goes to the shop as it is: a key it lacks (or holds as null) is left out of the sign-in.
TEST_F(WeChatSignInTest, KeysTheProfileLacksAreLeftOutOfTheShopSignIn) {
    server->onExternal(kProfilePath, [](const testing::RecordedRequest&) {
        base::Json profile = weChatProfile();
        profile.erase("unionid");
        // The token reply still carries an openid. Taking it out of the profile alone shows that
        // the sign-in does not fill the gap from the token step.
        profile.erase("openid");
        // Null instead of erased, so both ways of lacking a value are covered.
        profile["city"] = nullptr;
        return testing::ShopServer::json(profile);
    });
    openLogin();
    pressWeChat();
    ASSERT_TRUE(driver->runUntil([&] { return !server->requestsTo("user/verify_code_weixin").empty(); }));
    auto signIn = server->lastRequest("user/verify_code_weixin");
    // field() gives an empty optional for a key that was not sent, so this would also fail if the
    // key were sent with an empty text.
    EXPECT_FALSE(signIn->field("weixin_unionid"));
    EXPECT_FALSE(signIn->field("weixin_openid"));
    EXPECT_FALSE(signIn->field("weixin_city"));
    EXPECT_EQ(signIn->field("weixin_nickname"), "小明");
}

// Each row breaks the chain at one step and states how many calls each service may see and which
// messages appear. The counts show where the chain stopped: 1, 0, 0 means the token was asked for
// and nothing after it.
TEST_F(WeChatSignInTest, EveryFailingStepEndsTheChainWithItsMessages) {
    using Reply = testing::ShopServer::Reply;
    const std::string failed = KVRLoginViewController::kWeChatFailedText;
    // A reply left empty keeps the good one from SetUp, so a row names only the step that fails.
    struct Case {
        const char* name;
        sdk::wechat::Partner::Answer answer;
        std::optional<Reply> token;
        std::optional<Reply> profile;
        std::optional<Reply> shop;
        std::size_t tokenCalls, profileCalls, shopCalls;
        std::vector<std::string> toasts;
    };
    // An unreachable token service is the one row without a toast. When the shop refuses or cannot
    // be reached there are two, the general failure text first and then the reason. A shop reply
    // that has a user but no token counts as a failure as well.
    const Case cases[] = {
        {"cancelled in WeChat", sdk::wechat::Partner::Answer::Cancelled, {}, {}, {}, 0, 0, 0, {failed}},
        {"refused in WeChat", sdk::wechat::Partner::Answer::Denied, {}, {}, {}, 0, 0, 0, {failed}},
        {"token errcode", sdk::wechat::Partner::Answer::Success,
         testing::ShopServer::json({{"errcode", 40029}, {"errmsg", "invalid code"}}), {}, {}, 1, 0, 0, {failed}},
        {"token not an object", sdk::wechat::Partner::Answer::Success, testing::ShopServer::json(base::Json::array()),
         {}, {}, 1, 0, 0, {failed}},
        {"token without openid", sdk::wechat::Partner::Answer::Success,
         testing::ShopServer::json({{"access_token", "AT"}}), {}, {}, 1, 0, 0, {failed}},
        {"token not JSON", sdk::wechat::Partner::Answer::Success, testing::ShopServer::raw("<html>", "text/html"), {},
         {}, 1, 0, 0, {failed}},
        {"token unreachable", sdk::wechat::Partner::Answer::Success,
         testing::ShopServer::raw("down", "text/plain", 503), {}, {}, 1, 0, 0, {}},
        {"profile errcode", sdk::wechat::Partner::Answer::Success, {},
         testing::ShopServer::json({{"errcode", 40003}}), {}, 1, 1, 0, {failed}},
        {"shop refuses", sdk::wechat::Partner::Answer::Success, {}, {},
         testing::ShopServer::envelope(nullptr, 0, "no"), 1, 1, 1, {failed, KVRSignInSupport::kLoadFailedText}},
        {"shop unreachable", sdk::wechat::Partner::Answer::Success, {}, {},
         testing::ShopServer::raw("x", "text/plain", 502), 1, 1, 1, {failed, KVRSignInSupport::kNetworkErrorText}},
        {"shop without token", sdk::wechat::Partner::Answer::Success, {}, {},
         testing::ShopServer::envelope({{"user_id", 3}}), 1, 1, 1, {failed}},
    };
    bool first = true;
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        // GoogleTest runs SetUp once per test, not per row, so each later row rebuilds the fixture
        // by hand. The recorded gate calls and chat sign-ins are cleared too, or one row's entries
        // would be counted in the next.
        if (!first) {
            TearDown();
            driver.reset();
            gateCalls.clear();
            chatSignIns.clear();
            SetUp();
        }
        first = false;
        // Has to come after SetUp, whose good replies it replaces. The lambda owns its copy of the
        // reply.
        if (step.token) server->onExternal(kTokenPath, [reply = *step.token](const auto&) { return reply; });
        if (step.profile) server->onExternal(kProfilePath, [reply = *step.profile](const auto&) { return reply; });
        if (step.shop) server->reply("user/verify_code_weixin", *step.shop);
        sdk::wechat::Partner::shared().setNextAnswer(step.answer);
        openLogin();
        pressWeChat();
        const std::size_t expectedCalls = step.tokenCalls + step.profileCalls + step.shopCalls;
        // For "profile errcode" this waits for 1 + 1 + 0 = 2 requests. It is only a lower bound to
        // wait for; the exact count for each service is checked below.
        ASSERT_TRUE(driver->runUntil([&] { return server->requestCount() >= expectedCalls; }));
        waitUntilIdle();
        EXPECT_EQ(outsideRequests(kTokenPath).size(), step.tokenCalls);
        EXPECT_EQ(outsideRequests(kProfilePath).size(), step.profileCalls);
        EXPECT_EQ(server->requestsTo("user/verify_code_weixin").size(), step.shopCalls);
        // Compares the whole list, so an extra message or a changed order fails too.
        EXPECT_EQ(toastTexts(), step.toasts);
        EXPECT_EQ(currentUser(), nullptr);
        // A failed attempt does not answer the gate. The login screen stays on top and the user
        // can try again.
        EXPECT_TRUE(gateCalls.empty());
        EXPECT_EQ(driver->visibleViewController(), login);
    }
}

// WeChat's answer is judged by its error code alone: a grant without a code goes to the exchange as it is, and the
// exchange's refusal ends the chain.
TEST_F(WeChatSignInTest, AGrantWithoutACodeGoesToTheExchangeAsItIs) {
    server->onExternal(kTokenPath, [](const testing::RecordedRequest&) {
        return testing::ShopServer::json({{"errcode", 40029}, {"errmsg", "invalid code"}});
    });
    openLogin();
    sdk::wechat::SendAuthResp grant;
    grant.errCode = sdk::wechat::ErrCode::Success;
    // Calls the screen directly, without the button or the router, to hand it a successful answer
    // whose code was left unset.
    login->sendAuthResult(grant);
    ASSERT_TRUE(driver->runUntil([&] { return !outsideRequests(kTokenPath).empty(); }));
    waitUntilIdle();
    // at() throws when the parameter is missing, so "code" has to be sent, only with nothing in
    // it.
    EXPECT_EQ(outsideRequests(kTokenPath).front().query.at("code"), "");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{KVRLoginViewController::kWeChatFailedText});
    EXPECT_TRUE(outsideRequests(kProfilePath).empty());
    EXPECT_EQ(driver->visibleViewController(), login);
}

TEST_F(WeChatSignInTest, WithoutWeChatTheBarAndItsLineAreHidden) {
    // Set before the screen opens. The last part of the test removes WeChat afterwards, when the
    // bar is already on show.
    sdk::wechat::Partner::shared().setInstalled(false);
    openLogin();
    EXPECT_TRUE(login->weChatBar()->isHidden());
    EXPECT_FALSE(driver->isShowing("微信登录"));
    // Leaves the first login screen, so that openLogin can build a new one that sees WeChat
    // installed.
    ASSERT_TRUE(driver->tapById("backBtn"));
    driver->advance(1);

    sdk::wechat::Partner::shared().setInstalled(true);
    openLogin();
    EXPECT_FALSE(login->weChatBar()->isHidden());
    EXPECT_TRUE(driver->isShowing("微信登录"));
    // The mobile sign-in works as before without WeChat: covered by the login screen's tests.

    // WeChat gone while the screen shows: the request goes nowhere and nothing is said; the screen stays.
    sdk::wechat::Partner::shared().setInstalled(false);
    // The tap itself must still work: the bar stays on the open screen although WeChat has gone.
    pressWeChat();
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_TRUE(sdk::wechat::Partner::shared().receivedRequests().empty());
    EXPECT_TRUE(outsideRequests(kTokenPath).empty());
    EXPECT_EQ(driver->visibleViewController(), login);
}

} // namespace
} // namespace accounttest
