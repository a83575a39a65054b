// What one shopper can make the demo shop keep, and what of it the others see: a product's public reviews show no
// shopper's order; a checkout's share names goods the shop has, and each shopper keeps the links of their latest
// checkouts; a cart holds a bounded number of lines and a shopper places a bounded number of orders; the new
// member's voucher and a coupon's are each member's own.

#include "DemoShopFixture.h"

#include <set>
#include <vector>

#include "platform/base/Bitmap.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoCheckout.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;
using Fields = std::map<std::string, std::string>;

class DemoShoppersTest : public demoshop::DemoShopWithServicesFixture {
protected:
    // A new number's member: its token.
    std::string newMember(const std::string& mobile) {
        return dataOf("user/verify_code", {{"access_token", "0"}, {"mobile", mobile}, {"code", DemoSignIn::kDemoCode}})
            .value("access_token", "");
    }
};

// A review written this run shows first among its product's reviews with what a review row shows (the name, the
// stars, the text, the moment, the photos, the product's picture), and nothing that tells whose order it came from:
// not the order's number, nor the shopper's user id. The writer still finds it under their own order's item.
TEST_F(DemoShoppersTest, AProductsReviewsShowNoShoppersOrderNumber) {
    const std::string member = DemoSignIn::kMemberToken;
    const Json uploaded = uploadAs("optometry/image/upload", *base::Bitmap::filled(8, 8, 0x44AA88FF).encodeJpeg(90), member);
    const std::string photo = uploaded.value("data", Json::object()).value("url", "");
    ASSERT_FALSE(photo.empty()) << uploaded.dump();
    dataOf("comment/add", {{"access_token", member}, {"product_id", "10003"}, {"order_item_id", "9021"},
                           {"comment_content", "很好看"}, {"comment_star", "4"}, {"image_urls", "[\"" + photo + "\"]"}});
    std::string orderNo;
    const Json toReview = dataOf("order/uncommented_list", {{"access_token", member}});
    for (const auto& item : toReview["order_item_list"]) {
        if (item.value("order_item_id", std::int64_t{0}) == 9021) orderNo = item.value("order_no", "");
    }
    ASSERT_FALSE(orderNo.empty());

    for (const auto& token : {newGuestToken(), member}) {
        const Json reviews = dataOf("comment/list", {{"access_token", token}, {"product_id", "10003"}});
        ASSERT_FALSE(reviews["comment_list"].empty());
        const Json& written = reviews["comment_list"][0];
        EXPECT_EQ(written["comment_content"], "很好看");
        EXPECT_EQ(written["rate"], 4);
        EXPECT_EQ(written["image_urls"], Json::array({photo}));
        EXPECT_FALSE(written.value("product_image", "").empty());
        const std::set<std::string> rowKeys = {"user_name", "user_headImage", "rate", "comment_content",
                                               "comment_createtime", "image_urls", "product_image"};
        for (const auto& [key, value] : written.items()) EXPECT_TRUE(rowKeys.count(key)) << key << " is shown";
        EXPECT_EQ(reviews.dump().find(orderNo), std::string::npos) << "the order's number is shown";
        EXPECT_EQ(reviews.dump().find(std::to_string(DemoSignIn::kMemberUserId)), std::string::npos);
    }
    const Json own = dataOf("comment/order_comment_list", {{"access_token", member}, {"product_id", "10003"},
                                                          {"order_no", orderNo}});
    EXPECT_EQ(own["comment_list"].size(), 1u);
}

