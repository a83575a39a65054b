// Traffic extraction against the loopback shop: the number's lookup and the sizes laid over the nine options, the
// choice of an option, the captcha picture stored under a plain file name, a wrong then a right code, one
// extraction per tap, and the wallet told afterwards.

#include "tests/rewards/RewardsTestApp.h"

#include <atomic>
#include <filesystem>

#include "app/api/KvrApi.h"
#include "app/rewards/KVRExtractFlowViewController.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRVerifyCodeMaskView.h"
#include "platform/base/Bitmap.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Sandbox.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace rewardstest {
namespace {

base::Json operatorReply(int type, base::Json mobile, base::Json unicom, base::Json telecom) {
    return {{"phone_operator_type", type},
            {"china_mobile", std::move(mobile)},
            {"china_unicom", std::move(unicom)},
            {"china_telecom", std::move(telecom)}};
}

std::string captchaPicture() { return base::Bitmap::filled(90, 36, 0xDDDDDDFF).encodePng().value_or(""); }

class ExtractFlowTest : public RewardsScreenTest {
protected:
    void SetUp() override {
        RewardsScreenTest::SetUp();
        signIn(7, "13800138000");
        extraction = open<KVRExtractFlowViewController>(KVRExtractFlowViewController::kIdentifier);
        ASSERT_TRUE(extraction);
    }

    void lookUp(const base::Json& reply) {
        server().replyJson("version_three/phone_operator", reply);
        extraction->confirmClick();
        settled();
    }
    std::vector<int> enabledOptions() const {
        std::vector<int> enabled;
        for (std::size_t i = 0; i < extraction->buttons.size(); ++i) {
            if (extraction->buttons[i]->isUserInteractionEnabled()) enabled.push_back(static_cast<int>(i));
        }
        return enabled;
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> texts;
        for (const auto& label : extraction->labels) texts.push_back(label->text());
        return texts;
    }

