#include "tools/shop-server/DemoStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <tuple>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/UrlEscaping.h"
#include "tools/shop-server/DemoCarrier.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;

constexpr const char* kSchema = R"(
CREATE TABLE stock (
  product_id INTEGER NOT NULL, color_id INTEGER NOT NULL, size TEXT NOT NULL, units INTEGER NOT NULL,
  PRIMARY KEY (product_id, color_id, size));
CREATE TABLE flash_sales (product_id INTEGER PRIMARY KEY, units_left INTEGER NOT NULL, starts_at INTEGER NOT NULL);
CREATE TABLE cart_items (
  cart_item_id INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER NOT NULL, product_id INTEGER NOT NULL,
  color_id INTEGER NOT NULL, size TEXT NOT NULL, count INTEGER NOT NULL, lens_id INTEGER NOT NULL,
  optometry_id INTEGER NOT NULL, checked INTEGER NOT NULL);
CREATE TABLE addresses (
  address_id INTEGER PRIMARY KEY AUTOINCREMENT, real_name TEXT NOT NULL, mobile TEXT NOT NULL,
  zip_code TEXT NOT NULL, province INTEGER NOT NULL, province_name TEXT NOT NULL, city INTEGER NOT NULL,
  city_name TEXT NOT NULL, district INTEGER NOT NULL, district_name TEXT NOT NULL, address_detail TEXT NOT NULL);
CREATE TABLE orders (
  order_id INTEGER PRIMARY KEY AUTOINCREMENT, order_no TEXT NOT NULL UNIQUE, status INTEGER NOT NULL,
  goods_fen INTEGER NOT NULL, delivery_fee_fen INTEGER NOT NULL, create_time INTEGER NOT NULL,
  pay_time INTEGER, pay_type INTEGER, transaction_id TEXT, address_id INTEGER NOT NULL,
  user_name TEXT NOT NULL, user_phone TEXT NOT NULL, pcd TEXT NOT NULL, address_detail TEXT NOT NULL,
  comment TEXT NOT NULL, delivery_type_id INTEGER NOT NULL, merchant_id INTEGER NOT NULL,
  merchant_name TEXT NOT NULL, merchant_im_id TEXT NOT NULL, com TEXT NOT NULL, nu TEXT NOT NULL,
  is_shared INTEGER NOT NULL DEFAULT 0, promotion_code TEXT NOT NULL DEFAULT '',
  voucher_fen INTEGER NOT NULL DEFAULT 0, share_fen INTEGER NOT NULL DEFAULT 0,
  closed_overdue INTEGER NOT NULL DEFAULT 0, owner INTEGER NOT NULL DEFAULT 0,
  city_name TEXT NOT NULL DEFAULT '', district_name TEXT NOT NULL DEFAULT '');
CREATE INDEX orders_by_owner ON orders (owner, create_time);
CREATE TABLE order_items (
  order_item_id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL REFERENCES orders(order_id),
  product_id INTEGER NOT NULL, name TEXT NOT NULL, thumb_url TEXT NOT NULL, color_id INTEGER NOT NULL,
  color_name TEXT NOT NULL, size TEXT NOT NULL, price_fen INTEGER NOT NULL, count INTEGER NOT NULL,
  lens_id INTEGER NOT NULL, lens_name TEXT NOT NULL, lens_price_fen INTEGER NOT NULL, lens_thumb_url TEXT NOT NULL,
  optometry_id INTEGER NOT NULL, comment_status INTEGER NOT NULL, activity_id INTEGER NOT NULL DEFAULT 0,
  optometry_name TEXT NOT NULL DEFAULT '');
CREATE TABLE vouchers (
  code TEXT PRIMARY KEY, amount_fen INTEGER NOT NULL, status INTEGER NOT NULL, name TEXT NOT NULL,
  end_time TEXT NOT NULL, owned INTEGER NOT NULL, owned_since INTEGER NOT NULL DEFAULT 0,
  status_before_use INTEGER NOT NULL DEFAULT 0, min_order_fen INTEGER NOT NULL DEFAULT 0,
  new_member INTEGER NOT NULL DEFAULT 0);
CREATE TABLE coupons (
  coupon_id INTEGER PRIMARY KEY, title TEXT NOT NULL, amount_fen INTEGER NOT NULL, description TEXT NOT NULL,
  start_time INTEGER NOT NULL, end_time INTEGER NOT NULL, min_order_fen INTEGER NOT NULL);
CREATE TABLE checkout_shares (owner INTEGER PRIMARY KEY, goods TEXT NOT NULL, shared INTEGER NOT NULL);
CREATE TABLE payments (
  order_no TEXT NOT NULL, pay_type INTEGER NOT NULL, sign TEXT NOT NULL UNIQUE, prepay_id TEXT NOT NULL);
)";

// The shop's one merchant.
constexpr std::int64_t kMerchantId = 9;
constexpr const char* kMerchantName = "Kelvora 官方旗舰店";
constexpr const char* kMerchantImId = "9";
constexpr int kMostPerLine = 99;
constexpr std::size_t kLongestText = 512;

DemoStore::Answer ok(Json data, std::string message = {}) { return {1, std::move(message), std::move(data)}; }
DemoStore::Answer refused(std::string message) { return {DemoStore::kRefused, std::move(message), nullptr}; }

std::optional<std::string> field(const DemoStore::Form& form, const char* name) {
    auto found = form.find(name);
    if (found == form.end()) return std::nullopt;
    return found->second;
}

// A whole decimal number of at most 18 digits.
std::optional<std::int64_t> integerText(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(text);
}

std::optional<std::int64_t> integerField(const DemoStore::Form& form, const char* name) {
    auto text = field(form, name);
    return text ? integerText(*text) : std::nullopt;
}

// An id or count as the app sends it: a text of digits or a JSON number without a fraction.
std::optional<std::int64_t> integerOf(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!(number > -1e15 && number < 1e15) || std::trunc(number) != number) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_string()) return integerText(value.get<std::string>());
    return std::nullopt;
}

// An id the request may leave out: 0 when it does (or sends 0: "none"), nothing when it sends anything but digits, so
// a malformed or negative id is refused instead of read as none.
std::optional<std::int64_t> optionalIdField(const DemoStore::Form& form, const char* name) {
    const auto text = field(form, name);
    return text ? integerText(*text) : std::optional<std::int64_t>(0);
}

// How many pieces a line asks for: a whole number from 1 to what a cart line holds (one when the request leaves it
// out, as the product page's single piece); nothing for anything else.
std::optional<std::int64_t> pieceCountField(const DemoStore::Form& form) {
    const auto text = field(form, "count");
    const auto count = text ? integerText(*text) : std::optional<std::int64_t>(1);
    if (!count || *count < 1 || *count > kMostPerLine) return std::nullopt;
    return count;
}

const std::string& countRefusal() {
    static const std::string message = "购买数量须为1到" + std::to_string(kMostPerLine) + "之间的整数";
    return message;
}

// Whole yuan without decimals ("188"), else two decimals ("181.50"), as the shop writes prices.
std::string moneyText(std::int64_t fen) {
    if (fen % 100 == 0) return std::to_string(fen / 100);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(fen / 100), static_cast<long long>(fen % 100));
    return text;
}

std::string twoDecimals(std::int64_t fen) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(fen / 100), static_cast<long long>(fen % 100));
    return text;
}

std::string textOf(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number()) {
        const auto fen = demoJsonFen(*value);
        return fen ? moneyText(*fen) : std::string();
    }
    return {};
}

std::int64_t integerAt(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    return value ? integerOf(*value).value_or(0) : 0;
}

std::int64_t fenAt(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    return value ? demoJsonFen(*value).value_or(0) : 0;
}

