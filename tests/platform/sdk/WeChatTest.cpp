#include <nlohmann/json.hpp>

#include "platform/sdk/wechat/Partner.h"
#include "platform/base/UrlEscaping.h"
#include "platform/testing/ShopServer.h"
#include "tests/platform/sdk/SdkTestSupport.h"

namespace {

using sdk::EventLog;
using sdk::wechat::Api;
using WeChatPartner = sdk::wechat::Partner;
namespace ErrCode = sdk::wechat::ErrCode;

constexpr const char* kAppId = "wx5fb2d83c19e0a6b4";

sdk::wechat::PayReq payRequest() {
    sdk::wechat::PayReq req;
    req.partnerId = "1900000109";
    req.prepayId = "wx201410272009395522657a690389285100";
    req.package = "Sign=WXPay";
    req.nonceStr = "5K8264ILTKCH16CQ2502SI8ZNMTM67VS";
    req.timeStamp = 1412000000;
    req.sign = "C380BEC2BFD727A4B6845133519F3AD6";
    return req;
}

sdk::wechat::SendAuthReq authRequest() {
    sdk::wechat::SendAuthReq req;
    req.scope = "snsapi_userinfo";
    req.state = "KelvoraLogin";
    return req;
}

sdk::wechat::SendMessageToWXReq pageRequest(sdk::wechat::Scene scene) {
    sdk::wechat::SendMessageToWXReq req;
    req.message.title = "Kelvora";
    req.message.description = "万万没想到";
    req.message.thumbData = std::string(1000, 'x');
    req.message.mediaTagName = "WECHAT_TAG_JUMP_SHOWRANK";
    req.message.mediaObject = sdk::wechat::WebpageObject{"https://shop.example/p/1"};
    req.scene = scene;
    return req;
}

class WeChatTest : public sdktest::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        app_ = sdktest::launchRoutingApp();
        ASSERT_TRUE(Api::registerApp(kAppId));
    }
    std::shared_ptr<sdktest::RoutingAppDelegate> app_;
};

struct WeChatAnswerCase {
    WeChatPartner::Answer answer;
    int errCode;
};

TEST_F(WeChatTest, PayRequestIsAnsweredLaterThroughTheAppsUrlHandOver) {
    const WeChatAnswerCase cases[] = {
        {WeChatPartner::Answer::Success, ErrCode::Success},
        {WeChatPartner::Answer::Cancelled, ErrCode::UserCancel},
        {WeChatPartner::Answer::Failed, ErrCode::Common},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        app_->weChat.pays.clear();
        app_->handOvers.clear();
        WeChatPartner::shared().setNextAnswer(c.answer);

        ASSERT_TRUE(Api::sendReq(payRequest()));
        EXPECT_TRUE(app_->handOvers.empty()) << "WeChat never answers inside sendReq";

        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(app_->handOvers.size(), 1u);
        EXPECT_EQ(app_->handOvers[0].second, "com.tencent.xin");
        EXPECT_EQ(app_->handOvers[0].first.rfind(std::string(kAppId) + "://pay/?", 0), 0u);
        ASSERT_EQ(app_->weChat.pays.size(), 1u);
        EXPECT_EQ(app_->weChat.pays[0].errCode, c.errCode);
        EXPECT_EQ(loggedArguments("wechat", "handleOpenURL")["errCode"], c.errCode) << "the log shows the answer";
    }
    const auto& received = WeChatPartner::shared().receivedRequests();
    ASSERT_EQ(received.size(), 3u);
    const auto* pay = dynamic_cast<const sdk::wechat::PayReq*>(received[0].get());
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->prepayId, "wx201410272009395522657a690389285100");
    EXPECT_EQ(pay->timeStamp, 1412000000u);
}

