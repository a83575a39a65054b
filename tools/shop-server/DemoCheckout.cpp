/*
 * Turns a cart selection or a single product into a stored order, and keeps the share state and
 * share links of a checkout. createFromCart and createNow read and check the form, then both hand
 * their lines to placeOrder, which checks limits, stock, prices and voucher before it writes the
 * order, its items and the reduced stock. Sharing runs beside this: shareStatus registers a
 * checkout under a text key of its goods, reportShared marks it shared, and placeOrder looks the
 * same key up and then clears the shopper's share state. The public steps hold shared_.mutex from
 * their checks to their last write, so the figures they checked still hold when they write.
 */
#include "tools/shop-server/DemoCheckout.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoAddressBook.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoPrices.h"
#include "tools/shop-server/DemoSecret.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoStoreValues.h"
#include "tools/shop-server/DemoVouchers.h"

namespace {

using base::Json;
using namespace demostore;

// The goods of a checkout as the share calls name them: each line's product and lens, in any order, each once.
std::string checkoutGoods(std::vector<std::pair<std::int64_t, std::int64_t>> lines) {
    // Sorting and dropping repeats gives one text for the same goods in any order: (7,0), (3,12),
    // (7,0) becomes "3:12,7:0". Counts, colours and sizes are not part of it, so changing them
    // does not make another checkout. shareStatus and placeOrder must both build their key here,
    // or a shared checkout would not be recognised when ordered.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string goods;
    for (const auto& [product, lens] : lines) {
        goods += (goods.empty() ? "" : ",") + std::to_string(product) + ":" + std::to_string(lens);
    }
    return goods;
}

} // namespace

DemoCheckout::DemoCheckout(DemoStoreShared& shared, DemoPrices& prices, DemoAddressBook& addresses,
                           DemoVouchers& vouchers, DemoOrders& orders)
    : shared_(shared), prices_(prices), addresses_(addresses), vouchers_(vouchers), orders_(orders) {}

// The most units a shopper holding `held` unpaid ones may add so that the holding does not exceed
// what stays in stock. With 10 left and 2 held it is (10 - 2) / 2 = 4, which gives 6 held and 6
// left. The second bound lets a shopper who holds none take a single last unit, where 1 / 2 would
// round to 0. The result can be zero or negative, and it can exceed `left` when nothing is left,
// so the caller also caps it by the stock.
std::int64_t DemoCheckout::mostToOrder(std::int64_t left, std::int64_t held) {
    // held + most <= left - most
    return std::max((left - held) / 2, 1 - held);
}

// Gives -1 for an order that does not exist. It takes no lock; placeOrder calls it with the mutex
// already held.
int DemoCheckout::orderStatus(std::int64_t orderId) {
    const auto rows = shared_.db.query("SELECT status FROM orders WHERE order_id = ?", {orderId});
    return rows.empty() ? -1 : static_cast<int>(columnInteger(rows.front(), "status"));
}

