/*
 * Drives the pay screen inside a running test app, with a scripted shop server in place of the
 * real one and test partners in place of Alipay and WeChat. A test usually scripts the payment
 * reply, opens the screen, taps a button and waits for the HTTP traffic to end; the payment app's
 * answer comes later and needs a wait of its own. What happened is then read from the recorded
 * requests, the SDK event log, the overlays and the controller stacks of the tabs. The SDK
 * services and logs are process-wide, so the fixture resets them around each test.
 */
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CartTestApp.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/account/TTPayObject.h"
#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/KVRBaseAlertView.h"
#include "app/cart/KVRPayQuitAlertView.h"
#include "app/cart/OrderDetailOpening.h"
#include "app/cart/Cart3SuccessViewController.h"
#include "app/cart/OrderDetailForPayViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/net/HttpTask.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/alipay/Partner.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Window.h"

namespace {

using carttest::PayTestApp;

// Stands for the pending-payment list as an opener.
class PendingOpener : public TTBaseViewController {
public:
    // The type name is all that sets this opener apart from the plain base controller, so the
    // different outcomes expected with it (no change of tab, no list pushed) rest on this string.
    std::string typeName() const override { return "PendingPaymentListViewController"; }
};

class PayScreenTest : public ::testing::Test {
protected:
    // The server has to be asked for here, because SetUp and server() dereference driver.server()
    // without a check.
    static testing::UiDriver::Options options() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }
    PayScreenTest() : driver(options()) {}

    void SetUp() override {
        // These objects outlive a test, so they are reset before the app launches and can take
        // anything over from an earlier one. The WeChat registration comes after the reset of the
        // same Api, so that the reset cannot undo it.
        APIClient::resetForTesting();
        sdk::alipay::Service::defaultService().resetForTesting();
        sdk::wechat::Partner::shared().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
        TTPayObject::sharedPayObject().resetForTesting();
        // Tests count log entries, for example exactly one "payOrder", so entries of earlier tests
        // must be gone.
        sdk::EventLog::shared().clear();
        app = std::make_shared<PayTestApp>();
        // The launch callback holds a copy of this pointer and returns the same object, so what
        // tests read through `app` is the state of the app that is running.
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        driver.server()->setVerifySignatures(false);
        auto user = std::make_shared<KVRUser>();
        user->userID = 42;
        user->isLogin = true;
        app->setUser(user);
    }
    void TearDown() override {
        // The maker is process-wide. Left in place, it would still make details in later tests,
        // and the success screen test, which expects a real OrderDetailForPayViewController, would
        // get something else.
        OrderDetailOpening::setMaker(nullptr);
        sdk::wechat::Api::resetForTesting();
        sdk::alipay::Service::defaultService().resetForTesting();
        APIClient::resetForTesting();
    }

    testing::ShopServer& server() { return *driver.server(); }

