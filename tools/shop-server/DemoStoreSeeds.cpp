#include "tools/shop-server/DemoStoreSeeds.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoAddressBook.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoStoreShared.h"
#include "tools/shop-server/DemoStoreValues.h"
#include "tools/shop-server/DemoVouchers.h"

namespace {

using base::Json;
using namespace demostore;

// A seed reply's envelope: null when the file is missing, nothing (with `error`) when it is not a JSON reply.
std::optional<Json> readSeedReply(const std::filesystem::path& file, std::string& error) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing)) return Json();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = base::parseJson(text.str());
    if (!in || !parsed || !parsed->is_object()) {
        error = "seed " + file.string() + " is not a JSON reply";
        return std::nullopt;
    }
    return parsed;
}

// The "data" of a seed reply.
std::optional<Json> readSeed(const std::filesystem::path& file, std::string& error) {
    auto reply = readSeedReply(file, error);
    if (!reply) return std::nullopt;
    const Json* data = reply->is_object() ? base::objectForKeyNotNull(*reply, "data") : nullptr;
    return data ? *data : Json();
}

} // namespace

DemoStoreSeeds::DemoStoreSeeds(DemoStoreShared& shared, DemoAddressBook& addresses)
    : shared_(shared), addresses_(addresses) {}

bool DemoStoreSeeds::seed(const std::filesystem::path& fixtures, std::string& error) {
    auto cart = readSeed(fixtures / "version_three/cart_detail.json", error);
    auto addressList = cart ? readSeed(fixtures / "address/list.json", error) : std::nullopt;
    auto orderList = addressList ? readSeedReply(fixtures / "order/list.json", error) : std::nullopt;
    auto owned = orderList ? readSeedReply(fixtures / "promotion_code/listPromotion.json", error) : std::nullopt;
    auto redeemable = owned ? readSeedReply(fixtures / "promotion_code/exchange.json", error) : std::nullopt;
    auto coupons = redeemable ? readSeedReply(fixtures / "version_three/coupon/list.json", error) : std::nullopt;
    auto reviewed = coupons ? readSeed(fixtures / "order/uncommented_list.json", error) : std::nullopt;
    if (!reviewed) return false;
    // The moment every seed's age is counted to.
    shared_.openedAt = shared_.now();
    shared_.db.executeScript("BEGIN;");
    seedStock();
    // The cart of a fresh shop is the member's, like its orders; every other shopper's starts empty.
    seedCart(*cart, shared_.owners.member().id());
    seedAddresses(*addressList);
    // The seed orders, vouchers and coupons are as old at every start as they were when their lists were recorded.
    const auto dataOf = [](const Json& reply) {
        const Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
        return data ? *data : Json();
    };
    seedOrders(dataOf(*orderList), shared_.seedAge(*orderList));
    seedReviewed(*reviewed);
    seedVouchers(dataOf(*owned), shared_.seedAge(*owned), dataOf(*redeemable), shared_.seedAge(*redeemable));
    seedCoupons(dataOf(*coupons), shared_.seedAge(*coupons));
    if (!shared_.db.executeScript("COMMIT;")) {
        error = "demo store: " + shared_.db.lastError();
        return false;
    }
    return true;
}

void DemoStoreSeeds::seedStock() {
    // The flash sales start on the hour, counted from the shop's start.
    const std::int64_t hour = 3600 * 1000;
    const std::int64_t opened = shared_.now() / hour * hour;
    for (const auto& product : shared_.catalogue->products()) {
        for (const auto& colour : product.colours) {
            for (const auto& size : colour.sizes) {
                shared_.db.execute("INSERT OR IGNORE INTO stock VALUES (?, ?, ?, ?)",
                                   {product.id, colour.id, size.size, size.stock});
            }
        }
        if (product.flashSale) {
            shared_.db.execute(
                "INSERT INTO flash_sales VALUES (?, ?, ?)",
                {product.id, product.flashSale->left, opened + product.flashSale->startsInMinutes * 60 * 1000});
        }
    }
}

void DemoStoreSeeds::seedVouchers(const Json& owned, std::int64_t ownedAge, const Json& redeemable,
                                  std::int64_t redeemableAge) {
    // The member's vouchers first, then the ones the shop's codes redeem, nobody's yet.
    struct List {
        const Json* vouchers;
        std::int64_t owner;
        std::int64_t age;
    };
    const std::int64_t member = shared_.owners.member().id();
    for (const auto& [list, owner, age] :
         {List{&owned, member, ownedAge}, List{&redeemable, DemoVouchers::kNobody, redeemableAge}}) {
        if (!list->is_array()) continue;
        for (const auto& voucher : *list) {
            const std::string code = voucher.is_object() ? textOf(voucher, "promotion_code") : std::string();
            if (code.empty()) continue;
            const Json* newMember = base::objectForKeyNotNull(voucher, "new_member");
            // The last day keeps its distance from the list's recording, as the list's other moments do.
            const std::string lastDay = textOf(voucher, "end_time");
            const auto endsAt = demoLocalMoment(lastDay);
            shared_.db.execute(
                "INSERT OR IGNORE INTO vouchers (code, amount_fen, status, name, end_time, owner, new_member) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {code, fenAt(voucher, "amount"), integerAt(voucher, "status"), textOf(voucher, "promotion_name"),
                 endsAt ? demoLocalTime(*endsAt + age, "%Y-%m-%d") : lastDay, owner,
                 newMember && newMember->is_boolean() && newMember->get<bool>() ? 1 : 0});
        }
    }
}

