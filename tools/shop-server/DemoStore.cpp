#include "tools/shop-server/DemoStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/UrlEscaping.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoFlashSale.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;

constexpr const char* kSchema = R"(
CREATE TABLE products (
  product_id INTEGER PRIMARY KEY, name TEXT NOT NULL, price_fen INTEGER NOT NULL, image_url TEXT NOT NULL);
CREATE TABLE offers (
  product_id INTEGER PRIMARY KEY, price_fen INTEGER NOT NULL, activity_id INTEGER NOT NULL,
  activity_name TEXT NOT NULL, activity_tag TEXT NOT NULL);
CREATE TABLE colours (
  color_id INTEGER PRIMARY KEY, color_name TEXT NOT NULL, frame_width TEXT NOT NULL, thumb_url TEXT NOT NULL DEFAULT '');
CREATE TABLE frame_sizes (
  color_id INTEGER NOT NULL, size TEXT NOT NULL, frame_width TEXT NOT NULL, PRIMARY KEY (color_id, size));
CREATE TABLE lenses (
  lens_id INTEGER PRIMARY KEY, name TEXT NOT NULL, price_fen INTEGER NOT NULL, thumb_url TEXT NOT NULL);
CREATE TABLE cart_items (
  cart_item_id INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER NOT NULL, product_id INTEGER NOT NULL, is_ambitus INTEGER NOT NULL,
  product_name TEXT NOT NULL, product_price_fen INTEGER NOT NULL, special_price_fen INTEGER NOT NULL,
  thumb_url TEXT NOT NULL, color_id INTEGER NOT NULL, color_name TEXT NOT NULL, size TEXT NOT NULL,
  count INTEGER NOT NULL, lens_id INTEGER NOT NULL, lens_name TEXT NOT NULL, lens_price_fen INTEGER NOT NULL,
  lens_thumb_url TEXT NOT NULL, optometry_id INTEGER NOT NULL, checked INTEGER NOT NULL, frame_width TEXT NOT NULL,
  eye_examine_name TEXT NOT NULL, activity_name TEXT NOT NULL, activity_id INTEGER NOT NULL,
  use_special_price INTEGER NOT NULL, activity_tag TEXT NOT NULL);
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
  voucher_fen INTEGER NOT NULL DEFAULT 0, share_fen INTEGER NOT NULL DEFAULT 0);
CREATE TABLE order_items (
  order_item_id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL REFERENCES orders(order_id),
  product_id INTEGER NOT NULL, name TEXT NOT NULL, thumb_url TEXT NOT NULL, color_id INTEGER NOT NULL,
  color_name TEXT NOT NULL, size TEXT NOT NULL, price_fen INTEGER NOT NULL, count INTEGER NOT NULL,
  lens_id INTEGER NOT NULL, lens_name TEXT NOT NULL, lens_price_fen INTEGER NOT NULL, lens_thumb_url TEXT NOT NULL,
  optometry_id INTEGER NOT NULL, comment_status INTEGER NOT NULL);
CREATE TABLE vouchers (code TEXT PRIMARY KEY, amount_fen INTEGER NOT NULL, status INTEGER NOT NULL);
CREATE TABLE shared_orders (owner INTEGER PRIMARY KEY);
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

// An id or count as the app sends it: a text of digits or a JSON number.
std::optional<std::int64_t> integerOf(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return static_cast<std::int64_t>(value.get<double>());
    if (value.is_string()) return integerText(value.get<std::string>());
    return std::nullopt;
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

std::optional<Json> readSeed(const std::filesystem::path& file, std::string& error) {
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
    const Json* data = base::objectForKeyNotNull(*parsed, "data");
    return data ? *data : Json();
}

std::string freshToken(std::uint64_t serial) {
    static std::mt19937_64 random{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%04llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(serial & 0xFFFF));
    return text;
}

} // namespace

DemoStore::DemoStore() = default;
DemoStore::~DemoStore() = default;

std::int64_t DemoStore::nowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool DemoStore::open(const std::filesystem::path& fixtures, const std::filesystem::path& regionTree, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!db_.open(":memory:") || !db_.executeScript(kSchema)) {
        error = "demo store: " + db_.lastError();
        return false;
    }
    std::ifstream regions(regionTree, std::ios::binary);
    if (regions) {
        std::stringstream text;
        text << regions.rdbuf();
        regionTree_ = base::parseJson(text.str()).value_or(Json());
    }
    auto mall = readSeed(fixtures / "version_three/product_mall_filter/list.json", error);
    auto cart = mall ? readSeed(fixtures / "version_three/cart_detail.json", error) : std::nullopt;
    auto addressList = cart ? readSeed(fixtures / "address/list.json", error) : std::nullopt;
    auto orderList = addressList ? readSeed(fixtures / "order/list.json", error) : std::nullopt;
    auto guest = orderList ? readSeed(fixtures / "user/detail.json", error) : std::nullopt;
    if (!guest) return false;
    std::vector<Json> voucherLists;
    for (const char* file : {"promotion_code/listPromotion_merchant.json", "promotion_code/listPromotion.json",
                             "promotion_code/exchange.json"}) {
        auto list = readSeed(fixtures / file, error);
        if (!list) return false;
        voucherLists.push_back(std::move(*list));
    }
    db_.executeScript("BEGIN;");
    seedCatalogue(*mall);
    // The cart of a fresh shop is the cart of the guest that shop hands out.
    guestUserId_ = guest->is_object() ? integerAt(*guest, "user_id") : 0;
    seedCart(*cart, guestUserId_);
    seedAddresses(*addressList);
    seedOrders(*orderList);
    seedProductPages(fixtures);
    for (const auto& list : voucherLists) seedVouchers(list);
    if (!db_.executeScript("COMMIT;")) {
        error = "demo store: " + db_.lastError();
        return false;
    }
    return true;
}