    // Opens the pay screen the way the checkout does: presented in a stack of its own over `opener`.
    std::shared_ptr<Cart3PayViewController> openPay(const std::shared_ptr<ui::ViewController>& opener,
                                                    const std::string& price = "12.5") {
        // The opener goes on the first tab, so a selected index of 0 afterwards means the payment
        // did not switch tabs.
        app->stack(0)->pushViewController(opener, false);
        driver.runUntilIdle();
        auto pay = std::make_shared<Cart3PayViewController>();
        pay->orderId = "9001";
        pay->orderNo = "KV9001";
        pay->orderPrice = price;
        pay->count = "3";
        // The screen keeps only a weak reference to its opener; the first tab's stack is what
        // keeps the opener alive.
        pay->currentViewController = opener;
        // The pay screen is the root of its own stack. Tests rely on this: one controller means it
        // is still waiting or has refused, two mean the success screen was pushed on top.
        opener->presentViewController(ui::NavigationController::create(pay), false);
        driver.runUntilIdle();
        return pay;
    }
    // Sends the action straight to the button without a touch, so it reaches the button even where
    // an overlay would catch a real tap.
    void tap(const std::shared_ptr<ui::Button>& button) {
        button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        driver.runUntilIdle();
    }
    // Waits for the HTTP requests to end, then lets the work queued by the last reply run. The
    // result tells only whether the requests ended; the payment app's answer may still be
    // outstanding, which is why callers follow up with runUntil.
    bool settled() {
        const bool done = driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; });
        driver.runUntilIdle();
        return done;
    }
    // Overlays of the window are appended after those of the screen, so the last element is the
    // window's if it has one. Without any overlay the result is empty, which the test with WeChat
    // missing relies on.
    std::string hudText(const std::shared_ptr<ui::ViewController>& screen) {
        // The newest overlay on the screen or, for the payment's outcome, on the window above whatever comes next;
        // an older one may still be fading out.
        auto huds = ui::TextHud::allHudsIn(screen->view());
        if (auto window = driver.keyWindow()) {
            for (auto& hud : ui::TextHud::allHudsIn(window)) huds.push_back(hud);
        }
        return huds.empty() ? "" : huds.back()->text();
    }
    // For Alipay the reply's data is one plain string, while WeChat gets an object of separate
    // fields.
    void replyAlipay() { server().replyJson("api/payment/pay", "partner=\"2088\"&out_trade_no=\"KV9001\"&sign=\"x\""); }
    void replyWeChat(const base::Json& timestamp = "1700000000") {
        server().replyJson("api/payment/pay", {{"appid", "wx-server"},
                                               {"noncestr", "n1"},
                                               {"package", "Sign=WXPay"},
                                               {"partnerid", "1900"},
                                               {"prepayid", "wx2026"},
                                               {"sign", "S1"},
                                               {"timestamp", timestamp}});
    }
    // The top of the Mine tab, which has index 3. The stack must not be empty, which holds as its
    // root stays in it.
    std::shared_ptr<ui::ViewController> mineTop() { return app->stack(3)->viewControllers().back(); }

    testing::UiDriver driver;
    std::shared_ptr<PayTestApp> app;
};

// The order detail as the order screens would make it, telling what it was made for.
class MadeDetail : public TTBaseViewController {
public:
    MadeDetail(int type, std::string orderNo) : type(type), orderNo(std::move(orderNo)) {}
    int type;
    std::string orderNo;
};

// The price given is "12.5". It must be shown as "12.50元" and sent as "12.50", so that the
// customer pays the very amount on the screen.
TEST_F(PayScreenTest, ShowsAndSendsTheSameAmountAndAlipayPaidRoutesToSuccess) {
    // With this maker the app opens a MadeDetail, from which the type and order number it was
    // asked for can be read back at the end.
    OrderDetailOpening::setMaker(
        [](int type, const std::string& orderNo) { return std::make_shared<MadeDetail>(type, orderNo); });
    // The reply is held until both taps are made, so that the second one surely comes while the request runs.
    server().replyJson("api/payment/pay", "partner=\"2088\"&out_trade_no=\"KV9001\"&sign=\"x\"");
    const auto payment = server().holdReplies("api/payment/pay");
    auto pay = openPay(std::make_shared<TTBaseViewController>());
    EXPECT_EQ(pay->countLabel->text(), "共3件");
    EXPECT_EQ(pay->priceLabel->text(), "12.50元");
    tap(pay->alipayButton);
    tap(pay->alipayButton); // ignored while the request runs
    // Opening the gate lets the held reply go. Had the second tap not been ignored, the server
    // would have recorded two requests by the time everything has settled.
    payment->open();
    ASSERT_TRUE(settled());
    const auto requests = server().requestsTo("api/payment/pay");
    // This has to be an ASSERT, as the checks below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    // The method is told by number: "30" goes with the Alipay button and "20" with the WeChat
    // button.
    EXPECT_EQ(requests[0].form.at("pay_type"), "30");
    EXPECT_EQ(requests[0].form.at("total_price"), "12.50");
    EXPECT_EQ(requests[0].form.at("order_id"), "9001");
    EXPECT_EQ(requests[0].form.at("order_no"), "KV9001");
    const auto paid = sdk::EventLog::shared().entriesFor("alipay", "payOrder");
    ASSERT_EQ(paid.size(), 1u);
    // The order string must arrive exactly as the server sent it, since its sign belongs to that
    // text.
    EXPECT_EQ(paid[0].args()["orderString"], "partner=\"2088\"&out_trade_no=\"KV9001\"&sign=\"x\"");
    EXPECT_EQ(paid[0].args()["fromScheme"], "kelvora");

    // Alipay answers through the app's URL hand-over while the payment is pending.
    ASSERT_TRUE(driver.runUntil([&] { return pay->navigationController()->viewControllers().size() == 2; }));
    EXPECT_NE(std::dynamic_pointer_cast<Cart3SuccessViewController>(pay->navigationController()->viewControllers().back()),
              nullptr);
    EXPECT_EQ(hudText(pay), "支付成功");
    // The Mine tab is prepared behind the pay stack, which is still presented at this point; the
    // customer sees it once that stack is dismissed.
    EXPECT_EQ(app->tabs->selectedIndex(), 3u);
    ASSERT_EQ(app->stack(3)->viewControllers().size(), 3u) << "the waiting list and the detail on the Mine tab";
    EXPECT_TRUE(app->stack(3)->viewControllers()[1]->hidesBottomBarWhenPushed());
    auto detail = std::dynamic_pointer_cast<MadeDetail>(mineTop());
    ASSERT_TRUE(detail);
    // Type 1 is the detail of the order just paid; the pending list opens its details with type 0.
    EXPECT_EQ(detail->type, 1);
    EXPECT_EQ(detail->orderNo, "KV9001");
}