std::int64_t columnInteger(const Json& row, const char* column) {
    const auto found = row.find(column);
    return found != row.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

std::string columnText(const Json& row, const char* column) {
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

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

std::string freshToken(std::uint64_t serial) {
    static std::mt19937_64 random{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%04llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(serial & 0xFFFF));
    return text;
}

std::int64_t systemMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The goods of a checkout as the share calls name them: each line's product and lens, in any order.
std::string checkoutGoods(std::vector<std::pair<std::int64_t, std::int64_t>> lines) {
    std::sort(lines.begin(), lines.end());
    std::string goods;
    for (const auto& [product, lens] : lines) {
        goods += (goods.empty() ? "" : ",") + std::to_string(product) + ":" + std::to_string(lens);
    }
    return goods;
}

} // namespace

std::int64_t DemoStore::ProductState::stockOf(std::int64_t colourId, const std::string& size) const {
    const auto found = stock.find({colourId, size});
    return found == stock.end() ? 0 : found->second;
}

DemoStore::DemoStore() : catalogue_(std::make_unique<DemoCatalogue>()) {}
DemoStore::~DemoStore() = default;

void DemoStore::setClock(Clock clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

std::int64_t DemoStore::now() {
    std::lock_guard lock(mutex_);
    return clockNow();
}

std::int64_t DemoStore::clockNow() const { return clock_ ? clock_() : systemMilliseconds(); }

std::int64_t DemoStore::seedAge(const Json& seedReply) const {
    const Json* recorded = seedReply.is_object() ? base::objectForKeyNotNull(seedReply, "server_time") : nullptr;
    const auto recordedAt = recorded ? integerOf(*recorded) : std::nullopt;
    return recordedAt ? openedAt_ - *recordedAt : 0;
}

std::string DemoStore::orderNumber(std::int64_t createdAt, std::int64_t serial) {
    char number[40];
    std::snprintf(number, sizeof number, "KV%013lld%04lld", static_cast<long long>(createdAt),
                  static_cast<long long>(serial % 10000));
    return number;
}

bool DemoStore::open(const std::filesystem::path& fixtures, const std::filesystem::path& regionTree, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!db_.open(":memory:") || !db_.executeScript(kSchema)) {
        error = "demo store: " + db_.lastError();
        return false;
    }
    auto catalogue = DemoCatalogue::load(fixtures, error);
    if (!catalogue) return false;
    catalogue_ = std::move(catalogue);
    std::ifstream regions(regionTree, std::ios::binary);
    if (regions) {
        std::stringstream text;
        text << regions.rdbuf();
        regionTree_ = base::parseJson(text.str()).value_or(Json());
    }
    auto cart = readSeed(fixtures / "version_three/cart_detail.json", error);
    auto addressList = cart ? readSeed(fixtures / "address/list.json", error) : std::nullopt;
    auto orderList = addressList ? readSeedReply(fixtures / "order/list.json", error) : std::nullopt;
    auto guest = orderList ? readSeed(fixtures / "user/detail.json", error) : std::nullopt;
    auto owned = guest ? readSeedReply(fixtures / "promotion_code/listPromotion.json", error) : std::nullopt;
    auto redeemable = owned ? readSeedReply(fixtures / "promotion_code/exchange.json", error) : std::nullopt;
    auto coupons = redeemable ? readSeedReply(fixtures / "version_three/coupon/list.json", error) : std::nullopt;
    auto reviewed = coupons ? readSeed(fixtures / "order/uncommented_list.json", error) : std::nullopt;
    if (!reviewed) return false;
    // The moment every seed's age is counted to.
    openedAt_ = clockNow();
    db_.executeScript("BEGIN;");
    seedStock();
    // The cart of a fresh shop is the cart of the guest that shop hands out.
    guestUserId_ = guest->is_object() ? integerAt(*guest, "user_id") : 0;
    seedCart(*cart, guestUserId_);
    seedAddresses(*addressList);
    // The seed orders, vouchers and coupons are as old at every start as they were when their lists were recorded.
    const auto dataOf = [](const Json& reply) {
        const Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
        return data ? *data : Json();
    };
    seedOrders(dataOf(*orderList), seedAge(*orderList));
    seedReviewed(*reviewed);
    seedVouchers(dataOf(*owned), seedAge(*owned), dataOf(*redeemable), seedAge(*redeemable));
    seedCoupons(dataOf(*coupons), seedAge(*coupons));
    if (!db_.executeScript("COMMIT;")) {
        error = "demo store: " + db_.lastError();
        return false;
    }
    return true;
}

// --- Seeding.

void DemoStore::seedStock() {
    // The flash sales start on the hour, counted from the shop's start.
    const std::int64_t hour = 3600 * 1000;
    const std::int64_t opened = clockNow() / hour * hour;
    for (const auto& product : catalogue_->products()) {
        for (const auto& colour : product.colours) {
            for (const auto& size : colour.sizes) {
                db_.execute("INSERT OR IGNORE INTO stock VALUES (?, ?, ?, ?)",
                            {product.id, colour.id, size.size, size.stock});
            }
        }
        if (product.flashSale) {
            db_.execute("INSERT INTO flash_sales VALUES (?, ?, ?)",
                        {product.id, product.flashSale->left, opened + product.flashSale->startsInMinutes * 60 * 1000});
        }
    }
}

void DemoStore::seedVouchers(const Json& owned, std::int64_t ownedAge, const Json& redeemable,
                             std::int64_t redeemableAge) {
    // The member's vouchers first, then the ones the shop's codes redeem.
    struct List {
        const Json* vouchers;
        int owned;
        std::int64_t age;
    };
    for (const auto& [list, isOwned, age] : {List{&owned, 1, ownedAge}, List{&redeemable, 0, redeemableAge}}) {
        if (!list->is_array()) continue;
        for (const auto& voucher : *list) {
            const std::string code = voucher.is_object() ? textOf(voucher, "promotion_code") : std::string();
            if (code.empty()) continue;
            const Json* newMember = base::objectForKeyNotNull(voucher, "new_member");
            // The last day keeps its distance from the list's recording, as the list's other moments do.
            const std::string lastDay = textOf(voucher, "end_time");
            const auto endsAt = demoLocalMoment(lastDay);
            db_.execute("INSERT OR IGNORE INTO vouchers (code, amount_fen, status, name, end_time, owned, new_member) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {code, fenAt(voucher, "amount"), integerAt(voucher, "status"), textOf(voucher, "promotion_name"),
                         endsAt ? demoLocalTime(*endsAt + age, "%Y-%m-%d") : lastDay, isOwned,
                         newMember && newMember->is_boolean() && newMember->get<bool>() ? 1 : 0});
        }
    }
}

void DemoStore::seedReviewed(const Json& reviews) {
    const Json* items = reviews.is_object() ? base::objectForKeyNotNull(reviews, "order_item_list") : nullptr;
    if (!items || !items->is_array()) return;
    // The lines the member reviewed before the shop opened are those its reviews name.
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        db_.execute("UPDATE order_items SET comment_status = 1 WHERE order_item_id = ? AND order_id IN (SELECT "
                    "order_id FROM orders WHERE owner = ?)",
                    {integerAt(item, "order_item_id"), DemoSignIn::kMemberUserId});
    }
}

void DemoStore::seedCoupons(const Json& list, std::int64_t shift) {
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
        db_.execute("INSERT OR IGNORE INTO coupons VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {id, quoted(textOf(coupon, "title")), fenAt(coupon, "price"), quoted(textOf(coupon, "desc")),
                     integerAt(coupon, "start_time") + shift, integerAt(coupon, "end_time") + shift,
                     fenAt(coupon, "min_order")});
    }
}

void DemoStore::seedCart(const Json& cart, std::int64_t owner) {
    const Json* items = base::objectForKeyNotNull(cart, "cart_items");
    if (!items || !items->is_array()) return;
    for (const auto& line : *items) {
        if (!line.is_object()) continue;
        // A fresh shop's cart holds only choices it sells.
        const auto* product = catalogue_->product(integerAt(line, "product_id"));
        if (!product || !product->size(integerAt(line, "color_id"), textOf(line, "size"))) continue;
        // A line is ticked ("1") or not ("2").
        const std::int64_t checked = integerAt(line, "checked") == 1 ? 1 : 2;
        db_.execute("INSERT INTO cart_items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {integerAt(line, "cart_item_id"), owner, product->id, integerAt(line, "color_id"),
                     textOf(line, "size"), std::clamp<std::int64_t>(integerAt(line, "count"), 1, kMostPerLine),
                     product->takesLenses ? integerAt(line, "lens_product_id") : 0, integerAt(line, "optometry_id"),
                     checked});
    }
}

void DemoStore::seedAddresses(const Json& list) {
    if (!list.is_array()) return;
    for (const auto& address : list) {
        if (!address.is_object()) continue;
        db_.execute("INSERT INTO addresses VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {integerAt(address, "address_id"), textOf(address, "real_name"), textOf(address, "mobile"),
                     textOf(address, "zip_code"), integerAt(address, "province"), textOf(address, "province_name"),
                     integerAt(address, "city"), textOf(address, "city_name"), integerAt(address, "district"),
                     textOf(address, "district_name"), textOf(address, "address_detail")});
    }
}

void DemoStore::seedOrders(const Json& list, std::int64_t shift) {
    if (!list.is_array()) return;
    // The orders of a fresh shop were placed at the moments the list gives, moved by its age. They are numbered as
    // the shop numbers every order, from the moment each was placed and its place among them (oldest first), so a
    // number never tells another time than its order's.
    std::vector<std::pair<std::int64_t, const Json*>> placed;
    for (const auto& order : list) {
        if (!order.is_object()) continue;
        const auto createTime = integerOf(order.value("create_time", Json()));
        placed.emplace_back(createTime ? *createTime + shift : openedAt_, &order);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::int64_t serial = 0;
    for (const auto& [created, seed] : placed) {
        const Json& order = *seed;
        const std::int64_t orderId = integerAt(order, "order_id");
        const auto address = addressById(integerAt(order, "address_id")).value_or(Json::object());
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
            const auto* product = item.is_object() ? catalogue_->product(integerAt(item, "product_id")) : nullptr;
            if (!product || !product->size(integerAt(item, "color_id"), textOf(item, "size"))) continue;
            const Json* lens = product->takesLenses ? catalogue_->lens(integerAt(item, "glass_lens_id")) : nullptr;
            const std::int64_t unitFen = product->offer ? product->offer->priceFen : product->priceFen;
            const std::int64_t count = std::clamp<std::int64_t>(integerAt(item, "count"), 1, kMostPerLine);
            lines.push_back({product, product->colour(integerAt(item, "color_id")), item, lens, unitFen, count});
            goods += (unitFen + (lens ? fenAt(*lens, "price") : 0)) * count;
            delivery = std::max(delivery, product->deliveryFeeFen);
        }
        const auto payTime = integerOf(order.value("pay_time", Json()));
        const std::int64_t payType = integerAt(order, "pay_type");
        // The payment service's number of a paid order tells the day it was paid, as theirs do.
        std::string transactionId;
        if (payTime && (payType == kAlipay || payType == kWeChatPay)) {
            char digits[16];
            std::snprintf(digits, sizeof digits, payType == kAlipay ? "%05lld" : "%06lld",
                          static_cast<long long>(orderId % 100000));
            const std::string day = demoLocalTime(*payTime + shift, "%Y%m%d");
            transactionId = payType == kAlipay ? day + "2200140" + digits : "42000011" + day.substr(2) + digits;
        }
        // The orders of a fresh shop are the member's, like the vouchers.
        db_.execute("INSERT INTO orders (order_id, order_no, status, goods_fen, delivery_fee_fen, create_time, pay_time, "
                    "pay_type, transaction_id, address_id, user_name, user_phone, pcd, address_detail, comment, "
                    "delivery_type_id, merchant_id, merchant_name, merchant_im_id, com, nu, is_shared, owner, city_name, "
                    "district_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {orderId, orderNumber(created, ++serial), integerAt(order, "status"), goods, delivery, created,
                     payTime ? Json(*payTime + shift) : Json(),
                     payType > 0 ? Json(payType) : Json(), transactionId, integerAt(order, "address_id"),
                     columnText(address, "real_name"),
                     columnText(address, "mobile"),
                     columnText(address, "province_name") + columnText(address, "city_name") +
                         columnText(address, "district_name"),
                     columnText(address, "address_detail"), textOf(order, "comment"),
                     integerAt(order, "delivery_type_id"), kMerchantId, kMerchantName, kMerchantImId,
                     textOf(order, "com"), textOf(order, "nu"), 0, DemoSignIn::kMemberUserId,
                     columnText(address, "city_name"), columnText(address, "district_name")});
        for (const auto& line : lines) {
            const Json& item = line.item;
            db_.execute("INSERT INTO order_items (order_item_id, order_id, product_id, name, thumb_url, color_id, "
                        "color_name, size, price_fen, count, lens_id, lens_name, lens_price_fen, lens_thumb_url, "
                        "optometry_id, comment_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                        {integerAt(item, "order_item_id"), orderId, line.product->id, line.product->name,
                         line.colour && !line.colour->picture.empty() ? line.colour->picture : line.product->picture,
                         integerAt(item, "color_id"), line.colour ? line.colour->name : std::string(),
                         textOf(item, "size"), line.unitFen, line.count,
                         line.lens ? integerAt(*line.lens, "glass_lens_id") : 0,
                         line.lens ? textOf(*line.lens, "name") : std::string(),
                         line.lens ? fenAt(*line.lens, "price") : 0,
                         line.lens ? textOf(*line.lens, "glass_lens_image") : std::string(),
                         integerAt(item, "eye_examine_id")});
        }
    }
    // The orders placed in the run follow them.
    nextOrderSerial_ = serial + 1;
}