DemoCheckout::Answer DemoCheckout::shareStatus(const DemoShopper& shopper, const Form& form,
                                               const std::string& sharePage) {
    std::lock_guard lock(shared_.mutex);
    // Bounded before it is read: no checkout names more.
    const std::string named = field(form, "product_ids").value_or("");
    if (auto refusal = DemoInput::textRefusal(named, kGoodsText)) return refused(*refusal);
    const auto products = DemoInput::json(named);
    if (!products || !products->is_array() || products->empty()) return refused("请选择要结算的商品");
    // An entry for each line of the checkout: no more than a cart holds.
    if (static_cast<std::int64_t>(products->size()) > DemoCart::kMostLines) return refused(DemoCart::fullText());
    // A set, so cart lines that differ only in colour, size or count fall together into one entry.
    std::set<std::pair<std::int64_t, std::int64_t>> goods;
    for (const auto& product : *products) {
        const auto id =
            product.is_object() ? DemoInput::jsonNumber(product.value("product_id", Json()), DemoInput::kId) : std::nullopt;
        // Without a lens, the id may be left out.
        const auto lens = id ? DemoInput::jsonNumber(product.value("len_product_id", Json(0)), DemoInput::kId)
                             : std::nullopt;
        const auto* known = id ? shared_.catalogue->product(*id) : nullptr;
        if (!known || !lens) return refused("请选择要结算的商品");
        // A lens id of 0 means no lens and skips this check; any other must be in the catalogue,
        // on a product that takes lenses.
        if (*lens > 0 && (!known->takesLenses || !shared_.catalogue->lens(*lens))) return refused("镜片不存在");
        goods.emplace(*id, *lens);
    }
    const std::string checkout = checkoutGoods({goods.begin(), goods.end()});
    const std::int64_t owner = shopper.id();
    const auto known =
        shared_.db.query("SELECT shared FROM checkout_shares WHERE owner = ? AND goods = ?", {owner, checkout});
    // Another checkout starts unshared.
    if (known.empty()) shared_.db.execute("INSERT OR REPLACE INTO checkout_shares VALUES (?, ?, 0)", {owner, checkout});
    // Judged by the row read before the insert above, so a checkout registered just now counts as
    // unshared.
    const bool shared = !known.empty() && columnInteger(known.front(), "shared") == 1;
    // The same goods keep their link.
    const auto linked =
        shared_.db.query("SELECT code FROM checkout_share_links WHERE owner = ? AND goods = ?", {owner, checkout});
    std::string code = linked.empty() ? std::string() : columnText(linked.front(), "code");
    if (code.empty()) {
        code = demoSecretName();
        shared_.db.execute("INSERT INTO checkout_share_links VALUES (?, ?, ?)", {code, owner, checkout});
        // The shopper's latest links are kept; the oldest makes room.
        shared_.db.execute("DELETE FROM checkout_share_links WHERE owner = ? AND rowid NOT IN (SELECT rowid FROM "
                           "checkout_share_links WHERE owner = ? ORDER BY rowid DESC LIMIT ?)",
                           {owner, owner, kMostShareLinks});
    }
    // Status 0 once the checkout was shared; the demo's delivery is free, so sharing saves nothing.
    return ok({{"status", shared ? 0 : 1},
               {"share_url", sharePage + "?code=" + code},
               {"amount", moneyText(DemoStore::kShareSavingFen)}});
}

// Needs no shopper: whoever holds the code sees the goods. An unknown code gives nothing, while a
// known one whose products have all left the catalogue gives an empty array.
std::optional<Json> DemoCheckout::sharedGoods(const std::string& code) {
    std::lock_guard lock(shared_.mutex);
    const auto link = shared_.db.query("SELECT goods FROM checkout_share_links WHERE code = ?", {code});
    if (link.empty()) return std::nullopt;
    Json goods = Json::array();
    // "<product>:<lens>" of each line, as checkoutGoods writes them.
    const std::string lines = columnText(link.front(), "goods");
    // For "3:12,7:0" the first pass takes "3:12" and moves start to 5, the second finds no comma
    // and takes "7:0", and start becomes 9, past the end, which ends the loop.
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = lines.find(',', start);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(start, end - start);
        start = end + 1;
        const auto colon = line.find(':');
        // Without a colon, substr gets npos as its length and takes the whole line as the product
        // id.
        const auto productId = DemoInput::number(std::string_view(line).substr(0, colon), DemoInput::kId);
        const auto* product = productId ? shared_.catalogue->product(*productId) : nullptr;
        if (!product) continue;
        // A line without a lens has none after its colon, or 0.
        const std::int64_t lensId =
            colon == std::string::npos
                ? 0
                : DemoInput::number(std::string_view(line).substr(colon + 1), DemoInput::kId).value_or(0);
        // A lens no longer in the catalogue leaves its line in place with an empty lens name,
        // whereas a missing product drops the whole line.
        const Json* lens = lensId > 0 ? shared_.catalogue->lens(lensId) : nullptr;
        goods.push_back({{"name", product->name},
                         {"color_name", ""},
                         {"lens_name", lens ? textOf(*lens, "name") : std::string()},
                         {"picture", product->picture}});
    }
    return goods;
}