// The goods a checkout's share names are products and lenses the shop has, a lens only on a product that takes one,
// an entry for each line and no more entries than a cart holds lines, in a bounded text; anything else is refused and
// nothing is kept for it. Each shopper keeps the links of their latest DemoCheckout::kMostShareLinks checkouts: an older one
// stops being served, another shopper's stays.
TEST_F(DemoShoppersTest, ACheckoutShareNamesGoodsTheShopHasAndEachShopperKeepsTheirLatestLinks) {
    const auto share = [this](const std::string& token, const std::string& products) {
        return postSigned("version_three/share_order_deliver", {{"access_token", token}, {"product_ids", products}});
    };
    const std::string shopper = shopperToken();
    // 10001 takes lenses (601 is one), 10004 (the sunglasses) does not.
    const std::string one = R"({"product_id": "10001", "len_product_id": "601"})";
    const Json same = share(shopper, "[" + one + ", " + one + ", " + one + "]");
    ASSERT_EQ(same.value("code", 0), 1) << same.dump();
    EXPECT_EQ(same["data"]["share_url"], share(shopper, "[" + one + "]")["data"]["share_url"])
        << "a line named again is the same goods";
    // More entries than a cart holds lines, the same goods or not; a text past the bound, refused unread.
    std::string sameTooOften = "[";
    for (std::int64_t n = 0; n <= DemoCart::kMostLines; ++n) sameTooOften += (n ? "," : "") + one;
    sameTooOften += "]";
    std::string longText = "[" + one + std::string(DemoCheckout::kGoodsText.most, ' ') + "]";
    // Different goods, one more than a cart's lines: frames with each lens of the shop.
    std::string tooMany = "[";
    int distinct = 0;
    for (const auto& product : store.catalogue().products()) {
        for (const auto& lens : store.catalogue().lenses()) {
            if (!product.takesLenses || distinct > DemoCart::kMostLines) continue;
            tooMany += (distinct++ ? "," : "") + std::string(R"({"product_id": )") + std::to_string(product.id) +
                       R"(, "len_product_id": )" + lens.value("glass_lens_id", Json()).dump() + "}";
        }
    }
    tooMany += "]";
    ASSERT_GT(distinct, DemoCart::kMostLines);
    struct Case {
        std::string products;
        std::string message;
    };
    const Case refused[] = {
        {R"([{"product_id": "10001", "len_product_id": "99999"}])", "镜片不存在"},
        {R"([{"product_id": "10001", "len_product_id": "601"}, {"product_id": "10001", "len_product_id": "6010"}])",
         "镜片不存在"},
        {R"([{"product_id": "10004", "len_product_id": "601"}])", "镜片不存在"},
        {R"([{"product_id": "99999"}])", "请选择要结算的商品"},
        {tooMany, DemoCart::fullText()},
        {sameTooOften, DemoCart::fullText()},
        {longText, std::string(DemoCheckout::kGoodsText.label) + "不能超过" + std::to_string(DemoCheckout::kGoodsText.most) +
                       "个字"},
    };
    const auto pageOf = [this](const Json& reply) {
        const std::string url = reply["data"].value("share_url", "");
        return url.substr(server->rootUrl().size());
    };
    const std::string shopperFirst = pageOf(share(shopper, R"([{"product_id": 10004}])"));
    for (const auto& c : refused) {
        const Json reply = share(shopper, c.products);
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << c.products.substr(0, 100);
        EXPECT_EQ(reply.value("message", ""), c.message) << c.products.substr(0, 100);
    }
    EXPECT_EQ(dataOf("version_three/share_order_deliver", {{"product_ids", R"([{"product_id": 10004}])"}}).value("status", -1), 1)
        << "the refusals left the latest checkout as it was";

    // A member's checkouts, one more than the links they keep: the oldest link is gone, the other shopper's stays.
    const std::string member = newMember("13900139000");
    std::vector<std::string> pages;
    for (const auto& product : store.catalogue().products()) {
        if (static_cast<std::int64_t>(pages.size()) > DemoCheckout::kMostShareLinks) break;
        pages.push_back(pageOf(share(member, R"([{"product_id": )" + std::to_string(product.id) + "}]")));
    }
    ASSERT_EQ(static_cast<std::int64_t>(pages.size()), DemoCheckout::kMostShareLinks + 1);
    EXPECT_EQ(client->Get(pages.front())->status, 404);
    for (std::size_t n = 1; n < pages.size(); ++n) EXPECT_EQ(client->Get(pages[n])->status, 200) << n;
    EXPECT_EQ(client->Get(shopperFirst)->status, 200) << "another shopper's link stays";
}

