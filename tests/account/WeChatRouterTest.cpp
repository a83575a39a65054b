// The WeChat answer router: result codes to the paying screen, authorisation answers to the login screen, weak
// receivers, no answer kept for a later receiver, and the pay request built from the server's payment data.

#include "tests/account/AccountTestApp.h"

#include "app/account/KVRLoginViewController.h"
#include "app/account/TTSharedObject.h"
#include "app/api/records/KVRWeChatPayInfo.h"

namespace accounttest {
namespace {

// Stands in for both receivers the router knows, the paying screen and the login screen. Each kind
// of answer has its own list, so a test can show that an answer reached one receiver and left the
// other alone.
class RecordingPayScreen : public TTPayObjectDelegate, public TTSendAuthObjectDelegate {
public:
    void payResult(int result) override { payResults.push_back(result); }
    void sendAuthResult(const sdk::wechat::SendAuthResp& response) override { authCodes.push_back(response.code); }
    std::vector<int> payResults;
    std::vector<std::string> authCodes;
};

// Payment data with everything fixed but the timestamp, which the tests vary; nullopt stands for
// data that came without one.
KVRWeChatPayInfo routerPayInfo(std::optional<std::string> timestamp) {
    KVRWeChatPayInfo info;
    info.appid = "wx-other";
    info.partnerid = "1900000109";
    info.prepayid = "wx201410272009395522657a690389285100";
    info.package = "Sign=WXPay";
    info.noncestr = "5K8264ILTKCH16CQ2502SI8ZNMTM67VS";
    info.sign = "C380BEC2BFD727A4B6845133519F3AD6";
    info.timestamp = std::move(timestamp);
    return info;
}

using WeChatRouterTest = AccountScreenTest;

// WeChat's codes are narrowed to two results: 0 stays 0, and each other code tried becomes 1. The
// 7 is there because a positive code must count as a failure too, not just the negative ones.
TEST_F(WeChatRouterTest, PayCodesReachTheScreenAsZeroOrOne) {
    auto screen = std::make_shared<RecordingPayScreen>();
    auto& router = TTPayObject::sharedPayObject();
    router.setDelegate(screen);
    const std::pair<int, int> cases[] = {{0, 0}, {-1, 1}, {-2, 1}, {-3, 1}, {-4, 1}, {-5, 1}, {7, 1}};
    for (const auto& [code, expected] : cases) {
        sdk::wechat::PayResp response;
        response.errCode = code;
        router.onResp(response);
        // back() on an empty vector is undefined, so the test has to stop here if nothing was
        // delivered.
        ASSERT_FALSE(screen->payResults.empty());
        EXPECT_EQ(screen->payResults.back(), expected) << code;
    }
    // Seven codes must leave seven entries. An answer delivered twice would pass the back() checks
    // and be caught only here.
    EXPECT_EQ(screen->payResults.size(), std::size(cases));
    EXPECT_TRUE(screen->authCodes.empty());
}

TEST_F(WeChatRouterTest, PayThroughWeChatAndBackThroughTheAppsUrl) {
    auto screen = std::make_shared<RecordingPayScreen>();
    const std::pair<sdk::wechat::Partner::Answer, int> cases[] = {
        {sdk::wechat::Partner::Answer::Success, 0},
        {sdk::wechat::Partner::Answer::Failed, 1},
        {sdk::wechat::Partner::Answer::Cancelled, 1},
    };
    for (const auto& [answer, expected] : cases) {
        sdk::wechat::Partner::shared().setNextAnswer(answer);
        ASSERT_TRUE(TTPayObject::sharedPayObject().payOrderByWeChat(routerPayInfo("1765500000")));
        // The receiver is set after the request has gone out. On the first pass this relies on the
        // answer arriving during advance(1) and not inside payOrderByWeChat.
        TTPayObject::sharedPayObject().setDelegate(screen);
        driver->advance(1);
        ASSERT_FALSE(screen->payResults.empty());
        EXPECT_EQ(screen->payResults.back(), expected);
    }
    const auto& received = sdk::wechat::Partner::shared().receivedRequests();
    ASSERT_FALSE(received.empty());
    // Requests are kept by their base type. The cast gives null for another kind of request, and
    // the next line stops the test before it is read.
    const auto* pay = dynamic_cast<const sdk::wechat::PayReq*>(received.back().get());
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->partnerId, "1900000109");
    EXPECT_EQ(pay->prepayId, "wx201410272009395522657a690389285100");
    EXPECT_EQ(pay->package, "Sign=WXPay");
    EXPECT_EQ(pay->nonceStr, "5K8264ILTKCH16CQ2502SI8ZNMTM67VS");
    // The one field that changes its type on the way: the text "1765500000" becomes an unsigned
    // number.
    EXPECT_EQ(pay->timeStamp, 1765500000u);
    EXPECT_EQ(pay->sign, "C380BEC2BFD727A4B6845133519F3AD6");
}

TEST_F(WeChatRouterTest, AnUnusableTimeStampFailsThePayRequest) {
    // 4294967295 is the largest value 32 unsigned bits hold; one more has to be refused, not
    // wrapped round to 0. "12a" and " 12" show that the whole text must be a number, with nothing
    // before or after the digits.
    const std::pair<std::optional<std::string>, std::optional<std::uint32_t>> cases[] = {
        {"1765500000", 1765500000u}, {"4294967295", 4294967295u}, {"0", 0u},
        {"4294967296", std::nullopt}, {"99999999999", std::nullopt}, {"-1", std::nullopt},
        {"12a", std::nullopt},       {" 12", std::nullopt},       {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(TTPayObject::timeStampFromText(text), value) << text.value_or("(none)");
    }
    EXPECT_FALSE(TTPayObject::sharedPayObject().payOrderByWeChat(routerPayInfo("soon")));
    EXPECT_FALSE(TTPayObject::sharedPayObject().payOrderByWeChat(routerPayInfo(std::nullopt)));
    // A refused time stamp stops the request before WeChat sees it, so no half-filled request is
    // sent.
    EXPECT_TRUE(sdk::wechat::Partner::shared().receivedRequests().empty());
}

TEST_F(WeChatRouterTest, AReleasedOrLaterReceiverGetsNothing) {
    auto& router = TTPayObject::sharedPayObject();
    auto gone = std::make_shared<RecordingPayScreen>();
    router.setDelegate(gone);
    router.setSendDelegate(gone);
    // Drops the last strong reference while the router still has this receiver set for both kinds
    // of answer.
    gone.reset();
    sdk::wechat::PayResp pay;
    sdk::wechat::SendAuthResp auth;
    auth.code = "c1";
    router.onResp(pay);
    router.onResp(auth);
    // The answer is remembered although nobody took it; the checks below show that remembering it
    // does not mean replaying it.
    EXPECT_TRUE(router.lastPayResponse());

    // An answer that found nobody is not handed to the next receiver.
    auto later = std::make_shared<RecordingPayScreen>();
    router.setDelegate(later);
    router.setSendDelegate(later);
    // Gives a delivery put off to a later turn the time to happen, so that the empty lists mean
    // more than "not yet".
    driver->advance(1);
    EXPECT_TRUE(later->payResults.empty());
    EXPECT_TRUE(later->authCodes.empty());

    // WeChat's answer to a shared message goes to neither receiver.
    sdk::wechat::SendMessageToWXResp message;
    router.onResp(message);
    EXPECT_TRUE(later->payResults.empty());
    EXPECT_TRUE(later->authCodes.empty());
    // The same answer gets through once a receiver is alive, so the silence before came from the
    // missing receiver and not from a router that had stopped working.
    router.onResp(auth);
    EXPECT_EQ(later->authCodes, std::vector<std::string>{"c1"});
}

TEST_F(WeChatRouterTest, PlainTextGoesToMoments) {
    EXPECT_EQ(&TTSharedObject::sharedSharedObject(), &TTSharedObject::sharedSharedObject());
    EXPECT_TRUE(TTSharedObject::sendMsgToWeChatTextContent("戴上新眼镜"));
    const auto& received = sdk::wechat::Partner::shared().receivedRequests();
    ASSERT_EQ(received.size(), 1u);
    const auto* message = dynamic_cast<const sdk::wechat::SendMessageToWXReq*>(received.front().get());
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->bText);
    EXPECT_EQ(message->text, "戴上新眼镜");
    // Timeline is the WeChat scene for Moments; a chat would be another scene.
    EXPECT_EQ(message->scene, sdk::wechat::Scene::Timeline);
}

TEST_F(WeChatRouterTest, OAuthUrlsEscapeEveryValue) {
    const std::string base = server->rootUrl();
    // "a b&c" must become "a%20b%26c": a bare "&" would end the code early and start a new
    // parameter.
    EXPECT_EQ(KVRLoginViewController::accessTokenUrl("a b&c"),
              base + "/sns/oauth2/access_token?appid=wx5fb2d83c19e0a6b4&secret=e49c873b1dfba68188a45cbc43410e0d"
                     "&code=a%20b%26c&grant_type=authorization_code");
    // "/" may stand in a query and stays as it is, while "+" turns into %2B because a form decoder
    // reads a bare one as a blank.
    EXPECT_EQ(KVRLoginViewController::userInfoUrl("t/+", "o=1"), base + "/sns/userinfo?access_token=t/%2B&openid=o%3D1");
    // A bare "#" would start the URL's fragment, and the rest of the token would not be sent at
    // all.
    EXPECT_EQ(KVRLoginViewController::refreshTokenUrl("r#1"),
              base + "/sns/oauth2/refresh_token?appid=wx5fb2d83c19e0a6b4&grant_type=refresh_token&refresh_token=r%231");
}

} // namespace
} // namespace accounttest
