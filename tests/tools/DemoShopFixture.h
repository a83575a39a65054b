#pragma once

// The demo shop as tools/shop-server sets it up (the demo fixtures, the run's store behind its routes, the pictures
// under /images/), on a free loopback port, with a client that signs its posts the way the app does.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/RequestSignature.h"
#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoAfterSales.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoPhotoUploads.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoShop.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoVouchers.h"
#include "tools/shop-server/StaticFolder.h"
#include "KelvoraSourceDir.h"

namespace demoshop {

inline const std::filesystem::path kDemoFolder = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "fixtures" / "demo";
inline const std::filesystem::path kRegionTree = std::filesystem::path(KELVORA_SOURCE_DIR) / "resources" / "address.json";

// A fixture file of the demo shop as JSON (discarded when it is not JSON).
inline base::Json readFixture(const std::string& relative) {
    std::ifstream in(kDemoFolder / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return base::Json::parse(text.str(), nullptr, false);
}

// Every product's record, as the catalogue fixture holds it.
inline const base::Json& catalogueRecords() {
    static const base::Json products = readFixture("catalogue/products.json");
    return products;
}

// The demo catalogue, read once for the whole test program; an empty one (and a failure) when it cannot be read.
inline const DemoCatalogue& demoCatalogue() {
    static const std::unique_ptr<DemoCatalogue> catalogue = [] {
        std::string error;
        auto loaded = DemoCatalogue::load(kDemoFolder, error);
        EXPECT_TRUE(loaded) << error;
        return loaded ? std::move(loaded) : std::make_unique<DemoCatalogue>();
    }();
    return *catalogue;
}

class DemoShopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(store.open(kDemoFolder, kRegionTree, error)) << error;
        testing::ShopServer::Options options;
        options.fixtureRoot = kDemoFolder.string();
        server = std::make_unique<testing::ShopServer>(options);
        shop = std::make_unique<DemoShop>(*server, store);
        shop->install();
        server->setFallback([this](const testing::RecordedRequest& request) {
            return pictures.reply(request).value_or(testing::ShopServer::notFound());
        });
        ASSERT_TRUE(server->start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        // Long enough for any answer on a loaded machine (an upload is decoded and encoded again); only there so that
        // a failing test ends.
        client->set_read_timeout(std::chrono::seconds(20));
        client->set_write_timeout(std::chrono::seconds(20));
    }
    // The server stops before the shop and the routes it serves go: a request still arriving (from a program the test
    // ended) is answered by routes that are all still there.
    void TearDown() override {
        if (server) server->stop();
    }

    // The whole reply envelope of a signed post (with the app's common parameters) as the shopper whose token the
    // fields carry, else as shopperToken()'s; an empty object (and a test failure) when there is none.
    base::Json postSigned(const std::string& path, std::map<std::string, std::string> fields = {}) {
        const auto token = fields.find("access_token");
        return postAs(path, fields, token == fields.end() ? shopperToken() : token->second);
    }
    // A shopper of the test's own besides the seeded member: the member of kShopperMobile with the new member's
    // vouchers, as its sign-in makes it, made on first use by the shop itself (so that no request of the test's shows
    // among those the server received).
    static constexpr const char* kShopperMobile = "13600136000";
    std::string shopperToken() {
        if (shopperToken_.empty()) {
            const auto signedIn = shop->members().signInWithMobile(kShopperMobile);
            shopperToken_ = signedIn ? signedIn->record.value("access_token", "") : "";
            const auto shopper = store.ownerCheck().shopperOfToken(shopperToken_);
            EXPECT_TRUE(shopper) << "the shop made no member of " << kShopperMobile;
            if (shopper) store.vouchers().giveNewMemberVouchers(*shopper);
        }
        return shopperToken_;
    }
    // Moves the fixture's cart (the seeded member's lines 5001 and 5002) to shopperToken()'s shopper, for the tests
    // of a cart that holds them.
    void takeSeedCart() {
        const auto shopper = store.ownerCheck().shopperOfToken(shopperToken());
        ASSERT_TRUE(shopper);
        store.cart().moveCart(store.ownerCheck().member(), *shopper);
    }
    // The token of a guest of its own, as "user/detail" gives one to an app without a user; a new one at every call.
    std::string newGuestToken() {
        const base::Json guest = postAs("user/detail", {}, std::nullopt);
        const std::string token =
            guest.is_object() ? guest.value("data", base::Json::object()).value("access_token", "") : std::string();
        EXPECT_FALSE(token.empty()) << guest.dump();
        return token;
    }
    // The same with `token` as its "access_token", or with none at all.
    base::Json postAs(const std::string& path, std::map<std::string, std::string> fields,
                      const std::optional<std::string>& token) {
        fields.erase("access_token");
        if (token) fields["access_token"] = *token;
        fields.emplace("device_id", "demo");
        fields.emplace("platform_name", "ios");
        fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
        auto reply = client->Post("/api/" + path, httplib::Params(fields.begin(), fields.end()));
        if (!reply || reply->status != 200) {
            ADD_FAILURE() << path << ": HTTP " << (reply ? std::to_string(reply->status) : "failure");
            return base::Json::object();
        }
        return base::Json::parse(reply->body, nullptr, false);
    }
    // The whole reply envelope of a signed photo upload of `bytes` to `path` with `token` as its "access_token" (or
    // none at all), as the app sends one: the common parameters and the picture as multipart form data.
    base::Json uploadAs(const std::string& path, const std::string& bytes, const std::optional<std::string>& token) {
        std::map<std::string, std::string> fields = {{"device_id", "demo"}, {"platform_name", "ios"}};
        if (token) fields["access_token"] = *token;
        fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
        items.push_back({"image", bytes, "photo.jpg", "image/jpeg"});
        auto reply = client->Post("/api/" + path, items);
        if (!reply || reply->status != 200) {
            ADD_FAILURE() << path << ": HTTP " << (reply ? std::to_string(reply->status) : "failure");
            return base::Json::object();
        }
        return base::Json::parse(reply->body, nullptr, false);
    }
    // The "data" of a signed post that the shop accepted.
    base::Json dataOf(const std::string& path, std::map<std::string, std::string> fields = {}) {
        const base::Json reply = postSigned(path, std::move(fields));
        EXPECT_EQ(reply.value("code", 0), 1) << path << ": " << reply.dump();
        return reply.is_object() ? reply.value("data", base::Json()) : base::Json();
    }

    // The body of a page or file the shop serves; empty (and a test failure) when it serves none.
    std::string get(const std::string& path) {
        auto reply = client->Get(path);
        if (!reply || reply->status != 200) {
            ADD_FAILURE() << path << ": " << (reply ? std::to_string(reply->status) : "no reply");
            return {};
        }
        return reply->body;
    }

    // The id, as the requests send it, of an address of shopperToken()'s own, where that shopper's orders go: the
    // member's first seed address saved again by the shopper, so an order of either goes to the same street. Saved on
    // first use.
    std::string shopperAddressId() {
        if (shopperAddressId_.empty()) shopperAddressId_ = saveSeedAddress(shopperToken());
        return shopperAddressId_;
    }
    // The form of "address/save" that saves the member's first seed address again, as a new address.
    static std::map<std::string, std::string> seedAddressForm() {
        const base::Json seed = readFixture("address/list.json")["data"][0];
        std::map<std::string, std::string> fields = {{"address_id", "0"}};
        for (const char* key : {"real_name", "mobile", "zip_code", "address_detail"}) fields[key] = seed[key];
        for (const char* key : {"province", "city", "district"}) fields[key] = seed[key].dump();
        return fields;
    }
    // The id, as the requests send it, of that address saved again by the shopper whose token is `token`.
    std::string saveSeedAddress(const std::string& token) {
        auto fields = seedAddressForm();
        fields["access_token"] = token;
        return std::to_string(dataOf("address/save", fields).value("address_id", std::int64_t{0}));
    }

    // A new member of a number of its own with the member's first seed address saved: its token and the address's id.
    std::pair<std::string, std::string> newShopperWithAddress() {
        const auto signedIn = shop->members().signInWithMobile("1370000" + std::to_string(1000 + newShoppers_++));
        const std::string token = signedIn ? signedIn->record.value("access_token", "") : "";
        EXPECT_FALSE(token.empty());
        return {token, saveSeedAddress(token)};
    }
    // Sells `units` of a product's colour and size to new shoppers (newShopperWithAddress), each buying at once as many
    // as its running flash sale lets one shopper order: the tokens of the shoppers and the numbers of their orders.
    std::vector<std::pair<std::string, std::string>> sellToNewShoppers(std::int64_t productId, std::int64_t colourId,
                                                                       const std::string& size, std::int64_t units) {
        const auto* product = store.catalogue().product(productId);
        const std::int64_t each = product && product->flashSale ? product->flashSale->perShopper : units;
        std::vector<std::pair<std::string, std::string>> sold;
        for (std::int64_t left = units; left > 0 && each > 0;) {
            const std::int64_t count = std::min(left, each);
            const auto [token, address] = newShopperWithAddress();
            const base::Json order = dataOf("order/create_new", {{"access_token", token},
                                                                 {"product_id", std::to_string(productId)},
                                                                 {"color_id", std::to_string(colourId)},
                                                                 {"size", size},
                                                                 {"count", std::to_string(count)},
                                                                 {"address_id", address}});
            if (!order.contains("order_no")) break;
            sold.emplace_back(token, order["order_no"].get<std::string>());
            left -= count;
        }
        return sold;
    }

    // The number the shop gave the member's seed order `orderId`: seed orders are numbered from the moments they
    // were placed, as every order is, so a test finds them by id. Empty (and a test failure) when there is none.
    std::string memberOrderNo(std::int64_t orderId) {
        for (const auto& order : dataOf("order/list", {{"access_token", "demo-member-token"}})) {
            if (order.value("order_id", std::int64_t{0}) == orderId) return order.value("order_no", "");
        }
        ADD_FAILURE() << "the member has no order " << orderId;
        return {};
    }

    // Pays the order `orderNo` of the shopper whose token is `token` with Alipay at the order's price, and has Alipay
    // report the payment the shop handed out; true when the shop took the report.
    bool payWithAlipay(const std::string& token, const std::string& orderNo) {
        std::string orderId, price;
        for (const auto& order : dataOf("order/list", {{"access_token", token}})) {
            if (order.value("order_no", "") != orderNo) continue;
            orderId = std::to_string(order.value("order_id", std::int64_t{0}));
            price = order.value("total_price", "");
        }
        const base::Json orderString = dataOf("api/payment/pay", {{"access_token", token},
                                                                  {"order_id", orderId},
                                                                  {"order_no", orderNo},
                                                                  {"pay_type", "30"},
                                                                  {"total_price", price}});
        // Alipay's order string: name="value" pairs, the payment's sign and amount among them.
        const std::string text = orderString.is_string() ? orderString.get<std::string>() : "";
        auto valueOf = [&text](const std::string& name) {
            const auto start = text.find(name + "=\"");
            const auto from = start == std::string::npos ? start : start + name.size() + 2;
            return from == std::string::npos ? std::string() : text.substr(from, text.find('"', from) - from);
        };
        const std::map<std::string, std::string> notice = {{"out_trade_no", orderNo},
                                                           {"trade_no", "2025120100001"},
                                                           {"trade_status", "TRADE_SUCCESS"},
                                                           {"total_fee", valueOf("total_fee")},
                                                           {"sign", valueOf("sign")}};
        const auto reply = client->Post(DemoShop::kAlipayNotifyPath, httplib::Params(notice.begin(), notice.end()));
        return reply && reply->body == "success";
    }

    DemoStore store;
    StaticFolder pictures{"/images/", kDemoFolder / "images"};
    std::unique_ptr<testing::ShopServer> server;
    std::unique_ptr<DemoShop> shop;
    std::unique_ptr<httplib::Client> client;

private:
    std::string shopperToken_;
    std::string shopperAddressId_;
    int newShoppers_ = 0;
};

// The demo shop with its reviews, after-sales service and photo uploads too, as tools/shop-server sets them up.
class DemoShopWithServicesFixture : public DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        installDemoPhotoUploads(*server, shop->profile());
        reviews = std::make_unique<DemoReviews>(*server, store, kDemoFolder, shop->wallet());
        reviews->install();
        afterSales = std::make_unique<DemoAfterSales>(*server, store, kDemoFolder);
        afterSales->install();
    }
    std::unique_ptr<DemoReviews> reviews;
    std::unique_ptr<DemoAfterSales> afterSales;
};

} // namespace demoshop