// The report names no goods, so it marks whatever checkout rows the shopper has. Those rows come
// from shareStatus and go when an order is placed, so without one there is nothing to mark and the
// report is refused.
DemoCheckout::Answer DemoCheckout::reportShared(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    shared_.db.execute("UPDATE checkout_shares SET shared = 1 WHERE owner = ?", {shopper.id()});
    if (shared_.db.changes() == 0) return refused("没有要分享的订单");
    return ok(Json::object(), "分享成功");
}

// Both callers hold shared_.mutex, and the lines' products must not be null. The checks come first
// and the writes start with the insert into orders, so a refused order leaves no order row, stock
// change or used voucher behind.
DemoCheckout::Answer DemoCheckout::placeOrder(const DemoShopper& shopper, const Form& form,
                                              const std::vector<OrderLine>& lines, const Json& address,
                                              const std::string& comment, std::int64_t deliveryTypeId) {
    const std::string promotionCode = field(form, "promotion_code").value_or("");
    if (auto refusal = DemoInput::textRefusal(promotionCode, kVoucherCode)) return refused(*refusal);
    if (shared_.ownedRows("orders", shopper.id()) >= kMostOrders) {
        return refused("订单数量已达上限，最多" + std::to_string(kMostOrders) + "个");
    }
    if (orders_.unpaidCount(shopper) >= kMostUnpaidOrders) {
        return refused("您有" + std::to_string(kMostUnpaidOrders) + "个待付款订单，请先付款或取消后再下单");
    }
    if (auto refusal = DemoInput::textRefusal(comment, kRemark)) return refused(*refusal);
    // What each line sells at now, and whether the stock and the sales' units left cover them all.
    struct Priced {
        std::int64_t unitFen = 0;
        std::int64_t activityId = 0;
        std::string prescription;
    };
    // Runs parallel to `lines`: entry i holds the price, the activity (0 for none) and the
    // prescription name that are written with item i further down.
    std::vector<Priced> priced;
    // The units the order takes of each colour and size of a product.
    std::map<std::tuple<std::int64_t, std::int64_t, std::string>, std::int64_t> taken;
    std::map<std::int64_t, std::int64_t> saleUnits;
    // The units of each product on a running flash sale the shopper holds, this order's lines so far included.
    std::map<std::int64_t, std::int64_t> saleHeld;
    std::vector<std::pair<std::int64_t, std::int64_t>> checkout;
    std::int64_t goods = 0;
    std::int64_t delivery = 0;
    for (const auto& line : lines) {
        const auto state = prices_.stateOf(line.product->id);
        if (!state) return refused("商品不存在");
        if (line.lens && !line.product->takesLenses) return refused(line.product->name + " 不可配镜片");
        // Lines for the same colour and size add up here even if their lenses differ: lines of 3
        // and 2 units are tested as 3, then as 5, so together they cannot pass a limit that each
        // meets alone.
        std::int64_t& units = taken[{line.product->id, line.colourId, line.size}];
        units += line.count;
        const std::int64_t left = state->stockOf(line.colourId, line.size);
        // Unpaid, the units are out of stock for everyone else: one shopper's unpaid orders never hold the stock. The
        // refusal names the most the shopper may order now, whichever bound sets it.
        const std::int64_t most =
            std::min(left, mostToOrder(left, orders_.unpaidUnits(shopper, line.product->id, line.colourId, line.size)));
        if (units > most) {
            // The order of these tests picks the reason given: nothing left is sold out, a limit
            // equal to the stock is short stock, and anything lower comes from the shopper's
            // unpaid units. In that last case a limit of zero or less gets the wording without a
            // number.
            if (left <= 0) return refused(line.product->name + " 已售罄");
            if (most == left) return refused(line.product->name + " 库存不足，仅剩" + std::to_string(left) + "件");
            return refused(line.product->name + (most > 0 ? " 待付款最多还可订" + std::to_string(most) + "件"
                                                           : " 待付款件数已达上限，请先付款或取消后再下单"));
        }
        // The sale's units go to the lines in their order, as the cart gives them out.
        auto sale = saleUnits.try_emplace(line.product->id, state->saleLeft).first;
        const DemoPrices::LinePrice price = DemoPrices::linePrice(*line.product, *state, line.count, sale->second);
        // Made to the shopper's own prescription, which the order names as the cart line did.
        const auto prescription = line.optometryId > 0 ? shared_.prescriptionName(shopper, line.optometryId)
                                                       : std::optional<std::string>("");
        if (!prescription) return refused("验光单不存在");
        // While its flash sale runs, a product is sold to each shopper up to the sale's own bound (限购).
        if (state->activity && state->activity->id == DemoCatalogue::kFlashSaleActivityId && line.product->flashSale) {
            // The units already held are looked up once per product and then grow with each
            // accepted line. With a limit of 3 and 1 held, two lines of 1 unit pass (2, then 3)
            // and a third is refused. The test uses the product's running activity, not the price
            // the line got, so the line's whole count is measured.
            auto held = saleHeld.try_emplace(line.product->id, orders_.saleUnits(shopper, line.product->id)).first;
            const std::int64_t limit = line.product->flashSale->perShopper;
            // The units held may already exceed the limit, so the remainder stops at 0.
            const std::int64_t mayStill = std::max<std::int64_t>(0, limit - held->second);
            if (line.count > mayStill) {
                return refused(line.product->name + " " + DemoCatalogue::kFlashSaleName + "每人限购" +
                               std::to_string(limit) + "件" +
                               (mayStill > 0 ? "，还可订" + std::to_string(mayStill) + "件" : "，您已订满"));
            }
            held->second += line.count;
        }
        priced.push_back({price.unitFen, price.activity ? price.activity->id : 0, *prescription});
        // The lens is charged for each piece: a frame at 19900 fen with a lens at 10000 fen, taken
        // twice, adds (19900 + 10000) * 2 = 59800.
        goods += (price.unitFen + (line.lens ? fenAt(*line.lens, "price") : 0)) * line.count;
        // The order pays the highest delivery fee among its products, not their sum: fees of 0 and
        // 1000 fen give 1000.
        delivery = std::max(delivery, line.product->deliveryFeeFen);
        checkout.emplace_back(line.product->id, line.lens ? integerAt(*line.lens, "glass_lens_id") : 0);
    }
    // The shopper's voucher, for goods that reach its threshold; the share, when the checkout of these goods was
    // shared.
    std::int64_t voucherFen = 0;
    if (!promotionCode.empty()) {
        // The threshold is measured on the goods alone, without delivery. A code that cannot be
        // used refuses the order instead of placing it at the full price.
        const auto voucher = vouchers_.usableVoucher(shopper, promotionCode, goods);
        if (!voucher) return refused("代金券不可用");
        voucherFen = *voucher;
    }
    const std::int64_t owner = shopper.id();
    // Only a share of exactly these products and lenses counts; adding a product after sharing
    // gives another key and so an unshared order.
    const bool shared = !shared_.db.query("SELECT 1 FROM checkout_shares WHERE owner = ? AND goods = ? AND shared = 1",
                                          {owner, checkoutGoods(std::move(checkout))})
                             .empty();
    const std::int64_t created = shared_.now();
    const std::string orderNo = DemoStore::orderNumber(created, shared_.nextOrderSerial++);
    // An order the voucher pays in full has nothing left to pay: it goes straight to shipping.
    const bool free = DemoStore::amountToPay(goods, delivery, voucherFen, DemoStore::kShareSavingFen, shared) == 0;
    // The recipient, address and amounts are copied into the order row, so it does not depend on
    // the address entry staying as it is. The share saving is stored either way, and is_shared
    // tells whether it applies.
    shared_.db.execute(
        "INSERT INTO orders (order_no, status, goods_fen, delivery_fee_fen, create_time, address_id, user_name, "
        "user_phone, pcd, address_detail, comment, delivery_type_id, merchant_id, merchant_name, merchant_im_id, com, "
        "nu, is_shared, promotion_code, voucher_fen, share_fen, owner, city_name, district_name) VALUES (?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?, ?, ?, ?)",
        {orderNo, free ? DemoStore::kAwaitingShipment : DemoStore::kAwaitingPayment, goods, delivery, created,
         columnInteger(address, "address_id"), columnText(address, "real_name"), columnText(address, "mobile"),
         columnText(address, "province_name") + columnText(address, "city_name") + columnText(address, "district_name"),
         columnText(address, "address_detail"), comment, deliveryTypeId, kMerchantId,
         kMerchantName, kMerchantImId, shared ? 1 : 0, promotionCode, voucherFen, DemoStore::kShareSavingFen, owner,
         columnText(address, "city_name"), columnText(address, "district_name")});
    // Read before the items are inserted, as each later insert would replace the last id.
    const std::int64_t orderId = shared_.db.lastInsertId();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto* colour = line.product->colour(line.colourId);
        // Name, picture and prices are copied as they are at this moment, so later catalogue
        // changes do not alter the item. A colour without a picture of its own falls back to the
        // product's.
        shared_.db.execute(
            "INSERT INTO order_items (order_id, product_id, name, thumb_url, color_id, color_name, size, price_fen, "
            "count, lens_id, lens_name, lens_price_fen, lens_thumb_url, optometry_id, comment_status, activity_id, "
            "optometry_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
            {orderId, line.product->id, line.product->name,
             colour && !colour->picture.empty() ? colour->picture : line.product->picture, line.colourId,
             colour ? colour->name : std::string(), line.size, priced[i].unitFen, line.count,
             line.lens ? integerAt(*line.lens, "glass_lens_id") : 0,
             line.lens ? textOf(*line.lens, "name") : std::string(), line.lens ? fenAt(*line.lens, "price") : 0,
             line.lens ? textOf(*line.lens, "glass_lens_image") : std::string(), line.optometryId,
             priced[i].activityId, priced[i].prescription});
        // The first loop held the total for each colour and size to the stock it read, so these
        // line by line subtractions stay within it.
        shared_.db.execute("UPDATE stock SET units = units - ? WHERE product_id = ? AND color_id = ? AND size = ?",
                           {line.count, line.product->id, line.colourId, line.size});
        // Goes by the activity the line was priced with, so a line sold at another price takes
        // nothing from the sale's units, even while the sale runs.
        if (priced[i].activityId == DemoCatalogue::kFlashSaleActivityId) {
            shared_.db.execute("UPDATE flash_sales SET units_left = units_left - ? WHERE product_id = ?",
                               {line.count, line.product->id});
        }
    }
    if (!promotionCode.empty()) {
        // SQL reads the old row for both assignments, so status_before_use gets the status from
        // before this order, not the used one.
        shared_.db.execute("UPDATE vouchers SET status_before_use = status, status = ? WHERE code = ? AND owner = ?",
                           {DemoStore::kVoucherUsed, promotionCode, owner});
    }
    // The share went to this order; the next checkout starts unshared.
    shared_.db.execute("DELETE FROM checkout_shares WHERE owner = ?", {owner});
    return ok({{"status", orderStatus(orderId)}, {"order_id", orderId}, {"order_no", orderNo}}, "提交成功");
}