// A cart holds DemoCart::kMostLines lines: one more choice is refused with a message (the same choice again still adds
// to its line), and at sign-in the guest's lines go over only as far as the member's cart has room. A shopper places at
// most DemoCheckout::kMostOrders orders in a run, cancelled ones counted, so placing and cancelling cannot grow the
// shop without end.
TEST_F(DemoShoppersTest, ACartHoldsABoundedNumberOfLinesAndAShopperABoundedNumberOfOrders) {
    const std::string member = newMember("13900139000");
    // A choice of each frame and size in stock, one line each.
    std::vector<Fields> choices;
    for (const auto& product : store.catalogue().products()) {
        for (const auto& colour : product.colours) {
            for (const auto& size : colour.sizes) {
                if (size.stock > 0) {
                    choices.push_back({{"product_id", std::to_string(product.id)},
                                       {"color_id", std::to_string(colour.id)},
                                       {"size", size.size},
                                       {"count", "1"}});
                }
            }
        }
    }
    ASSERT_GT(static_cast<std::int64_t>(choices.size()), DemoCart::kMostLines);
    for (std::int64_t n = 0; n < DemoCart::kMostLines; ++n) {
        Fields add = choices[static_cast<std::size_t>(n)];
        add["access_token"] = member;
        ASSERT_EQ(postSigned("version_three/cart_add", add).value("code", 0), 1) << n;
    }
    Fields oneMore = choices[static_cast<std::size_t>(DemoCart::kMostLines)];
    oneMore["access_token"] = member;
    const Json refused = postSigned("version_three/cart_add", oneMore);
    EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(refused.value("message", ""), DemoCart::fullText());
    Fields again = choices.front();
    again["access_token"] = member;
    EXPECT_EQ(postSigned("version_three/cart_add", again).value("code", 0), 1) << "the same choice joins its line";
    EXPECT_EQ(static_cast<std::int64_t>(dataOf("version_three/cart_detail", {{"access_token", member}})["cart_items"].size()),
              DemoCart::kMostLines);
    // At sign-in the guest's line (here the fixture's lines, put in the guest's cart) of a choice the member's cart
    // holds (5002, the sunglasses without a lens) joins it; the other (5001, a frame with a lens) stays with the guest:
    // the member's cart is full.
    bool holdsSunglasses = false;
    for (std::int64_t n = 0; n < DemoCart::kMostLines; ++n) {
        holdsSunglasses = holdsSunglasses || choices[static_cast<std::size_t>(n)]["product_id"] == "10004";
    }
    ASSERT_TRUE(holdsSunglasses);
    const std::string guest = newGuestToken();
    const auto guestShopper = store.ownerCheck().shopperOfToken(guest);
    ASSERT_TRUE(guestShopper);
    store.cart().moveCart(store.ownerCheck().member(), *guestShopper);
    EXPECT_EQ(dataOf("user/verify_code", {{"access_token", guest}, {"mobile", "13900139000"},
                                          {"code", DemoSignIn::kDemoCode}})
                  .value("access_token", ""),
              member);
    const Json guestCart = dataOf("version_three/cart_detail", {{"access_token", guest}});
    ASSERT_EQ(guestCart["cart_items"].size(), 1u);
    EXPECT_EQ(guestCart["cart_items"][0]["cart_item_id"], "5001");
    const Json memberCart = dataOf("version_three/cart_detail", {{"access_token", member}});
    EXPECT_EQ(static_cast<std::int64_t>(memberCart["cart_items"].size()), DemoCart::kMostLines);
    std::string sunglasses;
    for (const auto& line : memberCart["cart_items"]) {
        if (line["cart_item_id"] == "5002") sunglasses = line.value("count", "");
    }
    EXPECT_EQ(sunglasses, "2") << "the guest's line with the member's";

    // Orders placed and cancelled, each giving its frame back, until the bound.
    const std::string address = saveSeedAddress(member);
    Fields buyNow = choices.front();
    buyNow["access_token"] = member;
    buyNow["address_id"] = address;
    const auto shopper = store.ownerCheck().shopperOfToken(member);
    ASSERT_TRUE(shopper);
    DemoStore::Form form(buyNow.begin(), buyNow.end());
    for (std::int64_t n = 0; n < DemoCheckout::kMostOrders; ++n) {
        const auto placed = store.checkout().createNow(*shopper, form);
        ASSERT_EQ(placed.code, 1) << n << " " << placed.message;
        ASSERT_EQ(store.orders().cancel(*shopper, {{"order_no", placed.data.value("order_no", "")}}).code, 1) << n;
    }
    const Json last = postSigned("order/create_new", buyNow);
    EXPECT_EQ(last.value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(last.value("message", ""), "订单数量已达上限，最多" + std::to_string(DemoCheckout::kMostOrders) + "个");
    EXPECT_EQ(static_cast<std::int64_t>(dataOf("order/list", {{"access_token", member}}).size()), DemoCheckout::kMostOrders);
    // Another shopper orders as ever.
    Fields otherBuys = choices.front();
    otherBuys["address_id"] = shopperAddressId();
    EXPECT_EQ(postSigned("order/create_new", otherBuys).value("code", 0), 1);
}

// Orders waiting for their payment hold their goods out of stock, so a shopper holds at most five at once: a sixth is
// refused with a message saying so and takes nothing out of stock, while another shopper orders as ever; once one of
// the five is cancelled, or paid, the shopper orders again.
TEST_F(DemoShoppersTest, AShopperHoldsAtMostFiveOrdersWaitingForTheirPayment) {
    constexpr int kMostUnpaid = 5;
    const std::string first = newMember("13900139000");
    const std::string second = newMember("13700137000");
    std::map<std::string, std::string> addresses = {{first, saveSeedAddress(first)}, {second, saveSeedAddress(second)}};
    const auto buyNow = [&](const std::string& token) {
        return postSigned("order/create_new", {{"access_token", token}, {"product_id", "10003"}, {"color_id", "100031"},
                                               {"size", "M"}, {"count", "1"}, {"address_id", addresses[token]}});
    };
    const auto stock = [this] { return store.productState(10003)->stockOf(100031, "M"); };
    std::vector<std::string> unpaid;
    for (int n = 0; n < kMostUnpaid; ++n) {
        const Json placed = buyNow(first);
        ASSERT_EQ(placed.value("code", 0), 1) << n << ": " << placed.dump();
        unpaid.push_back(placed["data"].value("order_no", ""));
    }
    const std::int64_t left = stock();
    const Json refused = buyNow(first);
    EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused) << refused.dump();
    EXPECT_NE(refused.value("message", "").find(std::to_string(kMostUnpaid) + "个待付款订单"), std::string::npos)
        << refused.value("message", "");
    EXPECT_EQ(stock(), left) << "a refused order holds nothing";
    EXPECT_EQ(dataOf("order/unpay_list", {{"access_token", first}})["order_list"].size(), std::size_t{kMostUnpaid});
    EXPECT_EQ(buyNow(second).value("code", 0), 1) << "another shopper orders as ever";

    dataOf("order/order_cancel", {{"access_token", first}, {"order_no", unpaid.front()}});
    EXPECT_EQ(buyNow(first).value("code", 0), 1) << "a cancelled order makes room";
    EXPECT_EQ(buyNow(first).value("code", 0), DemoStore::kRefused);
}

