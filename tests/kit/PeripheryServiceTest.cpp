/*
 * Checks the kit's outward-facing helpers (mail and message sheets, calls, URL opening, the
 * one-second ticker, the update prompt and the test mark) through what a user or the system would
 * see. The fixture launches an app around a blank screen, the tests call a shared helper, and the
 * driver moves time so that sheets, toasts and alerts can be read back. The helpers, the device
 * and the composers keep state that outlives one test, so the fixture resets what the tests alter.
 * Table-driven tests reset the application on passes that compare opened URLs, because those lists
 * would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/kit/KVRTestMarkView.h"
#include "app/kit/TTGlobalTimer.h"
#include "app/kit/TTSystemService.h"
#include "app/kit/TTUpdateAppVersion.h"
#include "platform/base/Bundle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/SystemUrlHandlers.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/Toast.h"
#include "tests/kit/KitTestApp.h"

namespace {

class PeripheryServiceTest : public ::testing::Test {
protected:
    // The order matters. Static composer, handler and device state is cleared first, then the app
    // is launched around the screen, and the URL handlers are registered last, on the launched
    // application. Tests that reset the application later have to register the handlers again for
    // the same reason.
    void SetUp() override {
        media::MailComposeViewController::resetForTesting();
        media::MessageComposeViewController::resetForTesting();
        media::SystemUrlHandlers::resetForTesting();
        ui::Device::current().resetForTesting();
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
        media::SystemUrlHandlers::registerAll();
    }
    // The device model and the ticker are shared by the whole process. The ticker test never stops
    // its timer, so the reset here is what keeps it from running on into later tests.
    void TearDown() override {
        ui::Device::current().resetForTesting();
        TTGlobalTimer::sharedInstance()->resetForTesting();
    }
    // Calling back() on an empty vector is undefined, so the case without toasts is answered first
    // and shows up as a failed comparison rather than a crash.
    std::string lastToast() const {
        auto toasts = driver.toasts();
        return toasts.empty() ? "" : toasts.back()->text();
    }
    // Titles keep the driver's order, and callers compare the whole list, so an extra, missing or
    // swapped alert fails the test.
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : driver.alerts()) titles.push_back(alert->alertTitle());
        return titles;
    }

    testing::UiDriver driver;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<TTSystemService> service = TTSystemService::sharedService();
};

TEST_F(PeripheryServiceTest, MailSheetOutcomesShowTheirToastAndCloseTheSheet) {
    const std::pair<media::MailComposeResult, const char*> cases[] = {
        {media::MailComposeResult::Cancelled, "邮件已取消"},
        {media::MailComposeResult::Saved, "邮件已保存"},
        {media::MailComposeResult::Sent, "邮件发送成功"},
        {media::MailComposeResult::Failed, "邮件发送失败"},
    };
    for (auto [result, text] : cases) {
        // The outcome is chosen before the sheet is opened. The sheet must be on screen directly
        // after the call, and the following second gives it time to report its result and go away.
        media::MailComposeViewController::setNextResult(result);
        service->sendEmailTo({"service@kelvora.example"}, "订单问题", "你好");
        EXPECT_EQ(driver.visibleViewController()->typeName(), "MailComposeViewController");
        driver.advance(1);
        EXPECT_EQ(lastToast(), text);
        // Being back on the original screen proves the sheet closed, and it also gives the next
        // pass the same starting point.
        EXPECT_EQ(driver.visibleViewController(), screen) << text;
    }
    // The last record belongs to the Failed pass, so the recipients, subject and body are checked
    // for a mail that did not go out.
    const auto& sent = media::MailComposeViewController::history().back();
    EXPECT_EQ(sent.toRecipients, std::vector<std::string>{"service@kelvora.example"});
    EXPECT_EQ(sent.subject, "订单问题");
    EXPECT_EQ(sent.body, "你好");
    EXPECT_FALSE(sent.isHTML);
}

TEST_F(PeripheryServiceTest, MessageSheetOutcomesShowTheirToastAndCloseTheSheet) {
    const std::pair<media::MessageComposeResult, const char*> cases[] = {
        {media::MessageComposeResult::Cancelled, "短消息已取消"},
        {media::MessageComposeResult::Sent, "短消息已发送"},
        {media::MessageComposeResult::Failed, "短消息发送失败"},
    };
    for (auto [result, text] : cases) {
        // Same sequence as for mail: choose the result, open the sheet, let a second pass, then
        // look for the toast and the original screen.
        media::MessageComposeViewController::setNextResult(result);
        service->sendMessageTo({"13800138000"}, "邀请码 K123");
        EXPECT_EQ(driver.visibleViewController()->typeName(), "MessageComposeViewController");
        driver.advance(1);
        EXPECT_EQ(lastToast(), text);
        EXPECT_EQ(driver.visibleViewController(), screen) << text;
    }
    EXPECT_EQ(media::MessageComposeViewController::history().back().recipients,
              std::vector<std::string>{"13800138000"});
}

TEST_F(PeripheryServiceTest, DevicesThatCannotSendGetAnAlertInsteadOfASheet) {
    // Both switches are static and would carry over into the next test, were it not for the
    // composer resets in SetUp.
    media::MailComposeViewController::setCanSendMail(false);
    service->sendEmailTo({"a@kelvora.example"}, "s", "b");
    media::MessageComposeViewController::setCanSendText(false);
    service->sendMessageTo({"13800138000"}, "b");
    driver.advance(1);
    // Neither alert is dismissed, so both are still listed, in the order of the two calls. The
    // empty histories below show that no sheet was even created for a moment.
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"您的设备没有配置邮箱帐号", "您的设备不能发送短信"}));
    EXPECT_EQ(driver.visibleViewController(), screen);
    EXPECT_TRUE(media::MailComposeViewController::history().empty());
    EXPECT_TRUE(media::MessageComposeViewController::history().empty());
}

TEST_F(PeripheryServiceTest, CallsAndUrlsOpenOnlyWhatTheDeviceCanOpen) {
    // The opened URLs and the alert are separate expectations, because a call can end with neither
    // of them, as one iPhone row does.
    struct Case {
        const char* model;
        const char* number;
        std::vector<std::string> opened;
        bool alert;
    };
    // The number is percent-escaped before it goes into the tel URL: a space becomes %20, and the
    // # in 10086#1 becomes %23, since a bare # would start a fragment. The last row shows that the
    // model is not matched by prefix: "iPhone Simulator" gets the alert although "iPhone" may
    // call.
    const Case cases[] = {
        {"iPhone", "10086", {"tel://10086"}, false},
        {"iPhone", "138 0013 8000", {"tel://138%200013%208000"}, false},
        {"iPhone", "10086#1", {"tel://10086%231"}, false},
        {"iPhone", "", {}, false},
        {"iPad", "10086", {}, true},
        {"iPod touch", "10086", {}, true},
        {"iPhone Simulator", "10086", {}, true},
    };
    for (const auto& c : cases) {
        // Each pass needs a fresh application, otherwise URLs and alerts from earlier rows would
        // be counted again. The handlers are registered after the reset and the launch, and the
        // model is set before the call that reads it.
        driver.application().resetForTesting();
        KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
        media::SystemUrlHandlers::registerAll();
        ui::Device::current().setModel(c.model);
        service->callTelephone(c.number);
        EXPECT_EQ(driver.application().openedURLs(), c.opened) << c.model << " " << c.number;
        EXPECT_EQ(alertTitles(), c.alert ? std::vector<std::string>{"您的设备不能打电话"} : std::vector<std::string>{})
            << c.model;
    }

    driver.application().resetForTesting();
    media::SystemUrlHandlers::registerAll();
    // None of these may reach the system: among them are a host with a space, a broken percent
    // escape (%zz) and a scheme that cannot be opened. One check after the loop covers them all.
    for (const char* text : {"http://kelvora example", "https://kelvora.example/%zz", "", "unknown://x"}) {
        service->openURL(text);
    }
    EXPECT_TRUE(driver.application().openedURLs().empty());
    // A well-formed address still opens with the same setup, so the empty list above comes from
    // refusing the texts and not from handlers that do nothing.
    service->openURL("https://kelvora.example/help?id=1");
    EXPECT_EQ(driver.application().openedURLs(), std::vector<std::string>{"https://kelvora.example/help?id=1"});
}

TEST_F(PeripheryServiceTest, TickerPostsOncePerSecondAndASecondStartDoesNotDoubleIt) {
    int ticks = 0;
    // The observer writes to ticks by reference, so it must not be called once this test body has
    // returned.
    auto token = base::NotificationCenter::defaultCenter().addObserver(TTGlobalTimer::kTickNotification, nullptr,
                                                                       [&](const base::Notification& n) {
                                                                           EXPECT_EQ(n.object, nullptr);
                                                                           EXPECT_TRUE(n.userInfo.empty());
                                                                           ++ticks;
                                                                       });
    auto timer = TTGlobalTimer::sharedInstance();
    EXPECT_EQ(timer, TTGlobalTimer::sharedInstance());
    timer->setCountDown(60);
    timer->startCountDown();
    driver.advance(0.5);
    EXPECT_EQ(ticks, 0);
    // The second start comes at 0.5 s and the check at 3.0 s. One undisturbed timer ticks at 1, 2
    // and 3, which makes 3. A second timer would add ticks at 1.5 and 2.5 and give 5, while a
    // restarted one would tick only at those two times and give 2.
    timer->startCountDown();
    driver.advance(2.5);
    EXPECT_EQ(ticks, 3);
    // Ticks leave the stored count alone: it is still 60 after three of them, so whoever shows a
    // countdown has to do the subtraction.
    EXPECT_EQ(timer->countDown(), 60);
}

TEST_F(PeripheryServiceTest, UpdatePromptOpensTheAddressUnlessTheAlertWasCancelled) {
    auto prompt = TTUpdateAppVersion::sharedInstance();
    prompt->updateString = "https://kelvora.example/app";
    struct Case {
        int tag;
        int button;
        bool opens;
    };
    // Button 0 is the cancel button and button 1 the update button. With tag 0 cancelling opens
    // nothing, but with tag 1 either button opens the address, so the tag decides whether the user
    // can decline.
    const Case cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, true}, {1, 1, true}};
    for (const auto& c : cases) {
        driver.application().resetForTesting();
        media::SystemUrlHandlers::registerAll();
        auto alert = ui::AlertView::create("发现新版本", "修复若干问题", prompt, std::string("取消"), {"更新"});
        alert->setTag(c.tag);
        alert->show();
        prompt->willPresentAlertView(*alert);
        alert->tapAlertButton(static_cast<std::size_t>(c.button));
        driver.runUntilIdle();
        EXPECT_EQ(driver.application().openedURLs().size(), c.opens ? 1u : 0u) << c.tag << "/" << c.button;

        std::vector<ui::TextAlignment> alignments;
        // Only direct subviews that are labels are collected, in subview order. The size is
        // asserted before indexing, and only the second label is expected to be left-aligned.
        for (const auto& subview : alert->subviews()) {
            if (auto label = std::dynamic_pointer_cast<ui::Label>(subview)) alignments.push_back(label->textAlignment());
        }
        ASSERT_EQ(alignments.size(), 2u);
        EXPECT_NE(alignments[0], ui::TextAlignment::Left);
        EXPECT_EQ(alignments[1], ui::TextAlignment::Left);
    }
    // The prompt is a shared instance, so the address would otherwise stay set for later tests.
    prompt->updateString.clear();
}

TEST_F(PeripheryServiceTest, UpdatePromptPreparesVersionParametersAndShowsToasts) {
    auto prompt = TTUpdateAppVersion::sharedInstance();
    const auto version = base::Bundle::main().shortVersionString();
    // Without this check, a bundle lacking a version would still match the expected parameters
    // below, as both sides read the same value.
    ASSERT_FALSE(version.empty());
    // The caller's parameters are kept and the version and device type are added. In the second
    // call the array is not an object, so its content is dropped and only the two added entries
    // remain.
    EXPECT_EQ(prompt->updateApp("app/version", base::Json{{"channel", "store"}}, true),
              (base::Json{{"channel", "store"}, {"version", version}, {"device_type", "iPhone"}}));
    EXPECT_EQ(prompt->updateApp("app/version", base::Json::array({1}), false),
              (base::Json{{"version", version}, {"device_type", "iPhone"}}));
    prompt->showToast("已是最新版本");
    EXPECT_EQ(lastToast(), "已是最新版本");
}

TEST_F(PeripheryServiceTest, TestMarkIsOneStripAboveAlertsWithTheBuildText) {
    auto mark = KVRTestMarkView::shareMark();
    EXPECT_EQ(mark, KVRTestMarkView::shareMark());
    EXPECT_EQ(mark->frame().height(), 20);
    EXPECT_EQ(mark->windowLevel(), ui::Window::kLevelAlert);
    const auto& bundle = base::Bundle::main();
    const std::string text = KVRTestMarkView::markText();
    EXPECT_TRUE(text.starts_with("测试版(V_" + bundle.shortVersionString() + ")  Build(" + bundle.bundleVersion() + ")  "))
        << text;
    // The build time differs from build to build, so only its length is compared. The sample
    // "20251212 10:00" stands for 14 characters in that layout, and the prefix check above covers
    // the rest.
    EXPECT_EQ(text.size(), ("测试版(V_" + bundle.shortVersionString() + ")  Build(" + bundle.bundleVersion() +
                            ")  20251212 10:00").size());
    // Dismissing must not use up the shared mark: the same instance can be shown again afterwards.
    mark->dismiss();
    EXPECT_FALSE(mark->isShow());
    mark->show();
    EXPECT_TRUE(mark->isShow());
}

} // namespace