// --- Seeding from the fixture replies.

void DemoStore::seedCatalogue(const Json& mallList) {
    if (!mallList.is_array()) return;
    for (const auto& product : mallList) {
        const auto id = integerAt(product, "product_id");
        if (id <= 0) continue;
        db_.execute("INSERT OR IGNORE INTO products VALUES (?, ?, ?, ?)",
                    {id, textOf(product, "name"), fenAt(product, "price"), textOf(product, "image_url")});
    }
}

void DemoStore::seedProductPages(const std::filesystem::path& fixtures) {
    // Products shown on the product pages (glasses and accessories), with their colours, and the lens list, so
    // that adding them to the cart works like adding a catalogue product.
    std::set<std::int64_t> withPages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures / "product" / "detail_new", error)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto detail = base::parseJson(text.str());
        if (!detail || !detail->is_object()) continue;
        const auto id = integerAt(*detail, "product_id");
        if (id <= 0) continue;
        withPages.insert(id);
        std::string picture;
        if (const Json* images = base::objectForKeyNotNull(*detail, "images"); images && images->is_array() &&
                                                                             !images->empty()) {
            picture = textOf((*images)[0], "url");
        }
        db_.execute("INSERT OR IGNORE INTO products VALUES (?, ?, ?, ?)",
                    {id, textOf(*detail, "name"), fenAt(*detail, "price"), picture});
        // The price the buy-now price call offers (when the shopper can enjoy it) is what the product sells at, in
        // the activity its page names.
        std::ifstream offerFile(fixtures / "version_three" / "discount_price" / (std::to_string(id) + ".json"),
                                std::ios::binary);
        std::stringstream offerText;
        offerText << offerFile.rdbuf();
        if (const auto offer = base::parseJson(offerText.str());
            offer && offer->is_object() && integerAt(*offer, "can_enjoy") == 1 && fenAt(*offer, "discount_price") > 0) {
            const Json* discount = base::objectForKeyNotNull(*detail, "discount");
            const std::string name = discount && discount->is_object() ? textOf(*discount, "discount_desc") : "";
            db_.execute("INSERT OR REPLACE INTO offers VALUES (?, ?, ?, ?, ?)",
                        {id, fenAt(*offer, "discount_price"), integerAt(*detail, "activity_id"), name, name});
        }
        const Json* colours = base::objectForKeyNotNull(*detail, "inventoryList_new");
        if (!colours || !colours->is_array()) continue;
        for (const auto& colour : *colours) offerColour(colour);
    }
    // The colours of the pages made from the catalogue for the other products.
    const DemoCatalogue catalogue(fixtures);
    for (const auto& entry : catalogue.products()) {
        const auto detail = withPages.count(integerAt(entry, "product_id")) ? std::nullopt
                                                                            : catalogue.detail(integerAt(entry, "product_id"));
        if (!detail) continue;
        for (const auto& colour : (*detail)["inventoryList_new"]) offerColour(colour);
    }
    // A running flash sale is the product's activity, over any other.
    const DemoFlashSale flashSale(fixtures);
    for (const auto& [productId, sale] : flashSale.runningSales()) {
        db_.execute("INSERT OR REPLACE INTO offers VALUES (?, ?, ?, ?, ?)",
                    {productId, sale.priceFen, DemoFlashSale::kActivityId, DemoFlashSale::kActivityName,
                     DemoFlashSale::kActivityTag});
    }
    std::ifstream lensFile(fixtures / "glass_lenses" / "list_new" / "default.json", std::ios::binary);
    std::stringstream lensText;
    lensText << lensFile.rdbuf();
    const auto lenses = base::parseJson(lensText.str());
    if (!lenses || !lenses->is_array()) return;
    // The lens list is the shop's price list today: it wins over what older orders and cart lines were sold at.
    for (const auto& lens : *lenses) {
        const auto id = integerOf(lens.value("glass_lens_id", Json()));
        const Json name = lens.value("name", Json());
        const Json thumb = lens.value("glass_lens_image", Json());
        if (!id || *id <= 0) continue;
        db_.execute("INSERT OR REPLACE INTO lenses VALUES (?, ?, ?, ?)",
                    {*id, name.is_string() ? name : Json(""), fenAt(lens, "price"), thumb.is_string() ? thumb : Json("")});
    }
}

void DemoStore::offerColour(const Json& colour) {
    // The product pages' colours are the shop's today: their names win over what older orders were sold as.
    const auto id = colour.is_object() ? integerOf(colour.value("color_id", Json())) : std::nullopt;
    if (!id || *id <= 0) return;
    const Json* sizes = base::objectForKeyNotNull(colour, "sizeVos");
    const bool sized = sizes && sizes->is_array() && !sizes->empty();
    db_.execute("INSERT OR REPLACE INTO colours VALUES (?, ?, ?, ?)",
                {*id, textOf(colour, "color_name"), sized ? textOf((*sizes)[0], "frame_width") : std::string(),
                 textOf(colour, "thumbnail")});
    if (!sized) return;
    for (const auto& size : *sizes) {
        if (!size.is_object()) continue;
        db_.execute("INSERT OR REPLACE INTO frame_sizes VALUES (?, ?, ?)",
                    {*id, textOf(size, "size"), textOf(size, "frame_width")});
    }
}

