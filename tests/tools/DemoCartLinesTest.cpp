// A cart line says what its order will do: it is priced as the order will price it at a flash sale's last units,
// and it carries the prescription chosen for it, which the order made from it names too.

#include "DemoShopFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;

class DemoCartLinesTest : public demoshop::DemoShopFixture {
protected:
    // The fixture's shopper holds the fixture's cart.
    void SetUp() override {
        DemoShopFixture::SetUp();
        takeSeedCart();
    }
    // A signed post as the member.
    Json asMember(const std::string& path, std::map<std::string, std::string> fields = {}) {
        fields["access_token"] = DemoSignIn::kMemberToken;
        return postSigned(path, std::move(fields));
    }

    // The entry of an order in the order list of the shopper `shopper` names (the fixture's own token by default).
    Json orderNumbered(const std::string& orderNo, std::map<std::string, std::string> shopper = {}) {
        const Json orders = dataOf("order/list", std::move(shopper));
        for (const auto& order : orders) {
            if (order.value("order_no", "") == orderNo) return order;
        }
        return Json();
    }

    // An order of these cart lines, as the checkout sends it.
    static std::string orderListOf(const std::vector<std::string>& cartItemIds) {
        Json items = Json::array();
        for (const auto& id : cartItemIds) items.push_back({{"cart_item_id", id}});
        return Json::array({{{"items", items}, {"merchant_id", "9"}, {"comment", ""}, {"delivery_type_id", 0}}}).dump();
    }

    std::int64_t unitsLeftOnSale(std::int64_t productId) {
        const Json sales = dataOf("version_three/spike/list");
        for (const auto& sale : sales["spike"]) {
            if (sale.value("product_id", std::int64_t{0}) == productId) return sale.value("surplus_count", -1);
        }
        return -1;
    }
};

// TR90学生防蓝光眼镜 sells at 99, on its running flash sale at 69, three to a shopper; other shoppers have bought all
// but its last 2 units. A line the sale's units cover costs 69 with its 秒杀 tag; one they cannot cover costs 99,
// untagged: the sale's units go to the ticked lines first,
// in cart order. The cart's total is what the checkout asks and what the order made from it costs, in whatever order
// the checkout names the lines, and the order takes only the units it sold at the sale's price.
TEST_F(DemoCartLinesTest, AtASalesLastUnitsTheCartTheCheckoutAndTheOrderAgree) {
    struct Line {
        const char* colourId;
        int count;
        bool ticked;
        bool onSale; // what the line must cost: 69 on the sale, else 99
        const char* size = "S";
    };
    struct Case {
        const char* why;
        std::vector<Line> lines;
        // The checkout names the lines last first: the order still gives the units to them in cart order.
        bool sentLastFirst = false;
    };
    const Case cases[] = {
        {"the last 2 units", {{"100051", 2, true, true}}},
        {"one unit more than left", {{"100051", 3, true, false}}},
        {"two lines sharing the units", {{"100051", 1, true, true}, {"100052", 2, true, false}}},
        {"the ticked line before the unticked one", {{"100051", 2, false, false}, {"100052", 2, true, true}}},
        {"two lines sharing the units, sent last first", {{"100051", 1, true, true}, {"100052", 2, true, false}}, true},
        {"three lines, sent last first",
         {{"100051", 1, true, true}, {"100052", 1, true, true}, {"100051", 1, true, false, "M"}},
         true},
    };
    dataOf("version_three/cart_delete", {{"cart_item_ids", "5001,5002"}});
    constexpr std::int64_t kLeft = 2;
    sellToNewShoppers(10005, 100051, "S", 15 - kLeft);
    ASSERT_EQ(unitsLeftOnSale(10005), kLeft);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> itemIds;
        Json cart;
        for (const auto& line : c.lines) {
            cart = dataOf("version_three/cart_add", {{"product_id", "10005"}, {"color_id", line.colourId},
                                                     {"size", line.size}, {"count", std::to_string(line.count)}});
            ASSERT_EQ(cart["cart_items"].size(), itemIds.size() + 1) << cart.dump();
            itemIds.push_back(cart["cart_items"].back().value("cart_item_id", ""));
            if (!line.ticked) {
                cart = dataOf("version_three/select_update",
                              {{"cart_items", Json::array({{{"cart_item_id", itemIds.back()}, {"selected", 2}}}).dump()}});
            }
        }
        std::int64_t total = 0;
        std::int64_t saleUnits = 0;
        std::vector<std::string> ordered;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const Line& expected = c.lines[i];
            const Json& line = cart["cart_items"][i];
            SCOPED_TRACE(line.dump());
            EXPECT_EQ(line.value("use_special_price", ""), expected.onSale ? "1" : "0");
            EXPECT_EQ(line.value("activity_tag", ""), expected.onSale ? DemoCatalogue::kFlashSaleTag : "");
            EXPECT_EQ(line.value("special_price", ""), expected.onSale ? "69" : "0");
            EXPECT_EQ(line.value("product_price", ""), "99");
            if (expected.ticked) {
                total += (expected.onSale ? 69 : 99) * expected.count;
                saleUnits += expected.onSale ? expected.count : 0;
                ordered.push_back(itemIds[i]);
            }
        }
        EXPECT_EQ(cart.value("total_price", ""), std::to_string(total));
        EXPECT_EQ(cart.value("delivery_fee", ""), "0");
        if (c.sentLastFirst) std::reverse(ordered.begin(), ordered.end());

        // The checkout asks the cart's total; the order costs it and takes the units sold at the sale's price.
        const Json created = dataOf("order/create", {{"address_id", shopperAddressId()}, {"order_list", orderListOf(ordered)}});
        ASSERT_TRUE(created.contains("order_no")) << created.dump();
        const Json order = orderNumbered(created["order_no"]);
        EXPECT_EQ(order.value("total_price", ""), std::to_string(total));
        EXPECT_EQ(postSigned("api/payment/pay", {{"order_id", std::to_string(created["order_id"].get<std::int64_t>())},
                                                 {"order_no", created["order_no"]},
                                                 {"pay_type", "30"},
                                                 {"total_price", std::to_string(total) + ".00"}})
                      .value("code", 0),
                  1);
        EXPECT_EQ(unitsLeftOnSale(10005), kLeft - saleUnits);

        // Cancelled, the order gives its units back; the unticked lines leave the cart for the next case.
        dataOf("order/order_cancel", {{"order_no", created["order_no"]}});
        ASSERT_EQ(unitsLeftOnSale(10005), kLeft);
        const Json rest = dataOf("version_three/cart_detail");
        for (const auto& line : rest["cart_items"]) {
            dataOf("version_three/cart_delete", {{"cart_item_ids", line.value("cart_item_id", "")}});
        }
    }
}