TEST_F(WeChatTest, AuthorisationReturnsACodeAndTheStateOrAnErrorWithoutCode) {
    WeChatPartner::shared().setAuthCode("041abcDEF");
    ASSERT_TRUE(Api::sendReq(authRequest()));
    WeChatPartner::shared().setNextAnswer(WeChatPartner::Answer::Cancelled);
    ASSERT_TRUE(Api::sendReq(authRequest()));
    WeChatPartner::shared().setNextAnswer(WeChatPartner::Answer::Denied);
    ASSERT_TRUE(Api::sendReq(authRequest()));
    base::RunLoop::main().runUntilIdle();

    ASSERT_EQ(app_->weChat.auths.size(), 3u);
    EXPECT_EQ(app_->weChat.auths[2].errCode, ErrCode::AuthDeny);
    EXPECT_EQ(app_->weChat.auths[2].code, "") << "a refused sign-in carries no code";
    EXPECT_EQ(app_->weChat.auths[0].errCode, ErrCode::Success);
    EXPECT_EQ(app_->weChat.auths[0].code, "041abcDEF");
    EXPECT_EQ(app_->weChat.auths[0].state, "KelvoraLogin");
    EXPECT_EQ(app_->weChat.auths[1].errCode, ErrCode::UserCancel);
    EXPECT_EQ(app_->weChat.auths[1].code, "");
    EXPECT_EQ(app_->weChat.auths[1].state, "KelvoraLogin");
}

TEST_F(WeChatTest, SharedPageIsRecordedWithItsFieldsAndAnsweredAsAMessage) {
    ASSERT_TRUE(Api::sendReq(pageRequest(sdk::wechat::Scene::Timeline)));
    base::RunLoop::main().runUntilIdle();

    ASSERT_EQ(app_->weChat.messages.size(), 1u);
    EXPECT_EQ(app_->weChat.messages[0].errCode, ErrCode::Success);
    const auto sends = EventLog::shared().entriesFor("wechat", "sendReq");
    ASSERT_EQ(sends.size(), 1u);
    const auto& request = sends[0].args()["request"];
    EXPECT_EQ(request["scene"], 1);
    EXPECT_EQ(request["title"], "Kelvora");
    EXPECT_EQ(request["thumbDataLength"], 1000);
    EXPECT_EQ(request["mediaObject"]["webpageUrl"], "https://shop.example/p/1");
    EXPECT_EQ(request["mediaTagName"], "WECHAT_TAG_JUMP_SHOWRANK");
}

TEST_F(WeChatTest, RequestsWeChatCannotTakeAreRefusedAndNeverAnswered) {
    auto oversizedThumb = pageRequest(sdk::wechat::Scene::Session);
    oversizedThumb.message.thumbData = std::string(32 * 1024 + 1, 'x');
    auto noMedia = pageRequest(sdk::wechat::Scene::Session);
    noMedia.message.mediaObject = std::monostate{};
    auto noScope = authRequest();
    noScope.scope.clear();
    sdk::wechat::SendMessageToWXReq emptyText;
    emptyText.bText = true;

    EXPECT_FALSE(Api::sendReq(oversizedThumb));
    EXPECT_FALSE(Api::sendReq(noMedia));
    EXPECT_FALSE(Api::sendReq(noScope));
    EXPECT_FALSE(Api::sendReq(emptyText));

    WeChatPartner::shared().setSupportsApi(false);
    EXPECT_TRUE(Api::isWXAppInstalled());
    EXPECT_FALSE(Api::isWXAppSupportApi());
    EXPECT_FALSE(Api::sendReq(payRequest()));

    WeChatPartner::shared().setInstalled(false);
    EXPECT_FALSE(Api::isWXAppInstalled());
    EXPECT_FALSE(Api::sendReq(payRequest()));

    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(app_->handOvers.empty());
    EXPECT_TRUE(WeChatPartner::shared().receivedRequests().empty());
    const auto sends = EventLog::shared().entriesFor("wechat", "sendReq");
    ASSERT_EQ(sends.size(), 6u);
    EXPECT_EQ(sends[5].args()["refusal"], "WeChat not installed");
}

TEST_F(WeChatTest, NothingIsSentBeforeAnAppIdIsRegistered) {
    Api::resetForTesting();
    EXPECT_FALSE(Api::registerApp(""));
    EXPECT_FALSE(Api::registerApp("wx/../x"));
    EXPECT_FALSE(Api::sendReq(payRequest()));
    EXPECT_TRUE(WeChatPartner::shared().receivedRequests().empty());
}

struct WeChatUrlCase {
    const char* url;
    bool handled;
    int errCode;
};