void DemoStore::rememberOptions(const Json& colourId, const Json& colourName, const Json& frameWidth,
                                const Json& lensId, const Json& lensName, const Json& lensPrice,
                                const Json& lensThumb) {
    if (const auto id = integerOf(colourId); id && *id > 0) {
        db_.execute("INSERT OR IGNORE INTO colours (color_id, color_name, frame_width) VALUES (?, ?, ?)",
                    {*id, colourName.is_string() ? colourName : Json(""), frameWidth.is_string() ? frameWidth : Json("")});
    }
    if (const auto id = integerOf(lensId); id && *id > 0) {
        db_.execute("INSERT OR IGNORE INTO lenses VALUES (?, ?, ?, ?)",
                    {*id, lensName.is_string() ? lensName : Json(""), demoJsonFen(lensPrice).value_or(0),
                     lensThumb.is_string() ? lensThumb : Json("")});
    }
}

void DemoStore::seedVouchers(const Json& list) {
    if (!list.is_array()) return;
    for (const auto& voucher : list) {
        const std::string code = voucher.is_object() ? textOf(voucher, "promotion_code") : std::string();
        if (code.empty()) continue;
        db_.execute("INSERT OR IGNORE INTO vouchers VALUES (?, ?, ?)",
                    {code, fenAt(voucher, "amount"), integerAt(voucher, "status")});
    }
}

void DemoStore::seedCart(const Json& cart, std::int64_t owner) {
    const Json* items = base::objectForKeyNotNull(cart, "cart_items");
    if (!items || !items->is_array()) return;
    for (const auto& line : *items) {
        if (!line.is_object()) continue;
        auto value = [&line](const char* key) { return line.value(key, Json()); };
        rememberOptions(value("color_id"), value("color_name"), value("frame_width"), value("lens_product_id"),
                        value("lens_product_name"), value("p_lens_price"), value("lens_thumb_url"));
        db_.execute("INSERT OR IGNORE INTO products VALUES (?, ?, ?, ?)",
                    {integerAt(line, "product_id"), textOf(line, "product_name"), fenAt(line, "product_price"),
                     textOf(line, "product_thumb_url")});
        // A line is ticked ("1") or not ("2").
        const std::int64_t checked = integerAt(line, "checked") == 1 ? 1 : 2;
        db_.execute("INSERT INTO cart_items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {integerAt(line, "cart_item_id"), owner, integerAt(line, "product_id"), integerAt(line, "is_ambitus"),
                     textOf(line, "product_name"), fenAt(line, "product_price"), fenAt(line, "special_price"),
                     textOf(line, "product_thumb_url"), integerAt(line, "color_id"), textOf(line, "color_name"),
                     textOf(line, "size"), std::max<std::int64_t>(1, integerAt(line, "count")),
                     integerAt(line, "lens_product_id"), textOf(line, "lens_product_name"),
                     fenAt(line, "p_lens_price"), textOf(line, "lens_thumb_url"), integerAt(line, "optometry_id"),
                     checked, textOf(line, "frame_width"), textOf(line, "eye_examine_name"),
                     textOf(line, "activity_name"), integerAt(line, "activity_id"),
                     integerAt(line, "use_special_price"), textOf(line, "activity_tag")});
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

void DemoStore::seedOrders(const Json& list) {
    if (!list.is_array()) return;
    for (const auto& order : list) {
        if (!order.is_object()) continue;
        const std::int64_t orderId = integerAt(order, "order_id");
        const auto address = addressById(integerAt(order, "address_id")).value_or(Json::object());
        const Json* items = base::objectForKeyNotNull(order, "items");
        std::int64_t goods = 0;
        if (items && items->is_array()) {
            for (const auto& item : *items) {
                goods += (fenAt(item, "price") + fenAt(item, "glass_lens_price")) * integerAt(item, "count");
            }
        }
        const auto createTime = integerOf(order.value("create_time", Json())).value_or(nowMilliseconds());
        const auto payTime = integerOf(order.value("pay_time", Json()));
        db_.execute("INSERT INTO orders (order_id, order_no, status, goods_fen, delivery_fee_fen, create_time, pay_time, "
                    "pay_type, transaction_id, address_id, user_name, user_phone, pcd, address_detail, comment, "
                    "delivery_type_id, merchant_id, merchant_name, merchant_im_id, com, nu, is_shared) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {orderId, textOf(order, "order_no"), integerAt(order, "status"), goods,
                     fenAt(order, "total_delivery_fee"), createTime, payTime ? Json(*payTime) : Json(),
                     integerAt(order, "pay_type") > 0 ? Json(integerAt(order, "pay_type")) : Json(),
                     textOf(order, "transaction_id"), integerAt(order, "address_id"), columnText(address, "real_name"),
                     columnText(address, "mobile"),
                     columnText(address, "province_name") + columnText(address, "city_name") +
                         columnText(address, "district_name"),
                     columnText(address, "address_detail"), textOf(order, "comment"),
                     integerAt(order, "delivery_type_id"), kMerchantId, kMerchantName, kMerchantImId,
                     textOf(order, "com"), textOf(order, "nu"), 0});
        if (!items || !items->is_array()) continue;
        for (const auto& item : *items) {
            if (!item.is_object()) continue;
            auto value = [&item](const char* key) { return item.value(key, Json()); };
            rememberOptions(value("color_id"), value("color_name"), Json(), value("glass_lens_id"),
                            value("glass_lens_name"), value("glass_lens_price"), Json());
            db_.execute("INSERT INTO order_items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {integerAt(item, "order_item_id"), orderId, integerAt(item, "product_id"),
                         textOf(item, "product_name"), textOf(item, "thumbnail"), integerAt(item, "color_id"),
                         textOf(item, "color_name"), textOf(item, "size"), fenAt(item, "price"),
                         integerAt(item, "count"), integerAt(item, "glass_lens_id"), textOf(item, "glass_lens_name"),
                         fenAt(item, "glass_lens_price"), "", integerAt(item, "eye_examine_id"),
                         integerAt(item, "comment_status")});
        }
    }
    nextOrderSerial_ = 1 + static_cast<std::int64_t>(db_.query("SELECT COUNT(*) AS n FROM orders").front().value("n", 0));
}

