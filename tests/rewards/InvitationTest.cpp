// Invitation codes against the loopback shop: the amount a code is worth, redeeming behind the login gate with an
// image captcha (a refusal keeps the popup as typed), the success screen with the member's own code, its WeChat
// share and the way to the wallet.

#include "tests/rewards/RewardsTestApp.h"

#include <atomic>
#include <set>

#include "app/account/KVRLoginViewController.h"
#include "app/account/ShareView.h"
#include "app/rewards/KVREnterInvitationCodeViewController.h"
#include "app/rewards/KVRExchangeSuccessViewController.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRVerifyCodeMaskView.h"
#include "platform/base/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace rewardstest {
namespace {

class InvitationTest : public RewardsScreenTest {
protected:
    void SetUp() override {
        RewardsScreenTest::SetUp();
        server().replyJson("version_three/invitation_code_flow", {{"flow", 30}});
        server().reply(
            "app/getVerifyCode",
            testing::ShopServer::raw(base::Bitmap::filled(90, 36, 0xEEEEEEFF).encodePng().value_or(""), "image/png"));
    }
    std::shared_ptr<KVREnterInvitationCodeViewController> openEntry() {
        return open<KVREnterInvitationCodeViewController>(KVREnterInvitationCodeViewController::kIdentifier);
    }
};

TEST_F(InvitationTest, RedeemingPassesTheLoginGateFirst) {
    auto entry = openEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->flowLabel->text(), "30M");
    EXPECT_EQ(entry->title(), "邀请码");
    ASSERT_TRUE(driver.typeText(entry->invitationCodeTextField, "FRIEND1"));

    // Signed out: the login screen; cancelling it leads nowhere.
    ASSERT_TRUE(driver.tap(entry->immediatelyChangeButton));
    driver.settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<KVRLoginViewController>(driver.visibleViewController()));
    ASSERT_TRUE(driver.tapById("backBtn"));
    driver.advance(1); // the login screen slides away
    EXPECT_FALSE(entry->maskView->isOpen());
    EXPECT_EQ(requestsTo("app/getVerifyCode"), 0u);

    // Signed in: an empty code is refused; a code of one blank is a code.
    signIn();
    entry->invitationCodeTextField->setText("");
    ASSERT_TRUE(driver.tap(entry->immediatelyChangeButton));
    settled();
    EXPECT_TRUE(toastShows(KVREnterInvitationCodeViewController::kEmptyCodeText));
    EXPECT_FALSE(entry->maskView->isOpen());
    entry->invitationCodeTextField->setText(" ");
    ASSERT_TRUE(driver.tap(entry->immediatelyChangeButton));
    settled();
    EXPECT_TRUE(entry->maskView->isOpen());
    EXPECT_TRUE(entry->maskView->verifyCodeButton->image());
    EXPECT_EQ(requestsTo("app/getVerifyCode"), 1u);
}

TEST_F(InvitationTest, ARefusalKeepsThePopupAndASuccessShowsTheMembersOwnCode) {
    signIn();
    const auto withLink = std::make_shared<std::atomic<bool>>(true);
    server().on("flow/invitation_code/input/get", [withLink](const testing::RecordedRequest& request) {
        if (request.field("code_verificate") != "8642")
            return testing::ShopServer::envelope(nullptr, 1001, "验证码错误");
        base::Json data = {{"invitation_code", "KVR888"}, {"flow", 999}};
        if (*withLink) data["share_url"] = "https://www.kelvora.example/invite?code=KVR888";
        return testing::ShopServer::envelope(data);
    });
    auto entry = openEntry();
    ASSERT_TRUE(entry);
    entry->invitationCodeTextField->setText("FRIEND1");
    ASSERT_TRUE(driver.tap(entry->immediatelyChangeButton));
    settled();
    auto mask = entry->maskView;
    ASSERT_TRUE(mask->isOpen());

    ASSERT_TRUE(driver.typeText(mask->verifyCodeTextField, "1111"));
    ASSERT_TRUE(driver.tap(mask->sureButton));
    settled();
    EXPECT_TRUE(toastShows("验证码错误"));
    EXPECT_TRUE(mask->isOpen());
    EXPECT_EQ(mask->verifyCodeTextField->text(), "1111");
    EXPECT_EQ(top(), entry);

    mask->verifyCodeTextField->setText("8642");
    ASSERT_TRUE(driver.tap(mask->sureButton));
    entry->sureButtonClicked();
    settled();
    EXPECT_EQ(requestsTo("flow/invitation_code/input/get"), 2u) << "one redemption per tap";
    const auto sent = server().lastRequest("flow/invitation_code/input/get");
    EXPECT_EQ(sent->field("code_invite"), "FRIEND1");
    auto success = std::dynamic_pointer_cast<KVRExchangeSuccessViewController>(top());
    ASSERT_TRUE(success);
    EXPECT_EQ(success->mineInviteCodeLabel->text(), "KVR888");
    EXPECT_EQ(success->flowCountLabel->text(), "30M") << "the amount the entry screen showed";
    EXPECT_FALSE(mask->isOpen());
    EXPECT_EQ(mask->verifyCodeTextField->text(), "");
    entry->sureButtonClicked();
    settled();
    EXPECT_EQ(requestsTo("flow/invitation_code/input/get"), 2u) << "a closed popup redeems nothing";

    // The invitation goes to a friend with the shop's link.
    ASSERT_TRUE(driver.tapById("shareClick"));
    ASSERT_TRUE(success->shareMaster);
    ASSERT_TRUE(driver.tap(success->shareMaster->shareView()->friendsBtn()));
    settled();
    ASSERT_TRUE(lastShare());
    EXPECT_EQ(lastShare()->scene, sdk::wechat::Scene::Session);
    EXPECT_EQ(lastShare()->message.title, KVRExchangeSuccessViewController::kShareTitle);
    EXPECT_EQ(lastShare()->message.description, KVRExchangeSuccessViewController::kShareDescription);
    EXPECT_EQ(std::get<sdk::wechat::WebpageObject>(lastShare()->message.mediaObject).webpageUrl,
              "https://www.kelvora.example/invite?code=KVR888");

    // And on to the wallet, which signs in only when asked.
    server().replyJson("version_three/my_wallet", walletData(150));
    ASSERT_TRUE(driver.tapById("mineFlowClick"));
    settled();
    auto wallet = std::dynamic_pointer_cast<KVRMineFlowViewController>(top());
    ASSERT_TRUE(wallet);
    EXPECT_FALSE(wallet->signUp);
    EXPECT_EQ(requestsTo("version_three/check"), 0u);
}

