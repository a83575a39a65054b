/*
 * Drives the checkout from its goods through the create request to the pay or success screen,
 * against scripted server replies. The fixture signs in and sets a default address; a test then
 * registers the create reply, opens a checkout with open(), usually sends it with submit(), and
 * examines the form, the overlay text or the presented screen. The from value picks the route: 0
 * posts merchant entries to order/create, 1 posts the product's own fields to order/create_new.
 * Tests that go through several checkouts dismiss what was presented before opening the next, so
 * that an old pay screen is not taken for a new one.
 */
#include <memory>
#include <string>
#include <vector>

#include "CartTestApp.h"
#include "app/account/TTAdressTool.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRPromotionCode.h"
#include "app/cart/Cart3OrderViewController.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/Cart3SuccessViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextHud.h"

namespace {

// A lensId of "0" stands for a frame without a lens. The buy-now tests pass "0" as the id too,
// since their goods are sent by product fields and not by cart_item_id.
std::shared_ptr<KVRCart3ItemInfo> creationLine(const std::string& id, const std::string& count,
                                               const std::string& lensId) {
    return KVRCart3ItemInfo::cart3ItemInfoWithDictionary(carttest::cartLine(id, "10001", "1", count, lensId));
}

base::Json creationAddress(std::int64_t id) {
    return {{"address_id", id},   {"real_name", "林晓"}, {"mobile", "13812345678"}, {"zip_code", "200031"},
            {"province", 310000}, {"city", 310100},      {"district", 310104},      {"address_detail", "衡山路 88 号"}};
}

class OrderCreationTest : public carttest::CartScreenTestBase {
protected:
    // The default address has to be in place before a checkout opens: no test picks one, yet the
    // forms are expected to carry address_id "801".
    void SetUp() override {
        CartScreenTestBase::SetUp();
        signIn();
        TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(creationAddress(801)));
        server().replyJson("version_three/share_order_deliver", {{"status", 1}, {"amount", "0"}});
    }