// --- Cart.

Json DemoStore::cartData(std::int64_t owner) {
    Json lines = Json::array();
    std::int64_t special = 0;
    std::int64_t count = 0;
    for (const auto& row : db_.query("SELECT * FROM cart_items WHERE owner = ? ORDER BY cart_item_id", {owner})) {
        const std::int64_t pieces = columnInteger(row, "count");
        const std::int64_t lens = columnInteger(row, "lens_price_fen");
        const bool useSpecial = columnInteger(row, "use_special_price") == 1;
        if (columnInteger(row, "checked") == 1) {
            // A line sells at its activity's price where it has one: the total is what the ticked lines cost, the
            // amount an order of them costs.
            special += ((useSpecial ? columnInteger(row, "special_price_fen") : columnInteger(row, "product_price_fen")) +
                        lens) * pieces;
            count += pieces;
        }
        lines.push_back({
            {"cart_item_id", std::to_string(columnInteger(row, "cart_item_id"))},
            {"product_id", std::to_string(columnInteger(row, "product_id"))},
            {"is_ambitus", std::to_string(columnInteger(row, "is_ambitus"))},
            {"product_name", columnText(row, "product_name")},
            {"product_price", moneyText(columnInteger(row, "product_price_fen"))},
            {"special_price", moneyText(columnInteger(row, "special_price_fen"))},
            {"product_thumb_url", columnText(row, "thumb_url")},
            {"color_id", std::to_string(columnInteger(row, "color_id"))},
            {"color_name", columnText(row, "color_name")},
            {"size", columnText(row, "size")},
            {"count", std::to_string(pieces)},
            {"lens_product_id", std::to_string(columnInteger(row, "lens_id"))},
            {"lens_product_name", columnText(row, "lens_name")},
            {"p_lens_price", moneyText(lens)},
            {"lens_thumb_url", columnText(row, "lens_thumb_url")},
            {"optometry_id", std::to_string(columnInteger(row, "optometry_id"))},
            {"checked", std::to_string(columnInteger(row, "checked"))},
            {"frame_width", columnText(row, "frame_width")},
            {"eye_examine_name", columnText(row, "eye_examine_name")},
            {"activity_name", columnText(row, "activity_name")},
            {"activity_id", std::to_string(columnInteger(row, "activity_id"))},
            {"use_special_price", std::to_string(columnInteger(row, "use_special_price"))},
            {"activity_tag", columnText(row, "activity_tag")},
        });
    }
    return {{"total_price", moneyText(special)},
            {"total_count", std::to_string(count)},
            {"delivery_fee", "0"},
            {"total_special_price", moneyText(special)},
            {"cart_items", std::move(lines)}};
}

DemoStore::Answer DemoStore::cart(const Form& form) {
    std::lock_guard lock(mutex_);
    return ok(cartData(userOf(form)));
}

std::int64_t DemoStore::userOfToken(const std::string& token) const {
    return token == DemoSignIn::kMemberToken ? DemoSignIn::kMemberUserId : guestUserId_;
}

std::int64_t DemoStore::userOf(const Form& form) const {
    return userOfToken(field(form, "access_token").value_or(""));
}