DemoCheckout::Answer DemoCheckout::createFromCart(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    // Comes before placeOrder reads the unpaid orders and the stock, so orders closed here no
    // longer weigh on those limits.
    orders_.closeOverdue();
    const auto address = addresses_.addressOf(shopper, idField(form, "address_id").value_or(-1));
    if (!address) return refused("收货地址不存在");
    const auto orderList = DemoInput::json(field(form, "order_list").value_or(""));
    // The list must hold exactly one order; an empty list or a second entry is refused, not partly
    // processed.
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
        const auto itemId =
            item.is_object() ? DemoInput::jsonNumber(item.value("cart_item_id", Json()), DemoInput::kId) : std::nullopt;
        // The owner is part of the query, so another shopper's cart line looks just like a missing
        // one. An unreadable id gives no rows, and the test below stops on that before it uses the
        // id.
        const auto rows = itemId ? shared_.db.query("SELECT * FROM cart_items WHERE cart_item_id = ? AND owner = ?",
                                                    {*itemId, shopper.id()})
                                 : std::vector<Json>{};
        // An id named twice is refused, as it would order the same cart line twice.
        if (rows.empty() || !seen.insert(*itemId).second) return refused("购物车中没有这件商品");
        const Json& row = rows.front();
        const auto* product = shared_.catalogue->product(columnInteger(row, "product_id"));
        if (!product) return refused("商品不存在");
        lines.push_back({product, columnInteger(row, "color_id"), columnText(row, "size"), columnInteger(row, "count"),
                         shared_.catalogue->lens(columnInteger(row, "lens_id")), columnInteger(row, "optometry_id")});
        cartLines.push_back(*itemId);
    }
    // In cart order, so that a sale's units go to the same lines as when the cart was read.
    std::vector<std::size_t> cartOrder(lines.size());
    // Sorts positions, not the lines themselves: cart ids 12, 5, 9 give the positions 1, 2, 0, and
    // the lines are then copied in that order.
    std::iota(cartOrder.begin(), cartOrder.end(), std::size_t{0});
    std::sort(cartOrder.begin(), cartOrder.end(),
              [&cartLines](std::size_t a, std::size_t b) { return cartLines[a] < cartLines[b]; });
    std::vector<OrderLine> inCartOrder;
    for (const std::size_t at : cartOrder) inCartOrder.push_back(lines[at]);
    lines = std::move(inCartOrder);
    const Json* comment = base::objectForKeyNotNull(entry, "comment");
    const Json* delivery = base::objectForKeyNotNull(entry, "delivery_type_id");
    // A missing or null delivery type counts as 0, but one that is present and not acceptable
    // refuses the order.
    const auto deliveryType = delivery ? DemoInput::jsonNumber(*delivery, kDeliveryType) : std::optional<std::int64_t>(0);
    if (!deliveryType) return refused(DemoInput::numberRefusal(kDeliveryType));
    Answer placed = placeOrder(shopper, form, lines, *address,
                               comment && comment->is_string() ? comment->get<std::string>() : "", *deliveryType);
    // Code 1 is success. The cart lines are removed only after it, so a refused order leaves the
    // cart as it was; their ids were matched to this shopper above, which is why the delete needs
    // no owner.
    if (placed.code != 1) return placed;
    for (const auto itemId : cartLines) shared_.db.execute("DELETE FROM cart_items WHERE cart_item_id = ?", {itemId});
    return placed;
}