void DemoStoreSeeds::seedReviewed(const Json& reviews) {
    const Json* items = reviews.is_object() ? base::objectForKeyNotNull(reviews, "order_item_list") : nullptr;
    if (!items || !items->is_array()) return;
    // The lines the member reviewed before the shop opened are those its reviews name.
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        shared_.db.execute("UPDATE order_items SET comment_status = 1 WHERE order_item_id = ? AND order_id IN (SELECT "
                           "order_id FROM orders WHERE owner = ?)",
                           {integerAt(item, "order_item_id"), shared_.owners.member().id()});
    }
}

void DemoStoreSeeds::seedCoupons(const Json& list, std::int64_t shift) {
    if (!list.is_array()) return;
    for (const auto& coupon : list) {
        const std::int64_t id = coupon.is_object() ? integerAt(coupon, "coupon_id") : 0;
        if (id <= 0) continue;
        // Its words quote its own figures: "{{price}}" its amount and "{{min_order}}" the least order it takes.
        const auto quoted = [&coupon](std::string text) {
            const std::pair<std::string, std::string> figures[] = {
                {"{{price}}", demoPriceText(fenAt(coupon, "price"))},
                {"{{min_order}}", demoPriceText(fenAt(coupon, "min_order"))}};
            for (const auto& [name, figure] : figures) {
                for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + figure.size())) {
                    text.replace(at, name.size(), figure);
                }
            }
            return text;
        };
        shared_.db.execute("INSERT OR IGNORE INTO coupons VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {id, quoted(textOf(coupon, "title")), fenAt(coupon, "price"), quoted(textOf(coupon, "desc")),
                            integerAt(coupon, "start_time") + shift, integerAt(coupon, "end_time") + shift,
                            fenAt(coupon, "min_order")});
    }
}

void DemoStoreSeeds::seedCart(const Json& cart, std::int64_t owner) {
    const Json* items = base::objectForKeyNotNull(cart, "cart_items");
    if (!items || !items->is_array()) return;
    for (const auto& line : *items) {
        if (!line.is_object()) continue;
        // A fresh shop's cart holds only choices it sells.
        const auto* product = shared_.catalogue->product(integerAt(line, "product_id"));
        if (!product || !product->size(integerAt(line, "color_id"), textOf(line, "size"))) continue;
        // A line is ticked ("1") or not ("2").
        const std::int64_t checked = integerAt(line, "checked") == 1 ? 1 : 2;
        shared_.db.execute("INSERT INTO cart_items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {integerAt(line, "cart_item_id"), owner, product->id, integerAt(line, "color_id"),
                            textOf(line, "size"), std::clamp<std::int64_t>(integerAt(line, "count"), 1, kMostPerLine),
                            product->takesLenses ? integerAt(line, "lens_product_id") : 0,
                            integerAt(line, "optometry_id"), checked});
    }
}

void DemoStoreSeeds::seedAddresses(const Json& list) {
    if (!list.is_array()) return;
    // The addresses of a fresh shop are the member's, like its orders, which go to them.
    for (const auto& address : list) {
        if (!address.is_object()) continue;
        shared_.db.execute("INSERT INTO addresses VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {integerAt(address, "address_id"), shared_.owners.member().id(),
                            textOf(address, "real_name"), textOf(address, "mobile"),
                            textOf(address, "zip_code"), integerAt(address, "province"),
                            textOf(address, "province_name"), integerAt(address, "city"), textOf(address, "city_name"),
                            integerAt(address, "district"), textOf(address, "district_name"),
                            textOf(address, "address_detail")});
    }
}