bool DemoStore::ownsCartLine(std::int64_t owner, std::int64_t itemId) {
    return !db_.query("SELECT 1 FROM cart_items WHERE cart_item_id = ? AND owner = ?", {itemId, owner}).empty();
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
    const auto productId = integerField(form, "product_id");
    const auto count = integerField(form, "count").value_or(1);
    const std::int64_t owner = userOf(form);
    if (!productId) return refused("商品不存在");
    if (count < 1 || count > kMostPerLine) return refused("商品数量不正确");
    const auto products = db_.query("SELECT * FROM products WHERE product_id = ?", {*productId});
    if (products.empty()) return refused("商品不存在");
    const std::int64_t colourId = integerField(form, "color_id").value_or(0);
    const std::int64_t lensId = integerField(form, "lens_product_id").value_or(0);
    const std::int64_t optometryId = integerField(form, "optometry_id").value_or(0);
    const std::string size = field(form, "size").value_or("").substr(0, kLongestText);
    const auto lens = db_.query("SELECT * FROM lenses WHERE lens_id = ?", {lensId});
    if (lensId > 0 && lens.empty()) return refused("镜片不存在");
    // The same choice again adds to its line.
    const auto same = db_.query(
        "SELECT cart_item_id, count FROM cart_items WHERE owner = ? AND product_id = ? AND color_id = ? AND size = ? "
        "AND lens_id = ? AND optometry_id = ?",
        {owner, *productId, colourId, size, lensId, optometryId});
    if (!same.empty()) {
        const std::int64_t newCount = std::min<std::int64_t>(kMostPerLine, columnInteger(same.front(), "count") + count);
        db_.execute("UPDATE cart_items SET count = ?, checked = 1 WHERE cart_item_id = ?",
                    {newCount, columnInteger(same.front(), "cart_item_id")});
        return ok(cartData(owner), "已加入购物车");
    }
    const auto colour = db_.query("SELECT * FROM colours WHERE color_id = ?", {colourId});
    const auto frame = db_.query("SELECT frame_width FROM frame_sizes WHERE color_id = ? AND size = ?", {colourId, size});
    const Json& product = products.front();
    const Json noRow = Json::object();
    const Json& colourRow = colour.empty() ? noRow : colour.front();
    const Json& lensRow = lens.empty() ? noRow : lens.front();
    // The line shows the chosen colour's picture and the chosen size's frame width where the shop knows them.
    const std::string colourPicture = columnText(colourRow, "thumb_url");
    const std::string frameWidth = frame.empty() ? columnText(colourRow, "frame_width") : columnText(frame.front(), "frame_width");
    // A product in an activity (a flash sale, an offer of its page) sells at the activity's price, tagged with it.
    const auto offer = db_.query("SELECT * FROM offers WHERE product_id = ?", {*productId});
    const Json& offerRow = offer.empty() ? noRow : offer.front();
    db_.execute("INSERT INTO cart_items (owner, product_id, is_ambitus, product_name, product_price_fen, "
                "special_price_fen, thumb_url, color_id, color_name, size, count, lens_id, lens_name, lens_price_fen, "
                "lens_thumb_url, optometry_id, checked, frame_width, eye_examine_name, activity_name, activity_id, "
                "use_special_price, activity_tag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, '', ?, ?, ?, ?)",
                {owner, *productId, integerField(form, "is_ambitus").value_or(1) == 0 ? 0 : 1, columnText(product, "name"),
                 columnInteger(product, "price_fen"), columnInteger(offerRow, "price_fen"),
                 colourPicture.empty() ? columnText(product, "image_url") : colourPicture, colourId,
                 columnText(colourRow, "color_name"), size, count, lensId, columnText(lensRow, "name"),
                 columnInteger(lensRow, "price_fen"), columnText(lensRow, "thumb_url"), optometryId, frameWidth,
                 columnText(offerRow, "activity_name"),
                 offer.empty() ? integerField(form, "activity_id").value_or(0) : columnInteger(offerRow, "activity_id"),
                 offer.empty() ? 0 : 1, columnText(offerRow, "activity_tag")});
    return ok(cartData(owner), "已加入购物车");
}

DemoStore::Answer DemoStore::updateCartCount(const Form& form) {
    std::lock_guard lock(mutex_);
    const std::int64_t owner = userOf(form);
    const auto itemId = integerField(form, "cart_item_id");
    const auto count = integerField(form, "count");
    if (!itemId || !ownsCartLine(owner, *itemId)) return refused("购物车中没有这件商品");
    if (!count || *count < 1 || *count > kMostPerLine) return refused("商品数量不正确");
    db_.execute("UPDATE cart_items SET count = ? WHERE cart_item_id = ?", {*count, *itemId});
    return ok(cartData(owner));
}

DemoStore::Answer DemoStore::updateCartSelection(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto items = base::parseJson(field(form, "cart_items").value_or(""));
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

DemoStore::Answer DemoStore::orders() {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& row : db_.query("SELECT * FROM orders ORDER BY create_time DESC, order_id DESC")) {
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
    const auto order = orderByNumber(field(form, "order_no").value_or(""));
    if (!order) return refused("订单不存在");
    const Json& row = *order;
    const std::int64_t payType = columnInteger(row, "pay_type");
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
               {"scanner_address", latestParcelLine(parcelEntries(row))},
               {"scanner_time", ""},
               {"products", productsOf(orderItems(columnInteger(row, "order_id")))}});
}

DemoStore::Answer DemoStore::cancelOrder(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto order = orderByNumber(field(form, "order_no").value_or(""));
    if (!order) return refused("订单不存在");
    if (columnInteger(*order, "status") != kAwaitingPayment) return refused("订单已支付，不能取消");
    // A cancelled order is closed, the only closed state the app knows.
    db_.execute("UPDATE orders SET status = ? WHERE order_id = ?", {kClosed, columnInteger(*order, "order_id")});
    return ok(Json::object(), "取消订单成功");
}

DemoStore::Answer DemoStore::unpaidOrders() {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& row :
         db_.query("SELECT * FROM orders WHERE status = ? ORDER BY create_time DESC, order_id DESC", {kAwaitingPayment})) {
        list.push_back({{"order_id", std::to_string(columnInteger(row, "order_id"))},
                        {"order_no", columnText(row, "order_no")},
                        {"merchant_name", columnText(row, "merchant_name")},
                        {"create_time", std::to_string(columnInteger(row, "create_time"))},
                        {"order_price", moneyText(orderTotal(row))},
                        {"order_state", std::to_string(columnInteger(row, "status"))},
                        {"is_shared", std::to_string(columnInteger(row, "is_shared"))},
                        {"products", productsOf(orderItems(columnInteger(row, "order_id")))}});
    }
    return ok({{"order_list", std::move(list)}, {"server_time", std::to_string(nowMilliseconds())}});
}

