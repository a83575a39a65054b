// The demo shop answers as one shop: every list that quotes a product (the Mall grid, the filter and keyword
// searches, the function pages, the Home feed's hot list and flash strip, the flash-sale list, the accessories, the
// history and similar products, the older price-tier list, the new-user offers) and every cart line quotes the price
// and stock of that product's own page.

#include "DemoShopFixture.h"

#include <cmath>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;

// "99.5", "128", 49.95 → fen; -1 for anything else.
long long fenOf(const Json& value) {
    if (value.is_number()) return std::llround(value.get<double>() * 100);
    if (!value.is_string()) return -1;
    try {
        std::size_t used = 0;
        const double yuan = std::stod(value.get<std::string>(), &used);
        return used == value.get<std::string>().size() ? std::llround(yuan * 100) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// A new-user offer: its product, the price it quotes and its tag.
struct NewUserOffer {
    long long productId = 0;
    long long priceFen = 0;
    const char* tag = "";
};

// What a list says of a product.
struct Quote {
    std::string list;
    long long productId = 0;
    Json price;            // the regular price it quotes
    Json stock = nullptr;  // its stock, where the list gives one
};

class DemoOneShopTest : public demoshop::DemoShopFixture {
protected:
    // The fixture's shopper holds the fixture's cart.
    void SetUp() override {
        DemoShopFixture::SetUp();
        takeSeedCart();
    }
    Json page(long long productId) { return dataOf("product/detail_new", {{"product_id", std::to_string(productId)}}); }

    static long long stockOf(const Json& detail) {
        long long units = 0;
        for (const auto& colour : detail["inventoryList_new"]) {
            for (const auto& size : colour["sizeVos"]) units += size["stock"].get<long long>();
        }
        return units;
    }
    // The big price of a page: the activity's while it has one, else the regular price.
    static long long bigPriceOf(const Json& detail) {
        return detail.value("activity_id", 0) != 0 ? fenOf(detail["discount"]["discount_price"]) : fenOf(detail["price"]);
    }

    void quote(std::vector<Quote>& quotes, const std::string& list, const Json& entries, const char* id,
               const char* price, const char* stock = nullptr) {
        ASSERT_TRUE(entries.is_array()) << list;
        ASSERT_FALSE(entries.empty()) << list;
        for (const auto& entry : entries) {
            quotes.push_back({list, entry.value(id, 0LL), entry.value(price, Json()),
                              stock ? entry.value(stock, Json()) : Json()});
        }
    }
};

TEST_F(DemoOneShopTest, EveryListQuotesTheRegularPriceAndTheStockOfTheProductsPage) {
    std::vector<Quote> quotes;
    quote(quotes, "mall", dataOf("version_three/product_mall_filter/list", {{"page_index", "1"}, {"page_size", "100"}}),
          "product_id", "price", "inventory");
    quote(quotes, "filter", dataOf("filter/product_list"), "product_id", "price", "inventory");
    quote(quotes, "search",
          dataOf("keyword/search_words_result", {{"keyword", ""}, {"page_index", "0"}, {"page_size", "100"}}),
          "product_id", "product_price");
    for (const char* function : {"201", "202", "203", "204", "999"}) {
        quote(quotes, std::string("function ") + function,
              dataOf("version_three/function_detail", {{"function_id", function}})["function_product"], "product_id",
              "product_price", "inventory");
    }
    const Json home = dataOf("version_three/home");
    quote(quotes, "hot", home["hot"], "product_id", "product_price");
    quote(quotes, "flash strip", home["spike"], "product_id", "price");
    quote(quotes, "flash sales", dataOf("version_three/spike/list")["spike"], "product_id", "price");
    quote(quotes, "accessories", dataOf("version_three/merchandise/list")["merchandises"], "merchandise_id",
          "merchandise_price");
    quote(quotes, "price tiers", dataOf("home/product_price_list", {{"price", "0"}, {"page_num", "1"}, {"page_count", "100"}})["products"],
          "product_id", "product_price", "inventory");
    quote(quotes, "history", dataOf("product/product_history", {{"access_token", DemoSignIn::kMemberToken}, {"product_id", "10005"}}),
          "product_id", "product_price");
    quote(quotes, "similar", dataOf("product/similar_list", {{"product_id", "10005"}}), "product_id", "product_price");
    quote(quotes, "similar sunglasses", dataOf("product/similar_list", {{"product_id", "10004"}}), "product_id",
          "product_price");
    quote(quotes, "similar accessories", dataOf("product/similar_list", {{"product_id", "20001"}}), "product_id",
          "product_price");

    std::map<long long, Json> pages;
    for (const auto& q : quotes) {
        SCOPED_TRACE(q.list + " " + std::to_string(q.productId));
        if (!pages.count(q.productId)) pages[q.productId] = page(q.productId);
        const Json& detail = pages[q.productId];
        ASSERT_TRUE(detail.is_object());
        EXPECT_EQ(fenOf(q.price), fenOf(detail["price"]));
        if (!q.stock.is_null()) {
            EXPECT_EQ(q.stock, stockOf(detail));
        }
    }
    // Every product of the catalogue shows up somewhere, and the sold-out ones say so on their pages too.
    EXPECT_EQ(pages.size(), 47u);
    EXPECT_EQ(stockOf(pages[10104]), 0);
    EXPECT_EQ(stockOf(pages[10121]), 0);
}

// The flash sales quote the sale price that the product's page charges while the sale runs; a sale not started or
// sold out is no price of the page, and only the running ones are on the Home strip. The new-user offers quote what
// the page charges, and their tag what it saves.
TEST_F(DemoOneShopTest, TheSalesAndOffersQuoteWhatTheProductsPageCharges) {
    const Json sales = dataOf("version_three/spike/list")["spike"];
    ASSERT_EQ(sales.size(), 5u);
    const Json strip = dataOf("version_three/home")["spike"];
    std::size_t onStrip = 0;
    for (std::size_t i = 0; i < sales.size(); ++i) {
        const Json& sale = sales[i];
        SCOPED_TRACE(sale.dump());
        const Json detail = page(sale["product_id"]);
        const bool running = sale["is_start"] == 1 && sale["surplus_count"].get<long long>() > 0;
        if (running) {
            ASSERT_LT(onStrip, strip.size());
            EXPECT_EQ(strip[onStrip]["product_id"], sale["product_id"]);
            EXPECT_EQ(fenOf(strip[onStrip]["spike_price"]), fenOf(sale["spike_price"]));
            ++onStrip;
        }
        EXPECT_EQ(detail["activity_id"] == DemoCatalogue::kFlashSaleActivityId, running);
        if (running) {
            EXPECT_EQ(bigPriceOf(detail), fenOf(sale["spike_price"]));
        } else {
            EXPECT_NE(bigPriceOf(detail), fenOf(sale["spike_price"]));
        }
        EXPECT_EQ(sale["product_tittle"], detail["name"].get<std::string>() + " 限时秒杀");
    }
    EXPECT_EQ(onStrip, strip.size());

    // The three offers of a fresh shop, each on its running flash sale: 128 → 99.5, 299 → 209 and 99 → 69.
    const NewUserOffer fresh[] = {{10001, 9950, "立减28.5"}, {10002, 20900, "立减90"}, {10005, 6900, "立减30"}};
    const Json offers = dataOf("version_three/new_user", {{"activity_id", "4"}})["products"];
    ASSERT_EQ(offers.size(), std::size(fresh));
    for (std::size_t i = 0; i < std::size(fresh); ++i) {
        const Json& offer = offers[i];
        SCOPED_TRACE(offer.dump());
        EXPECT_EQ(offer["product_id"], fresh[i].productId);
        EXPECT_EQ(fenOf(offer["product_price"]), fresh[i].priceFen);
        EXPECT_EQ(offer["product_tag"], fresh[i].tag);
        const Json detail = page(offer["product_id"]);
        EXPECT_EQ(fenOf(offer["product_price"]), bigPriceOf(detail));
        // And the checkout charges it: bought at once, the page's price.
        const Json buyNow = dataOf("version_three/discount_price", {{"product_id", std::to_string(offer["product_id"].get<long long>())}});
        EXPECT_EQ(buyNow["can_enjoy"] == 1 ? fenOf(buyNow["discount_price"]) : fenOf(detail["price"]), bigPriceOf(detail));
    }
}

// A cart line quotes its product's page: the regular price, and the page's activity price and name while it has one.
TEST_F(DemoOneShopTest, EveryCartLineQuotesItsProductsPage) {
    for (const char* product : {"10001", "10003", "10005", "10008", "20001", "20002"}) {
        const Json detail = page(std::stoll(product));
        const Json added = dataOf("version_three/cart_add", {{"product_id", product}, {"count", "1"},
                                                             {"color_id", detail["default_color_id"]},
                                                             {"size", detail["default_size"]}});
        ASSERT_TRUE(added.is_object());
    }
    const Json cart = dataOf("version_three/cart_detail");
    ASSERT_EQ(cart["cart_items"].size(), 8u);
    for (const auto& line : cart["cart_items"]) {
        SCOPED_TRACE(line.dump());
        const Json detail = page(std::stoll(line["product_id"].get<std::string>()));
        EXPECT_EQ(fenOf(line["product_price"]), fenOf(detail["price"]));
        const bool inActivity = detail["activity_id"] != 0;
        EXPECT_EQ(line["use_special_price"], inActivity ? "1" : "0");
        EXPECT_EQ(line["activity_id"], std::to_string(detail["activity_id"].get<long long>()));
        if (inActivity) {
            EXPECT_EQ(fenOf(line["special_price"]), bigPriceOf(detail));
            EXPECT_EQ(line["activity_name"], detail["discount"]["discount_desc"]);
        }
    }
}

// A product that takes no lens: its page names none, the shop refuses one for it, and its cart line and order carry
// none.
TEST_F(DemoOneShopTest, WhatTakesNoLensIsSoldWithoutOne) {
    const Json detail = page(10004);
    EXPECT_FALSE(detail.contains("default_lens_id"));
    EXPECT_TRUE(dataOf("glass_lenses/list_new", {{"product_id", "10004"}}).empty());
    const std::map<std::string, std::string> choice = {{"product_id", "10004"}, {"color_id", "42"},
                                                       {"size", "L"}, {"count", "1"}};
    auto with = [&choice](std::map<std::string, std::string> fields) {
        fields.insert(choice.begin(), choice.end());
        return fields;
    };
    const Json lensInCart = postSigned("version_three/cart_add", with({{"lens_product_id", "601"}}));
    EXPECT_EQ(lensInCart.value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(lensInCart.value("message", ""), "此商品不可配镜片");
    const Json lensOrdered = postSigned("order/create_new", with({{"glass_lens_id", "601"}, {"address_id", shopperAddressId()}}));
    EXPECT_EQ(lensOrdered.value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(lensOrdered.value("message", ""), "飞行员偏光太阳镜 不可配镜片");
    // As the page sends it without a lens: the seeded line of the same choice counts up, with no lens price.
    const Json cart = dataOf("version_three/cart_add", with({}));
    std::vector<Json> sunglasses;
    for (const auto& line : cart["cart_items"]) {
        if (line["product_id"] == "10004") sunglasses.push_back(line);
    }
    ASSERT_EQ(sunglasses.size(), 1u) << "one line of the choice: " << cart.dump();
    EXPECT_EQ(sunglasses[0]["count"], "2");
    EXPECT_EQ(sunglasses[0]["lens_product_id"], "0");
    EXPECT_EQ(sunglasses[0]["p_lens_price"], "0");
}

// The new-user offers follow the sales as they run: a sale sold out leaves its product at its regular price in the
// offer list as on its page, with nothing to save.
TEST_F(DemoOneShopTest, TheNewUserOffersFollowTheSalesAsTheySellOut) {
    // The last units of the sales of 超轻钛合金方框眼镜 (42) and TR90学生防蓝光眼镜 (15) sold, to as many shoppers as
    // the sales take.
    EXPECT_EQ(sellToNewShoppers(10002, 21, "M", 42).size(), 21u);
    EXPECT_EQ(sellToNewShoppers(10005, 100051, "S", 15).size(), 5u);
    const NewUserOffer afterTheSales[] = {{10001, 9950, "立减28.5"}, {10002, 29900, "新人专享"}, {10005, 9900, "新人专享"}};
    const Json offers = dataOf("version_three/new_user", {{"activity_id", "4"}})["products"];
    ASSERT_EQ(offers.size(), std::size(afterTheSales));
    for (std::size_t i = 0; i < std::size(afterTheSales); ++i) {
        const Json& offer = offers[i];
        SCOPED_TRACE(offer.dump());
        EXPECT_EQ(offer["product_id"], afterTheSales[i].productId);
        EXPECT_EQ(fenOf(offer["product_price"]), afterTheSales[i].priceFen);
        EXPECT_EQ(offer["product_tag"], afterTheSales[i].tag);
        EXPECT_EQ(fenOf(offer["product_price"]), bigPriceOf(page(afterTheSales[i].productId)));
    }
}

} // namespace