    // Everything is set before the push, so the screen has its goods, prices and route when it
    // loads. The returned pointer keeps the checkout alive after it leaves the navigation stack.
    std::shared_ptr<Cart3OrderViewController> open(std::vector<std::shared_ptr<KVRCart3ItemInfo>> lines,
                                                   std::uint64_t from, const std::string& total,
                                                   const std::string& delivery) {
        auto checkout = std::make_shared<Cart3OrderViewController>();
        checkout->setOrderArray(std::move(lines));
        checkout->setTotalPrice(total);
        checkout->setDeliveryFee(delivery);
        checkout->setFrom(from);
        push(checkout);
        EXPECT_TRUE(settled());
        return checkout;
    }
    // Counts from the requests already made, since a test may submit to the same path repeatedly.
    // The count is checked again after settling, to catch a second request that goes out late. A
    // failed ASSERT here returns from submit() only; the calling test goes on.
    void submit(Cart3OrderViewController& checkout, const std::string& path) {
        const auto before = requestsTo(path);
        checkout.commitOrderButtonClicked();
        checkout.commitOrderButtonClicked(); // a second tap while the request runs is ignored
        ASSERT_TRUE(until([&] { return requestsTo(path) == before + 1; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo(path), before + 1);
    }
    // Reads the first overlay found. Without one the result is empty, so a comparison with an
    // expected message fails instead of reading past the end.
    std::string hudText(Cart3OrderViewController& checkout) {
        auto huds = ui::TextHud::allHudsIn(checkout.view());
        return huds.empty() ? "" : huds[0]->text();
    }
    // The pay screen is presented as the first screen of a navigation controller of its own. Null
    // covers nothing presented, another kind of presentation and another first screen, so the
    // result serves both for polling and for checking that no pay screen opened.
    std::shared_ptr<Cart3PayViewController> presentedPay() {
        auto presented = app->navigation->presentedViewController();
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<Cart3PayViewController>(navigation->viewControllers().front());
    }
};

TEST_F(OrderCreationTest, CartOrderSendsItsMerchantEntryAndOpensThePayScreen) {
    server().replyJson("order/create", {{"status", 0}, {"order_id", 9001}, {"order_no", "KV9001"}});
    auto checkout = open({creationLine("5001", "2", "601"), creationLine("5002", "1", "0")}, 0, "12.5", "0");
    // The code's amount is 0, so it shows up in the form as P7 while the price stays at 12.50.
    checkout->applyPromotionCode(
        KVRPromotionCode::codeWithDict({{"promotion_code", "P7"}, {"amount", "0"}, {"status", 0}}));
    checkout->messageTextField->setText("Zhou mo song (xia wu) 周末送");
    submit(*checkout, "order/create");
    const auto request = server().requestsTo("order/create").back();
    EXPECT_EQ(request.form.at("address_id"), "801");
    EXPECT_EQ(request.form.at("promotion_code"), "P7");
    // Both lines belong to one merchant and so share one entry with two items. The delivery type
    // is 0 here, where the fee is "0".
    const base::Json expected = base::Json::array({{{"items", {{{"cart_item_id", "5001"}}, {{"cart_item_id", "5002"}}}},
                                                    {"merchant_id", "9"},
                                                    {"comment", "Zhou mo song (xia wu) 周末送"},
                                                    {"delivery_type_id", 0}}});
    // The form carries the list as text, so this compares indentation and key order as well as
    // values.
    EXPECT_EQ(request.form.at("order_list"), expected.dump(2));

    ASSERT_TRUE(until([&] { return presentedPay() != nullptr; }));
    auto pay = presentedPay();
    EXPECT_EQ(pay->orderId, "9001");
    EXPECT_EQ(pay->orderNo, "KV9001");
    EXPECT_EQ(pay->orderPrice, "12.50");
    EXPECT_EQ(pay->count, "5") << "two frames with their lenses and one frame: the goods, not the merchants";
    EXPECT_EQ(pay->currentViewController.lock(), checkout);
    driver.advance(1); // the presentation's animation
    EXPECT_EQ(app->navigation->viewControllers().size(), 1u) << "the checkout leaves its stack under the pay screen";
}

// One order shows one number of goods: the pay screen says 共N件 with the N of the checkout's count button, which
// counts a frame and its lens as two goods, once per unit of the line's count.
TEST_F(OrderCreationTest, ThePayScreenCountsTheGoodsAsTheCheckoutDid) {
    // A row's from and path must agree, 0 with order/create and 1 with order/create_new, or
    // submit() waits on the wrong path. For the first row, two frames with lenses give 4 goods and
    // three bare frames give 3, hence 共7件.
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<KVRCart3ItemInfo>> lines;
        std::uint64_t from;
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        {"cart: two frames with a lens and three without", {creationLine("5001", "2", "601"), creationLine("5002", "3", "0")},
         0, "order/create", "共7件"},
        {"buy now: a frame with a lens", {creationLine("0", "1", "601")}, 1, "order/create_new", "共2件"},
        {"buy now: a frame", {creationLine("0", "1", "0")}, 1, "order/create_new", "共1件"},
    };
    server().replyJson("order/create", {{"status", 0}, {"order_id", 9011}, {"order_no", "KV9011"}});
    server().replyJson("order/create_new", {{"status", 0}, {"order_id", 9012}, {"order_no", "KV9012"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto checkout = open(c.lines, c.from, "128", "0");
        EXPECT_EQ(checkout->totalCountButton->title(), c.shown);
        submit(*checkout, c.path);
        ASSERT_TRUE(until([&] { return presentedPay() != nullptr; }));
        auto pay = presentedPay();
        // Called for its effect: the pay screen's view has to be loaded before its count label can
        // be read.
        pay->view();
        EXPECT_EQ(pay->countLabel->text(), c.shown);
        // The pay screen is dismissed before the stack is popped; left in place, it would satisfy
        // the next case's wait for presentedPay() at once.
        app->navigation->dismissViewController(false);
        driver.advance(1);
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderCreationTest, BuyNowOrderLeavesOutMissingVoucherAndRemark) {
    // The order_id is text here and a number in the other tests; the pay screen must open for
    // both.
    server().replyJson("order/create_new", {{"status", 0}, {"order_id", "9002"}, {"order_no", "KV9002"}});
    auto checkout = open({creationLine("0", "1", "601")}, 1, "128", "10");
    submit(*checkout, "order/create_new");
    const auto form = server().requestsTo("order/create_new").back().form;
    const std::map<std::string, std::string> expected = {
        {"product_id", "10001"}, {"size", "M"},           {"color_id", "11"},         {"color_name", "玳瑁色"},
        {"count", "1"},          {"glass_lens_id", "601"}, {"optometry_id", "0"},     {"address_id", "801"},
        {"delivery_type_id", "1"}, {"version", "3.0"}};
    // Checks the listed fields only; others in the form go unnoticed. A missing key is reported as
    // "<absent>", which keeps it apart from an empty value and avoids the exception at() would
    // throw.
    for (const auto& [key, value] : expected) EXPECT_EQ(form.count(key) ? form.at(key) : "<absent>", value) << key;
    EXPECT_EQ(form.count("promotion_code"), 0u);
    EXPECT_EQ(form.count("comment"), 0u);
    ASSERT_TRUE(until([&] { return presentedPay() != nullptr; }));
    // Goods 128 plus delivery 10, written with two decimals.
    EXPECT_EQ(presentedPay()->orderPrice, "138.00");
    app->navigation->dismissViewController(false);
    driver.advance(1);
    app->navigation->popToRootViewController(false);
    driver.runUntilIdle();

    // A remark typed and then emptied is an empty remark, sent as one.
    auto emptied = open({creationLine("0", "1", "601")}, 1, "128", "10");
    // Typing begins an edit and giving up first responder ends it, so the field goes through a
    // whole edit that ends empty. A field never touched, as in the first checkout, leaves the
    // comment out of the form.
    ASSERT_TRUE(driver.typeText(emptied->messageTextField, "x"));
    emptied->messageTextField->setText("");
    ASSERT_TRUE(emptied->messageTextField->resignFirstResponder());
    submit(*emptied, "order/create_new");
    const auto sent = server().requestsTo("order/create_new").back().form;
    EXPECT_EQ(sent.count("comment") ? sent.at("comment") : "<absent>", "");
}

TEST_F(OrderCreationTest, RefusalsAndMalformedRepliesStayOnTheCheckout) {
    // The rows cover a refusal by status 20, a missing order_id or order_no, an order_id that is a
    // list, a null order_no, data that is not an object, and codes other than 1. The server's
    // message is shown when it has one, as with 1001; code 0 with an empty message falls back to
    // 提交失败.
    struct Case {
        base::Json data;
        int code;
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {{{"status", 20}, {"order_id", 1}, {"order_no", "KV1"}}, 1, "", "订单超时取消"},
        {{{"status", 0}, {"order_no", "KV1"}}, 1, "", "提交失败"},
        {{{"status", 0}, {"order_id", 1}}, 1, "", "提交失败"},
        {{{"status", 0}, {"order_id", {1, 2}}, {"order_no", "KV1"}}, 1, "", "提交失败"},
        {{{"status", 0}, {"order_id", 1}, {"order_no", nullptr}}, 1, "", "提交失败"},
        {base::Json::array({1}), 1, "", "提交失败"},
        {nullptr, 1001, "库存不足", "库存不足"},
        {nullptr, 0, "", "提交失败"},
    };
    // One checkout serves all rows, which also shows that a refusal leaves it able to submit
    // again: submit() demands a new request each time.
    auto checkout = open({creationLine("5001", "1", "0")}, 0, "100", "0");
    for (const auto& c : cases) {
        server().replyJson("order/create", c.data, c.code, c.message);
        submit(*checkout, "order/create");
        EXPECT_EQ(hudText(*checkout), c.shown) << c.data.dump();
        EXPECT_EQ(presentedPay(), nullptr);
        EXPECT_EQ(app->navigation->viewControllers().back(), checkout);
        // Lets the message go away, because hudText() reads the first overlay and could otherwise
        // return the previous row's text.
        driver.advance(2);
    }
}

// A remark passes only when each of its characters is printable ASCII or a Chinese character (U+4E00 to U+9FA6);
// anything else anywhere in it, Chinese punctuation included, stops the submission before anything is sent.
TEST_F(OrderCreationTest, RemarkCharactersDecideBeforeAnythingIsSent) {
    server().replyJson("order/create", {{"status", 0}, {"order_id", 9005}, {"order_no", "KV9005"}});
    // The accepted remark ends in ~, the last printable ASCII character. The refused ones hold a
    // full-width comma, an ideographic full stop, an emoji, an accented letter and a tab, each
    // beside characters that would pass, so one bad character is enough.
    const struct {
        const char* remark;
        bool sent;
    } cases[] = {{"请周末送 (afternoon) 12~", true}, {"周末送，谢谢", false}, {"好的。", false},
                 {"周末🤔", false},                  {"café", false},        {"周末\t送", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remark);
        auto checkout = open({creationLine("5001", "1", "0")}, 0, "100", "0");
        checkout->messageTextField->setText(c.remark);
        const auto before = requestsTo("order/create");
        // Calls the button's action directly instead of submit(), which insists on one request,
        // while the refused remarks must send none.
        checkout->commitOrderButtonClicked();
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo("order/create"), before + (c.sent ? 1 : 0));
        if (!c.sent) {
            EXPECT_EQ(hudText(*checkout), "留言不能包含表情");
        }
        app->navigation->dismissViewController(false);
        driver.advance(2);
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderCreationTest, NothingToPayIsDecidedByTheServersOrderState) {
    server().replyJson("order/create", {{"status", 0}, {"order_id", 9003}, {"order_no", "KV9003"}});
    // Locally 0.00 (goods and delivery 0) but the server still waits for payment: the pay screen opens.
    server().replyJson("order/detail", {{"order_no", "KV9003"}, {"order_statu", "0"}});
    auto checkout = open({creationLine("5001", "1", "0")}, 0, "0", "0");
    submit(*checkout, "order/create");
    ASSERT_TRUE(until([&] { return presentedPay() != nullptr; }));
    // The state is asked for by order number, not by the order_id from the same reply.
    EXPECT_EQ(server().requestsTo("order/detail").back().form.at("order_no"), "KV9003");
    EXPECT_EQ(presentedPay()->orderPrice, "0.00");
    app->navigation->dismissViewController(false);
    driver.runUntilIdle();

    // The server says the order is paid for: the success screen.
    server().replyJson("order/detail", {{"order_no", "KV9003"}, {"order_statu", 10}});
    // This time order_statu is the number 10, where the reply above had the text "0"; the local
    // price is 0.00 in both, so only the state changes the outcome.
    auto paid = open({creationLine("5001", "1", "0")}, 0, "0", "0");
    submit(*paid, "order/create");
    // The success screen is presented directly, without the navigation controller that
    // presentedPay() unwraps for the pay screen.
    ASSERT_TRUE(until([&] {
        return std::dynamic_pointer_cast<Cart3SuccessViewController>(app->navigation->presentedViewController()) !=
               nullptr;
    }));
}

// A free order asks the server for its state before choosing the success or the pay screen. Until that answer
// has come, taps on the submit button (the "提交成功" overlay has long gone) create nothing more.
TEST_F(OrderCreationTest, AFreeOrderIsCreatedOnceWhileItsStateIsAsked) {
    server().replyJson("order/create", {{"status", 0}, {"order_id", 9004}, {"order_no", "KV9004"}});
    server().replyJson("order/detail", {{"order_no", "KV9004"}, {"order_statu", 10}});
    // Holds back the answers to order/detail until open() is called. This has to be set up before
    // the first tap, or the state could be answered before the later taps are made.
    const auto state = server().holdReplies("order/detail");
    auto checkout = open({creationLine("5001", "1", "0")}, 0, "0", "0");
    ASSERT_TRUE(driver.tap(checkout->commitButton));
    // One held reply means that the order has been created and its state asked for, which is the
    // moment the further taps are about.
    ASSERT_TRUE(until([&] { return state->held() == 1; }));
    driver.advance(3);
    EXPECT_EQ(app->navigation->topViewController(), checkout);
    EXPECT_TRUE(driver.tap(checkout->commitButton));
    EXPECT_TRUE(driver.tap(checkout->commitButton));
    // Runs whatever the extra taps started while the state is still unanswered, so a second order
    // would be sent now and counted below.
    driver.runUntilIdle();
    state->open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo("order/create"), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<Cart3SuccessViewController>(app->navigation->presentedViewController()));
}

// Needs no fixture, as the entry is built by a static function without a screen, sign-in or
// address. With no remark the entry still has an empty comment, unlike the buy-now form, which
// drops the field.
TEST(OrderCreationRules, MerchantEntry) {
    const auto entry = Cart3OrderViewController::merchantEntryFor({creationLine("7", "1", "0")}, std::nullopt, "8");
    EXPECT_EQ(entry["comment"], "");
    // A fee of "8" gives delivery type 1, against 0 for the fee of "0" in the cart order above.
    EXPECT_EQ(entry["delivery_type_id"], 1);
}

} // namespace