// Orders one product straight from the form, without reading or changing the cart. What
// createFromCart takes from stored cart rows arrives here as raw fields, so colour, size, count
// and lens are checked before placeOrder sees them.
DemoCheckout::Answer DemoCheckout::createNow(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    const auto address = addresses_.addressOf(shopper, idField(form, "address_id").value_or(-1));
    if (!address) return refused("收货地址不存在");
    const auto productId = idField(form, "product_id");
    const auto* product = productId ? shared_.catalogue->product(*productId) : nullptr;
    if (!product) return refused("商品不存在");
    const auto count = pieceCountField(form);
    if (!count) return refused(countRefusal());
    const auto colourId = optionalIdField(form, "color_id");
    const std::string size = field(form, "size").value_or("");
    if (auto refusal = DemoInput::textRefusal(size, kSizeCode)) return refused(*refusal);
    // Colour and size are checked as a pair, so a size that exists only in another colour is
    // refused.
    if (!colourId || !product->size(*colourId, size)) return refused("请选择商品的颜色和尺寸");
    const auto lensId = optionalIdField(form, "glass_lens_id");
    const Json* lens = lensId && *lensId > 0 ? shared_.catalogue->lens(*lensId) : nullptr;
    // Separates three cases: an unreadable id and an unknown lens are refused, while 0 goes on
    // with a null lens, meaning none.
    if (!lensId || (*lensId > 0 && !lens)) return refused("镜片不存在");
    const auto optometryId = optionalIdField(form, "optometry_id");
    // Only the number's form is checked here; placeOrder looks up whether the shopper has that
    // prescription.
    if (!optometryId) return refused("验光单不存在");
    const auto deliveryType = DemoInput::formNumber(form, "delivery_type_id", kDeliveryType, 0);
    if (!deliveryType) return refused(DemoInput::numberRefusal(kDeliveryType));
    const std::vector<OrderLine> lines = {{product, *colourId, size, *count, lens, *optometryId}};
    return placeOrder(shopper, form, lines, *address, field(form, "comment").value_or(""), *deliveryType);
}