DemoStore::Answer DemoStore::ordersAwaitingReceipt() {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& row : db_.query("SELECT * FROM orders WHERE status IN (?, ?) ORDER BY create_time DESC, order_id DESC",
                                     {kAwaitingShipment, kAwaitingReceipt})) {
        list.push_back({{"order_no", columnText(row, "order_no")},
                        {"merchant_name", columnText(row, "merchant_name")},
                        {"order_price", moneyText(orderTotal(row))},
                        {"order_logistics", latestParcelLine(parcelEntries(row))},
                        {"scanner_address", ""},
                        {"create_time", std::to_string(columnInteger(row, "create_time"))},
                        {"order_state", std::to_string(columnInteger(row, "status"))},
                        {"is_shared", std::to_string(columnInteger(row, "is_shared"))},
                        {"products", productsOf(orderItems(columnInteger(row, "order_id")))}});
    }
    return ok({{"order_list", std::move(list)}});
}

namespace {
const char* carrierName(const std::string& code) {
    if (code == "shunfeng") return "顺丰速运";
    if (code == "yunda") return "韵达快递";
    if (code == "zhongtong") return "中通快递";
    return "";
}
std::string parcelTime(std::int64_t milliseconds) {
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
} // namespace

std::string DemoStore::latestParcelLine(const base::Json& entries) {
    return entries.empty() ? std::string() : entries.front().value("info", std::string());
}

base::Json DemoStore::parcelEntries(const base::Json& row) {
    Json entries = Json::array();
    if (columnInteger(row, "status") < kAwaitingReceipt || columnInteger(row, "status") == kClosed) return entries;
    const std::int64_t start = columnInteger(row, "create_time");
    const char* steps[] = {"【上海市】Kelvora仓库已揽收", "【上海市】快件已到达上海转运中心", "【上海市】快件已从上海转运中心发出",
                           "【杭州市】快件已到达杭州西湖营业部", "【杭州市】快递员正在派件，请保持电话畅通"};
    const std::int64_t hour = 3600 * 1000;
    for (int i = 4; i >= 0; --i) entries.push_back({{"info", steps[i]}, {"time", parcelTime(start + (6 + 5 * i) * hour)}});
    return entries;
}

DemoStore::Answer DemoStore::parcel(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto order = orderByNumber(field(form, "order_no").value_or(""));
    if (!order) return refused("订单不存在");
    const std::string code = columnText(*order, "com");
    return ok({{"company", carrierName(code)}, {"logistic_no", columnText(*order, "nu")}, {"infos", parcelEntries(*order)}});
}

DemoStore::Answer DemoStore::orderCounts() {
    std::lock_guard lock(mutex_);
    auto count = [this](const char* sql, std::vector<Json> values) {
        const auto rows = db_.query(sql, values);
        return rows.empty() ? 0 : columnInteger(rows.front(), "n");
    };
    return ok({{"payment", count("SELECT COUNT(*) AS n FROM orders WHERE status = ?", {kAwaitingPayment})},
               {"receiving", count("SELECT COUNT(*) AS n FROM orders WHERE status IN (?, ?)",
                                   {kAwaitingShipment, kAwaitingReceipt})},
               {"comment", count("SELECT COUNT(*) AS n FROM orders WHERE status = ? AND EXISTS (SELECT 1 FROM "
                                 "order_items WHERE order_items.order_id = orders.order_id AND comment_status = 0)",
                                 {kReceived})},
               {"aftermarket", 0}});
}

std::int64_t DemoStore::amountToPay(std::int64_t goods, std::int64_t delivery, std::int64_t voucher,
                                    std::int64_t shareSaving, bool shared) {
    const std::int64_t rest = goods + delivery - voucher - shareSaving;
    if (rest > 0) return rest;
    return shared ? 0 : delivery;
}

std::optional<std::int64_t> DemoStore::usableVoucher(const std::string& code) {
    const auto rows = db_.query("SELECT amount_fen, status FROM vouchers WHERE code = ?", {code});
    if (rows.empty()) return std::nullopt;
    const std::int64_t status = columnInteger(rows.front(), "status");
    if (status != kVoucherActive && status != kVoucherActiveToo) return std::nullopt;
    return columnInteger(rows.front(), "amount_fen");
}

bool DemoStore::sharedByOwner(std::int64_t owner) {
    return !db_.query("SELECT 1 FROM shared_orders WHERE owner = ?", {owner}).empty();
}

std::optional<DemoStore::OrderOffers> DemoStore::offersOf(const Form& form) {
    OrderOffers offers;
    offers.shared = sharedByOwner(userOf(form));
    offers.promotionCode = field(form, "promotion_code").value_or("").substr(0, kLongestText);
    if (!offers.promotionCode.empty()) {
        const auto voucher = usableVoucher(offers.promotionCode);
        if (!voucher) return std::nullopt;
        offers.voucherFen = *voucher;
    }
    return offers;
}

int DemoStore::orderStatus(std::int64_t orderId) {
    const auto rows = db_.query("SELECT status FROM orders WHERE order_id = ?", {orderId});
    return rows.empty() ? -1 : static_cast<int>(columnInteger(rows.front(), "status"));
}

DemoStore::Answer DemoStore::orderShareStatus(const Form& form, const std::string& shareUrl) {
    std::lock_guard lock(mutex_);
    // Status 0 once the order was shared; the demo's delivery is free, so sharing saves nothing.
    return ok({{"status", sharedByOwner(userOf(form)) ? 0 : 1}, {"share_url", shareUrl},
               {"amount", moneyText(kShareSavingFen)}});
}

DemoStore::Answer DemoStore::reportOrderShared(const Form& form) {
    std::lock_guard lock(mutex_);
    db_.execute("INSERT OR IGNORE INTO shared_orders VALUES (?)", {userOf(form)});
    return ok(Json::object(), "分享成功");
}

std::pair<std::int64_t, std::string> DemoStore::createOrder(const std::vector<Json>& lines, const Json& address,
                                                            const std::string& comment, std::int64_t deliveryTypeId,
                                                            const OrderOffers& offers) {
    std::int64_t goods = 0;
    for (const auto& line : lines) {
        const std::int64_t unit = (columnInteger(line, "use_special_price") == 1 ? columnInteger(line, "special_price_fen")
                                                                                 : columnInteger(line, "product_price_fen")) +
                                  columnInteger(line, "lens_price_fen");
        goods += unit * columnInteger(line, "count");
    }
    const std::int64_t now = nowMilliseconds();
    char orderNo[40];
    std::snprintf(orderNo, sizeof orderNo, "KV%013lld%04lld", static_cast<long long>(now),
                  static_cast<long long>(nextOrderSerial_++ % 10000));
    // An order the voucher pays in full has nothing left to pay: it goes straight to shipping.
    const bool free = amountToPay(goods, 0, offers.voucherFen, kShareSavingFen, offers.shared) == 0;
    db_.execute("INSERT INTO orders (order_no, status, goods_fen, delivery_fee_fen, create_time, address_id, user_name, "
                "user_phone, pcd, address_detail, comment, delivery_type_id, merchant_id, merchant_name, "
                "merchant_im_id, com, nu, is_shared, promotion_code, voucher_fen, share_fen) "
                "VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?)",
                {orderNo, free ? kAwaitingShipment : kAwaitingPayment, goods, now, columnInteger(address, "address_id"),
                 columnText(address, "real_name"), columnText(address, "mobile"),
                 columnText(address, "province_name") + columnText(address, "city_name") +
                     columnText(address, "district_name"),
                 columnText(address, "address_detail"), comment.substr(0, kLongestText), deliveryTypeId, kMerchantId,
                 kMerchantName, kMerchantImId, offers.shared ? 1 : 0, offers.promotionCode, offers.voucherFen,
                 kShareSavingFen});
    const std::int64_t orderId = db_.lastInsertId();
    for (const auto& line : lines) {
        const std::int64_t price = columnInteger(line, "use_special_price") == 1 ? columnInteger(line, "special_price_fen")
                                                                                : columnInteger(line, "product_price_fen");
        db_.execute("INSERT INTO order_items (order_id, product_id, name, thumb_url, color_id, color_name, size, "
                    "price_fen, count, lens_id, lens_name, lens_price_fen, lens_thumb_url, optometry_id, "
                    "comment_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                    {orderId, columnInteger(line, "product_id"), columnText(line, "product_name"),
                     columnText(line, "thumb_url"), columnInteger(line, "color_id"), columnText(line, "color_name"),
                     columnText(line, "size"), price, columnInteger(line, "count"), columnInteger(line, "lens_id"),
                     columnText(line, "lens_name"), columnInteger(line, "lens_price_fen"),
                     columnText(line, "lens_thumb_url"), columnInteger(line, "optometry_id")});
    }
    return {orderId, orderNo};
}