// --- What a product sells at and what is left of it.

std::optional<DemoStore::ProductState> DemoStore::stateOf(std::int64_t productId) {
    const auto* product = catalogue_->product(productId);
    if (!product) return std::nullopt;
    ProductState state;
    for (const auto& row : db_.query("SELECT color_id, size, units FROM stock WHERE product_id = ?", {productId})) {
        const std::int64_t units = columnInteger(row, "units");
        state.stock[{columnInteger(row, "color_id"), columnText(row, "size")}] = units;
        state.totalStock += units;
    }
    if (product->flashSale) {
        const auto sale = db_.query("SELECT units_left, starts_at FROM flash_sales WHERE product_id = ?", {productId});
        if (!sale.empty()) {
            state.saleLeft = columnInteger(sale.front(), "units_left");
            state.saleStartsAt = columnInteger(sale.front(), "starts_at");
            state.saleStarted = clockNow() >= state.saleStartsAt;
        }
    }
    // A running flash sale with units left wins; else the page's offer; else the regular price.
    if (product->flashSale && state.saleStarted && state.saleLeft > 0) {
        state.activity = DemoCatalogue::Activity{DemoCatalogue::kFlashSaleActivityId, DemoCatalogue::kFlashSaleName,
                                                 DemoCatalogue::kFlashSaleTag, product->flashSale->priceFen};
    } else if (product->offer) {
        state.activity = product->offer;
    }
    state.priceFen = state.activity ? state.activity->priceFen : product->priceFen;
    return state;
}

DemoStore::LinePrice DemoStore::linePrice(const DemoCatalogue::Product& product, const ProductState& state,
                                          std::int64_t count, std::int64_t& saleUnits) {
    const bool onSale = state.activity && state.activity->id == DemoCatalogue::kFlashSaleActivityId;
    if (!onSale) return {state.activity, state.priceFen};
    if (count <= saleUnits) {
        saleUnits -= count;
        return {state.activity, state.priceFen};
    }
    // The sale cannot cover the line: it sells as it would once the sale is over.
    return {product.offer, product.offer ? product.offer->priceFen : product.priceFen};
}

void DemoStore::setPrescriptions(PrescriptionNames names) {
    std::lock_guard lock(mutex_);
    prescriptions_ = std::move(names);
}

std::optional<std::string> DemoStore::prescriptionName(std::int64_t user, std::int64_t optometryId) const {
    return prescriptions_ ? prescriptions_(user, optometryId) : std::nullopt;
}

std::optional<DemoStore::ProductState> DemoStore::productState(std::int64_t productId) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    return stateOf(productId);
}

// --- Cart.

Json DemoStore::cartData(std::int64_t owner) {
    struct Line {
        Json row;
        const DemoCatalogue::Product* product = nullptr;
        ProductState state;
        LinePrice price;
    };
    std::vector<Line> cart;
    for (auto& row : db_.query("SELECT * FROM cart_items WHERE owner = ? ORDER BY cart_item_id", {owner})) {
        const auto* product = catalogue_->product(columnInteger(row, "product_id"));
        auto state = product ? stateOf(product->id) : std::nullopt;
        if (product && state) cart.push_back({std::move(row), product, std::move(*state), {}});
    }
    // A sale's units left go to the ticked lines first, in cart order, as the order placed from them takes them; an
    // unticked line is priced with what they leave.
    std::map<std::int64_t, std::int64_t> saleUnits;
    for (const bool ticked : {true, false}) {
        for (auto& line : cart) {
            if ((columnInteger(line.row, "checked") == 1) != ticked) continue;
            auto units = saleUnits.try_emplace(line.product->id, line.state.saleLeft).first;
            line.price = linePrice(*line.product, line.state, columnInteger(line.row, "count"), units->second);
        }
    }
    Json lines = Json::array();
    std::int64_t total = 0;
    std::int64_t count = 0;
    std::int64_t delivery = 0;
    for (const auto& [row, product, state, price] : cart) {
        const std::int64_t colourId = columnInteger(row, "color_id");
        const std::string size = columnText(row, "size");
        const auto* colour = product->colour(colourId);
        const auto* choice = product->size(colourId, size);
        const Json* lens = catalogue_->lens(columnInteger(row, "lens_id"));
        const std::int64_t lensFen = lens ? fenAt(*lens, "price") : 0;
        const std::int64_t pieces = columnInteger(row, "count");
        if (columnInteger(row, "checked") == 1) {
            // Every line costs what its product sells at now: the total is what the ticked lines cost, the amount an
            // order of them costs; one parcel, so the highest delivery fee of its goods.
            total += (price.unitFen + lensFen) * pieces;
            count += pieces;
            delivery = std::max(delivery, product->deliveryFeeFen);
        }
        const auto& activity = price.activity;
        lines.push_back({
            {"cart_item_id", std::to_string(columnInteger(row, "cart_item_id"))},
            {"product_id", std::to_string(product->id)},
            {"is_ambitus", product->accessory ? "0" : "1"},
            {"product_name", product->name},
            {"product_price", moneyText(product->priceFen)},
            {"special_price", moneyText(activity ? activity->priceFen : 0)},
            {"product_thumb_url", colour && !colour->picture.empty() ? colour->picture : product->picture},
            {"color_id", std::to_string(colourId)},
            {"color_name", colour ? colour->name : std::string()},
            {"size", size},
            {"count", std::to_string(pieces)},
            {"lens_product_id", std::to_string(lens ? columnInteger(row, "lens_id") : 0)},
            {"lens_product_name", lens ? textOf(*lens, "name") : std::string()},
            {"p_lens_price", moneyText(lensFen)},
            {"lens_thumb_url", lens ? textOf(*lens, "glass_lens_image") : std::string()},
            {"optometry_id", std::to_string(columnInteger(row, "optometry_id"))},
            {"checked", std::to_string(columnInteger(row, "checked"))},
            {"frame_width", choice && choice->frameWidth > 0 ? std::to_string(choice->frameWidth) : std::string()},
            {"eye_examine_name", prescriptionName(owner, columnInteger(row, "optometry_id")).value_or("")},
            {"activity_name", activity ? activity->name : std::string()},
            {"activity_id", std::to_string(activity ? activity->id : 0)},
            {"use_special_price", activity ? "1" : "0"},
            {"activity_tag", activity ? activity->tag : std::string()},
        });
    }
    return {{"total_price", moneyText(total)},
            {"total_count", std::to_string(count)},
            {"delivery_fee", moneyText(delivery)},
            {"total_special_price", moneyText(total)},
            {"cart_items", std::move(lines)}};
}

DemoStore::Answer DemoStore::cart(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    return ok(cartData(userOf(form)));
}

std::int64_t DemoStore::userOfToken(const std::string& token) const {
    return token == DemoSignIn::kMemberToken ? DemoSignIn::kMemberUserId : guestUserId_;
}

std::int64_t DemoStore::userOf(const Form& form) const {
    return userOfToken(field(form, "access_token").value_or(""));
}

bool DemoStore::isMember(const Form& form) const { return userOf(form) == DemoSignIn::kMemberUserId; }

bool DemoStore::ownsCartLine(std::int64_t owner, std::int64_t itemId) {
    return !db_.query("SELECT 1 FROM cart_items WHERE cart_item_id = ? AND owner = ?", {itemId, owner}).empty();
}