void DemoStoreSeeds::seedOrders(const Json& list, std::int64_t shift) {
    if (!list.is_array()) return;
    // The orders of a fresh shop were placed at the moments the list gives, moved by its age. They are numbered as
    // the shop numbers every order, from the moment each was placed and its place among them (oldest first), so a
    // number never tells another time than its order's.
    std::vector<std::pair<std::int64_t, const Json*>> placed;
    for (const auto& order : list) {
        if (!order.is_object()) continue;
        const auto createTime = seedInteger(order.value("create_time", Json()));
        placed.emplace_back(createTime ? *createTime + shift : shared_.openedAt, &order);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::int64_t serial = 0;
    for (const auto& [created, seed] : placed) {
        const Json& order = *seed;
        const std::int64_t orderId = integerAt(order, "order_id");
        const auto address =
            addresses_.addressOf(shared_.owners.member(), integerAt(order, "address_id")).value_or(Json::object());
        // Its goods are choices the catalogue has, at what their pages charge without a flash sale, with lenses of
        // the lens list at its prices; one parcel, at the highest delivery fee of its goods.
        struct Line {
            const DemoCatalogue::Product* product;
            const DemoCatalogue::Colour* colour;
            Json item;
            const Json* lens;
            std::int64_t unitFen;
            std::int64_t count;
        };
        std::vector<Line> lines;
        std::int64_t goods = 0;
        std::int64_t delivery = 0;
        const Json* items = base::objectForKeyNotNull(order, "items");
        const Json noItems = Json::array();
        for (const auto& item : items && items->is_array() ? *items : noItems) {
            const auto* product = item.is_object() ? shared_.catalogue->product(integerAt(item, "product_id")) : nullptr;
            if (!product || !product->size(integerAt(item, "color_id"), textOf(item, "size"))) continue;
            const Json* lens = product->takesLenses ? shared_.catalogue->lens(integerAt(item, "glass_lens_id")) : nullptr;
            const std::int64_t unitFen = product->offer ? product->offer->priceFen : product->priceFen;
            const std::int64_t count = std::clamp<std::int64_t>(integerAt(item, "count"), 1, kMostPerLine);
            lines.push_back({product, product->colour(integerAt(item, "color_id")), item, lens, unitFen, count});
            goods += (unitFen + (lens ? fenAt(*lens, "price") : 0)) * count;
            delivery = std::max(delivery, product->deliveryFeeFen);
        }
        const auto payTime = seedInteger(order.value("pay_time", Json()));
        const std::int64_t payType = integerAt(order, "pay_type");
        // The payment service's number of a paid order tells the day it was paid, as theirs do.
        std::string transactionId;
        if (payTime && (payType == DemoStore::kAlipay || payType == DemoStore::kWeChatPay)) {
            char digits[16];
            std::snprintf(digits, sizeof digits, payType == DemoStore::kAlipay ? "%05lld" : "%06lld",
                          static_cast<long long>(orderId % 100000));
            const std::string day = demoLocalTime(*payTime + shift, "%Y%m%d");
            transactionId = payType == DemoStore::kAlipay ? day + "2200140" + digits : "42000011" + day.substr(2) + digits;
        }
        // The orders of a fresh shop are the member's, like the vouchers.
        shared_.db.execute(
            "INSERT INTO orders (order_id, order_no, status, goods_fen, delivery_fee_fen, create_time, pay_time, "
            "pay_type, transaction_id, address_id, user_name, user_phone, pcd, address_detail, comment, "
            "delivery_type_id, merchant_id, merchant_name, merchant_im_id, com, nu, is_shared, owner, city_name, "
            "district_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {orderId, DemoStore::orderNumber(created, ++serial), integerAt(order, "status"), goods, delivery, created,
             payTime ? Json(*payTime + shift) : Json(), payType > 0 ? Json(payType) : Json(), transactionId,
             integerAt(order, "address_id"), columnText(address, "real_name"), columnText(address, "mobile"),
             columnText(address, "province_name") + columnText(address, "city_name") +
                 columnText(address, "district_name"),
             columnText(address, "address_detail"), textOf(order, "comment"), integerAt(order, "delivery_type_id"),
             kMerchantId, kMerchantName, kMerchantImId, textOf(order, "com"), textOf(order, "nu"), 0,
             shared_.owners.member().id(), columnText(address, "city_name"), columnText(address, "district_name")});
        for (const auto& line : lines) {
            const Json& item = line.item;
            shared_.db.execute(
                "INSERT INTO order_items (order_item_id, order_id, product_id, name, thumb_url, color_id, color_name, "
                "size, price_fen, count, lens_id, lens_name, lens_price_fen, lens_thumb_url, optometry_id, "
                "comment_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                {integerAt(item, "order_item_id"), orderId, line.product->id, line.product->name,
                 line.colour && !line.colour->picture.empty() ? line.colour->picture : line.product->picture,
                 integerAt(item, "color_id"), line.colour ? line.colour->name : std::string(), textOf(item, "size"),
                 line.unitFen, line.count, line.lens ? integerAt(*line.lens, "glass_lens_id") : 0,
                 line.lens ? textOf(*line.lens, "name") : std::string(), line.lens ? fenAt(*line.lens, "price") : 0,
                 line.lens ? textOf(*line.lens, "glass_lens_image") : std::string(), integerAt(item, "eye_examine_id")});
        }
    }
    // The orders placed in the run follow them.
    shared_.nextOrderSerial = serial + 1;
}