TEST_F(InvitationTest, ASuccessWithoutALinkSharesNoLink) {
    auto success = open<KVRExchangeSuccessViewController>(KVRExchangeSuccessViewController::kIdentifier);
    ASSERT_TRUE(success);
    success->shareClick();
    const auto before = sdk::wechat::Partner::shared().receivedRequests().size();
    success->circleBtnPress();
    settled();
    EXPECT_EQ(success->shareMaster->url(), "");
    EXPECT_EQ(sdk::wechat::Partner::shared().receivedRequests().size(), before) << "WeChat gets no page without a link";
}

TEST_F(InvitationTest, TheOlderRedemptionSendsTheCodeAloneAndHasNoPopupToClose) {
    signIn();
    auto entry = openEntry();
    ASSERT_TRUE(entry);
    struct Case {
        const char* label;
        std::string code;
        testing::ShopServer::Reply reply;
        bool sent;
        const char* ownCode; // the success screen's code; nullptr when none opens
        const char* toast;   // nullptr for none
    };
    const Case cases[] = {
        {"no code", "", testing::ShopServer::envelope({{"invitation_code", "KVR888"}}), false, nullptr,
         KVREnterInvitationCodeViewController::kEmptyCodeText},
        {"redeemed", "FRIEND1", testing::ShopServer::envelope({{"invitation_code", "KVR888"}}), true, "KVR888", nullptr},
        {"redeemed without data", "FRIEND2", testing::ShopServer::envelope(nullptr), true, "", nullptr},
        {"refused", "FRIEND3", testing::ShopServer::envelope(nullptr, 1006, "已使用过邀请码"), true, nullptr,
         "已使用过邀请码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server().clearRequests();
        server().reply("version_three/invitation_code_get_flow", c.reply);
        entry->invitationCodeTextField->setText(c.code);
        entry->maskView->open();
        settled();
        entry->network();
        entry->network(); // a second call while the first is on its way sends nothing
        settled();
        ASSERT_EQ(requestsTo("version_three/invitation_code_get_flow"), c.sent ? 1u : 0u);
        if (c.sent) {
            const auto sent = server().lastRequest("version_three/invitation_code_get_flow");
            EXPECT_EQ(ownFieldNames(*sent), std::set<std::string>{"invitation_code"});
            EXPECT_EQ(sent->field("invitation_code"), c.code);
        }
        EXPECT_EQ(requestsTo("flow/invitation_code/input/get"), 0u);
        auto success = std::dynamic_pointer_cast<KVRExchangeSuccessViewController>(top());
        EXPECT_EQ(success != nullptr, c.ownCode != nullptr);
        if (success) {
            EXPECT_EQ(success->mineInviteCodeLabel->text(), c.ownCode);
            EXPECT_EQ(success->flowCountLabel->text(), "30M");
        }
        if (c.toast) {
            EXPECT_TRUE(toastShows(c.toast));
        }
        driver.advance(1);
        EXPECT_TRUE(entry->maskView->isOpen()) << "no popup is closed by this call";
        entry->maskView->close();
        app->navigation->popToViewController(entry, false);
        driver.advance(3);
    }
}

} // namespace
} // namespace rewardstest