TEST_F(PayScreenTest, AlipayCancelledOrFailedLeadsToThePendingList) {
    // Cancelled and failed payments are expected to end alike, so both run through the same
    // checks.
    for (const auto answer : {sdk::alipay::Partner::Answer::Cancelled, sdk::alipay::Partner::Answer::Failed}) {
        // Each pass launches a new app, because the previous one has already switched to the Mine
        // tab and pushed a list there, which would make the checks pass by themselves.
        SetUp();
        sdk::alipay::Partner::shared().setNextAnswer(answer);
        replyAlipay();
        auto pay = openPay(std::make_shared<TTBaseViewController>());
        tap(pay->alipayButton);
        ASSERT_TRUE(settled());
        // The requests have settled, but the payment app's answer has not necessarily arrived, so
        // the failure text is polled for.
        ASSERT_TRUE(driver.runUntil([&] { return hudText(pay) == "支付失败"; }));
        // Just longer than the transition: the dismissal is over, while the failure text is still
        // within its time on screen. The further second below outlasts the text.
        driver.advance(ui::ViewController::kTransitionDuration + 0.1);
        EXPECT_EQ(app->tabs->presentedViewController(), nullptr) << "the pay screen is dismissed";
        EXPECT_TRUE(driver.isShowing("支付失败")) << "the failure stays in sight over the pending list";
        driver.advance(1);
        EXPECT_FALSE(driver.isShowing("支付失败"));
        EXPECT_EQ(app->tabs->selectedIndex(), 3u);
        EXPECT_EQ(mineTop()->title(), "待付款");
        TearDown();
    }
}

TEST_F(PayScreenTest, WeChatRequestFieldsAndAnswers) {
    replyWeChat();
    // The opener poses as the pending list, so success must not build a second path on the Mine
    // tab.
    auto pay = openPay(std::make_shared<PendingOpener>());
    tap(pay->weixinButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().requestsTo("api/payment/pay").back().form.at("pay_type"), "20");
    // WeChat's answer comes back outside the call made by the tap, so the screen must be the
    // shared pay object's delegate to hear of it.
    EXPECT_EQ(TTPayObject::sharedPayObject().delegate(), pay);
    const auto sent = sdk::EventLog::shared().entriesFor("wechat", "sendReq");
    ASSERT_FALSE(sent.empty());
    // The server's lower-case names map to the request's own: "partnerid" to partnerId, "prepayid"
    // to prepayId, "noncestr" to nonceStr. The values pass through unchanged.
    const auto& request = sent.back().args()["request"];
    EXPECT_EQ(request["type"], "PayReq");
    EXPECT_EQ(request["partnerId"], "1900");
    EXPECT_EQ(request["prepayId"], "wx2026");
    EXPECT_EQ(request["package"], "Sign=WXPay");
    EXPECT_EQ(request["nonceStr"], "n1");
    EXPECT_EQ(request["sign"], "S1");
    // WeChat answers through the hand-over and the router: opened from the pending list, only the success screen.
    ASSERT_TRUE(driver.runUntil([&] { return pay->navigationController()->viewControllers().size() == 2; }));
    // The first tab stays selected and the Mine tab holds just its root, unlike the Alipay test
    // above, where a plain opener leads to three controllers there.
    EXPECT_EQ(app->tabs->selectedIndex(), 0u);
    EXPECT_EQ(app->stack(3)->viewControllers().size(), 1u);
    // Answers other than 0 and 1 change nothing.
    pay->payResult(7);
    // Gives whatever the call might have queued a chance to run, so that the unchanged count below
    // means something.
    driver.runUntilIdle();
    EXPECT_EQ(pay->navigationController()->viewControllers().size(), 2u);
}

