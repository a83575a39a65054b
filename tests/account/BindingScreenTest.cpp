// Phone binding through the bound-phone gate, the bound-phone screen's mask and the plain top bar.

#include "tests/account/AccountTestApp.h"

#include "app/account/KVRBindingPhoneNumVController.h"
#include "app/account/KVREasyNavBar.h"
#include "app/account/KVRPhoneNumViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace accounttest {
namespace {

constexpr const char* kBindingPhone = "13912345678";
const ui::Color kReadyBackground = ui::Color::fromRGB255(180, 149, 103);

class BindingScreenTest : public AccountScreenTest {
protected:
    void openBinding(std::shared_ptr<KVRUser> user) {
        app->setUser(std::move(user));
        KVRLoginMaster::bingdingPhoneNumWithCurrentVC(root, [this](bool isLogin) { gateCalls.push_back(isLogin); });
        driver->settle();
        binding = std::dynamic_pointer_cast<KVRBindingPhoneNumVController>(driver->visibleViewController());
        ASSERT_TRUE(binding);
    }
    void fillAndFinish() {
        type(binding->userName(), kBindingPhone);
        type(binding->securityFiled(), "135790");
        ASSERT_TRUE(driver->tapById("endBtn"));
    }

    std::vector<bool> gateCalls;
    std::shared_ptr<KVRBindingPhoneNumVController> binding;
};

TEST_F(BindingScreenTest, ElevenDigitsAndSixCharactersTurnTheButtonsReadyForGood) {
    openBinding(makeUser(7, true, std::nullopt, "union-7"));
    type(binding->userName(), "1391234567");
    EXPECT_NE(binding->securityBtn()->backgroundColor(), kReadyBackground);
    type(binding->userName(), "89");
    EXPECT_EQ(binding->userName()->text(), "13912345678");
    EXPECT_EQ(binding->securityBtn()->backgroundColor(), kReadyBackground);
    ASSERT_TRUE(driver->deleteBackward());
    EXPECT_EQ(binding->securityBtn()->backgroundColor(), kReadyBackground);
    type(binding->securityFiled(), "1357901");
    EXPECT_EQ(binding->securityFiled()->text(), "135790");
    EXPECT_EQ(binding->endBtn()->backgroundColor(), kReadyBackground);
}

TEST_F(BindingScreenTest, SecondsCountDownBesideTheirTextThenHide) {
    openBinding(makeUser(7, true, std::nullopt, "union-7"));
    server->replyJson("user/send_code", 1);
    type(binding->userName(), kBindingPhone);
    ASSERT_TRUE(driver->tapById("securityBtn"));
    waitForAnswer("user/send_code");
    EXPECT_EQ(server->lastRequest("user/send_code")->field("mobile"), kBindingPhone);
    EXPECT_EQ(server->lastRequest("user/send_code")->field("type"), "1");
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", "验证码已发送到您的手机，请输入验证码!"}}));
    closeAlerts();

    driver->advance(1);
    EXPECT_TRUE(driver->isShowing("59"));
    EXPECT_TRUE(driver->isShowing("秒后重新获取"));
    ASSERT_TRUE(driver->tapById("securityBtn"));
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", "验证码已发送到您手机，请耐心等待！"}}));
    closeAlerts();
    driver->advance(59);
    EXPECT_EQ(binding->secondLable()->text(), "0");
    driver->advance(1);
    EXPECT_TRUE(binding->secondLable()->isHidden());
    EXPECT_TRUE(binding->secondstrLable()->isHidden());
    EXPECT_EQ(binding->secondLable()->text(), "");
    EXPECT_EQ(binding->securityFiled()->placeholder(), "请输入验证码");
    EXPECT_EQ(binding->times(), KVRBindingPhoneNumVController::kIdleTimes);
    EXPECT_EQ(server->requestsTo("user/send_code").size(), 1u);
}

TEST_F(BindingScreenTest, BindingReplacesTheUserWithTheServersRecord) {
    openBinding(makeUser(7, true, std::nullopt, "union-7"));
    server->replyJson("user/bound_mobile_weixin", memberReply(7, kBindingPhone));
    fillAndFinish();
    waitForAnswer("user/bound_mobile_weixin");
    driver->advance(1);

    auto request = server->lastRequest("user/bound_mobile_weixin");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field("mobile"), kBindingPhone);
    EXPECT_EQ(request->field("code"), "135790");
    EXPECT_EQ(request->field("device_id"), "device-7");
    EXPECT_EQ(request->field("weixin_unionid"), "union-7");
    ASSERT_TRUE(currentUser());
    EXPECT_EQ(currentUser()->mobile, kBindingPhone);
    EXPECT_EQ(currentUser()->access_token, "member-7");
    EXPECT_TRUE(currentUser()->isLogin);
    EXPECT_EQ(chatSignIns, (std::vector<std::pair<std::string, std::string>>{{"im-7", "pw-7"}}));
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", KVRBindingPhoneNumVController::kBoundText}}));
    EXPECT_EQ(gateCalls, std::vector<bool>{true});
    EXPECT_EQ(driver->visibleViewController(), root);
}

