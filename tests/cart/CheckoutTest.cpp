/*
 * Drives the checkout screen against the loopback shop server and checks the price, goods entries,
 * vouchers, sharing, address, remark and what happens when another shopper signs in. Two plain
 * tests call the screen's static rules directly; the rest put a Cart3OrderViewController on the
 * app's navigation stack through openCheckout. Server replies are set up before the step that asks
 * for them, because opening the screen already sends requests. A test then waits for a request
 * count, lets the app settle, and reads the labels and fields. The default address, the WeChat
 * partner and the keyboard language are process-wide, so SetUp puts them back before each test.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CartTestApp.h"
#include "app/account/ShareView.h"
#include "app/account/TTAdressTool.h"
#include "app/api/Cart3OrderReceiver.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRPromotionCode.h"
#include "app/cart/Cart3OrderViewController.h"
#include "app/cart/GoodsListViewController.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/base/Json.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextHud.h"

namespace {

using carttest::cartLine;

// Needs well-formed amount text, as the parse result is dereferenced without a check.
KVRMoney yuan(const char* text) { return *KVRMoney::fromText(text); }

// Every line gets cart item id 5001, so its product is named 镜架5001 whatever the product id. The
// count and lens id come first here, while cartLine takes the product id before them.
std::shared_ptr<KVRCart3ItemInfo> orderLine(const std::string& count, const std::string& lensId,
                                            const std::string& productId = "10001") {
    return KVRCart3ItemInfo::cart3ItemInfoWithDictionary(cartLine("5001", productId, "1", count, lensId));
}

// Ids and region codes are numbers here, unlike the all-text cart line. The mobile is the same in
// every entry, so tests tell addresses apart by id and name.
base::Json addressEntry(std::int64_t id, const std::string& name) {
    return {{"address_id", id},   {"real_name", name},  {"mobile", "13812345678"}, {"zip_code", "200031"},
            {"province", 310000}, {"city", 310100},     {"district", 310104},      {"address_detail", "衡山路 88 号"}};
}

// The amount is a Json value so that a test can send it as text, "20", or as a number, 0.
std::shared_ptr<KVRPromotionCode> voucher(const base::Json& amount, const std::string& code) {
    return KVRPromotionCode::codeWithDict({{"promotion_code", code}, {"amount", amount}, {"status", 0}});
}

class CheckoutTest : public carttest::CartScreenTestBase {
protected:
    // The base class goes first because signIn puts its user on the app. The address is cleared
    // because a default set by one test would otherwise fill the checkout of the next, and the
    // keyboard language is restored because the remark test changes it.
    void SetUp() override {
        CartScreenTestBase::SetUp();
        signIn();
        TTAdressTool::sharedAdressTool().setDefaultAddress(nullptr);
        installWeChat();
        ui::Keyboard::shared().setPrimaryLanguage(std::string(ui::Keyboard::kDefaultPrimaryLanguage));
    }

    // The lines, total, delivery fee and origin are set before the push, since the screen builds
    // its prices and sends its first requests as it opens. The total is the goods amount without
    // delivery. A from of 0 behaves as a checkout of the cart; the buy-now tests pass
    // Cart3OrderReceiver::kFromBuyNow.
    std::shared_ptr<Cart3OrderViewController> openCheckout(std::vector<std::shared_ptr<KVRCart3ItemInfo>> lines,
                                                           const std::string& total, const std::string& delivery,
                                                           std::uint64_t from = 0) {
        auto checkout = std::make_shared<Cart3OrderViewController>();
        checkout->setOrderArray(std::move(lines));
        checkout->setTotalPrice(total);
        checkout->setDeliveryFee(delivery);
        checkout->setFrom(from);
        push(checkout);
        // Two requests are expected because the share status is asked once at load and once at the
        // first appearance. The count runs over the whole test, so for a second checkout it is
        // already met and settled() does the waiting. EXPECT is used because ASSERT cannot stand
        // in a function that returns a value.
        EXPECT_TRUE(until([&] { return requestsTo("version_three/share_order_deliver") >= 2; }));
        EXPECT_TRUE(settled());
        return checkout;
    }
    // Flattens the price table to title and price pairs in row order, so one comparison covers the
    // texts, the order and any surplus line.
    std::vector<std::pair<std::string, std::string>> priceLines(const Cart3OrderViewController& checkout) {
        std::vector<std::pair<std::string, std::string>> lines;
        for (const auto& line : checkout.priceArray) lines.emplace_back(line["title"], line["price"]);
        return lines;
    }
    // A status of 0 means the order has been shared and 1 that it has not. The reply serves every
    // later status request until it is replaced, so call this before openCheckout or
    // askShareStatus.
    void shareStatus(int status, const base::Json& amount) {
        server().replyJson("version_three/share_order_deliver",
                           {{"status", status}, {"share_url", "https://m.kelvora.example/s/1"}, {"amount", amount}});
    }
    // Waits for exactly one request beyond those already sent, then for its reply to be handled.
    // An ASSERT that fails here leaves this helper but does not stop the calling test.
    void askShareStatus(Cart3OrderViewController& checkout) {
        const auto asked = requestsTo("version_three/share_order_deliver");
        checkout.requestShareStatus();
        ASSERT_TRUE(until([&] { return requestsTo("version_three/share_order_deliver") == asked + 1; }));
        ASSERT_TRUE(settled());
    }
    // The check comes first because several callers pass the result of a cast, which is null when
    // the view is not found or is not a button. Replies to requests the tap sends are awaited by
    // the caller.
    void tap(const std::shared_ptr<ui::Button>& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        driver.runUntilIdle();
    }
};

// Without a share, a voucher can take off the goods amount but not the delivery fee: 30 + 10 with
// a voucher of 50 still costs 10.00. Once shared, the amount can fall to 0.00 but not below it.
TEST(CheckoutPriceRule, AmountToPayInFen) {
    struct Case {
        const char* total;
        const char* delivery;
        const char* coupon;
        const char* share;
        bool shared;
        const char* pay;
    };
    // The two 30/10/40 rows differ only in the shared flag, and so do their results, 0.00 and
    // 10.00. The flag therefore counts even when the share amount is 0. The rows with 0.1 + 0.2
    // and 99.95 - 0.05 check that fen add up exactly.
    const Case cases[] = {
        {"100", "10", "20", "0", false, "90.00"},  {"30", "10", "50", "0", false, "10.00"},
        {"30", "10", "50", "10", true, "0.00"},    {"100", "10", "0", "0", false, "110.00"},
        {"0.1", "0.2", "0", "0", false, "0.30"},   {"99.95", "0", "0.05", "0", false, "99.90"},
        {"30", "10", "40", "0", true, "0.00"},     {"30", "10", "40", "0", false, "10.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cart3OrderViewController::orderPriceFor(yuan(c.total), yuan(c.delivery), yuan(c.coupon),
                                                          yuan(c.share), c.shared)
                      .twoDecimalText(),
                  c.pay)
            << c.total << " " << c.delivery << " " << c.coupon << " " << c.share;
    }
}

TEST(CheckoutGoods, EntriesPerUnitWithLensAndACap) {
    // Each unit gives a frame entry, followed by a lens entry when the line has a lens; lens id
    // "0" means none. Two units with lens 601 make four entries and the single frame makes one,
    // five in all.
    auto entries = Cart3OrderViewController::goodsEntriesFor({orderLine("2", "601"), orderLine("1", "0")});
    ASSERT_EQ(entries.size(), 5u);
    const bool lensAt[] = {false, true, false, true, false};
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(!entries[index]->lens_product_id->empty(), lensAt[index]) << index;
    }
    // An entry fills either the product name or the lens name and leaves the other empty, so a
    // frame and its lens are never merged in one row.
    EXPECT_EQ(entries[0]->product_name, "镜架5001");
    EXPECT_EQ(entries[0]->lens_product_name, "");
    EXPECT_EQ(entries[1]->lens_product_name, "镜片");
    EXPECT_EQ(entries[1]->product_name, "");
    // A count of zero and a count that is not a number both give no entries, even with a lens on
    // the line.
    EXPECT_TRUE(Cart3OrderViewController::goodsEntriesFor({orderLine("0", "601"), orderLine("x", "601")}).empty());
    // A count far beyond the cart's limit gives the limit, not millions of rows.
    EXPECT_EQ(Cart3OrderViewController::goodsEntriesFor({orderLine("99999999999", "601")}).size(),
              2u * Cart3OrderViewController::kMostUnitsPerLine);
}

// The price is checked straight after applyPromotionCode with no run of the driver in between, so
// the rebuild must happen inside that call and not on a later turn.
TEST_F(CheckoutTest, VoucherAndShareRebuildThePriceAtOnce) {
    shareStatus(1, "0");
    auto checkout = openCheckout({orderLine("1", "0")}, "100", "10");
    using Lines = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(priceLines(*checkout), (Lines{{"商品金额", "￥100.00"}, {"运费", "+  ￥10.00"}}));
    EXPECT_EQ(checkout->totalPriceLabel->text(), "￥110.00");
    EXPECT_EQ(checkout->couponStatusLabel->text(), "未使用");

    checkout->applyPromotionCode(voucher("20", "KV20"));
    // The voucher line goes between goods and delivery: 100 - 20 + 10 = 90.00.
    EXPECT_EQ(priceLines(*checkout),
              (Lines{{"商品金额", "￥100.00"}, {"代金券", "-  ￥20.00"}, {"运费", "+  ￥10.00"}}));
    EXPECT_EQ(checkout->orderPrice, "90.00");
    EXPECT_EQ(checkout->totalPriceLabel->text(), "￥90.00");
    EXPECT_EQ(checkout->couponStatusLabel->text(), "已使用");
    EXPECT_EQ(checkout->promotionCode, "KV20");
    EXPECT_EQ(checkout->tableView->numberOfRows(0), 3);

    // A failed share-status reply keeps the voucher in the total.
    server().replyJson("version_three/share_order_deliver", nullptr, 1001, "服务繁忙");
    askShareStatus(*checkout);
    EXPECT_EQ(checkout->orderPrice, "90.00");
    EXPECT_EQ(checkout->totalPriceLabel->text(), "￥90.00");

    // A voucher of 0 adds no line and counts as unused.
    checkout->applyPromotionCode(voucher(0, "KV0"));
    EXPECT_EQ(priceLines(*checkout), (Lines{{"商品金额", "￥100.00"}, {"运费", "+  ￥10.00"}}));
    EXPECT_EQ(checkout->couponStatusLabel->text(), "未使用");
}

TEST_F(CheckoutTest, SharedOrderPaysNothingAndUnsharedPaysTheDeliveryFee) {
    shareStatus(1, "0");
    auto checkout = openCheckout({orderLine("1", "0")}, "30", "10");
    // The voucher of 50 exceeds the goods amount of 30, and the shopper still pays the delivery
    // fee of 10.
    checkout->applyPromotionCode(voucher("50", "KV50"));
    EXPECT_EQ(checkout->orderPrice, "10.00");
    EXPECT_EQ(checkout->shareStatusLabel->text(), "未分享");

    // The new status takes effect only when it is asked again, which askShareStatus does on the
    // open screen.
    shareStatus(0, "10");
    askShareStatus(*checkout);
    EXPECT_TRUE(checkout->isShare);
    EXPECT_EQ(checkout->shareStatusLabel->text(), "已分享");
    EXPECT_EQ(checkout->orderPrice, "0.00");
    EXPECT_EQ(checkout->totalPriceLabel->text(), "￥0.00");
    // The four lines are goods, voucher, delivery and the share discount. The last carries the
    // delivery title again with a minus sign, so it cancels the fee.
    ASSERT_EQ(checkout->priceArray.size(), 4u);
    EXPECT_EQ(checkout->priceArray[3]["title"], "运费");
    EXPECT_EQ(checkout->priceArray[3]["price"], "-  ￥10.00");

    // Replies of the wrong kind change nothing.
    for (const base::Json& bad : {base::Json::array(), base::Json("shared"), base::Json(nullptr)}) {
        server().replyJson("version_three/share_order_deliver", bad);
        askShareStatus(*checkout);
        EXPECT_TRUE(checkout->isShare) << bad.dump();
        EXPECT_EQ(checkout->orderPrice, "0.00") << bad.dump();
    }
}

TEST_F(CheckoutTest, CallsAtLoadAndOnEveryAppearance) {
    // The contents of the entries do not matter; the label shows the length of the array, here 2.
    server().replyJson("promotion_code/listPromotion_merchant", base::Json::array({{{"a", 1}}, {{"a", 2}}}));
    shareStatus(1, "0");
    auto checkout = openCheckout({orderLine("3", "601"), orderLine("1", "0", "20001")}, "100", "10");
    EXPECT_EQ(requestsTo("version_three/share_order_deliver"), 2u);
    ASSERT_EQ(requestsTo("promotion_code/listPromotion_merchant"), 1u);
    auto vouchers = server().lastRequest("promotion_code/listPromotion_merchant");
    EXPECT_EQ(vouchers->field("merchant_id"), "9");
    EXPECT_EQ(vouchers->field("version"), "3.1.0");
    // The order price sent is goods plus delivery, 100 + 10, as text with two decimals.
    EXPECT_EQ(vouchers->field("order_price"), "110.00");
    EXPECT_EQ(checkout->couponNumberLabel->text(), "2张可用");

    // There is one entry per cart line whatever its count, so three units of product 10001 appear
    // once. The key is spelled len_product_id in the request. The text must contain line breaks,
    // but the content is compared after parsing, so the exact spacing is free.
    const std::string products = server().lastRequest("version_three/share_order_deliver")->field("product_ids").value_or("");
    EXPECT_NE(products.find('\n'), std::string::npos);
    EXPECT_EQ(base::parseJson(products), base::Json::parse(R"([{"product_id":"10001","len_product_id":"601"},
                                                                {"product_id":"20001","len_product_id":"0"}])"));

    // Count 3 with a lens and one accessory: seven entries.
    EXPECT_EQ(checkout->productArray.size(), 7u);
    EXPECT_EQ(checkout->totalCountButton->title(), "共7件");
    // The fee is shown as it was passed in, "10", without the two decimals used in the price
    // lines.
    EXPECT_EQ(checkout->deliveryFeeLabel->text(), "普通快递￥10");

    // Another appearance asks for the share status again, while the voucher count stays at the one
    // request made at load.
    checkout->viewWillAppear(false);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/share_order_deliver") == 3; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo("promotion_code/listPromotion_merchant"), 1u);

    // The goods list shows every entry.
    tap(checkout->totalCountButton);
    auto list = std::dynamic_pointer_cast<GoodsListViewController>(app->navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->totalCountLabel->text(), "x7");
    EXPECT_EQ(list->collectionView->numberOfItems(0), 7);
    // Looking through the goods and coming back must not be reported to the server as a share.
    tap(list->backButton);
    EXPECT_EQ(app->navigation->topViewController(), checkout);
    EXPECT_EQ(requestsTo("version_three/order_share"), 0u);
}

TEST_F(CheckoutTest, VoucherCountRepliesOfEveryKind) {
    struct Case {
        bool failure;
        base::Json data;
        std::string shown;
    };
    // An empty list, a refused request and data that is not an array all show the same text, so
    // the shopper sees no error for a missing count.
    const Case cases[] = {
        {false, base::Json::array({1, 2, 3}), "3张可用"},
        {false, base::Json::array(), "无可用"},
        {true, nullptr, "无可用"},
        {false, base::Json("many"), "无可用"},
    };
    for (const auto& c : cases) {
        if (c.failure) {
            server().replyJson("promotion_code/listPromotion_merchant", nullptr, 1001, "稍后再试");
        } else {
            server().replyJson("promotion_code/listPromotion_merchant", c.data);
        }
        // A new checkout is opened for each case, so a label left by the previous reply cannot
        // pass for this one. The pop at the end of the loop returns to the root screen for the
        // next round.
        auto checkout = openCheckout({orderLine("1", "0")}, "100", "0");
        ASSERT_TRUE(until([&] { return requestsTo("promotion_code/listPromotion_merchant") > 0; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(checkout->couponNumberLabel->text(), c.shown) << c.data.dump();
        app->navigation->popViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(CheckoutTest, ShareToSaveGoesThroughWeChatAndReportsOnlyASuccess) {
    shareStatus(1, "0");
    // An empty object is enough for the report to count as a success; the screen needs no field
    // from it.
    server().replyJson("version_three/order_share", base::Json::object());
    auto checkout = openCheckout({orderLine("1", "0")}, "30", "10");

    tap(std::dynamic_pointer_cast<ui::Button>(driver.findById("shareButton")));
    ASSERT_TRUE(checkout->shareMaster);
    tap(checkout->shareMaster->shareView()->circleBtn());
    ASSERT_TRUE(until([&] { return requestsTo("version_three/order_share") == 1; }));
    ASSERT_TRUE(settled());
    // The link shared is the share_url from the status reply, so that reply must have been handled
    // before the share button is tapped.
    EXPECT_EQ(checkout->shareMaster->url(), "https://m.kelvora.example/s/1");
    EXPECT_EQ(checkout->shareMaster->tittle(), Cart3OrderViewController::kShareTitle);
    EXPECT_FALSE(sdk::wechat::Partner::shared().receivedRequests().empty());
    EXPECT_TRUE(driver.isShowing("分享订单成功"));

    // WeChat missing: the share fails and nothing is reported.
    sdk::wechat::Partner::shared().setInstalled(false);
    tap(std::dynamic_pointer_cast<ui::Button>(driver.findById("shareButton")));
    tap(checkout->shareMaster->shareView()->friendsBtn());
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo("version_three/order_share"), 1u);

    // A refused report says so and asks the status again.
    server().replyJson("version_three/order_share", nullptr, 1001, "不行");
    const auto asked = requestsTo("version_three/share_order_deliver");
    // The result is handed in directly because the partner is now marked as not installed, so a
    // tap could no longer produce a successful share.
    checkout->shareResult(true);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/order_share") == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(driver.isShowing("分享订单失败"));
    EXPECT_EQ(requestsTo("version_three/share_order_deliver"), asked + 1);
}

TEST_F(CheckoutTest, AddressFromTheToolAndTheSubmitButton) {
    shareStatus(1, "0");
    // SetUp has cleared the tool's address, so this checkout opens with the empty view and
    // submitting disabled.
    auto none = openCheckout({orderLine("1", "0")}, "100", "10");
    EXPECT_FALSE(none->emptyView->isHidden());
    EXPECT_TRUE(none->addressView->isHidden());
    EXPECT_FALSE(none->commitButton->isEnabled());
    app->navigation->popViewController(false);
    driver.runUntilIdle();

    // The address is set before the second checkout is opened, which reads it from the tool as it
    // opens.
    TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(addressEntry(801, "林晓")));
    auto checkout = openCheckout({orderLine("1", "0")}, "100", "10");
    EXPECT_TRUE(checkout->emptyView->isHidden());
    EXPECT_FALSE(checkout->addressView->isHidden());
    EXPECT_FALSE(checkout->defaultAddressLabel->isHidden());
    EXPECT_EQ(checkout->nameAndTelLabel->text(), "林晓  13812345678");
    EXPECT_TRUE(checkout->commitButton->isEnabled());

    // A chosen address loses the default mark, even though the tool still holds 801 as the
    // default.
    checkout->applyAddress(KVRAddress::addressWithDict(addressEntry(802, "王磊")));
    EXPECT_TRUE(checkout->defaultAddressLabel->isHidden());
    EXPECT_EQ(checkout->address->addressID, 802);
    EXPECT_EQ(checkout->nameAndTelLabel->text(), "王磊  13812345678");
}

// Signing in at buy now opens the checkout while the member's default address is still being fetched: it fills the
// empty address when it arrives, and never replaces one the shopper has chosen.
TEST_F(CheckoutTest, ADefaultAddressFetchedAfterOpeningFillsOnlyAnEmptyAddress) {
    shareStatus(1, "0");
    server().replyJson("address/list", base::Json::array({addressEntry(801, "林晓"), addressEntry(802, "王磊")}));
    auto checkout = openCheckout({orderLine("1", "0")}, "100", "10");
    ASSERT_FALSE(checkout->commitButton->isEnabled());
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    ASSERT_TRUE(until([&] { return requestsTo("address/list") == 1; }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(checkout->address);
    // Neither entry is marked as the default, and the first one in the list is taken.
    EXPECT_EQ(checkout->address->addressID, 801);
    EXPECT_EQ(checkout->nameAndTelLabel->text(), "林晓  13812345678");
    EXPECT_TRUE(checkout->commitButton->isEnabled());

    checkout->applyAddress(KVRAddress::addressWithDict(addressEntry(802, "王磊")));
    // Puts the tool back to its state before the first fetch, so this round differs only in that
    // the checkout already has an address. The fetch offers 801 again, and 802 must remain.
    TTAdressTool::sharedAdressTool().setDefaultAddress(nullptr);
    TTAdressTool::sharedAdressTool().loadDefaultAddress();
    ASSERT_TRUE(until([&] { return requestsTo("address/list") == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(checkout->address->addressID, 802) << "the shopper's choice stays";
}

TEST_F(CheckoutTest, RemarkIsTakenAtSubmitAndKeptFreeOfEmoji) {
    shareStatus(1, "0");
    TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(addressEntry(801, "林晓")));
    auto checkout = openCheckout({orderLine("1", "0")}, "100", "10");
    auto field = checkout->messageTextField;
    // Typing leaves the field as first responder, which the next steps rely on: the remark has to
    // be read while editing has not yet ended.
    ASSERT_TRUE(driver.typeText(field, "周末送"));
    ASSERT_TRUE(field->isFirstResponder());
    // Still typing: submit takes the text as it stands.
    checkout->commitOrderButtonClicked();
    EXPECT_EQ(checkout->message, "周末送");
    // The price table keeps the remark above the keyboard; pulling it down puts the keyboard away (once the
    // submission's HUDs, which hold the screen, have gone).
    driver.runUntilRepliesHandled();
    // The clock is manual, so the HUD's display time and its fade must be stepped over explicitly
    // before the drag can reach the table.
    driver.advance(UIViewControllerLoading::kSuccessSeconds + ui::TextHud::kAnimationDuration);
    EXPECT_GT(checkout->tableView->keyboardInset(), 0);
    ASSERT_TRUE(driver.drag(checkout->tableView, {0, 40}));
    driver.runUntilIdle();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(checkout->tableView->keyboardInset(), 0);
    ASSERT_TRUE(driver.typeText(field, "下午"));

    // The emoji keyboard types nothing; pasted emoji go when editing ends.
    ui::Keyboard::shared().setPrimaryLanguage(std::string("emoji"));
    // A false result rejects the edit. With no known keyboard language even a plain "a" is
    // refused, so nullopt is treated like the emoji keyboard.
    EXPECT_FALSE(checkout->shouldChangeCharacters(*field, {0, 0}, "😀"));
    ui::Keyboard::shared().setPrimaryLanguage(std::nullopt);
    EXPECT_FALSE(checkout->shouldChangeCharacters(*field, {0, 0}, "a"));
    ui::Keyboard::shared().setPrimaryLanguage(std::string(ui::Keyboard::kDefaultPrimaryLanguage));
    // setText bypasses shouldChangeCharacters, as the test's way of getting emoji into the field.
    // One symbol lies outside the basic Unicode plane and the other inside it, and both must be
    // removed.
    field->setText("周末😀送✈");
    // A line break is the return key: it ends editing, and that is when the text is cleaned and
    // copied to the message.
    EXPECT_TRUE(checkout->shouldChangeCharacters(*field, {0, 0}, "\n"));
    driver.runUntilIdle();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "周末送");
    EXPECT_EQ(checkout->message, "周末送");
}

// Buy now left open in a tab while another shopper signs in: the product, frame, lens and count stay, but the address,
// voucher, share discount and prescription were the previous shopper's records and go, so the order the new shopper
// submits carries none of them. The voucher count and share status are the new shopper's.
TEST_F(CheckoutTest, BuyNowKeepsItsLineButDropsThePreviousShoppersAddressVoucherShareAndPrescription) {
    shareStatus(0, "10");
    server().replyJson("promotion_code/listPromotion_merchant", base::Json::array({1, 2}));
    TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(addressEntry(801, "林晓")));
    auto line = orderLine("1", "601");
    // Replaces the 5001 that orderLine gives, as this line does not come from the cart.
    line->cart_item_id = "0";
    line->optometry_id = "55";
    line->eye_examine_name = "办公";
    auto checkout = openCheckout({line}, "188", "10", Cart3OrderReceiver::kFromBuyNow);
    ASSERT_TRUE(settled());
    checkout->applyPromotionCode(voucher("20", "V20"));
    ASSERT_TRUE(checkout->address);
    ASSERT_TRUE(checkout->isShare);
    ASSERT_EQ(checkout->couponNumberLabel->text(), "2张可用");
    // Goods 188 plus delivery 10, less the voucher of 20 and the share of 10, gives 168.00.
    ASSERT_EQ(checkout->orderPrice, "168.00");

    // The new shopper's replies must be in place before signIn, because the change of user itself
    // sends both requests. The counts are taken first so that exactly one new request of each kind
    // is expected.
    shareStatus(1, "0");
    server().replyJson("promotion_code/listPromotion_merchant", base::Json::array());
    const auto countsAsked = requestsTo("promotion_code/listPromotion_merchant");
    const auto sharesAsked = requestsTo("version_three/share_order_deliver");
    signIn(43);
    ASSERT_TRUE(until([&] {
        return requestsTo("promotion_code/listPromotion_merchant") == countsAsked + 1 &&
               requestsTo("version_three/share_order_deliver") == sharesAsked + 1;
    }));
    ASSERT_TRUE(settled());

    EXPECT_EQ(app->navigation->topViewController(), checkout);
    EXPECT_FALSE(checkout->address);
    EXPECT_FALSE(checkout->emptyView->isHidden());
    EXPECT_TRUE(checkout->addressView->isHidden());
    EXPECT_FALSE(checkout->commitButton->isEnabled());
    EXPECT_FALSE(checkout->couponPrice);
    EXPECT_FALSE(checkout->promotionCode);
    EXPECT_EQ(checkout->couponStatusLabel->text(), "未使用");
    EXPECT_EQ(checkout->couponNumberLabel->text(), "无可用");
    EXPECT_FALSE(checkout->isShare);
    // An unset share price and one of zero are both accepted here.
    EXPECT_EQ(checkout->sharePrice.value_or(KVRMoney()), KVRMoney()) << "the new shopper has not shared";
    EXPECT_EQ(checkout->shareStatusLabel->text(), "未分享");
    using Lines = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(priceLines(*checkout), (Lines{{"商品金额", "￥188.00"}, {"运费", "+  ￥10.00"}}));
    // With voucher and share gone, only 188 + 10 remains.
    EXPECT_EQ(checkout->orderPrice, "198.00");
    ASSERT_EQ(checkout->orderArray().size(), 1u);
    const auto& kept = *checkout->orderArray()[0];
    EXPECT_EQ(kept.optometry_id, "0");
    EXPECT_EQ(kept.eye_examine_name, "");
    EXPECT_EQ(kept.product_id, "10001");
    EXPECT_EQ(kept.color_id, "11");
    EXPECT_EQ(kept.lens_product_id, "601");
    EXPECT_EQ(kept.count, "1");
    // The test still holds the same line object it passed in. Its prescription is untouched, so
    // the checkout must clear a copy and not the caller's record.
    EXPECT_EQ(line->optometry_id, "55") << "the opener's line is its own";
    EXPECT_EQ(checkout->productArray.size(), 2u);

    // The order is refused so that the test ends at the request, whose fields are what matters
    // here. Applying an address first enables the submit button again.
    server().replyJson("order/create_new", nullptr, 1001, "稍后再试");
    checkout->applyAddress(KVRAddress::addressWithDict(addressEntry(901, "王磊")));
    tap(checkout->commitButton);
    ASSERT_TRUE(until([&] { return requestsTo("order/create_new") == 1; }));
    ASSERT_TRUE(settled());
    const auto order = server().requestsTo("order/create_new").back();
    EXPECT_EQ(order.field("optometry_id"), "0");
    EXPECT_EQ(order.field("address_id"), "901");
    // The field must be absent from the request, not sent empty.
    EXPECT_EQ(order.field("promotion_code"), std::nullopt);
    EXPECT_EQ(order.field("glass_lens_id"), "601");
}

// An order the previous shopper was submitting when another shopper signed in is theirs: its reply opens no pay
// screen for the new shopper, who can submit again.
TEST_F(CheckoutTest, AnOrderSubmittedBeforeAnotherShopperSignsInOpensNoPayScreen) {
    shareStatus(1, "0");
    TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(addressEntry(801, "林晓")));
    auto line = orderLine("1", "601");
    line->cart_item_id = "0";
    auto checkout = openCheckout({line}, "188", "10", Cart3OrderReceiver::kFromBuyNow);
    ASSERT_TRUE(settled());
    // The held reply is a successful one with an order id. If it were acted on, orderId would be
    // filled, so the empty id below shows that it was dropped rather than that it failed.
    server().replyJson("order/create_new", {{"status", 0}, {"order_id", 9005}, {"order_no", "KV9005"}});
    // The request reaches the server but its reply is kept back until open(), which lets the other
    // shopper sign in while the order is under way.
    const auto created = server().holdReplies("order/create_new");
    tap(checkout->commitButton);
    ASSERT_TRUE(until([&] { return created->held() == 1; }));
    ASSERT_TRUE(checkout->isSubmitting());

    signIn(43);
    created->open();
    ASSERT_TRUE(settled());
    // Both the top of the stack and the presented screen are checked, so a pay screen would be
    // noticed whichever way it was shown.
    EXPECT_EQ(app->navigation->topViewController(), checkout);
    EXPECT_FALSE(app->navigation->presentedViewController());
    EXPECT_FALSE(checkout->isSubmitting());
    EXPECT_TRUE(checkout->orderId.empty());
}

// A checkout of the cart holds nothing but the previous shopper's cart lines: it closes when another shopper is
// held, and stays while the same member is only refreshed.
TEST_F(CheckoutTest, ACartCheckoutClosesForAnotherShopperOnly) {
    shareStatus(1, "0");
    TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(addressEntry(801, "林晓")));
    auto checkout = openCheckout({orderLine("1", "0")}, "100", "10");
    // signIn builds a new user object with the same id, so the checkout has to compare members by
    // id and not by object.
    signIn(42);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation->topViewController(), checkout) << "the same member";
    signIn(43);
    driver.runUntilIdle();
    // The checkout has been taken off the stack, which leaves the plain first screen.
    EXPECT_EQ(app->navigation->topViewController(), app->root);
}

} // namespace