// WeChat missing: the request is handed to nothing, and the screen stays as it was, ready for another try.
TEST_F(PayScreenTest, WeChatMissingLeavesTheScreenAsItWas) {
    // The server's reply is a good one, so the missing app is the single reason why the payment
    // goes no further.
    sdk::wechat::Partner::shared().setInstalled(false);
    replyWeChat();
    auto pay = openPay(std::make_shared<TTBaseViewController>());
    tap(pay->weixinButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(driver.showsTransientText("支付失败"));
    EXPECT_EQ(hudText(pay), "");
    // Taps are ignored while a payment runs, so a state left at paying would leave the buttons
    // dead and rule out another try.
    EXPECT_FALSE(pay->isPaying());
    EXPECT_EQ(app->tabs->presentedViewController(), pay->navigationController());
    EXPECT_EQ(pay->navigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(app->tabs->selectedIndex(), 0u);
}

// Payment data of the wrong kind, or none, is refused before anything reaches a payment app, with the server's
// refusal text when it gave one and "获取支付信息失败" otherwise.
TEST_F(PayScreenTest, NoOrBadPaymentDataIsToldNotAwaited) {
    struct Case {
        const char* path;
        // The whole reply body, not just its data, so that a case can leave out "data" or
        // "message" altogether.
        base::Json envelope;
        const char* shown;
    };
    // Builds a complete envelope, by default a success (code 1) without a message, so a case names
    // only what it spoils.
    const auto reply = [](const base::Json& data, int code = 1, const char* message = "") {
        return base::Json{{"code", code}, {"message", message}, {"has_more", false}, {"data", data}};
    };
    // Near misses are included on purpose: "12x" starts like a number and 1.5 is a number but not
    // a whole one. With code 1001 the shown text depends on the message: "订单已支付或已关闭" is shown as
    // it is, while an empty one gives the general text.
    const Case cases[] = {
        {"weixin", reply({{"appid", "a"}, {"timestamp", "12x"}}), "获取支付信息失败"},
        {"weixin", reply({{"appid", "a"}, {"timestamp", 1.5}}), "获取支付信息失败"},
        {"weixin", reply("not an object"), "获取支付信息失败"},
        {"weixin", reply(nullptr), "获取支付信息失败"},
        {"alipay", reply({{"order", "x"}}), "获取支付信息失败"},
        {"alipay", reply(12), "获取支付信息失败"},
        {"alipay", reply(nullptr), "获取支付信息失败"},
        {"alipay", reply(nullptr, 1001, "订单已支付或已关闭"), "订单已支付或已关闭"},
        {"alipay", reply(nullptr, 1001, ""), "获取支付信息失败"},
        {"alipay", reply(nullptr, 0, ""), "获取支付信息失败"},
        // A success without any data, and a refusal without a message: neither data nor error.
        {"weixin", {{"code", 1}, {"message", ""}}, "获取支付信息失败"},
        {"alipay", {{"code", 1}}, "获取支付信息失败"},
        {"alipay", {{"code", 1002}}, "获取支付信息失败"},
    };
    // One screen serves all cases, so each case also shows that the refusal before it left the
    // screen usable.
    auto pay = openPay(std::make_shared<TTBaseViewController>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.envelope.dump());
        // Lets the previous case's overlay disappear. Most cases expect the same text, so a
        // leftover could pass for the new one.
        driver.advance(2);
        server().replyEnvelope("api/payment/pay", c.envelope);
        tap(std::string(c.path) == "weixin" ? pay->weixinButton : pay->alipayButton);
        ASSERT_TRUE(settled());
        EXPECT_EQ(hudText(pay), c.shown);
        EXPECT_FALSE(pay->isPaying());
        EXPECT_EQ(pay->navigationController()->viewControllers().size(), 1u);
    }
    // The log was cleared in SetUp and is read after the last case, so one stray hand-over in any
    // of the cases would show here.
    EXPECT_TRUE(sdk::EventLog::shared().entriesFor("alipay", "payOrder").empty());
    EXPECT_TRUE(sdk::EventLog::shared().entriesFor("wechat", "sendReq").empty());
}

// Covers the three ways out of the question: the continue button and the mask both hide it and
// keep the screen, while the sure button leaves the screen.
TEST_F(PayScreenTest, BackAsksFirst) {
    auto pay = openPay(std::make_shared<TTBaseViewController>());
    tap(pay->backButton);
    EXPECT_FALSE(pay->maskView->isHidden());
    tap(pay->continueButton);
    EXPECT_TRUE(pay->maskView->isHidden());
    tap(pay->backButton);
    pay->maskButtonClicked();
    EXPECT_TRUE(pay->maskView->isHidden());
    tap(pay->backButton);
    tap(pay->sureButton);
    // The dismissal is animated, so the presented controller is gone only after some time has
    // passed.
    driver.advance(1);
    EXPECT_EQ(app->tabs->presentedViewController(), nullptr);
    EXPECT_EQ(app->tabs->selectedIndex(), 3u);
    // Two controllers: the tab's root and the list pushed on leaving.
    EXPECT_EQ(app->stack(3)->viewControllers().size(), 2u) << "the pending-payment list";

    // From the pending list, leaving only closes the pay screen.
    auto fromList = openPay(std::make_shared<PendingOpener>());
    tap(fromList->backButton);
    tap(fromList->sureButton);
    driver.advance(1);
    EXPECT_EQ(app->tabs->presentedViewController(), nullptr);
    // Still the two from the first half of the test; a list pushed again would make three.
    EXPECT_EQ(app->stack(3)->viewControllers().size(), 2u);
}

} // namespace