std::optional<std::string> DemoStore::cartRefusal(const DemoCatalogue::Product& product, std::int64_t colourId,
                                                  const std::string& size, std::int64_t count, std::int64_t lensId) {
    if (!product.size(colourId, size)) return "请选择商品的颜色和尺寸";
    if (lensId > 0 && !product.takesLenses) return "此商品不可配镜片";
    if (lensId > 0 && !catalogue_->lens(lensId)) return "镜片不存在";
    const auto state = stateOf(product.id);
    const std::int64_t units = state ? state->stockOf(colourId, size) : 0;
    if (units <= 0) return "该款式已售罄";
    if (count > units) return "库存不足，仅剩" + std::to_string(units) + "件";
    return std::nullopt;
}

void DemoStore::moveCart(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    const std::int64_t source = userOfToken(from);
    const std::int64_t target = userOfToken(to);
    if (source == target) return;
    for (const auto& line : db_.query("SELECT * FROM cart_items WHERE owner = ?", {source})) {
        // The same choice already in the member's cart joins the line the shopper has just seen.
        const auto same = db_.query("SELECT cart_item_id, count FROM cart_items WHERE owner = ? AND product_id = ? AND "
                                    "color_id = ? AND size = ? AND lens_id = ? AND optometry_id = ?",
                                    {target, columnInteger(line, "product_id"), columnInteger(line, "color_id"),
                                     columnText(line, "size"), columnInteger(line, "lens_id"),
                                     columnInteger(line, "optometry_id")});
        for (const auto& twin : same) {
            db_.execute("UPDATE cart_items SET count = ? WHERE cart_item_id = ?",
                        {std::min<std::int64_t>(kMostPerLine, columnInteger(line, "count") + columnInteger(twin, "count")),
                         columnInteger(line, "cart_item_id")});
            db_.execute("DELETE FROM cart_items WHERE cart_item_id = ?", {columnInteger(twin, "cart_item_id")});
        }
    }
    db_.execute("UPDATE cart_items SET owner = ? WHERE owner = ?", {target, source});
}

DemoStore::Answer DemoStore::addToCart(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const auto productId = integerField(form, "product_id");
    const std::int64_t owner = userOf(form);
    const auto* product = productId ? catalogue_->product(*productId) : nullptr;
    if (!product) return refused("商品不存在");
    const auto pieces = pieceCountField(form);
    if (!pieces) return refused(countRefusal());
    const std::int64_t count = *pieces;
    const auto colour = optionalIdField(form, "color_id");
    const auto lens = optionalIdField(form, "lens_product_id");
    const auto optometry = optionalIdField(form, "optometry_id");
    if (!colour) return refused("请选择商品的颜色和尺寸");
    if (!lens) return refused("镜片不存在");
    if (!optometry) return refused("验光单不存在");
    const std::int64_t colourId = *colour;
    const std::int64_t lensId = *lens;
    const std::int64_t optometryId = *optometry;
    const std::string size = field(form, "size").value_or("").substr(0, kLongestText);
    // A prescription only of the shopper's own (0 or none: no prescription).
    if (optometryId > 0 && !prescriptionName(owner, optometryId)) return refused("验光单不存在");
    // The same choice again adds to its line, which costs what the product sells at now, like every line.
    const auto same = db_.query(
        "SELECT cart_item_id, count FROM cart_items WHERE owner = ? AND product_id = ? AND color_id = ? AND size = ? "
        "AND lens_id = ? AND optometry_id = ?",
        {owner, product->id, colourId, size, lensId, optometryId});
    const std::int64_t already = same.empty() ? 0 : columnInteger(same.front(), "count");
    const std::int64_t wanted = std::min<std::int64_t>(kMostPerLine, already + count);
    if (auto refusal = cartRefusal(*product, colourId, size, wanted, lensId)) return refused(*refusal);
    if (!same.empty()) {
        db_.execute("UPDATE cart_items SET count = ?, checked = 1 WHERE cart_item_id = ?",
                    {wanted, columnInteger(same.front(), "cart_item_id")});
        return ok(cartData(owner), "已加入购物车");
    }
    db_.execute("INSERT INTO cart_items (owner, product_id, color_id, size, count, lens_id, optometry_id, checked) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, 1)",
                {owner, product->id, colourId, size, count, lensId, optometryId});
    return ok(cartData(owner), "已加入购物车");
}

DemoStore::Answer DemoStore::updateCartCount(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const std::int64_t owner = userOf(form);
    const auto itemId = integerField(form, "cart_item_id");
    const auto count = integerField(form, "count");
    if (!itemId || !ownsCartLine(owner, *itemId)) return refused("购物车中没有这件商品");
    if (!count || *count < 1 || *count > kMostPerLine) return refused(countRefusal());
    const Json line = db_.query("SELECT * FROM cart_items WHERE cart_item_id = ?", {*itemId}).front();
    const auto* product = catalogue_->product(columnInteger(line, "product_id"));
    // Fewer is always possible; more only as far as the stock goes.
    if (product && *count > columnInteger(line, "count")) {
        if (auto refusal = cartRefusal(*product, columnInteger(line, "color_id"), columnText(line, "size"), *count,
                                       columnInteger(line, "lens_id"))) {
            return refused(*refusal);
        }
    }
    db_.execute("UPDATE cart_items SET count = ? WHERE cart_item_id = ?", {*count, *itemId});
    return ok(cartData(owner));
}

DemoStore::Answer DemoStore::updateCartSelection(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto items = DemoInput::json(field(form, "cart_items").value_or(""));
    if (!items || !items->is_array() || items->empty()) return refused("请选择商品");
    // All of the list or nothing: check every entry first.
    std::vector<std::pair<std::int64_t, std::int64_t>> changes;
    for (const auto& item : *items) {
        const auto itemId = item.is_object() ? integerOf(item.value("cart_item_id", Json())) : std::nullopt;
        const auto selected = item.is_object() ? integerOf(item.value("selected", Json())) : std::nullopt;
        if (!itemId || !selected || (*selected != 1 && *selected != 2) || !ownsCartLine(userOf(form), *itemId)) {
            return refused("购物车中没有这件商品");
        }
        changes.emplace_back(*itemId, *selected);
    }
    for (const auto& [itemId, selected] : changes) {
        db_.execute("UPDATE cart_items SET checked = ? WHERE cart_item_id = ?", {selected, itemId});
    }
    return ok(cartData(userOf(form)));
}

DemoStore::Answer DemoStore::deleteCartItems(const Form& form) {
    std::lock_guard lock(mutex_);
    const std::string ids = field(form, "cart_item_ids").value_or("");
    std::vector<std::int64_t> doomed;
    std::size_t start = 0;
    while (start <= ids.size() && !ids.empty()) {
        std::size_t end = ids.find(',', start);
        if (end == std::string::npos) end = ids.size();
        const auto itemId = integerText(ids.substr(start, end - start));
        if (!itemId || !ownsCartLine(userOf(form), *itemId)) return refused("购物车中没有这件商品");
        doomed.push_back(*itemId);
        start = end + 1;
    }
    if (doomed.empty()) return refused("请选择要删除的商品");
    for (const auto itemId : doomed) db_.execute("DELETE FROM cart_items WHERE cart_item_id = ?", {itemId});
    return ok(cartData(userOf(form)), "删除成功");
}

// --- Address book.

Json DemoStore::addressJson(const Json& row) const {
    return {{"address_id", columnInteger(row, "address_id")}, {"real_name", columnText(row, "real_name")},
            {"mobile", columnText(row, "mobile")},            {"zip_code", columnText(row, "zip_code")},
            {"province", columnInteger(row, "province")},      {"province_name", columnText(row, "province_name")},
            {"city", columnInteger(row, "city")},              {"city_name", columnText(row, "city_name")},
            {"district", columnInteger(row, "district")},      {"district_name", columnText(row, "district_name")},
            {"address_detail", columnText(row, "address_detail")}};
}

std::optional<Json> DemoStore::addressById(std::int64_t addressId) {
    auto rows = db_.query("SELECT * FROM addresses WHERE address_id = ?", {addressId});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::optional<std::array<std::string, 3>> DemoStore::regionNames(std::int64_t province, std::int64_t city,
                                                                 std::int64_t district) const {
    // Without a region tree the names stay empty.
    const Json* areas = base::objectForKeyNotNull(regionTree_, "areas");
    if (!areas || !areas->is_array()) return std::array<std::string, 3>{};
    // The entry of `parent`'s list under `listKey` whose `idKey` is `id`.
    auto named = [](const Json* parent, const char* listKey, const char* idKey, std::int64_t id) -> const Json* {
        const Json* list = parent ? base::objectForKeyNotNull(*parent, listKey) : nullptr;
        if (!list || !list->is_array()) return nullptr;
        for (const auto& entry : *list) {
            if (integerAt(entry, idKey) == id) return &entry;
        }
        return nullptr;
    };
    const Json* p = named(&regionTree_, "areas", "province_id", province);
    const Json* c = named(p, "cities", "city_id", city);
    const Json* d = named(c, "districts", "district_id", district);
    if (!d) return std::nullopt;
    return std::array<std::string, 3>{textOf(*p, "province_name"), textOf(*c, "city_name"), textOf(*d, "district_name")};
}

DemoStore::Answer DemoStore::addresses() {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& row : db_.query("SELECT * FROM addresses ORDER BY address_id")) list.push_back(addressJson(row));
    return ok(std::move(list));
}

