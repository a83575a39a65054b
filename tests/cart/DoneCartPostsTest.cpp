// Every posting screen of the cart, checkout, payment and orders takes its success path for a code-1 reply, whatever
// its data holds: null, or no data at all.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CartTestApp.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/cart/Cart3OrderViewController.h"
#include "app/cart/KVRWaitReceivingViewController.h"
#include "app/cart/OrderDetailForPayViewController.h"
#include "app/cart/PendingPaymentListViewController.h"
#include "platform/ui/Storyboard.h"

namespace {

// An order as the pending-payment and waiting-for-receipt lists list it.
base::Json listedOrder(const std::string& number) {
    // The number runs through both identifiers: "1" gives order_id "701" and order_no "KV1". The
    // two lists are given different numbers, so the order_no in a share report tells which list
    // sent it.
    return {{"order_id", "70" + number},   {"order_no", "KV" + number},
            {"merchant_name", "Kelvora"}, {"create_time", "1700000000000"},
            {"order_price", "128.5"},     {"order_state", "0"},
            {"products", base::Json::array({{{"url", ""}}})}};
}

// Supplies the replies the screens need to load and to start sharing. They are registered once in
// SetUp, while the test's loop sets the reply of the post being tested anew for each round.
class DoneCartPostsTest : public carttest::CartScreenTestBase {
protected:
    void SetUp() override {
        CartScreenTestBase::SetUp();
        signIn();
        installWeChat();
        server().replyJson("version_three/share_order_deliver",
                           {{"status", 1}, {"share_url", "https://m.kelvora.example/s/1"}, {"amount", "0"}});
        server().replyJson("promotion_code/listPromotion_merchant", base::Json::array());
        server().replyJson("order/share_order", {{"share_url", "/s/KV1"}});
        server().replyJson("order/unpay_list",
                           {{"order_list", base::Json::array({listedOrder("1")})}, {"server_time", "1700000000000"}});
        server().replyJson("order/no_receipt_list", {{"order_list", base::Json::array({listedOrder("2")})}});
        server().replyJson("order/detail",
                           {{"order_no", "KV3"},
                            {"order_statu", "0"},
                            {"total_price", "100"},
                            {"delivery_fee", "0"},
                            {"coupon_price", "0"},
                            {"create_order_time", "1700000000000"},
                            {"products", base::Json::array({{{"product_name", "镜框"}, {"product_price", "100"}}})}});
    }
    // Fails the running test when the storyboard is missing or the identifier yields another
    // class, but does not stop it. The result is then null, so callers have to check it before
    // pushing the screen.
    template <class Screen>
    std::shared_ptr<Screen> fromStoryboard(const char* identifier) {
        auto board = ui::Storyboard::named("Cart3.0");
        auto screen = std::dynamic_pointer_cast<Screen>(board ? board->instantiate(identifier) : nullptr);
        EXPECT_TRUE(screen) << identifier;
        return screen;
    }
    // Looks for each text both as a passing message and as a lasting one. The list is fixed, so a
    // screen that words its failure differently needs its text added here, or the test will not
    // notice it.
    bool failureShown() {
        for (const char* text : {"加载失败，请稍后重试", "网络异常，请检查网络后重试", "分享订单失败",
                                 OrderDetailForPayViewController::kCancelFailedText}) {
            if (driver.showsTransientText(text) || driver.isShowing(text)) return true;
        }
        return false;
    }
};

TEST_F(DoneCartPostsTest, ACodeOneReplyIsASuccessWhateverItsData) {
    // One row per screen. The path is both where the loop sets the tested reply and what it counts
    // afterwards, so it must be exactly the path that post() makes the screen call.
    struct Screen {
        const char* name;
        const char* path;
        // Drives the screen to its post; true when it took its success path.
        std::function<bool()> post;
    };
    // Each function runs once per reply, so it builds and pushes a new screen every time and keeps
    // nothing from the round before.
    const std::vector<Screen> screens = {
        {"checkout", "version_three/order_share",
         [&] {
             auto checkout = std::make_shared<Cart3OrderViewController>();
             checkout->setOrderArray({KVRCart3ItemInfo::cart3ItemInfoWithDictionary(
                 carttest::cartLine("5001", "10001", "1", "1", "0"))});
             checkout->setTotalPrice("128");
             checkout->setDeliveryFee("0");
             checkout->setFrom(0);
             push(checkout);
             EXPECT_TRUE(settled());
             // Counted after the checkout has settled, because opening it may already have asked
             // for the share status. Only a request beyond this number shows that the report was
             // followed by a new question.
             const auto asked = requestsTo("version_three/share_order_deliver");
             checkout->shareResult(true);
             EXPECT_TRUE(until([&] { return requestsTo("version_three/share_order_deliver") > asked; }));
             EXPECT_TRUE(settled());
             // The report is told as done, and the share status is asked again.
             return driver.showsTransientText("分享订单成功");
         }},
        {"pending-payment list", "order/share_success",
         [&] {
             auto list = fromStoryboard<PendingPaymentListViewController>("PendingPaymentListViewController");
             if (!list) return false;
             push(list);
             EXPECT_TRUE(settled());
             list->shareOrderAt(0);
             EXPECT_TRUE(settled());
             list->shareResult(true);
             EXPECT_TRUE(settled());
             // This proves that the report named the listed order. Whether the screen took the
             // reply as a failure is judged by the loop's failureShown() check.
             return server().lastRequest("order/share_success")->field("order_no") == "KV1";
         }},
        {"waiting-for-receipt list", "order/share_success",
         [&] {
             auto list = fromStoryboard<KVRWaitReceivingViewController>("KVRWaitReceivingViewController");
             if (!list) return false;
             push(list);
             EXPECT_TRUE(settled());
             // Same course as the pending-payment list, and the same path for the report, but the
             // listed order here is KV2.
             list->cellShareBtnPress(0);
             EXPECT_TRUE(settled());
             list->shareResult(true);
             EXPECT_TRUE(settled());
             return server().lastRequest("order/share_success")->field("order_no") == "KV2";
         }},
        {"order detail", "order/order_cancel",
         [&] {
             auto page = fromStoryboard<OrderDetailForPayViewController>("OrderDetailForPayViewController");
             if (!page) return false;
             page->setOrderNo("KV3");
             page->setType(0);
             push(page);
             EXPECT_TRUE(settled());
             // Both calls together must lead to a single order_cancel post, which the loop counts.
             page->cancelPayButtonClicked();
             page->cancelButtonClicked();
             EXPECT_TRUE(settled());
             // Read before the clock moves on: after the advance below the message may have gone,
             // and the loop's own failureShown() would come too late to see a failure text.
             const bool told =
                 driver.showsTransientText(OrderDetailForPayViewController::kCancelledText) && !failureShown();
             // The cancelled order's page goes back to the screen under it.
             driver.advance(1.3);
             // The page was pushed directly onto the root, so going back one screen must end
             // there.
             return told && app->navigation->topViewController() == app->root;
         }},
    };
    // These are whole envelopes, unlike the bare data given to replyJson, because a "data" key
    // holding null and a missing key can only be told apart at this level.
    const std::pair<const char*, base::Json> replies[] = {
        {"null data", {{"code", 1}, {"message", ""}, {"data", nullptr}}},
        {"no data", {{"code", 1}, {"message", ""}}},
    };
    for (const auto& screen : screens) {
        for (const auto& [label, reply] : replies) {
            SCOPED_TRACE(std::string(screen.name) + ", " + screen.path + ", " + label);
            // Both lists post to order/share_success and every screen runs twice, so without
            // clearing, the count of exactly one below would include earlier rounds.
            server().clearRequests();
            server().replyEnvelope(screen.path, reply);
            EXPECT_TRUE(screen.post());
            EXPECT_EQ(requestsTo(screen.path), 1u);
            EXPECT_FALSE(failureShown());
            app->navigation->popToRootViewController(false);
            // Gives messages time to disappear, so that the next round does not read this one's
            // text as its own.
            driver.advance(3);
            ASSERT_TRUE(settled());
        }
    }
}

} // namespace