namespace {

TEST_F(PayScreenTest, SuccessScreenEndsThePresentationAndGoesHome) {
    // No maker is set in this test, so the detail on the Mine tab is the app's own controller and
    // can be checked by its class.
    replyAlipay();
    auto pay = openPay(std::make_shared<TTBaseViewController>());
    tap(pay->alipayButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(driver.runUntil([&] { return pay->navigationController()->viewControllers().size() == 2; }));
    // Lets the push of the success screen finish before its button is used.
    driver.advance(1);
    auto success = std::dynamic_pointer_cast<Cart3SuccessViewController>(pay->navigationController()->viewControllers().back());
    ASSERT_TRUE(success);
    EXPECT_EQ(app->tabs->selectedIndex(), 3u);
    tap(success->backHomeButton);
    driver.advance(1);
    EXPECT_EQ(app->tabs->presentedViewController(), nullptr);
    EXPECT_EQ(app->tabs->selectedIndex(), 0u);
    // The Mine tab keeps what it was given: its root, the waiting-for-receipt list and the paid order's detail.
    ASSERT_EQ(app->stack(3)->viewControllers().size(), 3u);
    auto detail = std::dynamic_pointer_cast<OrderDetailForPayViewController>(app->stack(3)->viewControllers().back());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->type, 1u);

    // Presented alone (nothing to pay): viewing the orders only ends the presentation.
    auto alone = std::make_shared<Cart3SuccessViewController>();
    // Presented without a navigation controller and without a pay screen beneath it, so the button
    // has to manage with the plain presentation.
    app->tabs->presentViewController(alone, false);
    driver.runUntilIdle();
    tap(alone->checkListButton);
    driver.advance(1);
    EXPECT_EQ(app->tabs->presentedViewController(), nullptr);
}

} // namespace