DemoStore::Answer DemoStore::saveAddress(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto addressId = integerField(form, "address_id");
    const std::string name = field(form, "real_name").value_or("");
    const std::string mobile = field(form, "mobile").value_or("");
    const std::string detail = field(form, "address_detail").value_or("");
    if (!addressId) return refused("地址不存在");
    if (*addressId != 0 && !addressById(*addressId)) return refused("地址不存在");
    if (name.empty() || name.size() > kLongestText) return refused("收货人姓名不能为空");
    if (mobile.size() != 11 || mobile[0] != '1' || mobile.find_first_not_of("0123456789") != std::string::npos) {
        return refused("手机号码输入错误");
    }
    if (detail.empty() || detail.size() > kLongestText) return refused("具体地址不能为空");
    const auto province = integerField(form, "province");
    const auto city = integerField(form, "city");
    const auto district = integerField(form, "district");
    const auto names = province && city && district ? regionNames(*province, *city, *district) : std::nullopt;
    if (!names) return refused("所在区域不能为空");
    std::vector<Json> values = {name,        mobile,   field(form, "zip_code").value_or("").substr(0, 16),
                                *province,   (*names)[0], *city, (*names)[1], *district, (*names)[2], detail};
    if (*addressId == 0) {
        db_.execute("INSERT INTO addresses (real_name, mobile, zip_code, province, province_name, city, city_name, "
                    "district, district_name, address_detail) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    values);
    } else {
        values.push_back(*addressId);
        db_.execute("UPDATE addresses SET real_name = ?, mobile = ?, zip_code = ?, province = ?, province_name = ?, "
                    "city = ?, city_name = ?, district = ?, district_name = ?, address_detail = ? WHERE address_id = ?",
                    values);
    }
    const std::int64_t savedId = *addressId == 0 ? db_.lastInsertId() : *addressId;
    return ok(addressJson(*addressById(savedId)), "保存成功");
}

DemoStore::Answer DemoStore::deleteAddress(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto addressId = integerField(form, "address_id");
    if (!addressId || !addressById(*addressId)) return refused("地址不存在");
    db_.execute("DELETE FROM addresses WHERE address_id = ?", {*addressId});
    return ok(Json::object(), "删除成功");
}

// --- Orders.

std::vector<Json> DemoStore::orderItems(std::int64_t orderId) {
    return db_.query("SELECT * FROM order_items WHERE order_id = ? ORDER BY order_item_id", {orderId});
}

std::optional<Json> DemoStore::orderByNumber(const std::string& orderNo) {
    auto rows = db_.query("SELECT * FROM orders WHERE order_no = ?", {orderNo});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::optional<Json> DemoStore::ownOrder(const Form& form) {
    auto rows = db_.query("SELECT * FROM orders WHERE order_no = ? AND owner = ?",
                          {field(form, "order_no").value_or(""), userOf(form)});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

bool DemoStore::ownsOrder(const Form& form) {
    std::lock_guard lock(mutex_);
    return ownOrder(form).has_value();
}

namespace {
// What the order costs its buyer, by the price rule the checkout shows.
std::int64_t orderTotal(const Json& order) {
    return DemoStore::amountToPay(columnInteger(order, "goods_fen"), columnInteger(order, "delivery_fee_fen"),
                                  columnInteger(order, "voucher_fen"), columnInteger(order, "share_fen"),
                                  columnInteger(order, "is_shared") == 1);
}
} // namespace

Json DemoStore::orderJson(const Json& row) {
    Json items = Json::array();
    std::int64_t pieces = 0;
    for (const auto& item : orderItems(columnInteger(row, "order_id"))) {
        pieces += columnInteger(item, "count");
        items.push_back({{"order_item_id", columnInteger(item, "order_item_id")},
                         {"product_id", columnInteger(item, "product_id")},
                         {"thumbnail", columnText(item, "thumb_url")},
                         {"product_name", columnText(item, "name")},
                         {"color_id", columnInteger(item, "color_id")},
                         {"color_name", columnText(item, "color_name")},
                         {"size", columnText(item, "size")},
                         {"price", moneyText(columnInteger(item, "price_fen"))},
                         {"count", columnInteger(item, "count")},
                         {"eye_examine_id", columnInteger(item, "optometry_id")},
                         {"eye_examine_name", columnText(item, "optometry_name")},
                         {"glass_lens_id", columnInteger(item, "lens_id")},
                         {"glass_lens_name", columnText(item, "lens_name")},
                         {"lens_thumb_url", columnText(item, "lens_thumb_url")},
                         {"glass_lens_price", moneyText(columnInteger(item, "lens_price_fen"))},
                         {"comment_status", columnInteger(item, "comment_status")}});
    }
    const auto payTime = row.find("pay_time");
    return {{"order_id", columnInteger(row, "order_id")},
            {"order_no", columnText(row, "order_no")},
            {"total_price", moneyText(orderTotal(row))},
            {"total_count", pieces},
            {"total_delivery_fee", moneyText(columnInteger(row, "delivery_fee_fen"))},
            {"status", columnInteger(row, "status")},
            {"create_time", std::to_string(columnInteger(row, "create_time"))},
            {"pay_time", payTime != row.end() && payTime->is_number() ? std::to_string(payTime->get<std::int64_t>()) : ""},
            {"merchant_id", columnInteger(row, "merchant_id")},
            {"merchant_name", columnText(row, "merchant_name")},
            {"merchant_im_id", columnText(row, "merchant_im_id")},
            {"address_id", std::to_string(columnInteger(row, "address_id"))},
            {"comment", columnText(row, "comment")},
            {"delivery_type_id", std::to_string(columnInteger(row, "delivery_type_id"))},
            {"pay_type", columnInteger(row, "pay_type") > 0 ? std::to_string(columnInteger(row, "pay_type")) : ""},
            {"transaction_id", columnText(row, "transaction_id")},
            {"com", columnText(row, "com")},
            {"nu", columnText(row, "nu")},
            {"items", std::move(items)}};
}

DemoStore::Answer DemoStore::orders(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    Json list = Json::array();
    for (const auto& row :
         db_.query("SELECT * FROM orders WHERE owner = ? ORDER BY create_time DESC, order_id DESC", {userOf(form)})) {
        list.push_back(orderJson(row));
    }
    return ok(std::move(list));
}

namespace {
// The goods of an order as the order screens list them (the thumbnail under "url").
Json productsOf(const std::vector<Json>& items) {
    Json products = Json::array();
    for (const auto& item : items) {
        products.push_back({{"url", columnText(item, "thumb_url")},
                            {"product_name", columnText(item, "name")},
                            {"product_price", moneyText(columnInteger(item, "price_fen"))},
                            {"product_image_url", columnText(item, "thumb_url")},
                            {"glass_lenss", columnText(item, "lens_name")},
                            {"glass_price", moneyText(columnInteger(item, "lens_price_fen"))},
                            {"lens_thumb_url", columnText(item, "lens_thumb_url")},
                            {"count", columnInteger(item, "count")}});
    }
    return products;
}
} // namespace

DemoStore::Answer DemoStore::orderDetail(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const auto order = ownOrder(form);
    if (!order) return refused("订单不存在");
    const Json& row = *order;
    const std::int64_t payType = columnInteger(row, "pay_type");
    std::int64_t scannedAt = 0;
    const Json parcel = parcelEntries(row, clockNow(), &scannedAt);
    return ok({{"order_no", columnText(row, "order_no")},
               {"order_statu", std::to_string(columnInteger(row, "status"))},
               {"create_order_time", std::to_string(columnInteger(row, "create_time"))},
               // The goods, the voucher and the delivery fee, from which the detail works out what was paid.
               {"total_price", moneyText(columnInteger(row, "goods_fen"))},
               {"delivery_fee", moneyText(columnInteger(row, "delivery_fee_fen"))},
               {"delivery_type", columnInteger(row, "delivery_type_id") == 1 ? "快递" : "包邮"},
               {"coupon_price", moneyText(columnInteger(row, "voucher_fen"))},
               {"pay_type", payType > 0 ? std::to_string(payType) : ""},
               {"user_name", columnText(row, "user_name")},
               {"user_phone", columnText(row, "user_phone")},
               {"pcd", columnText(row, "pcd")},
               {"address_detail", columnText(row, "address_detail")},
               {"scanner_address", latestParcelLine(parcel)},
               {"scanner_time", parcel.empty() ? "" : std::to_string(scannedAt)},
               {"products", productsOf(orderItems(columnInteger(row, "order_id")))}});
}

DemoStore::Answer DemoStore::cancelOrder(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const auto order = ownOrder(form);
    if (!order) return refused("订单不存在");
    const std::int64_t status = columnInteger(*order, "status");
    if (status == kClosed) return refused("订单已关闭");
    if (status != kAwaitingPayment) return refused("订单已支付，不能取消");
    // A cancelled order is closed, the only closed state the app knows; what it took goes back.
    db_.execute("UPDATE orders SET status = ? WHERE order_id = ?", {kClosed, columnInteger(*order, "order_id")});
    releaseOrder(*order);
    return ok(Json::object(), "取消订单成功");
}

DemoStore::Answer DemoStore::unpaidOrders(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    Json list = Json::array();
    for (const auto& row : db_.query("SELECT * FROM orders WHERE owner = ? AND status = ? ORDER BY create_time DESC, "
                                     "order_id DESC",
                                     {userOf(form), kAwaitingPayment})) {
        list.push_back({{"order_id", std::to_string(columnInteger(row, "order_id"))},
                        {"order_no", columnText(row, "order_no")},
                        {"merchant_name", columnText(row, "merchant_name")},
                        {"create_time", std::to_string(columnInteger(row, "create_time"))},
                        {"order_price", moneyText(orderTotal(row))},
                        {"order_state", std::to_string(columnInteger(row, "status"))},
                        {"is_shared", std::to_string(columnInteger(row, "is_shared"))},
                        {"products", productsOf(orderItems(columnInteger(row, "order_id")))}});
    }
    return ok({{"order_list", std::move(list)}, {"server_time", std::to_string(clockNow())}});
}

DemoStore::Answer DemoStore::ordersAwaitingReceipt(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    Json list = Json::array();
    for (const auto& row : db_.query("SELECT * FROM orders WHERE owner = ? AND status IN (?, ?) ORDER BY create_time "
                                     "DESC, order_id DESC",
                                     {userOf(form), kAwaitingShipment, kAwaitingReceipt})) {
        list.push_back({{"order_no", columnText(row, "order_no")},
                        {"merchant_name", columnText(row, "merchant_name")},
                        {"order_price", moneyText(orderTotal(row))},
                        {"order_logistics", latestParcelLine(parcelEntries(row, clockNow()))},
                        {"scanner_address", ""},
                        {"create_time", std::to_string(columnInteger(row, "create_time"))},
                        {"order_state", std::to_string(columnInteger(row, "status"))},
                        {"is_shared", std::to_string(columnInteger(row, "is_shared"))},
                        {"products", productsOf(orderItems(columnInteger(row, "order_id")))}});
    }
    return ok({{"order_list", std::move(list)}});
}

std::string DemoStore::latestParcelLine(const base::Json& entries) {
    return entries.empty() ? std::string() : entries.front().value("info", std::string());
}

base::Json DemoStore::parcelEntries(const base::Json& row, std::int64_t now, std::int64_t* newestAt) {
    Json entries = Json::array();
    const std::int64_t status = columnInteger(row, "status");
    if (status < kAwaitingReceipt || status == kClosed) return entries;
    // From the shop's warehouse in Shanghai to the city and district of the order's address, starting once the order
    // was paid; a step shows once its moment has come, and a received order's parcel was signed for.
    const auto paid = row.find("pay_time");
    const std::int64_t start = paid != row.end() && paid->is_number_integer() ? paid->get<std::int64_t>()
                                                                              : columnInteger(row, "create_time");
    const std::string city = columnText(row, "city_name").empty() ? "上海市" : columnText(row, "city_name");
    const std::string district = columnText(row, "district_name");
    const std::string shortCity = city.ends_with("市") ? city.substr(0, city.size() - std::string("市").size()) : city;
    struct Step {
        int hours;
        std::string info;
    };
    std::vector<Step> steps = {{2, "【上海市】Kelvora仓库已揽收"},
                               {3, "【上海市】快件已到达上海转运中心"},
                               {5, "【上海市】快件已从上海转运中心发出"},
                               {7, "【" + city + "】快件已到达" + shortCity + district + "营业部"},
                               {8, "【" + city + "】快递员正在派件，请保持电话畅通"}};
    if (status == kReceived) steps.push_back({9, "【" + city + "】快件已签收，感谢使用Kelvora"});
    const std::int64_t hour = 3600 * 1000;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const std::int64_t at = start + step->hours * hour;
        if (at > now) continue;
        entries.push_back({{"info", step->info}, {"time", demoLocalTime(at, "%Y-%m-%d %H:%M:%S")}});
        if (newestAt && entries.size() == 1) *newestAt = at;
    }
    return entries;
}

DemoStore::Answer DemoStore::parcel(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto order = ownOrder(form);
    if (!order) return refused("订单不存在");
    const auto* carrier = DemoCarrier::byCode(columnText(*order, "com"));
    return ok({{"company", carrier ? carrier->name : std::string()},
               {"logistic_no", columnText(*order, "nu")},
               {"infos", parcelEntries(*order, clockNow())}});
}

DemoStore::Answer DemoStore::orderCounts(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const std::int64_t owner = userOf(form);
    auto count = [this](const char* sql, std::vector<Json> values) {
        const auto rows = db_.query(sql, values);
        return rows.empty() ? 0 : columnInteger(rows.front(), "n");
    };
    return ok({{"payment", count("SELECT COUNT(*) AS n FROM orders WHERE owner = ? AND status = ?", {owner, kAwaitingPayment})},
               {"receiving", count("SELECT COUNT(*) AS n FROM orders WHERE owner = ? AND status IN (?, ?)",
                                   {owner, kAwaitingShipment, kAwaitingReceipt})},
               {"comment", count("SELECT COUNT(*) AS n FROM orders WHERE owner = ? AND status = ? AND EXISTS (SELECT 1 "
                                 "FROM order_items WHERE order_items.order_id = orders.order_id AND comment_status = 0)",
                                 {owner, kReceived})},
               {"aftermarket", 0}});
}

// --- Vouchers.

Json DemoStore::voucherList(std::optional<std::int64_t> usableFor) {
    Json list = Json::array();
    const std::string sql = std::string("SELECT * FROM vouchers WHERE owned = 1") +
                            (usableFor ? " AND status IN (?, ?) AND min_order_fen <= ?" : "") +
                            " ORDER BY owned_since DESC, rowid";
    const std::vector<Json> values = usableFor ? std::vector<Json>{kVoucherActive, kVoucherActiveToo, *usableFor}
                                               : std::vector<Json>{};
    for (const auto& row : db_.query(sql, values)) {
        list.push_back({{"promotion_code", columnText(row, "code")},
                        {"amount", demoPriceText(columnInteger(row, "amount_fen"))},
                        {"status", columnInteger(row, "status")},
                        {"promotion_name", columnText(row, "name")},
                        {"end_time", columnText(row, "end_time")}});
    }
    return list;
}

std::vector<DemoStore::Voucher> DemoStore::newMemberVouchers() {
    std::lock_guard lock(mutex_);
    std::vector<Voucher> gift;
    for (const auto& row : db_.query("SELECT name, amount_fen FROM vouchers WHERE new_member = 1 ORDER BY rowid")) {
        gift.push_back({columnText(row, "name"), columnInteger(row, "amount_fen")});
    }
    return gift;
}

std::string DemoStore::giftText(const std::vector<Voucher>& vouchers) {
    std::string gift;
    for (const auto& voucher : vouchers) {
        gift += (gift.empty() ? "" : "、") + demoPriceText(voucher.amountFen) + " 元" + voucher.name;
    }
    return gift;
}

DemoStore::Answer DemoStore::vouchers(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    return ok(isMember(form) ? voucherList(std::nullopt) : Json::array());
}

DemoStore::Answer DemoStore::usableVouchers(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    // For the order's price when the picker names it; else every voucher in use.
    const auto orderPrice = demoAmountFen(field(form, "order_price").value_or(""));
    return ok(isMember(form) ? voucherList(orderPrice.value_or(std::numeric_limits<std::int64_t>::max())) : Json::array());
}

DemoStore::Answer DemoStore::redeemVoucher(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    if (!isMember(form)) return refused("请先登录");
    std::string code = field(form, "promotion_code").value_or("").substr(0, kLongestText);
    const auto first = code.find_first_not_of(" \t\r\n");
    code = first == std::string::npos ? std::string() : code.substr(first, code.find_last_not_of(" \t\r\n") - first + 1);
    if (code.empty()) return refused("请输入兑换码");
    if (db_.query("SELECT 1 FROM vouchers WHERE code = ? AND owned = 0", {code}).empty()) {
        return refused("兑换码无效或已兑换");
    }
    db_.execute("UPDATE vouchers SET owned = 1, owned_since = ? WHERE code = ?", {clockNow(), code});
    // The screen that picks a voucher for an order names the merchant, and shows what it can use.
    const bool picking = !field(form, "merchant_id").value_or("").empty();
    return ok(voucherList(picking ? std::optional(std::numeric_limits<std::int64_t>::max()) : std::nullopt), "兑换成功");
}

DemoStore::Answer DemoStore::coupons() {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& row : db_.query("SELECT * FROM coupons WHERE end_time > ? ORDER BY coupon_id", {clockNow()})) {
        Json coupon = {{"coupon_id", columnInteger(row, "coupon_id")},
                       {"title", columnText(row, "title")},
                       {"price", demoPriceText(columnInteger(row, "amount_fen"))},
                       {"desc", columnText(row, "description")},
                       {"start_time", columnInteger(row, "start_time")},
                       {"end_time", columnInteger(row, "end_time")}};
        list.push_back(std::move(coupon));
    }
    return ok(std::move(list));
}

DemoStore::Answer DemoStore::receiveCoupon(const Form& form) {
    std::lock_guard lock(mutex_);
    if (!isMember(form)) return refused("请先登录");
    const auto id = integerField(form, "coupon_id");
    const auto rows = id ? db_.query("SELECT * FROM coupons WHERE coupon_id = ? AND end_time > ?", {*id, clockNow()})
                         : std::vector<Json>{};
    if (rows.empty()) return refused("优惠券不存在");
    const Json& coupon = rows.front();
    // The voucher a coupon gives is named after it, so it is given once.
    const std::string code = "KVC" + std::to_string(*id);
    if (!db_.query("SELECT 1 FROM vouchers WHERE code = ?", {code}).empty()) return refused("已经领取过了");
    const std::string endDate = demoLocalTime(columnInteger(coupon, "end_time"), "%Y-%m-%d");
    db_.execute("INSERT INTO vouchers (code, amount_fen, status, name, end_time, owned, owned_since, min_order_fen) "
                "VALUES (?, ?, ?, ?, ?, 1, ?, ?)",
                {code, columnInteger(coupon, "amount_fen"), kVoucherActive, columnText(coupon, "title"), endDate,
                 clockNow(), columnInteger(coupon, "min_order_fen")});
    return ok({{"coupon_id", *id}}, "领取成功");
}

std::optional<std::int64_t> DemoStore::usableVoucher(const std::string& code, std::int64_t goodsFen) {
    const auto rows = db_.query("SELECT amount_fen FROM vouchers WHERE code = ? AND owned = 1 AND status IN (?, ?) AND "
                                "min_order_fen <= ?",
                                {code, kVoucherActive, kVoucherActiveToo, goodsFen});
    if (rows.empty()) return std::nullopt;
    return columnInteger(rows.front(), "amount_fen");
}

// --- Orders placed, closed and given back.

int DemoStore::orderStatus(std::int64_t orderId) {
    const auto rows = db_.query("SELECT status FROM orders WHERE order_id = ?", {orderId});
    return rows.empty() ? -1 : static_cast<int>(columnInteger(rows.front(), "status"));
}

DemoStore::Answer DemoStore::orderShareStatus(const Form& form, const std::string& shareUrl) {
    std::lock_guard lock(mutex_);
    const auto products = DemoInput::json(field(form, "product_ids").value_or(""));
    if (!products || !products->is_array() || products->empty()) return refused("请选择要结算的商品");
    std::vector<std::pair<std::int64_t, std::int64_t>> goods;
    for (const auto& product : *products) {
        const auto id = product.is_object() ? integerOf(product.value("product_id", Json())) : std::nullopt;
        if (!id) return refused("请选择要结算的商品");
        goods.emplace_back(*id, integerOf(product.value("len_product_id", Json())).value_or(0));
    }
    const std::string checkout = checkoutGoods(std::move(goods));
    const std::int64_t owner = userOf(form);
    const auto known = db_.query("SELECT shared FROM checkout_shares WHERE owner = ? AND goods = ?", {owner, checkout});
    // Another checkout starts unshared.
    if (known.empty()) db_.execute("INSERT OR REPLACE INTO checkout_shares VALUES (?, ?, 0)", {owner, checkout});
    const bool shared = !known.empty() && columnInteger(known.front(), "shared") == 1;
    // Status 0 once the checkout was shared; the demo's delivery is free, so sharing saves nothing.
    return ok({{"status", shared ? 0 : 1}, {"share_url", shareUrl}, {"amount", moneyText(kShareSavingFen)}});
}

DemoStore::Answer DemoStore::reportOrderShared(const Form& form) {
    std::lock_guard lock(mutex_);
    db_.execute("UPDATE checkout_shares SET shared = 1 WHERE owner = ?", {userOf(form)});
    if (db_.changes() == 0) return refused("没有要分享的订单");
    return ok(Json::object(), "分享成功");
}

void DemoStore::releaseOrder(const Json& order) {
    for (const auto& item : orderItems(columnInteger(order, "order_id"))) {
        const std::int64_t productId = columnInteger(item, "product_id");
        const std::int64_t count = columnInteger(item, "count");
        db_.execute("UPDATE stock SET units = units + ? WHERE product_id = ? AND color_id = ? AND size = ?",
                    {count, productId, columnInteger(item, "color_id"), columnText(item, "size")});
        const auto* product = catalogue_->product(productId);
        if (product && product->flashSale && columnInteger(item, "activity_id") == DemoCatalogue::kFlashSaleActivityId) {
            db_.execute("UPDATE flash_sales SET units_left = MIN(?, units_left + ?) WHERE product_id = ?",
                        {product->flashSale->units, count, productId});
        }
    }
    const std::string code = columnText(order, "promotion_code");
    if (!code.empty()) {
        db_.execute("UPDATE vouchers SET status = status_before_use WHERE code = ? AND status = ?", {code, kVoucherUsed});
    }
}

void DemoStore::closeOverdueOrders() {
    const auto overdue = db_.query("SELECT * FROM orders WHERE status = ? AND create_time <= ?",
                                   {kAwaitingPayment, clockNow() - kTimeToPayMilliseconds});
    for (const auto& order : overdue) {
        db_.execute("UPDATE orders SET status = ?, closed_overdue = 1 WHERE order_id = ?",
                    {kClosed, columnInteger(order, "order_id")});
        releaseOrder(order);
    }
}

DemoStore::Answer DemoStore::placeOrder(const Form& form, const std::vector<OrderLine>& lines, const Json& address,
                                       const std::string& comment, std::int64_t deliveryTypeId) {
    // What each line sells at now, and whether the stock and the sales' units left cover them all.
    struct Priced {
        std::int64_t unitFen = 0;
        std::int64_t activityId = 0;
        std::string prescription;
    };
    std::vector<Priced> priced;
    std::map<std::tuple<std::int64_t, std::int64_t, std::string>, std::int64_t> units;
    std::map<std::int64_t, std::int64_t> saleUnits;
    std::vector<std::pair<std::int64_t, std::int64_t>> checkout;
    std::int64_t goods = 0;
    std::int64_t delivery = 0;
    for (const auto& line : lines) {
        const auto state = stateOf(line.product->id);
        if (!state) return refused("商品不存在");
        if (line.lens && !line.product->takesLenses) return refused(line.product->name + " 不可配镜片");
        const std::int64_t wanted = units[{line.product->id, line.colourId, line.size}] += line.count;
        const std::int64_t left = state->stockOf(line.colourId, line.size);
        if (wanted > left) {
            return refused(line.product->name + (left > 0 ? " 库存不足，仅剩" + std::to_string(left) + "件" : " 已售罄"));
        }
        // The sale's units go to the lines in their order, as the cart gives them out.
        auto sale = saleUnits.try_emplace(line.product->id, state->saleLeft).first;
        const LinePrice price = linePrice(*line.product, *state, line.count, sale->second);
        // Made to the shopper's own prescription, which the order names as the cart line did.
        const auto prescription =
            line.optometryId > 0 ? prescriptionName(userOf(form), line.optometryId) : std::optional<std::string>("");
        if (!prescription) return refused("验光单不存在");
        priced.push_back({price.unitFen, price.activity ? price.activity->id : 0, *prescription});
        goods += (price.unitFen + (line.lens ? fenAt(*line.lens, "price") : 0)) * line.count;
        delivery = std::max(delivery, line.product->deliveryFeeFen);
        checkout.emplace_back(line.product->id, line.lens ? integerAt(*line.lens, "glass_lens_id") : 0);
    }
    // The member's voucher, for goods that reach its threshold; the share, when the checkout of these goods was shared.
    const std::string promotionCode = field(form, "promotion_code").value_or("").substr(0, kLongestText);
    std::int64_t voucherFen = 0;
    if (!promotionCode.empty()) {
        const auto voucher = isMember(form) ? usableVoucher(promotionCode, goods) : std::nullopt;
        if (!voucher) return refused("代金券不可用");
        voucherFen = *voucher;
    }
    const std::int64_t owner = userOf(form);
    const bool shared = !db_.query("SELECT 1 FROM checkout_shares WHERE owner = ? AND goods = ? AND shared = 1",
                                   {owner, checkoutGoods(std::move(checkout))})
                             .empty();
    const std::int64_t created = clockNow();
    const std::string orderNo = orderNumber(created, nextOrderSerial_++);
    // An order the voucher pays in full has nothing left to pay: it goes straight to shipping.
    const bool free = amountToPay(goods, delivery, voucherFen, kShareSavingFen, shared) == 0;
    db_.execute("INSERT INTO orders (order_no, status, goods_fen, delivery_fee_fen, create_time, address_id, user_name, "
                "user_phone, pcd, address_detail, comment, delivery_type_id, merchant_id, merchant_name, "
                "merchant_im_id, com, nu, is_shared, promotion_code, voucher_fen, share_fen, owner, city_name, "
                "district_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?, ?, ?, ?)",
                {orderNo, free ? kAwaitingShipment : kAwaitingPayment, goods, delivery, created,
                 columnInteger(address, "address_id"), columnText(address, "real_name"), columnText(address, "mobile"),
                 columnText(address, "province_name") + columnText(address, "city_name") +
                     columnText(address, "district_name"),
                 columnText(address, "address_detail"), comment.substr(0, kLongestText), deliveryTypeId, kMerchantId,
                 kMerchantName, kMerchantImId, shared ? 1 : 0, promotionCode, voucherFen,
                 kShareSavingFen, owner, columnText(address, "city_name"), columnText(address, "district_name")});
    const std::int64_t orderId = db_.lastInsertId();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto* colour = line.product->colour(line.colourId);
        db_.execute("INSERT INTO order_items (order_id, product_id, name, thumb_url, color_id, color_name, size, "
                    "price_fen, count, lens_id, lens_name, lens_price_fen, lens_thumb_url, optometry_id, "
                    "comment_status, activity_id, optometry_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                    {orderId, line.product->id, line.product->name,
                     colour && !colour->picture.empty() ? colour->picture : line.product->picture, line.colourId,
                     colour ? colour->name : std::string(), line.size, priced[i].unitFen, line.count,
                     line.lens ? integerAt(*line.lens, "glass_lens_id") : 0,
                     line.lens ? textOf(*line.lens, "name") : std::string(), line.lens ? fenAt(*line.lens, "price") : 0,
                     line.lens ? textOf(*line.lens, "glass_lens_image") : std::string(), line.optometryId,
                     priced[i].activityId, priced[i].prescription});
        db_.execute("UPDATE stock SET units = units - ? WHERE product_id = ? AND color_id = ? AND size = ?",
                    {line.count, line.product->id, line.colourId, line.size});
        if (priced[i].activityId == DemoCatalogue::kFlashSaleActivityId) {
            db_.execute("UPDATE flash_sales SET units_left = units_left - ? WHERE product_id = ?",
                        {line.count, line.product->id});
        }
    }
    if (!promotionCode.empty()) {
        db_.execute("UPDATE vouchers SET status_before_use = status, status = ? WHERE code = ?",
                    {kVoucherUsed, promotionCode});
    }
    // The share went to this order; the next checkout starts unshared.
    db_.execute("DELETE FROM checkout_shares WHERE owner = ?", {owner});
    return ok({{"status", orderStatus(orderId)}, {"order_id", orderId}, {"order_no", orderNo}}, "提交成功");
}