TEST_F(WeChatTest, HandleOpenUrlDecodesOnlyAnswersForTheRegisteredAppId) {
    const WeChatUrlCase cases[] = {
        {"wx5fb2d83c19e0a6b4://pay/?returnKey=&ret=0", true, ErrCode::Success},
        {"wx5fb2d83c19e0a6b4://pay/?returnKey=&ret=-2", true, ErrCode::UserCancel},
        {"wx5fb2d83c19e0a6b4://pay/?ret=abc", true, ErrCode::Common},
        {"wx5fb2d83c19e0a6b4://pay/?ret=99999999999999999999", true, ErrCode::Common},
        {"wx5fb2d83c19e0a6b4://oauth?code=c1&state=s", true, ErrCode::Success},
        {"wx5fb2d83c19e0a6b4://oauth?state=s", true, ErrCode::Common},
        {"wx5fb2d83c19e0a6b4://message/?ret=-2", true, ErrCode::UserCancel},
        {"wx5fb2d83c19e0a6b4://unknown/?ret=0", false, 0},
        {"wx0000000000000000://pay/?ret=0", false, 0},
        {"kelvora://safepay/?x", false, 0},
        {"%%%", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        sdktest::RecordingWeChatReceiver receiver;
        EXPECT_EQ(Api::handleOpenURL(c.url, &receiver), c.handled);
        ASSERT_EQ(receiver.count(), c.handled ? 1u : 0u);
        if (!receiver.pays.empty()) {
            EXPECT_EQ(receiver.pays[0].errCode, c.errCode);
        }
        if (!receiver.auths.empty()) {
            EXPECT_EQ(receiver.auths[0].errCode, c.errCode);
        }
        if (!receiver.messages.empty()) {
            EXPECT_EQ(receiver.messages[0].errCode, c.errCode);
        }
    }
    EXPECT_TRUE(Api::handleOpenURL("wx5fb2d83c19e0a6b4://pay/?ret=0", nullptr)) << "no receiver is allowed";
}

TEST_F(WeChatTest, AnAnswerPendingAcrossAResetIsDropped) {
    ASSERT_TRUE(Api::sendReq(payRequest()));
    WeChatPartner::shared().resetForTesting();
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(app_->handOvers.empty());
}

} // namespace

namespace {

// A merchant's server on loopback that records the payment notifications it receives.
class MerchantServerTest : public sdktest::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        app_ = sdktest::launchRoutingApp();
        ASSERT_TRUE(Api::registerApp(kAppId));
        server_.onExternal("/notify/wechat", [](const testing::RecordedRequest&) {
            return testing::ShopServer::raw("<xml><return_code>SUCCESS</return_code></xml>", "text/xml");
        });
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        server_.stop();
        SdkTest::TearDown();
    }

    sdk::wechat::PayReq notifyingPayRequest() {
        auto req = payRequest();
        req.package = "Sign=WXPay&notify_url=" + base::percentEscape(server_.rootUrl() + "/notify/wechat",
                                                                    base::UrlAllowedCharacters::formValue());
        return req;
    }

    std::shared_ptr<sdktest::RoutingAppDelegate> app_;
    testing::ShopServer server_;

    // The notifications the merchant's server received, oldest first.
    std::vector<std::map<std::string, std::string>> notifications() const {
        std::vector<std::map<std::string, std::string>> forms;
        for (const auto& request : server_.requests()) {
            if (request.fullPath == "/notify/wechat") forms.push_back(request.form);
        }
        return forms;
    }
};

TEST_F(MerchantServerTest, AWeChatPaymentReachesTheMerchantBeforeTheApp) {
    ASSERT_TRUE(Api::sendReq(notifyingPayRequest()));
    ASSERT_TRUE(waitFor([this] { return !app_->weChat.pays.empty(); }));
    ASSERT_EQ(notifications().size(), 1u) << "the merchant heard before the app was reopened";
    EXPECT_EQ(notifications()[0].at("prepay_id"), "wx201410272009395522657a690389285100");
    EXPECT_EQ(notifications()[0].at("result_code"), "SUCCESS");
    EXPECT_EQ(notifications()[0].at("sign"), "C380BEC2BFD727A4B6845133519F3AD6");
    EXPECT_EQ(app_->weChat.pays[0].errCode, ErrCode::Success);

    // A payment that is not completed, or a package without an address, reaches no merchant.
    for (auto answer : {WeChatPartner::Answer::Cancelled, WeChatPartner::Answer::Failed}) {
        WeChatPartner::shared().setNextAnswer(answer);
        ASSERT_TRUE(Api::sendReq(notifyingPayRequest()));
    }
    WeChatPartner::shared().setNextAnswer(WeChatPartner::Answer::Success);
    ASSERT_TRUE(Api::sendReq(payRequest()));
    ASSERT_TRUE(waitFor([this] { return app_->weChat.pays.size() == 4; }));
    EXPECT_EQ(notifications().size(), 1u);
}

} // namespace