// The member's cart line made to prescription 301 carries its name, and so does the order made from it, or bought at
// once; an id that is none of the shopper's prescriptions (an unknown one, or the member's sent by another shopper) is
// refused, and 0 or none means no prescription.
TEST_F(DemoCartLinesTest, ALineAndItsOrderCarryTheNameOfTheShoppersOwnPrescription) {
    std::map<std::int64_t, std::string> names;
    const Json list = asMember("optometry/list_new");
    for (const auto& record : list["data"]) {
        names[record.value("optometry_id", std::int64_t{0})] = record.value("name", "");
    }
    ASSERT_EQ(names.count(301), 1u);
    ASSERT_EQ(names.count(302), 1u);
    const std::map<std::string, std::string> frame = {{"product_id", "10001"}, {"color_id", "11"},
                                                      {"size", "S"}, {"count", "1"}};
    auto withFrame = [&frame](std::map<std::string, std::string> fields) {
        fields.insert(frame.begin(), frame.end());
        return fields;
    };

    Json cart = asMember("version_three/cart_add", withFrame({{"lens_product_id", "601"}, {"optometry_id", "301"}}));
    ASSERT_EQ(cart.value("code", 0), 1) << cart.dump();
    const Json line = cart["data"]["cart_items"].back();
    EXPECT_EQ(line.value("optometry_id", ""), "301");
    EXPECT_EQ(line.value("eye_examine_name", ""), names[301]);

    Json created = asMember("order/create", {{"address_id", "801"},
                                             {"order_list", orderListOf({line.value("cart_item_id", "")})}});
    ASSERT_EQ(created.value("code", 0), 1) << created.dump();
    const std::map<std::string, std::string> member = {{"access_token", DemoSignIn::kMemberToken}};
    Json item = orderNumbered(created["data"]["order_no"], member)["items"][0];
    EXPECT_EQ(item.value("eye_examine_id", std::int64_t{0}), 301);
    EXPECT_EQ(item.value("eye_examine_name", ""), names[301]);

    created = asMember("order/create_new", withFrame({{"glass_lens_id", "601"}, {"optometry_id", "302"},
                                                      {"address_id", "801"}}));
    ASSERT_EQ(created.value("code", 0), 1) << created.dump();
    item = orderNumbered(created["data"]["order_no"], member)["items"][0];
    EXPECT_EQ(item.value("eye_examine_id", std::int64_t{0}), 302);
    EXPECT_EQ(item.value("eye_examine_name", ""), names[302]);

    struct Refused {
        const char* who;
        std::string token;
        const char* optometryId;
        std::string addressId; // the shopper's own
    };
    const Refused refusals[] = {
        {"an unknown prescription", DemoSignIn::kMemberToken, "999", "801"},
        {"the member's prescription sent by another shopper", shopperToken(), "301", shopperAddressId()},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.who);
        for (const char* path : {"version_three/cart_add", "order/create_new"}) {
            const Json reply = postSigned(path, withFrame({{"access_token", r.token},
                                                           {"optometry_id", r.optometryId},
                                                           {"glass_lens_id", "601"},
                                                           {"lens_product_id", "601"},
                                                           {"address_id", r.addressId}}));
            EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << path;
            EXPECT_EQ(reply.value("message", ""), "验光单不存在") << path;
        }
    }
    // No prescription: 0, or none sent.
    for (const auto& fields : {withFrame({{"optometry_id", "0"}}), withFrame({{"count", "1"}})}) {
        cart = dataOf("version_three/cart_add", fields);
        EXPECT_EQ(cart["cart_items"].back().value("eye_examine_name", "-"), "");
    }

    // A prescription deleted since the line was made cannot make its glasses: the line names none and is refused.
    cart = asMember("version_three/cart_add", withFrame({{"lens_product_id", "601"}, {"optometry_id", "302"}}));
    const std::string itemId = cart["data"]["cart_items"].back().value("cart_item_id", "");
    ASSERT_EQ(asMember("optometry/delete", {{"optometry_id", "302"}}).value("code", 0), 1);
    cart = asMember("version_three/cart_detail");
    EXPECT_EQ(cart["data"]["cart_items"].back().value("eye_examine_name", "-"), "");
    const Json refused = asMember("order/create", {{"address_id", "801"}, {"order_list", orderListOf({itemId})}});
    EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(refused.value("message", ""), "验光单不存在");
}

} // namespace