DemoStore::Answer DemoStore::createOrderFromCart(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const auto address = addressById(integerField(form, "address_id").value_or(-1));
    if (!address) return refused("收货地址不存在");
    const auto orderList = DemoInput::json(field(form, "order_list").value_or(""));
    if (!orderList || !orderList->is_array() || orderList->size() != 1 || !orderList->front().is_object()) {
        return refused("订单内容不正确");
    }
    const Json& entry = orderList->front();
    const Json* items = base::objectForKeyNotNull(entry, "items");
    if (!items || !items->is_array() || items->empty()) return refused("请选择要结算的商品");
    std::vector<OrderLine> lines;
    std::vector<std::int64_t> cartLines;
    std::set<std::int64_t> seen;
    for (const auto& item : *items) {
        const auto itemId = item.is_object() ? integerOf(item.value("cart_item_id", Json())) : std::nullopt;
        const auto rows = itemId ? db_.query("SELECT * FROM cart_items WHERE cart_item_id = ? AND owner = ?",
                                             {*itemId, userOf(form)})
                                 : std::vector<Json>{};
        if (rows.empty() || !seen.insert(*itemId).second) return refused("购物车中没有这件商品");
        const Json& row = rows.front();
        const auto* product = catalogue_->product(columnInteger(row, "product_id"));
        if (!product) return refused("商品不存在");
        lines.push_back({product, columnInteger(row, "color_id"), columnText(row, "size"), columnInteger(row, "count"),
                         catalogue_->lens(columnInteger(row, "lens_id")), columnInteger(row, "optometry_id")});
        cartLines.push_back(*itemId);
    }
    // In cart order, so that a sale's units go to the same lines as when the cart was read.
    std::vector<std::size_t> cartOrder(lines.size());
    std::iota(cartOrder.begin(), cartOrder.end(), std::size_t{0});
    std::sort(cartOrder.begin(), cartOrder.end(),
              [&cartLines](std::size_t a, std::size_t b) { return cartLines[a] < cartLines[b]; });
    std::vector<OrderLine> inCartOrder;
    for (const std::size_t at : cartOrder) inCartOrder.push_back(lines[at]);
    lines = std::move(inCartOrder);
    const Json* comment = base::objectForKeyNotNull(entry, "comment");
    const Json* delivery = base::objectForKeyNotNull(entry, "delivery_type_id");
    Answer placed = placeOrder(form, lines, *address, comment && comment->is_string() ? comment->get<std::string>() : "",
                               delivery ? integerOf(*delivery).value_or(0) : 0);
    if (placed.code != 1) return placed;
    for (const auto itemId : cartLines) db_.execute("DELETE FROM cart_items WHERE cart_item_id = ?", {itemId});
    return placed;
}