DemoStore::Answer DemoStore::createOrderFromCart(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto address = addressById(integerField(form, "address_id").value_or(-1));
    if (!address) return refused("收货地址不存在");
    const auto orderList = base::parseJson(field(form, "order_list").value_or(""));
    if (!orderList || !orderList->is_array() || orderList->size() != 1 || !orderList->front().is_object()) {
        return refused("订单内容不正确");
    }
    const Json& entry = orderList->front();
    const Json* items = base::objectForKeyNotNull(entry, "items");
    if (!items || !items->is_array() || items->empty()) return refused("请选择要结算的商品");
    std::vector<Json> lines;
    std::set<std::int64_t> seen;
    for (const auto& item : *items) {
        const auto itemId = item.is_object() ? integerOf(item.value("cart_item_id", Json())) : std::nullopt;
        auto rows = itemId ? db_.query("SELECT * FROM cart_items WHERE cart_item_id = ? AND owner = ?",
                                       {*itemId, userOf(form)})
                           : std::vector<Json>{};
        if (rows.empty() || !seen.insert(*itemId).second) return refused("购物车中没有这件商品");
        lines.push_back(std::move(rows.front()));
    }
    const auto offers = offersOf(form);
    if (!offers) return refused("代金券不可用");
    const Json* comment = base::objectForKeyNotNull(entry, "comment");
    const Json* delivery = base::objectForKeyNotNull(entry, "delivery_type_id");
    const auto [orderId, orderNo] = createOrder(lines, *address, comment && comment->is_string() ? comment->get<std::string>() : "",
                                                delivery ? integerOf(*delivery).value_or(0) : 0, *offers);
    for (const auto& line : lines) {
        db_.execute("DELETE FROM cart_items WHERE cart_item_id = ?", {columnInteger(line, "cart_item_id")});
    }
    return ok({{"status", orderStatus(orderId)}, {"order_id", orderId}, {"order_no", orderNo}}, "提交成功");
}