TEST_F(BindingScreenTest, UserWithoutUnionIdOrDeviceIdSendsNeither) {
    EXPECT_EQ(KVRBindingPhoneNumVController::bindingParameters(kBindingPhone, "135790", makeUser(1, true, "", "")),
              (base::Json{{"mobile", kBindingPhone}, {"code", "135790"}, {"device_id", "device-1"}}));
    auto bare = makeUser(2, true, std::nullopt);
    bare->device_id.reset();
    EXPECT_EQ(KVRBindingPhoneNumVController::bindingParameters(kBindingPhone, "135790", bare),
              (base::Json{{"mobile", kBindingPhone}, {"code", "135790"}}));
    EXPECT_EQ(KVRBindingPhoneNumVController::bindingParameters(kBindingPhone, "135790", nullptr),
              (base::Json{{"mobile", kBindingPhone}, {"code", "135790"}}));

    // Through the screen: a member who signed in with a mobile code has no union id to send.
    openBinding(makeUser(8, true, "14612345678"));
    server->replyJson("user/bound_mobile_weixin", memberReply(8, kBindingPhone));
    fillAndFinish();
    waitForAnswer("user/bound_mobile_weixin");
    EXPECT_FALSE(server->lastRequest("user/bound_mobile_weixin")->field("weixin_unionid"));
}

TEST_F(BindingScreenTest, FailuresKeepTheScreenAndTheUser) {
    openBinding(makeUser(7, true, std::nullopt, "union-7"));
    const struct {
        const char* name;
        testing::ShopServer::Reply reply;
        bool alert;
        const char* toast;
    } cases[] = {
        {"no token", testing::ShopServer::envelope({{"user_id", 7}}), true, nullptr},
        {"blank token", testing::ShopServer::envelope({{"access_token", " "}}), true, nullptr},
        {"refused", testing::ShopServer::envelope(nullptr, 0, "验证码错误"), false, KVRSignInSupport::kLoadFailedText},
        {"not JSON", testing::ShopServer::raw("oops", "text/plain"), false, KVRSignInSupport::kNetworkErrorText},
    };
    std::size_t sent = 0;
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        server->reply("user/bound_mobile_weixin", failure.reply);
        if (sent == 0) {
            fillAndFinish();
        } else {
            ASSERT_TRUE(driver->tapById("endBtn"));
        }
        waitForAnswer("user/bound_mobile_weixin", ++sent);
        if (failure.alert) {
            EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                        {"登录失败", "手机号或验证码输入错误，请再次登录！"}}));
        } else {
            EXPECT_EQ(toastTexts(), std::vector<std::string>{failure.toast});
        }
        closeAlerts();
        driver->advance(2);
        EXPECT_EQ(currentUser()->access_token, "token-7");
        EXPECT_TRUE(gateCalls.empty());
        EXPECT_EQ(driver->visibleViewController(), binding);
    }

    binding->securityFiled()->setText("13579");
    ASSERT_TRUE(driver->tapById("endBtn"));
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", KVRBindingPhoneNumVController::kBadInputText}}));
    EXPECT_EQ(server->requestsTo("user/bound_mobile_weixin").size(), sent);
}

// "%@****%@": the first three characters, four asterisks and whatever follows the seventh; a number too short for
// the mask is never read past its end.
TEST_F(BindingScreenTest, MaskShowsThreeCharactersAndFourAsterisksAndNeverReadsPastAShortNumber) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"13812345678", "138****5678"}, {"12345678", "123****8"}, {"1234567", "123****"}, {"123456", "123456"},
        {"138", "138"},                 {"", ""},                 {std::nullopt, ""},
    };
    for (const auto& [mobile, shown] : cases) {
        EXPECT_EQ(KVRPhoneNumViewController::maskedNumber(mobile), shown) << mobile.value_or("(none)");
    }
}

TEST_F(BindingScreenTest, BoundPhoneScreenShowsTheMaskedNumberUnderThePlainBar) {
    app->setUser(makeUser(3, true, "13812345678"));
    auto screen = std::make_shared<KVRPhoneNumViewController>();
    root->presentViewController(screen, false);
    driver->settle();
    auto bars = driver->findAllOfType<KVREasyNavBar>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars.front()->frame(), ui::Rect(0, 0, 375, 64));
    EXPECT_EQ(bars.front()->tittleLable()->text(), "绑定手机号");
    EXPECT_TRUE(driver->isShowing("138****5678"));
    EXPECT_TRUE(driver->isShowing("已绑定"));
    ASSERT_TRUE(driver->tapById("backBtn"));
    driver->advance(1);
    EXPECT_EQ(driver->visibleViewController(), root);
}

} // namespace
} // namespace accounttest