namespace {

TEST_F(PayScreenTest, OverlayAlertGrowsInCentredAndLeavesAfterItsFadeOut) {
    auto host = app->stack(0)->viewControllers().front()->view();
    auto alert = KVRBaseAlertView::create();
    // The size is set before showing, as the alert centres the content by it: the content's centre
    // must fall on half the host's width and height.
    alert->contentView()->setFrame({0, 0, 200, 100});
    alert->showInView(host);
    EXPECT_EQ(alert->superview(), host);
    EXPECT_EQ(alert->backgroundColor(), ui::Color::fromWhite(0, 0.6)) << "black at 60 %";
    EXPECT_EQ(alert->contentView()->backgroundColor(), ui::Color::white());
    EXPECT_TRUE(alert->contentView()->clipsToBounds());
    EXPECT_EQ(alert->frame().size.width, host->bounds().width());
    EXPECT_DOUBLE_EQ(alert->contentView()->center().x, host->bounds().width() / 2);
    EXPECT_DOUBLE_EQ(alert->contentView()->center().y, host->bounds().height() / 2);
    EXPECT_EQ(alert->contentView()->cornerRadius(), 10);
    driver.advance(KVRBaseAlertView::kInSeconds + 0.1);
    EXPECT_EQ(alert->alpha(), 1);
    alert->dismiss();
    // dismiss() starts the fade and returns; the view leaves its host when the fade has ended, so
    // the removal is checked after kOutSeconds.
    EXPECT_EQ(alert->superview(), host) << "still there while it fades";
    driver.advance(KVRBaseAlertView::kOutSeconds + 0.1);
    EXPECT_EQ(alert->superview(), nullptr);

    // The quit alert is the same overlay with its title and content; its buttons run neither block (the caller
    // wires them), and a new size keeps its origin.
    auto confirm = ui::Button::create(ui::ButtonType::Custom, {10, 60, 80, 30});
    auto cancel = ui::Button::create(ui::ButtonType::Custom, {110, 60, 80, 30});
    // Both blocks add to one counter, so a final 0 proves that neither has run.
    int blocksRun = 0;
    auto quit = std::make_shared<KVRPayQuitAlertView>("提示", "确定要离开吗？", "取消", "确定", [&] { ++blocksRun; },
                                                      [&] { ++blocksRun; }, ui::Label::create({10, 0, 180, 20}),
                                                      ui::Label::create({10, 20, 180, 40}), confirm, cancel);
    // The content is 200 by 100 and both buttons lie within it (x from 10 to 90 and from 110 to
    // 190, y from 60 to 90), so real touches can reach them.
    quit->contentView()->setFrame({0, 0, 200, 100});
    quit->contentView()->addSubview(confirm);
    quit->contentView()->addSubview(cancel);
    quit->showInView(host);
    driver.advance(KVRBaseAlertView::kInSeconds + 0.1);
    EXPECT_EQ(quit->backgroundColor(), ui::Color::fromWhite(0, 0.6));
    // driver.tap goes through a touch, unlike the fixture's tap, so this also shows that nothing
    // covers the buttons.
    EXPECT_TRUE(driver.tap(confirm));
    EXPECT_TRUE(driver.tap(cancel));
    EXPECT_EQ(blocksRun, 0);
    quit->setFrame({10, 20, 30, 40});
    quit->setSize({300, 200});
    EXPECT_EQ(quit->frame(), (ui::Rect{10, 20, 300, 200}));
}

} // namespace