DemoStore::Answer DemoStore::createOrderNow(const Form& form) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const auto address = addressById(integerField(form, "address_id").value_or(-1));
    if (!address) return refused("收货地址不存在");
    const auto productId = integerField(form, "product_id");
    const auto* product = productId ? catalogue_->product(*productId) : nullptr;
    if (!product) return refused("商品不存在");
    const auto count = pieceCountField(form);
    if (!count) return refused(countRefusal());
    const auto colourId = optionalIdField(form, "color_id");
    const std::string size = field(form, "size").value_or("").substr(0, kLongestText);
    if (!colourId || !product->size(*colourId, size)) return refused("请选择商品的颜色和尺寸");
    const auto lensId = optionalIdField(form, "glass_lens_id");
    const Json* lens = lensId && *lensId > 0 ? catalogue_->lens(*lensId) : nullptr;
    if (!lensId || (*lensId > 0 && !lens)) return refused("镜片不存在");
    const auto optometryId = optionalIdField(form, "optometry_id");
    if (!optometryId) return refused("验光单不存在");
    const std::vector<OrderLine> lines = {{product, *colourId, size, *count, lens, *optometryId}};
    return placeOrder(form, lines, *address, field(form, "comment").value_or(""),
                      integerField(form, "delivery_type_id").value_or(0));
}

