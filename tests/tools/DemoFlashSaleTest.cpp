// The demo shop's flash sales price their products everywhere at once: a product whose sale has started and has
// units left carries the sale as its activity on its page, is offered at the sale price when bought at once, and
// sells at it in the cart and in an order; a sale not started or sold out changes nothing.

#include "DemoShopFixture.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "tools/shop-server/DemoFlashSale.h"

namespace {

using base::Json;
using DemoFlashSaleTest = demoshop::DemoShopFixture;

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
        {"10005", "on sale, page made from the catalogue", DemoFlashSale::kActivityId, "限时秒杀", "秒杀", "69", "69.00"},
        {"10002", "on sale, page of its own", DemoFlashSale::kActivityId, "限时秒杀", "秒杀", "209", "209.00"},
        {"10001", "on sale at its page's offer", DemoFlashSale::kActivityId, "限时秒杀", "秒杀", "99.5", "99.50"},
        {"10003", "sale not started", 0, "", "", "168", "168.00"},
        {"10004", "sale sold out: its page's own offer", 12, "限时特价", "限时特价", "199", "199.00"},
    };
    // The flash-sale list as the app reads it.
    const Json sales = dataOf("version_three/spike/list")["spike"];
    // A cart without the fixtures' lines, which were put in at older prices.
    dataOf("version_three/cart_delete", {{"cart_item_ids", "5001,5002"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.productId) + ": " + c.why);
        const Json detail = dataOf("product/detail_new", {{"product_id", c.productId}});
        // The list's regular price is the page's, so the struck price is the same on both.
        for (const auto& sale : sales) {
            if (std::to_string(sale.value("product_id", 0)) != c.productId) continue;
            EXPECT_EQ(yuan(sale, "price"), yuan(detail, "price"));
        }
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
        const Json colour = detail["inventoryList_new"][0];
        const Json cart = dataOf("version_three/cart_add",
                                 {{"product_id", c.productId}, {"count", "1"}, {"is_ambitus", "1"},
                                  {"color_id", colour.value("color_id", "")},
                                  {"size", colour["sizeVos"][0].value("size", "")}, {"optometry_id", "0"},
                                  {"activity_id", std::to_string(c.activityId)}});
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
            {{"address_id", "801"},
             {"order_list", Json::array({{{"items", {{{"cart_item_id", line["cart_item_id"]}}}},
                                          {"merchant_id", "9"},
                                          {"comment", ""},
                                          {"delivery_type_id", 0}}})
                                .dump()}});
        const Json atOnce = dataOf("order/create_new", {{"product_id", c.productId}, {"count", "1"},
                                                        {"glass_lens_id", "0"}, {"address_id", "801"}});
        for (const Json& created : {fromCart, atOnce}) {
            ASSERT_TRUE(created.contains("order_no")) << created.dump();
            const std::map<std::string, std::string> payment = {
                {"order_id", std::to_string(created["order_id"].get<std::int64_t>())},
                {"order_no", created["order_no"]},
                {"pay_type", "30"}};
            auto pay = [&](const char* total) {
                auto fields = payment;
                fields["total_price"] = total;
                return postSigned("api/payment/pay", fields);
            };
            // The list price of a product on sale is refused, as is any amount but the right one.
            const std::string listPrice = detail.value("price", "");
            EXPECT_EQ(pay(c.activityId != 0 ? listPrice.c_str() : "0.01").value("code", 0), DemoStore::kRefused);
            EXPECT_EQ(pay(c.toPay).value("code", 0), 1);
        }
    }
}

} // namespace