namespace {

// Paid with either app, an order leaves no payment credential in any log: neither in the request log nor in the SDK
// event log file, though the payment apps were handed them whole; the log still shows the order and its amount.
TEST_F(PayScreenTest, APaidOrderLeavesNoSignNorPrepayIdInAnyLog) {
    // Log lines may come from other threads, hence the mutex. The sink shares ownership, so the
    // storage lives as long as the sink does.
    struct Lines {
        std::mutex mutex;
        std::vector<std::string> all;
    };
    auto lines = std::make_shared<Lines>();
    ApiLog::setSink([lines](const std::string& line) {
        std::lock_guard lock(lines->mutex);
        lines->all.push_back(line);
    });
    // A failed ASSERT returns from the test at once; the destructor takes the sink away on that
    // path too.
    struct SinkReset {
        ~SinkReset() { ApiLog::setSink(nullptr); }
    } sinkReset;
    // These values are distinctive enough that finding one in a log can only mean it was written
    // there.
    const std::string prepayId = "wx-PREPAY-5f1c";
    const std::string weChatSign = "SIGN-77b3e1";
    const std::string alipaySign = "SIGN-a9d2c4";
    const std::string orderString =
        R"(partner="2088"&out_trade_no="KV9001"&total_fee="12.50"&sign=")" + alipaySign + R"("&sign_type="RSA")";

    server().replyJson("api/payment/pay", {{"appid", "wx-server"}, {"noncestr", "n1"}, {"package", "Sign=WXPay"},
                                           {"partnerid", "1900"}, {"prepayid", prepayId}, {"sign", weChatSign},
                                           {"timestamp", "1700000000"}});
    auto byWeChat = openPay(std::make_shared<PendingOpener>());
    tap(byWeChat->weixinButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(driver.runUntil([&] { return byWeChat->navigationController()->viewControllers().size() == 2; }));
    const auto sent = sdk::EventLog::shared().entriesFor("wechat", "sendReq");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().args()["request"]["prepayId"], prepayId) << "WeChat gets the request whole";
    EXPECT_EQ(sent.back().args()["request"]["sign"], weChatSign);

    // Starts the Alipay half with a new app. The sink stays in place, so `lines` gathers the
    // requests of both payments.
    TearDown();
    SetUp();
    server().replyJson("api/payment/pay", orderString);
    auto byAlipay = openPay(std::make_shared<PendingOpener>());
    tap(byAlipay->alipayButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(driver.runUntil([&] { return byAlipay->navigationController()->viewControllers().size() == 2; }));
    const auto paid = sdk::EventLog::shared().entriesFor("alipay", "payOrder");
    ASSERT_FALSE(paid.empty());
    EXPECT_EQ(paid.back().args()["orderString"], orderString) << "Alipay gets the order string whole";
    // Shows that Alipay's answer has been processed, so its entry is due in the file read next.
    ASSERT_FALSE(sdk::EventLog::shared().entriesFor("alipay", "processOrderWithPaymentResult").empty());

    std::ifstream in(sdk::EventLog::filePath());
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string logged;
    {
        std::lock_guard lock(lines->mutex);
        for (const auto& line : lines->all) logged += line + "\n";
    }
    // These must be found first: an empty or missing file would pass the searches for secrets
    // below. "sendReq" comes from the first payment, so the file has to keep its lines even though
    // SetUp cleared the log in between.
    for (const char* written : {"\"sendReq\"", "\"payOrder\"", "\"processOrderWithPaymentResult\"", "safepay"}) {
        EXPECT_NE(file.find(written), std::string::npos) << written << " in\n" << file;
    }
    EXPECT_NE(logged.find("api/payment/pay"), std::string::npos) << "the payment's request and reply are logged";
    EXPECT_NE(logged.find(R"("order_no":"KV9001")"), std::string::npos) << logged;
    EXPECT_NE(logged.find(R"("total_price":"12.50")"), std::string::npos) << logged;
    // The trade string is the payment service's own: its kind and size.
    EXPECT_NE(logged.find(R"("data":"<text )" + std::to_string(orderString.size()) + ">"), std::string::npos) << logged;
    // Each secret is looked for in both logs, as the SDK log and the request log are written
    // separately.
    for (const std::string& secret : {prepayId, weChatSign, alipaySign}) {
        EXPECT_EQ(file.find(secret), std::string::npos) << secret << " in\n" << file;
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in\n" << logged;
    }
    // The return address's query (the result with its memo and trade string) is left out; how the payment ended
    // shows.
    for (const char* query : {"%7B", "memo"}) {
        EXPECT_EQ(file.find(query), std::string::npos) << query << " in\n" << file;
    }
    EXPECT_NE(file.find(R"("resultStatus":"9000")"), std::string::npos) << file;
}

TEST_F(PayScreenTest, WeChatCancelledLeadsToThePendingList) {
    // The server's reply is good and the request goes out; the payment ends only with the
    // customer's refusal inside WeChat. It must lead to the same place as a cancelled Alipay
    // payment.
    sdk::wechat::Partner::shared().setNextAnswer(sdk::wechat::Partner::Answer::Cancelled);
    replyWeChat();
    auto pay = openPay(std::make_shared<TTBaseViewController>());
    tap(pay->weixinButton);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(driver.runUntil([&] { return hudText(pay) == "支付失败"; }));
    driver.advance(1);
    EXPECT_EQ(app->tabs->presentedViewController(), nullptr);
    EXPECT_EQ(app->tabs->selectedIndex(), 3u);
    EXPECT_EQ(mineTop()->title(), "待付款");
}

} // namespace