DemoStore::Answer DemoStore::createOrderNow(const Form& form) {
    std::lock_guard lock(mutex_);
    const auto address = addressById(integerField(form, "address_id").value_or(-1));
    if (!address) return refused("收货地址不存在");
    const auto productId = integerField(form, "product_id");
    const auto products = productId ? db_.query("SELECT * FROM products WHERE product_id = ?", {*productId})
                                    : std::vector<Json>{};
    if (products.empty()) return refused("商品不存在");
    const auto count = integerField(form, "count").value_or(1);
    if (count < 1 || count > kMostPerLine) return refused("商品数量不正确");
    const std::int64_t lensId = integerField(form, "glass_lens_id").value_or(0);
    const auto lens = db_.query("SELECT * FROM lenses WHERE lens_id = ?", {lensId});
    if (lensId > 0 && lens.empty()) return refused("镜片不存在");
    const auto offers = offersOf(form);
    if (!offers) return refused("代金券不可用");
    const Json& product = products.front();
    const auto offer = db_.query("SELECT price_fen FROM offers WHERE product_id = ?", {*productId});
    Json line = {{"product_id", *productId},
                 {"product_name", columnText(product, "name")},
                 {"product_price_fen", columnInteger(product, "price_fen")},
                 {"special_price_fen", offer.empty() ? 0 : columnInteger(offer.front(), "price_fen")},
                 {"use_special_price", offer.empty() ? 0 : 1},
                 {"thumb_url", columnText(product, "image_url")},
                 {"color_id", integerField(form, "color_id").value_or(0)},
                 {"color_name", field(form, "color_name").value_or("").substr(0, kLongestText)},
                 {"size", field(form, "size").value_or("").substr(0, kLongestText)},
                 {"count", count},
                 {"lens_id", lensId},
                 {"lens_name", lens.empty() ? "" : columnText(lens.front(), "name")},
                 {"lens_price_fen", lens.empty() ? 0 : columnInteger(lens.front(), "price_fen")},
                 {"lens_thumb_url", lens.empty() ? "" : columnText(lens.front(), "thumb_url")},
                 {"optometry_id", integerField(form, "optometry_id").value_or(0)}};
    const auto [orderId, orderNo] = createOrder({line}, *address, field(form, "comment").value_or(""),
                                                integerField(form, "delivery_type_id").value_or(0), *offers);
    return ok({{"status", orderStatus(orderId)}, {"order_id", orderId}, {"order_no", orderNo}}, "提交成功");
}

// --- Payment.

DemoStore::Answer DemoStore::pay(const Form& form, const std::string& notifyRoot) {
    std::lock_guard lock(mutex_);
    const std::string orderNo = field(form, "order_no").value_or("");
    const auto order = orderByNumber(orderNo);
    if (!order || integerField(form, "order_id") != columnInteger(*order, "order_id")) return refused("订单不存在");
    if (columnInteger(*order, "status") != kAwaitingPayment) return refused("订单已支付或已关闭");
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
               {"timestamp", std::to_string(nowMilliseconds() / 1000)},
               {"sign", sign}});
}

bool DemoStore::settleAlipay(const Form& notification) {
    std::lock_guard lock(mutex_);
    if (field(notification, "trade_status") != "TRADE_SUCCESS") return false;
    const std::string orderNo = field(notification, "out_trade_no").value_or("");
    const auto payment = db_.query("SELECT * FROM payments WHERE order_no = ? AND sign = ? AND pay_type = ?",
                                   {orderNo, field(notification, "sign").value_or(""), kAlipay});
    const auto order = orderByNumber(orderNo);
    if (payment.empty() || !order || demoAmountFen(field(notification, "total_fee").value_or("")) != orderTotal(*order)) {
        return false;
    }
    if (columnInteger(*order, "status") == kAwaitingPayment) {
        db_.execute("UPDATE orders SET status = ?, pay_type = ?, pay_time = ?, transaction_id = ? WHERE order_no = ?",
                    {kAwaitingShipment, kAlipay, nowMilliseconds(), field(notification, "trade_no").value_or(""),
                     orderNo});
    }
    return true;
}

bool DemoStore::settleWeChat(const Form& notification) {
    std::lock_guard lock(mutex_);
    if (field(notification, "result_code") != "SUCCESS") return false;
    const auto payment = db_.query("SELECT * FROM payments WHERE prepay_id = ? AND sign = ? AND pay_type = ?",
                                   {field(notification, "prepay_id").value_or(""),
                                    field(notification, "sign").value_or(""), kWeChatPay});
    if (payment.empty()) return false;
    const std::string orderNo = columnText(payment.front(), "order_no");
    const auto order = orderByNumber(orderNo);
    if (!order) return false;
    if (columnInteger(*order, "status") == kAwaitingPayment) {
        db_.execute("UPDATE orders SET status = ?, pay_type = ?, pay_time = ?, transaction_id = ? WHERE order_no = ?",
                    {kAwaitingShipment, kWeChatPay, nowMilliseconds(), field(notification, "transaction_id").value_or(""),
                     orderNo});
    }
    return true;
}

int DemoStore::orderState(const std::string& orderNo) {
    std::lock_guard lock(mutex_);
    const auto order = orderByNumber(orderNo);
    return order ? static_cast<int>(columnInteger(*order, "status")) : -1;
}

bool DemoStore::markItemCommented(std::int64_t orderItemId) {
    std::lock_guard lock(mutex_);
    return db_.execute("UPDATE order_items SET comment_status = 1 WHERE order_item_id = ?", {orderItemId}) &&
           db_.changes() > 0;
}