std::int64_t DemoStore::amountToPay(std::int64_t goods, std::int64_t delivery, std::int64_t voucher,
                                    std::int64_t shareSaving, bool shared) {
    const std::int64_t rest = goods + delivery - voucher - shareSaving;
    if (rest > 0) return rest;
    return shared ? 0 : delivery;
}

// --- Payment.

DemoStore::Answer DemoStore::pay(const Form& form, const std::string& notifyRoot) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const std::string orderNo = field(form, "order_no").value_or("");
    const auto order = ownOrder(form);
    if (!order || integerField(form, "order_id") != columnInteger(*order, "order_id")) return refused("订单不存在");
    if (columnInteger(*order, "status") == kClosed) {
        return refused(columnInteger(*order, "closed_overdue") == 1 ? "订单已超时关闭，请重新下单" : "订单已取消");
    }
    if (columnInteger(*order, "status") != kAwaitingPayment) return refused("订单已支付");
    const std::int64_t total = orderTotal(*order);
    if (demoAmountFen(field(form, "total_price").value_or("")) != total) return refused("支付金额与订单金额不符");
    const auto payType = integerField(form, "pay_type");
    if (payType != kAlipay && payType != kWeChatPay) return refused("不支持的支付方式");

    const std::string sign = freshToken(nextToken_++);
    if (*payType == kAlipay) {
        db_.execute("INSERT INTO payments VALUES (?, ?, ?, '')", {orderNo, kAlipay, sign});
        // Alipay's mobile order string: name="value" pairs, the notification address among them.
        std::string orderString;
        auto add = [&orderString](const std::string& name, const std::string& value) {
            orderString += (orderString.empty() ? "" : "&") + name + "=\"" + value + "\"";
        };
        add("partner", "2088101568358171");
        add("seller_id", "pay@kelvora.example");
        add("out_trade_no", orderNo);
        add("subject", "Kelvora 订单 " + orderNo);
        add("body", "眼镜");
        add("total_fee", twoDecimals(total));
        add("notify_url", notifyRoot + "/notify/alipay");
        add("service", "mobile.securitypay.pay");
        add("payment_type", "1");
        add("_input_charset", "utf-8");
        add("it_b_pay", "30m");
        add("sign", sign);
        add("sign_type", "RSA");
        return ok(orderString);
    }
    const std::string prepayId = "wx" + freshToken(nextToken_++);
    db_.execute("INSERT INTO payments VALUES (?, ?, ?, ?)", {orderNo, kWeChatPay, sign, prepayId});
    const std::string notifyUrl = base::percentEscape(notifyRoot + "/notify/wechat", base::UrlAllowedCharacters::formValue());
    return ok({{"appid", kWeChatAppId},
               {"partnerid", "1230000109"},
               {"prepayid", prepayId},
               {"package", "Sign=WXPay&notify_url=" + notifyUrl},
               {"noncestr", freshToken(nextToken_++)},
               {"timestamp", std::to_string(clockNow() / 1000)},
               {"sign", sign}});
}

bool DemoStore::settleAlipay(const Form& notification) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    if (field(notification, "trade_status") != "TRADE_SUCCESS") return false;
    const std::string orderNo = field(notification, "out_trade_no").value_or("");
    const auto payment = db_.query("SELECT * FROM payments WHERE order_no = ? AND sign = ? AND pay_type = ?",
                                   {orderNo, field(notification, "sign").value_or(""), kAlipay});
    const auto order = orderByNumber(orderNo);
    if (payment.empty() || !order || demoAmountFen(field(notification, "total_fee").value_or("")) != orderTotal(*order) ||
        columnInteger(*order, "status") == kClosed) {
        return false;
    }
    if (columnInteger(*order, "status") == kAwaitingPayment) {
        db_.execute("UPDATE orders SET status = ?, pay_type = ?, pay_time = ?, transaction_id = ? WHERE order_no = ?",
                    {kAwaitingShipment, kAlipay, clockNow(), field(notification, "trade_no").value_or(""),
                     orderNo});
    }
    return true;
}

bool DemoStore::settleWeChat(const Form& notification) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    if (field(notification, "result_code") != "SUCCESS") return false;
    const auto payment = db_.query("SELECT * FROM payments WHERE prepay_id = ? AND sign = ? AND pay_type = ?",
                                   {field(notification, "prepay_id").value_or(""),
                                    field(notification, "sign").value_or(""), kWeChatPay});
    if (payment.empty()) return false;
    const std::string orderNo = columnText(payment.front(), "order_no");
    const auto order = orderByNumber(orderNo);
    if (!order || columnInteger(*order, "status") == kClosed) return false;
    if (columnInteger(*order, "status") == kAwaitingPayment) {
        db_.execute("UPDATE orders SET status = ?, pay_type = ?, pay_time = ?, transaction_id = ? WHERE order_no = ?",
                    {kAwaitingShipment, kWeChatPay, clockNow(), field(notification, "transaction_id").value_or(""),
                     orderNo});
    }
    return true;
}

int DemoStore::orderState(const std::string& orderNo) {
    std::lock_guard lock(mutex_);
    closeOverdueOrders();
    const auto order = orderByNumber(orderNo);
    return order ? static_cast<int>(columnInteger(*order, "status")) : -1;
}

bool DemoStore::markItemCommented(std::int64_t orderItemId) {
    std::lock_guard lock(mutex_);
    return db_.execute("UPDATE order_items SET comment_status = 1 WHERE order_item_id = ?", {orderItemId}) &&
           db_.changes() > 0;
}