    std::shared_ptr<KVRExtractFlowViewController> extraction;
};

TEST_F(ExtractFlowTest, OnlyTheNumbersOwnOperatorsSizesAboveZeroCanBeChosen) {
    EXPECT_EQ(extraction->phoneNumTextField->text(), "13800138000");
    EXPECT_TRUE(enabledOptions().empty()) << "nothing can be chosen before a lookup";
    extraction->confirmChangeClick();
    EXPECT_TRUE(toastShows(KVRExtractFlowViewController::kChooseSizeText));

    struct Case {
        const char* name;
        base::Json reply;
        std::vector<int> enabled;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {"unicom",
         operatorReply(2, {10, 30, 70}, {10, 30, 0}, {5, 40, 150}),
         {3, 4},
         {"10M", "30M", "70M", "10M", "30M", "0M", "5M", "40M", "150M"}},
        {"no operator",
         operatorReply(0, {10, 30, 70}, {20, 50, 100}, {5, 40, 150}),
         {},
         {"10M", "30M", "70M", "20M", "50M", "100M", "5M", "40M", "150M"}},
        // Two mobile sizes shift the later operators: option 2 gets unicom's first size and the last option none.
        {"short list",
         operatorReply(2, {11, 31}, {21, 51, 101}, {6, 41, 151}),
         {3, 4, 5},
         {"11M", "31M", "21M", "51M", "101M", "6M", "41M", "151M", "150M"}},
        // Sizes of the wrong kind and lists that are no lists give nothing to choose.
        {"odd kinds",
         operatorReply(1, {"12", nullptr, {{"a", 1}}}, "20,50", {7}),
         {0},
         {"12M", "31M", "21M", "7M", "101M", "6M", "41M", "151M", "150M"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lookUp(c.reply);
        EXPECT_EQ(enabledOptions(), c.enabled);
        EXPECT_EQ(captions(), c.captions);
    }

    // A number that is not 11 characters long is refused before any request.
    const auto lookups = requestsTo("version_three/phone_operator");
    extraction->phoneNumTextField->setText("138001380001");
    extraction->confirmClick();
    settled();
    EXPECT_TRUE(toastShows(KVRExtractFlowViewController::kWrongNumberText));
    EXPECT_EQ(requestsTo("version_three/phone_operator"), lookups);
}

TEST_F(ExtractFlowTest, ChoosingAnOptionMarksItAloneAndNamesTheAmount) {
    lookUp(operatorReply(1, {10, 30, 70}, {20, 50, 100}, {5, 40, 150}));
    ASSERT_TRUE(driver.tap(extraction->buttons[1]));
    ASSERT_TRUE(driver.tap(extraction->buttons[0]));
    EXPECT_EQ(extraction->flowCount, std::optional<std::string>("10M"));
    EXPECT_TRUE(extraction->imageViews[0]->image());
    EXPECT_FALSE(extraction->imageViews[1]->image());
    EXPECT_EQ(extraction->labels[0]->textColor(), ui::Color::red());
    EXPECT_EQ(extraction->labels[1]->textColor(), ui::Color::black());
    // Another operator's option takes no tap.
    driver.tap(extraction->buttons[4]);
    EXPECT_EQ(extraction->flowCount, std::optional<std::string>("10M"));
    // A tag outside the options does nothing.
    auto stray = ui::Button::create();
    stray->setTag(9);
    extraction->typeChangeAction(*stray);
    EXPECT_EQ(extraction->flowCount, std::optional<std::string>("10M"));

    EXPECT_EQ(KVRExtractFlowViewController::extractAmount("10M"), "10");
    EXPECT_EQ(KVRExtractFlowViewController::extractAmount("1GM"), "1G");
    EXPECT_EQ(KVRExtractFlowViewController::extractAmount("500"), "500");
}

TEST_F(ExtractFlowTest, AWrongCaptchaKeepsTheFormAndTheRightOneExtractsOnce) {
    // The captcha comes with a hostile suggested name; it is kept in the documents folder under the app's own.
    testing::ShopServer::Reply picture = testing::ShopServer::raw(captchaPicture(), "image/png");
    picture.headers.emplace_back("Content-Disposition", "attachment; filename=\"../../captcha.png\"");
    server().reply("app/getVerifyCode", picture);
    // Shared with the server's thread, which may answer a late request after the test.
    const auto extractions = std::make_shared<std::atomic<int>>(0);
    server().on("flow/extract", [extractions](const testing::RecordedRequest& request) {
        if (request.field("code_verificate") != "4321") {
            return testing::ShopServer::envelope(nullptr, 1001, "验证码错误，请重新输入");
        }
        ++*extractions;
        return testing::ShopServer::envelope({{"flow", 110}});
    });
    int refreshes = 0;
    auto observation = base::NotificationCenter::defaultCenter().addObserver(
        KVRMineFlowViewController::kFlowRefreshNotification, nullptr, [&](const base::Notification&) { ++refreshes; });

    lookUp(operatorReply(1, {10, 30, 70}, {20, 50, 100}, {5, 40, 150}));
    ASSERT_TRUE(driver.tap(extraction->buttons[0]));
    ASSERT_TRUE(driver.tap(extraction->confirmChangeButton));
    settled();
    auto mask = extraction->maskView;
    EXPECT_TRUE(mask->isOpen());
    EXPECT_DOUBLE_EQ(mask->alpha(), 1.0);
    EXPECT_TRUE(mask->verifyCodeTextField->isFirstResponder());
    EXPECT_TRUE(mask->verifyCodeButton->image()) << "the captcha picture";
    EXPECT_TRUE(std::filesystem::exists(base::sandbox::documents() / KvrApi::kVerifyCodeFileName));
    EXPECT_FALSE(std::filesystem::exists(base::sandbox::documents() / "captcha.png"));
    EXPECT_FALSE(std::filesystem::exists(base::sandbox::documents().parent_path().parent_path() / "captcha.png"));

    // A wrong code: the shop's word, and the popup stays as typed.
    ASSERT_TRUE(driver.typeText(mask->verifyCodeTextField, "1234"));
    ASSERT_TRUE(driver.tap(mask->sureButton));
    settled();
    EXPECT_TRUE(toastShows("验证码错误，请重新输入"));
    EXPECT_TRUE(mask->isOpen());
    EXPECT_EQ(mask->verifyCodeTextField->text(), "1234");
    EXPECT_EQ(extraction->flowCountLabel->text(), "");
    EXPECT_EQ(refreshes, 0);

    // A new picture, then the right code, confirmed again while the first is on its way: one extraction.
    const auto pictures = requestsTo("app/getVerifyCode");
    ASSERT_TRUE(driver.tap(mask->verifyCodeButton));
    settled();
    EXPECT_EQ(requestsTo("app/getVerifyCode"), pictures + 1);
    mask->verifyCodeTextField->setText("4321");
    ASSERT_TRUE(driver.tap(mask->sureButton));
    extraction->sureButtonClicked();
    settled();
    EXPECT_EQ(requestsTo("flow/extract"), 2u);
    EXPECT_EQ(extractions->load(), 1);
    const auto sent = server().lastRequest("flow/extract");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->field("phone_nu"), "13800138000");
    EXPECT_EQ(sent->field("phone_nu_type"), "1");
    EXPECT_EQ(sent->field("extract_amount"), "10");
    EXPECT_EQ(extraction->flowCountLabel->text(), "110M");
    EXPECT_EQ(extraction->mineFlowCount, "110M");
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(toastShows(KVRExtractFlowViewController::kExtractedText));
    // A confirmation on the popup while it fades out, its code cleared, sends nothing.
    extraction->sureButtonClicked();
    settled();
    EXPECT_EQ(requestsTo("flow/extract"), 2u);
    driver.advance(KVRVerifyCodeMaskView::kCloseSeconds);
    EXPECT_FALSE(mask->isOpen());
    EXPECT_DOUBLE_EQ(mask->alpha(), 0.0);
    EXPECT_EQ(mask->verifyCodeTextField->text(), "");
    EXPECT_FALSE(mask->verifyCodeTextField->isFirstResponder());
    // The chosen option stays, so the same size can be extracted again at once.
    EXPECT_EQ(extraction->flowCount, std::optional<std::string>("10M"));
}

TEST_F(ExtractFlowTest, ACodeOneExtractionWithoutAReadableBalanceIsStillDone) {
    server().reply("app/getVerifyCode", testing::ShopServer::raw(captchaPicture(), "image/png"));
    lookUp(operatorReply(1, {10, 30, 70}, {20, 50, 100}, {5, 40, 150}));
    ASSERT_TRUE(driver.tap(extraction->buttons[2]));
    int refreshes = 0;
    auto observation = base::NotificationCenter::defaultCenter().addObserver(
        KVRMineFlowViewController::kFlowRefreshNotification, nullptr, [&](const base::Notification&) { ++refreshes; });
    // The shop did it: the wallet is told, the popup closes, and the balance it did not bring shows empty.
    for (const base::Json& data : {base::Json(nullptr), base::Json("110"), base::Json({{"flow", "a lot"}}),
                                   base::Json({{"flow", base::Json::array()}})}) {
        SCOPED_TRACE(data.dump());
        extraction->flowCountLabel->setText("120M");
        ASSERT_TRUE(driver.tap(extraction->confirmChangeButton));
        settled();
        ASSERT_TRUE(extraction->maskView->isOpen());
        const int before = refreshes;
        server().replyJson("flow/extract", data);
        extraction->sureButtonClicked();
        settled();
        EXPECT_EQ(refreshes, before + 1);
        EXPECT_TRUE(toastShows(KVRExtractFlowViewController::kExtractedText));
        EXPECT_EQ(extraction->flowCountLabel->text(), "");
        EXPECT_EQ(extraction->mineFlowCount, "");
        driver.advance(KVRVerifyCodeMaskView::kCloseSeconds + 1);
        EXPECT_FALSE(extraction->maskView->isOpen());
    }
    EXPECT_EQ(server().lastRequest("flow/extract")->field("extract_amount"), "70");
}

TEST_F(ExtractFlowTest, TheOlderExtractionCallSendsItsOwnKeysAndKeepsThePopup) {
    lookUp(operatorReply(3, {10, 30, 70}, {20, 50, 100}, {5, 40, 150}));
    ASSERT_TRUE(driver.tap(extraction->buttons[7]));
    int refreshes = 0;
    auto observation = base::NotificationCenter::defaultCenter().addObserver(
        KVRMineFlowViewController::kFlowRefreshNotification, nullptr, [&](const base::Notification&) { ++refreshes; });
    struct Case {
        const char* label;
        testing::ShopServer::Reply reply;
        const char* balance; // the balance label afterwards
        int refreshes;       // wallet reloads asked for
        const char* toast;
    };
    const Case cases[] = {
        {"done", testing::ShopServer::envelope({{"flow", 80}}), "80M", 1, KVRExtractFlowViewController::kExtractedText},
        {"done without data", testing::ShopServer::envelope(nullptr), "", 1, KVRExtractFlowViewController::kExtractedText},
        {"refused", testing::ShopServer::envelope(nullptr, 1003, "可提取流量不足"), "", 0, "可提取流量不足"},
        {"no answer", testing::ShopServer::raw("", "text/plain", 502), "", 0, "网络连接失败，请检查网络稍后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        extraction->flowCountLabel->setText("");
        refreshes = 0;
        server().reply("version_three/flow_extract", c.reply);
        // Open the popup first: this call leaves it as it is.
        extraction->maskView->open();
        extraction->netWork();
        extraction->netWork(); // a second call while the first is on its way sends nothing
        settled();
        const auto sent = server().lastRequest("version_three/flow_extract");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->field("phone"), "13800138000");
        EXPECT_EQ(sent->field("phone_operator_type"), "3");
        EXPECT_EQ(sent->field("flow_count"), "40");
        EXPECT_FALSE(sent->field("phone_nu"));
        EXPECT_EQ(extraction->flowCountLabel->text(), c.balance);
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_TRUE(toastShows(c.toast));
        driver.advance(KVRVerifyCodeMaskView::kCloseSeconds + 1);
        EXPECT_TRUE(extraction->maskView->isOpen()) << "the popup stays";
        extraction->maskView->close();
        driver.advance(3);
    }
    EXPECT_EQ(requestsTo("version_three/flow_extract"), std::size(cases));
    EXPECT_EQ(requestsTo("flow/extract"), 0u);
}

} // namespace
} // namespace rewardstest