// Orders waiting for their payment hold their units out of stock, so one shopper's hold no more units of a product's
// colour and size than are left for the others (or the one unit a shopper holding none may always take): of the nine
// 皮质眼镜盒, an order of all nine, or of a fifth unit beside four unpaid, is refused with a message and takes nothing,
// another shopper buys as ever, and a paid order holds nothing. Five orders of 43 of the 215 黑色大框时尚墨镜 never
// leave the shopper holding more than is left.
TEST_F(DemoShoppersTest, AShoppersUnpaidOrdersHoldNoMoreOfAProductThanIsLeftForOthers) {
    const std::string first = newMember("13900139000");
    const std::string second = newMember("13700137000");
    std::map<std::string, std::string> addresses = {{first, saveSeedAddress(first)}, {second, saveSeedAddress(second)}};
    struct Choice {
        std::int64_t product;
        std::int64_t colour;
        const char* size;
    };
    const auto order = [&](const std::string& token, const Choice& choice, int count) {
        return postSigned("order/create_new", {{"access_token", token}, {"product_id", std::to_string(choice.product)},
                                               {"color_id", std::to_string(choice.colour)}, {"size", choice.size},
                                               {"count", std::to_string(count)}, {"address_id", addresses[token]}});
    };
    const auto left = [this](const Choice& choice) {
        return store.productState(choice.product)->stockOf(choice.colour, choice.size);
    };

    const Choice box = {20002, 81, ""};
    ASSERT_EQ(left(box), 9);
    for (const auto& [count, message] : {std::pair{9, "皮质眼镜盒 待付款最多还可订4件"}, std::pair{5, "皮质眼镜盒 待付款最多还可订4件"}}) {
        const Json refused = order(first, box, count);
        EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused) << refused.dump();
        EXPECT_EQ(refused.value("message", ""), message);
    }
    EXPECT_EQ(left(box), 9) << "a refused order holds nothing";
    const Json four = order(first, box, 4);
    ASSERT_EQ(four.value("code", 0), 1) << four.dump();
    const Json fifth = order(first, box, 1);
    EXPECT_EQ(fifth.value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(fifth.value("message", ""), "皮质眼镜盒 待付款件数已达上限，请先付款或取消后再下单");
    EXPECT_EQ(left(box), 5);
    EXPECT_EQ(order(second, box, 2).value("code", 0), 1) << "another shopper buys what is in stock";
    // Paid, the four hold nothing more: of the three left the shopper takes one, then none while it is unpaid.
    ASSERT_TRUE(payWithAlipay(first, four["data"].value("order_no", "")));
    EXPECT_EQ(order(first, box, 1).value("code", 0), 1);
    EXPECT_EQ(order(first, box, 1).value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(left(box), 2);

    const Choice sunglasses = {10116, 101161, "L"};
    ASSERT_EQ(left(sunglasses), 215);
    std::int64_t held = 0;
    for (int n = 0; n < DemoCheckout::kMostUnpaidOrders; ++n) {
        if (order(first, sunglasses, 43).value("code", 0) == 1) held += 43;
        EXPECT_LE(held, left(sunglasses)) << "after order " << n;
    }
    EXPECT_GE(left(sunglasses), 215 / 2);
    EXPECT_EQ(order(second, sunglasses, 43).value("code", 0), 1) << "another shopper buys as many";
}

// The new member's voucher and a coupon's voucher are each member's own: a new member's order uses up their own, the
// seeded member's of the same code stays usable, and each member takes a coupon once.
TEST_F(DemoShoppersTest, AVoucherOfOneCodeIsEachMembersOwn) {
    const std::string member = DemoSignIn::kMemberToken;
    const std::string newcomer = newMember("13900139000");
    const auto statusOf = [this](const std::string& token, const std::string& code) {
        for (const auto& voucher : dataOf("promotion_code/listPromotion", {{"access_token", token}})) {
            if (voucher.value("promotion_code", "") == code) return voucher.value("status", -1);
        }
        return -1;
    };
    Fields order = {{"access_token", newcomer}, {"product_id", "10003"}, {"color_id", "100031"}, {"size", "M"},
                    {"count", "1"},          {"address_id", saveSeedAddress(newcomer)},  {"promotion_code", "KV2027NEW"}};
    const Json placed = postSigned("order/create_new", order);
    ASSERT_EQ(placed.value("code", 0), 1) << placed.dump();
    EXPECT_EQ(statusOf(newcomer, "KV2027NEW"), DemoStore::kVoucherUsed);
    EXPECT_EQ(statusOf(member, "KV2027NEW"), DemoStore::kVoucherActive);
    EXPECT_EQ(postSigned("order/create_new", order).value("message", ""), "代金券不可用") << "used up";
    // Cancelled, the order gives the newcomer's voucher back, and only theirs.
    dataOf("order/order_cancel", {{"access_token", newcomer}, {"order_no", placed["data"].value("order_no", "")}});
    EXPECT_EQ(statusOf(newcomer, "KV2027NEW"), DemoStore::kVoucherActive);

    for (const auto& token : {newcomer, member}) {
        EXPECT_EQ(dataOf("version_three/coupon/receive", {{"access_token", token}, {"coupon_id", "801"}}).value("coupon_id", 0),
                  801);
        EXPECT_EQ(postSigned("version_three/coupon/receive", {{"access_token", token}, {"coupon_id", "801"}})
                      .value("message", ""),
                  "已经领取过了");
        EXPECT_EQ(statusOf(token, "KVC801"), DemoStore::kVoucherActive);
    }
}

} // namespace
