// The demo shop's flash sales price their products everywhere at once: a product whose sale has started and has
// units left carries the sale as its activity on its page, is offered at the sale price when bought at once, and
// sells at it in the cart and in an order; a sale not started or sold out leaves the product at its page's offer or
// its list price, the cart lines included. Orders take the sale's units; when the last is sold, the price goes back.

#include "DemoShopFixture.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tools/shop-server/DemoCatalogue.h"

namespace {

using base::Json;
class DemoFlashSaleTest : public demoshop::DemoShopFixture {
protected:
    // The fixture's shopper holds the fixture's cart.
    void SetUp() override {
        DemoShopFixture::SetUp();
        takeSeedCart();
    }
};

// An amount as the shop writes it ("69", "99.50"); nothing for anything else.
std::optional<double> yuan(const Json& object, const char* key) {
    const Json* value = object.is_object() ? base::objectForKeyNotNull(object, key) : nullptr;
    if (!value || !value->is_string() || value->get<std::string>().empty()) return std::nullopt;
    char* end = nullptr;
    const std::string text = value->get<std::string>();
    const double amount = std::strtod(text.c_str(), &end);
    return *end == '\0' ? std::optional<double>(amount) : std::nullopt;
}

// The newest line of the product in a cart reply.
Json newestLineOf(const Json& cart, const std::string& productId) {
    Json found;
    for (const auto& line : cart.value("cart_items", Json::array())) {
        if (line.value("product_id", "") == productId) found = line;
    }
    return found;
}

// The flash-sale list's item of a product.
Json saleOf(const Json& sales, long long productId) {
    for (const auto& sale : sales.value("spike", Json::array())) {
        if (sale.value("product_id", 0LL) == productId) return sale;
    }
    return Json();
}

TEST_F(DemoFlashSaleTest, ARunningSaleIsTheProductsPriceOnItsPageInTheCartAndInAnOrder) {
    struct Case {
        const char* productId;
        const char* why;
        // The activity the page shows and the price everything sells at; 0 and "" for the list price.
        std::int64_t activityId;
        const char* activityName;
        const char* tag;
        const char* unitPrice;
        const char* toPay; // one unit, no lens, no voucher
    };
    const Case cases[] = {
        {"10005", "on sale, choices made from the catalogue", DemoCatalogue::kFlashSaleActivityId, "限时秒杀", "秒杀", "69",
         "69.00"},
        {"10002", "on sale, choices of its own", DemoCatalogue::kFlashSaleActivityId, "限时秒杀", "秒杀", "209", "209.00"},
        {"10001", "on sale", DemoCatalogue::kFlashSaleActivityId, "限时秒杀", "秒杀", "99.5", "99.50"},
        {"10003", "sale not started", 0, "", "", "168", "168.00"},
        {"10004", "sale sold out: its page's own offer", 12, "限时特价", "限时特价", "199", "199.00"},
    };
    // The flash-sale list as the app reads it.
    const Json sales = dataOf("version_three/spike/list");
    // A cart without the fixtures' lines, so that each line added is alone in it.
    dataOf("version_three/cart_delete", {{"cart_item_ids", "5001,5002"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.productId) + ": " + c.why);
        const Json detail = dataOf("product/detail_new", {{"product_id", c.productId}});
        // The list's regular price is the page's, so the struck price is the same on both.
        const Json sale = saleOf(sales, std::stoll(c.productId));
        ASSERT_TRUE(sale.is_object());
        EXPECT_EQ(yuan(sale, "price"), yuan(detail, "price"));
        EXPECT_EQ(detail.value("activity_id", -1), c.activityId);
        if (c.activityId != 0) {
            const Json discount = detail.value("discount", Json::object());
            EXPECT_EQ(discount.value("discount_desc", ""), c.activityName);
            EXPECT_EQ(yuan(discount, "discount_price"), std::stod(c.unitPrice));
        }
        const Json offer = dataOf("version_three/discount_price",
                                  {{"product_id", c.productId}, {"activity_id", std::to_string(c.activityId)}});
        EXPECT_EQ(offer.value("can_enjoy", -1), c.activityId != 0 ? 1 : 0);
        if (c.activityId != 0) {
            EXPECT_EQ(yuan(offer, "discount_price"), std::stod(c.unitPrice));
        }

        // In the cart (the page's choice of colour and size, no lens): the line at the sale price and its tag, the
        // total what it costs.
        const std::map<std::string, std::string> choice = {{"color_id", detail.value("default_color_id", "")},
                                                           {"size", detail.value("default_size", "")}};
        auto fields = choice;
        fields.insert({{"product_id", c.productId}, {"count", "1"}, {"is_ambitus", "1"}, {"optometry_id", "0"},
                       {"activity_id", std::to_string(c.activityId)}});
        const Json cart = dataOf("version_three/cart_add", fields);
        const Json line = newestLineOf(cart, c.productId);
        ASSERT_TRUE(line.is_object()) << cart.dump();
        EXPECT_EQ(line.value("use_special_price", ""), c.activityId != 0 ? "1" : "0");
        EXPECT_EQ(line.value("activity_id", ""), std::to_string(c.activityId));
        EXPECT_EQ(line.value("activity_tag", ""), c.tag);
        EXPECT_EQ(line.value("activity_name", ""), c.activityName);
        if (c.activityId != 0) {
            EXPECT_EQ(yuan(line, "special_price"), std::stod(c.unitPrice));
        }
        // The line, alone in the cart, makes its total: the price it sells at.
        EXPECT_EQ(cart["cart_items"].size(), 1u);
        EXPECT_EQ(yuan(cart, "total_price"), std::stod(c.unitPrice));

        // Ordered from the cart and bought at once: both cost the sale price, and nothing else is taken.
        const Json fromCart = dataOf(
            "order/create",
            {{"address_id", shopperAddressId()},
             {"order_list", Json::array({{{"items", {{{"cart_item_id", line["cart_item_id"]}}}},
                                          {"merchant_id", "9"},
                                          {"comment", ""},
                                          {"delivery_type_id", 0}}})
                                .dump()}});
        fields = choice;
        fields.insert({{"product_id", c.productId}, {"count", "1"}, {"glass_lens_id", "0"}, {"address_id", shopperAddressId()}});
        const Json atOnce = dataOf("order/create_new", fields);
        for (const Json& created : {fromCart, atOnce}) {
            ASSERT_TRUE(created.contains("order_no")) << created.dump();
            const std::map<std::string, std::string> payment = {
                {"order_id", std::to_string(created["order_id"].get<std::int64_t>())},
                {"order_no", created["order_no"]},
                {"pay_type", "30"}};
            auto pay = [&](const char* total) {
                auto payFields = payment;
                payFields["total_price"] = total;
                return postSigned("api/payment/pay", payFields);
            };
            // The list price of a product on sale is refused, as is any amount but the right one.
            const std::string listPrice = detail.value("price", "");
            EXPECT_EQ(pay(c.activityId != 0 ? listPrice.c_str() : "0.01").value("code", 0), DemoStore::kRefused);
            EXPECT_EQ(pay(c.toPay).value("code", 0), 1);
        }
        // Left unpaid, the case's orders are cancelled: a shopper holds a few unpaid orders at most.
        for (const Json& created : {fromCart, atOnce}) dataOf("order/order_cancel", {{"order_no", created["order_no"]}});
    }
}

// TR90学生防蓝光眼镜's sale has 15 units left, three to a shopper. An order beyond the units left is not on the sale: it
// costs the list price and takes none of them. The 15 sold, the sale is sold out everywhere at once: the flash-sale
// list says so, the page and the buy-now price go back to the list price, and the cart line that held the sale price
// costs the list price when the cart is read.
TEST_F(DemoFlashSaleTest, TheLastUnitsOfASaleSoldPutTheProductBackAtItsListPriceEverywhere) {
    ASSERT_EQ(saleOf(dataOf("version_three/spike/list"), 10005).value("surplus_count", -1), 15);
    const Json cart = dataOf("version_three/cart_add",
                             {{"product_id", "10005"}, {"color_id", "100051"}, {"size", "S"}, {"count", "1"}});
    EXPECT_EQ(newestLineOf(cart, "10005").value("special_price", ""), "69");

    // 14 sold at the sale price; an order of 2 is beyond the last one.
    ASSERT_EQ(sellToNewShoppers(10005, 100051, "S", 14).size(), 5u);
    const auto [token, address] = newShopperWithAddress();
    const std::map<std::string, std::string> twoAtOnce = {{"access_token", token}, {"product_id", "10005"},
                                                         {"color_id", "100051"}, {"size", "S"}, {"count", "2"},
                                                         {"address_id", address}};
    const Json beyond = dataOf("order/create_new", twoAtOnce);
    ASSERT_TRUE(beyond.contains("order_no"));
    EXPECT_EQ(postSigned("api/payment/pay", {{"access_token", token},
                                             {"order_id", std::to_string(beyond["order_id"].get<std::int64_t>())},
                                             {"order_no", beyond["order_no"]},
                                             {"pay_type", "30"},
                                             {"total_price", "198.00"}})
                  .value("code", 0),
              1)
        << "2 at 99";
    EXPECT_EQ(saleOf(dataOf("version_three/spike/list"), 10005).value("surplus_count", -1), 1);
    ASSERT_EQ(sellToNewShoppers(10005, 100051, "S", 1).size(), 1u) << "the last one";

    const Json sale = saleOf(dataOf("version_three/spike/list"), 10005);
    EXPECT_EQ(sale.value("surplus_count", -1), 0);
    const Json detail = dataOf("product/detail_new", {{"product_id", "10005"}});
    EXPECT_EQ(detail.value("activity_id", -1), 0);
    EXPECT_EQ(dataOf("version_three/discount_price", {{"product_id", "10005"}}).value("can_enjoy", -1), 0);
    const Json after = dataOf("version_three/cart_detail");
    const Json line = newestLineOf(after, "10005");
    EXPECT_EQ(line.value("use_special_price", ""), "0");
    EXPECT_EQ(line.value("activity_tag", ""), "");
    EXPECT_EQ(yuan(line, "product_price"), 99);
    // The seeded frame (99.5 on its sale, and its 60 lens) and this line at 99.
    EXPECT_EQ(yuan(after, "total_price"), 258.5);
    // The stock the page shows lost the 17 sold.
    long long stock = 0;
    for (const auto& colour : detail["inventoryList_new"]) {
        for (const auto& size : colour["sizeVos"]) stock += size["stock"].get<long long>();
    }
    EXPECT_EQ(stock, 300 - 14 - 2 - 1);
    // Sold out, the sale bounds nobody: the list price is for as many as the stock lets one shopper hold.
    auto more = twoAtOnce;
    more["count"] = "10";
    EXPECT_TRUE(dataOf("order/create_new", more).contains("order_no"));
}

// A running flash sale sells each shopper at most its own bound of units (限购: three of TR90学生防蓝光眼镜, two of
// 超轻钛合金方框眼镜), counting what the shopper's orders hold until one is closed; a sale that has not started bounds
// nobody. Whatever bound stops an order (the sale's, the stock, what an unpaid order may hold), its refusal names the
// most the shopper may still order.
TEST_F(DemoFlashSaleTest, ASaleLimitsEachShoppersUnitsAndARefusalNamesWhatMayStillBeOrdered) {
    const auto [token, address] = newShopperWithAddress();
    const auto order = [&, token = token, address = address](const char* product, const char* colour,
                                                             const char* size, const char* count) {
        return postSigned("order/create_new", {{"access_token", token}, {"product_id", product}, {"color_id", colour},
                                               {"size", size}, {"count", count}, {"address_id", address}});
    };
    struct Case {
        const char* what;
        const char* product;
        const char* colour;
        const char* size;
        const char* count;
        const char* refusal; // none: placed
    };
    const Case cases[] = {
        {"beyond the sale's bound", "10005", "100051", "S", "4", "TR90学生防蓝光眼镜 限时秒杀每人限购3件，还可订3件"},
        {"within it", "10005", "100051", "S", "2", nullptr},
        {"one left to the shopper", "10005", "100051", "S", "2", "TR90学生防蓝光眼镜 限时秒杀每人限购3件，还可订1件"},
        {"the last of it", "10005", "100051", "S", "1", nullptr},
        {"none left to the shopper", "10005", "100051", "S", "1", "TR90学生防蓝光眼镜 限时秒杀每人限购3件，您已订满"},
        {"another colour of the same sale", "10005", "100052", "S", "1",
         "TR90学生防蓝光眼镜 限时秒杀每人限购3件，您已订满"},
        {"another product's sale", "10002", "21", "M", "3", "超轻钛合金方框眼镜 限时秒杀每人限购2件，还可订2件"},
        {"a sale not started", "10003", "100031", "M", "5", nullptr},
        // 80 in stock, of which an unpaid order may hold half: the refusal names 40, not the 80 in stock.
        {"more than an unpaid order may hold", "10001", "11", "S", "99", "经典复古圆框光学镜架 待付款最多还可订40件"},
        {"a choice sold out", "10001", "11", "M", "1", "经典复古圆框光学镜架 已售罄"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json reply = order(c.product, c.colour, c.size, c.count);
        if (c.refusal) {
            EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused);
            EXPECT_EQ(reply.value("message", ""), c.refusal);
        } else {
            EXPECT_EQ(reply.value("code", 0), 1) << reply.dump();
        }
    }
    // Another shopper has the sale's whole bound to order; once the first shopper's order is closed, so has that
    // shopper again.
    EXPECT_EQ(sellToNewShoppers(10005, 100051, "S", 3).size(), 1u);
    const Json unpaidList = dataOf("order/unpay_list", {{"access_token", token}});
    for (const auto& listed : unpaidList["order_list"]) {
        dataOf("order/order_cancel", {{"access_token", token}, {"order_no", listed["order_no"]}});
    }
    const Json again = order("10005", "100051", "S", "3");
    EXPECT_EQ(again.value("code", 0), 1) << again.dump();
}

// 时尚猫眼板材镜架's sale starts later. A line put into the cart before it starts costs the list price; once the sale
// runs, that line, and the same choice added again to it, cost the sale price, like the page.
TEST_F(DemoFlashSaleTest, ASaleThatStartsRepricesTheLinesAlreadyInTheCart) {
    std::atomic<std::int64_t> clock{store.now()};
    store.setClock([&clock] { return clock.load(); });
    const std::map<std::string, std::string> add = {{"product_id", "10003"}, {"color_id", "100031"},
                                                    {"size", "M"}, {"count", "1"}};
    dataOf("version_three/cart_delete", {{"cart_item_ids", "5001,5002"}});
    Json sale = saleOf(dataOf("version_three/spike/list"), 10003);
    EXPECT_EQ(sale.value("is_start", -1), 0);
    const std::int64_t startsAt = sale.value("start_time", std::int64_t{0});
    ASSERT_GT(startsAt, clock.load());
    Json cart = dataOf("version_three/cart_add", add);
    EXPECT_EQ(yuan(cart, "total_price"), 168);

    clock = startsAt;
    EXPECT_EQ(saleOf(dataOf("version_three/spike/list"), 10003).value("is_start", -1), 1);
    EXPECT_EQ(dataOf("product/detail_new", {{"product_id", "10003"}}).value("activity_id", -1),
              DemoCatalogue::kFlashSaleActivityId);
    cart = dataOf("version_three/cart_detail");
    EXPECT_EQ(newestLineOf(cart, "10003").value("special_price", ""), "117");
    EXPECT_EQ(yuan(cart, "total_price"), 117);
    cart = dataOf("version_three/cart_add", add);
    ASSERT_EQ(cart["cart_items"].size(), 1u);
    EXPECT_EQ(newestLineOf(cart, "10003").value("count", ""), "2");
    EXPECT_EQ(yuan(cart, "total_price"), 234);
}

// Only units sold at the sale price are the sale's: an order that did not buy at it gives its goods back to the stock
// when it is cancelled, and nothing to the sale, whether it was placed before the sale started, while the sale was
// sold out (at the page's offer), or at the regular price once the last sale unit was gone.
TEST_F(DemoFlashSaleTest, ACancelledOrderGivesTheSaleOnlyTheUnitsItBoughtAtTheSalePrice) {
    std::atomic<std::int64_t> clock{store.now()};
    store.setClock([&clock] { return clock.load(); });
    struct Case {
        const char* what;
        std::int64_t productId;
        std::int64_t colourId;
        const char* size;
        bool placedJustBeforeTheSaleStarts;
        // Units bought at the sale price at once before the order (down to its last), and after it (once started).
        int soldBefore;
        int soldAfter;
        const char* orderCosts; // one unit, as the order's detail gives its goods
    };
    const Case cases[] = {
        {"placed an hour before the sale started", 10003, 100031, "M", true, 0, 2, "168"},
        {"bought at the page's offer, the sale sold out", 10004, 42, "L", false, 0, 0, "199"},
        {"bought at the regular price after the last sale unit", 10005, 100051, "S", false, 15, 0, "99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string productId = std::to_string(c.productId);
        auto buyNow = [&](int count) {
            return dataOf("order/create_new", {{"product_id", productId}, {"color_id", std::to_string(c.colourId)},
                                               {"size", c.size}, {"count", std::to_string(count)}, {"address_id", shopperAddressId()}});
        };
        auto saleLeft = [&] { return store.productState(c.productId)->saleLeft; };
        auto stock = [&] { return store.productState(c.productId)->stockOf(c.colourId, c.size); };
        const std::int64_t startsAt = saleOf(dataOf("version_three/spike/list"), c.productId).value("start_time", std::int64_t{0});
        if (c.placedJustBeforeTheSaleStarts) clock = startsAt - 3600 * 1000;

        // The orders at the sale price, by their shoppers' tokens: new shoppers' before (a shopper buys a few of a
        // sale at most), the test's own after.
        auto atTheSalePrice = sellToNewShoppers(c.productId, c.colourId, c.size, c.soldBefore);
        const Json order = buyNow(1);
        ASSERT_TRUE(order.contains("order_no")) << order.dump();
        EXPECT_EQ(dataOf("order/detail", {{"order_no", order["order_no"]}}).value("total_price", ""), c.orderCosts);
        if (c.placedJustBeforeTheSaleStarts) clock = startsAt;
        if (c.soldAfter > 0) {
            const Json after = buyNow(c.soldAfter);
            ASSERT_TRUE(after.contains("order_no")) << after.dump();
            atTheSalePrice.emplace_back(shopperToken(), after["order_no"].get<std::string>());
        }

        const std::int64_t left = saleLeft();
        const std::int64_t inStock = stock();
        EXPECT_EQ(postSigned("order/order_cancel", {{"order_no", order["order_no"]}}).value("message", ""), "取消订单成功");
        EXPECT_EQ(saleLeft(), left) << "nothing goes back to the sale";
        EXPECT_EQ(stock(), inStock + 1);
        // The units that were sold at the sale price do go back to it.
        for (const auto& [token, orderNo] : atTheSalePrice) {
            dataOf("order/order_cancel", {{"access_token", token}, {"order_no", orderNo}});
        }
        EXPECT_EQ(saleLeft(), left + c.soldBefore + c.soldAfter);
    }
}

} // namespace
