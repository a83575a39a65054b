/*
 * Answers for orders already placed, from the orders and order_items tables, and turns their rows
 * into the JSON shapes of the different screens. The public operations take the store's mutex and
 * then use helpers that take no lock, so a helper must be called with it held. Operations such as
 * detail() and cancel() first run closeOverdue(), which writes to the tables what the clock has
 * brought about since the last call, so they then read current states. Cancelling and running out
 * of time both end in release(), which returns stock, sale units and voucher. Share links stand
 * apart: their codes are computed and checked with a key, not stored.
 */
#include "tools/shop-server/DemoOrders.h"

#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "tools/shop-server/DemoCarrier.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSecret.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoStoreValues.h"

namespace {

using base::Json;
using namespace demostore;

// The goods of an order as the order screens list them (the thumbnail under "url").
Json listedProducts(const std::vector<Json>& items) {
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

// The key is set once and is const, so a code made by this object can be checked for as long as
// the object lives.
DemoOrders::DemoOrders(DemoStoreShared& shared) : shared_(shared), shipping_(shared), shareKey_(demoSecretName()) {}

// Sorted by the line's id, which grows as lines are added, so the goods appear in the same order
// on each screen.
std::vector<Json> DemoOrders::orderItems(std::int64_t orderId) {
    return shared_.db.query("SELECT * FROM order_items WHERE order_id = ? ORDER BY order_item_id", {orderId});
}

// The number is UNIQUE in the table, so there is one row at most. The owner is not looked at; use
// ownOrder() wherever a shopper is asking.
std::optional<Json> DemoOrders::orderByNumber(const std::string& orderNo) {
    auto rows = shared_.db.query("SELECT * FROM orders WHERE order_no = ?", {orderNo});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// The owner is part of the query, so another shopper's order and a number that does not exist both
// come back as nothing. The callers then refuse both in the same words and do not reveal which it
// was.
std::optional<Json> DemoOrders::ownOrder(const DemoShopper& shopper, const std::string& orderNo) {
    auto rows = shared_.db.query("SELECT * FROM orders WHERE order_no = ? AND owner = ?", {orderNo, shopper.id()});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

bool DemoOrders::ownsOrder(const DemoShopper& shopper, const std::string& orderNo) {
    std::lock_guard lock(shared_.mutex);
    return ownOrder(shopper, orderNo).has_value();
}

// The amount to pay is not a column; it is worked out from the stored parts on each call.
// orderJson(), unpaid() and awaitingReceipt() all come here, which keeps their prices in step.
std::int64_t DemoOrders::total(const Json& order) {
    return DemoStore::amountToPay(columnInteger(order, "goods_fen"), columnInteger(order, "delivery_fee_fen"),
                                  columnInteger(order, "voucher_fen"), columnInteger(order, "share_fen"),
                                  columnInteger(order, "is_shared") == 1);
}

Json DemoOrders::orderJson(const Json& row) {
    Json items = Json::array();
    std::int64_t pieces = 0;
    for (const auto& item : orderItems(columnInteger(row, "order_id"))) {
        // Counts pieces, not lines: a line of 2 and a line of 1 make a total_count of 3.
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
    // pay_time is NULL until a payment is recorded. It is sent as empty text then, because a 0
    // would read as a moment.
    const auto payTime = row.find("pay_time");
    // Keep the types as they are: order_id and status are numbers here, while unpaid() sends its
    // order_id as text. DemoMessages reads both from this answer with integer defaults, and
    // value() would throw if it found text there.
    return {{"order_id", columnInteger(row, "order_id")},
            {"order_no", columnText(row, "order_no")},
            {"total_price", moneyText(total(row))},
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

DemoOrders::Answer DemoOrders::list(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    closeOverdue();
    Json list = Json::array();
    // Orders created at the same moment are told apart by their id, the later one first, so the
    // list does not change its order between calls.
    for (const auto& row : shared_.db.query(
             "SELECT * FROM orders WHERE owner = ? ORDER BY create_time DESC, order_id DESC", {shopper.id()})) {
        list.push_back(orderJson(row));
    }
    return ok(std::move(list));
}

DemoOrders::Answer DemoOrders::detail(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    closeOverdue();
    const auto order = ownOrder(shopper, field(form, "order_no").value_or(""));
    if (!order) return refused("订单不存在");
    const Json& row = *order;
    const std::int64_t payType = columnInteger(row, "pay_type");
    // Takes the shop's clock once, so the text and the moment sent below as scanner_address and
    // scanner_time belong to the same step.
    const DeliveryLine delivery = deliveryLine(row, shared_.now());
    // total_price is the goods alone here, while orderJson() puts the whole amount to pay under
    // the same key. For goods of 20000 fen, a fee of 1000 and a voucher of 3000, the three amounts
    // go out separately.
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
               // The address the detail shows whole: the region and the street.
               {"pcd", columnText(row, "pcd") + columnText(row, "address_detail")},
               {"address_detail", columnText(row, "address_detail")},
               {"scanner_address", delivery.text},
               {"scanner_time", std::to_string(delivery.at)},
               {"products", listedProducts(orderItems(columnInteger(row, "order_id")))}});
}

DemoOrders::Answer DemoOrders::cancel(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    closeOverdue();
    const auto order = ownOrder(shopper, field(form, "order_no").value_or(""));
    if (!order) return refused("订单不存在");
    const std::int64_t status = columnInteger(*order, "status");
    // closeOverdue() has already run, so an order whose time is up arrives here closed and is
    // refused. That matters because its goods were given back at that point, and a second
    // release() would add them to the stock again.
    if (status == DemoStore::kClosed) return refused("订单已关闭");
    if (status != DemoStore::kAwaitingPayment) return refused("订单已支付，不能取消");
    // A cancelled order is closed, the only closed state the app knows; what it took goes back.
    shared_.db.execute("UPDATE orders SET status = ?, closed_time = ? WHERE order_id = ?",
                       {DemoStore::kClosed, shared_.now(), columnInteger(*order, "order_id")});
    // The row was read before the update, which does no harm: release() uses its id, owner and
    // promotion code, not its status. closed_overdue stays 0, and by that deliveryLine() tells a
    // cancelled order from one that ran out of time.
    release(*order);
    return ok(Json::object(), "取消订单成功");
}

DemoOrders::Answer DemoOrders::unpaid(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    closeOverdue();
    Json list = Json::array();
    for (const auto& row : shared_.db.query("SELECT * FROM orders WHERE owner = ? AND status = ? ORDER BY "
                                            "create_time DESC, order_id DESC",
                                            {shopper.id(), DemoStore::kAwaitingPayment})) {
        list.push_back({{"order_id", std::to_string(columnInteger(row, "order_id"))},
                        {"order_no", columnText(row, "order_no")},
                        {"merchant_name", columnText(row, "merchant_name")},
                        {"create_time", std::to_string(columnInteger(row, "create_time"))},
                        {"order_price", moneyText(total(row))},
                        {"order_state", std::to_string(columnInteger(row, "status"))},
                        {"is_shared", std::to_string(columnInteger(row, "is_shared"))},
                        {"products", listedProducts(orderItems(columnInteger(row, "order_id")))}});
    }
    // create_time and server_time follow the same shop clock, so the time left to pay can be
    // worked out without trusting the device's own: an order placed 3 hours ago by server_time has
    // 21 hours left.
    return ok({{"order_list", std::move(list)}, {"server_time", std::to_string(shared_.now())}});
}

DemoOrders::Answer DemoOrders::awaitingReceipt(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    closeOverdue();
    Json list = Json::array();
    // Covers both paid states before receipt, the same pair that counts() adds up as "receiving".
    // Change them together, or the number and the list will disagree.
    for (const auto& row : shared_.db.query("SELECT * FROM orders WHERE owner = ? AND status IN (?, ?) ORDER BY "
                                            "create_time DESC, order_id DESC",
                                            {shopper.id(), DemoStore::kAwaitingShipment,
                                             DemoStore::kAwaitingReceipt})) {
        list.push_back({{"order_no", columnText(row, "order_no")},
                        {"merchant_name", columnText(row, "merchant_name")},
                        {"order_price", moneyText(total(row))},
                        {"order_logistics", deliveryLine(row, shared_.now()).text},
                        {"scanner_address", ""},
                        {"create_time", std::to_string(columnInteger(row, "create_time"))},
                        {"order_state", std::to_string(columnInteger(row, "status"))},
                        {"is_shared", std::to_string(columnInteger(row, "is_shared"))},
                        {"products", listedProducts(orderItems(columnInteger(row, "order_id")))}});
    }
    return ok({{"order_list", std::move(list)}});
}

DemoOrders::DeliveryLine DemoOrders::deliveryLine(const Json& row, std::int64_t now) {
    std::int64_t scannedAt = 0;
    // parcelSteps() also writes the moment of the newest step to scannedAt. The steps come newest
    // first, so front() is the text that goes with that moment. A step takes precedence over the
    // order's state, which is looked at only when there are none.
    const Json parcel = shipping_.parcelSteps(row, now, &scannedAt);
    if (!parcel.empty()) return {parcel.front().value("info", std::string()), scannedAt};
    const std::int64_t created = columnInteger(row, "create_time");
    const auto paid = row.find("pay_time");
    // An order its voucher paid in full went to the warehouse when it was placed.
    const std::int64_t paidAt =
        paid != row.end() && paid->is_number_integer() ? paid->get<std::int64_t>() : created;
    switch (columnInteger(row, "status")) {
    case DemoStore::kAwaitingPayment: return {"订单已提交，等待付款", created};
    case DemoStore::kAwaitingShipment: return {"订单已支付，仓库正在备货", paidAt};
    case DemoStore::kClosed: {
        // closeOverdue() records no closed_time, so the moment is derived from the deadline and
        // not from when the closing was noticed. An order placed on Monday at noon and next looked
        // at on Wednesday says it closed on Tuesday at noon.
        if (columnInteger(row, "closed_overdue") == 1) {
            return {"订单超时未支付，已自动关闭", created + DemoStore::kTimeToPayMilliseconds};
        }
        // A closed order without a recorded closing moment falls back to the moment it was placed.
        const auto closed = row.find("closed_time");
        return {"订单已取消", closed != row.end() && closed->is_number_integer() ? closed->get<std::int64_t>() : created};
    }
    // On its way, before the courier's first scan.
    default: return {"商品已出库，等待快递揽收", paidAt};
    }
}

DemoOrders::Answer DemoOrders::parcel(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    // Runs before the row is read, so an order that ships at this moment is answered with its
    // carrier and waybill already filled in.
    closeOverdue();
    const auto order = ownOrder(shopper, field(form, "order_no").value_or(""));
    if (!order) return refused("订单不存在");
    return ok(parcelOf(*order));
}

std::optional<Json> DemoOrders::parcelOfWaybill(const std::string& com, const std::string& nu) {
    std::lock_guard lock(shared_.mutex);
    closeOverdue();
    // Both columns are NOT NULL, so an order without a waybill can only hold empty text. Without
    // this check an empty pair would match such an order and show it to anyone.
    if (com.empty() || nu.empty()) return std::nullopt;
    const auto rows = shared_.db.query("SELECT * FROM orders WHERE com = ? AND nu = ?", {com, nu});
    if (rows.empty()) return std::nullopt;
    return parcelOf(rows.front());
}

Json DemoOrders::parcelOf(const Json& row) {
    // A carrier code that byCode() does not know gives an empty company name instead of a failure;
    // the waybill and the steps are still answered.
    const auto* carrier = DemoCarrier::byCode(columnText(row, "com"));
    return {{"company", carrier ? carrier->name : std::string()},
            {"logistic_no", columnText(row, "nu")},
            {"infos", shipping_.parcelSteps(row, shared_.now())}};
}

DemoOrders::Answer DemoOrders::counts(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    closeOverdue();
    const std::int64_t owner = shopper.id();
    // Each statement must name its result n, the column read here. A query that returns no row
    // counts as 0.
    auto count = [this](const char* sql, std::vector<Json> values) {
        const auto rows = shared_.db.query(sql, values);
        return rows.empty() ? 0 : columnInteger(rows.front(), "n");
    };
    // "comment" counts orders, not lines: a received order with three lines, one of them not yet
    // reviewed, adds 1, and leaves the count once markItemCommented() has marked that last line.
    return ok({{"payment", unpaidCount(shopper)},
               {"receiving", count("SELECT COUNT(*) AS n FROM orders WHERE owner = ? AND status IN (?, ?)",
                                   {owner, DemoStore::kAwaitingShipment, DemoStore::kAwaitingReceipt})},
               {"comment", count("SELECT COUNT(*) AS n FROM orders WHERE owner = ? AND status = ? AND EXISTS (SELECT 1 "
                                 "FROM order_items WHERE order_items.order_id = orders.order_id AND comment_status = 0)",
                                 {owner, DemoStore::kReceived})},
               {"aftermarket", 0}});
}

// Does not close overdue orders itself. Run closeOverdue() first, as counts() does, or orders
// whose time is up are still counted.
std::int64_t DemoOrders::unpaidCount(const DemoShopper& shopper) {
    const auto rows = shared_.db.query("SELECT COUNT(*) AS n FROM orders WHERE owner = ? AND status = ?",
                                       {shopper.id(), DemoStore::kAwaitingPayment});
    return rows.empty() ? 0 : columnInteger(rows.front(), "n");
}

// Adds up units over the lines: unpaid orders holding 1 and 2 of the same colour and size give 3.
// SUM over no rows is NULL in SQL, and COALESCE turns that into 0.
std::int64_t DemoOrders::unpaidUnits(const DemoShopper& shopper, std::int64_t productId, std::int64_t colourId,
                                     const std::string& size) {
    const auto rows = shared_.db.query(
        "SELECT COALESCE(SUM(count), 0) AS n FROM order_items JOIN orders USING (order_id) WHERE orders.owner = ? AND "
        "orders.status = ? AND product_id = ? AND color_id = ? AND size = ?",
        {shopper.id(), DemoStore::kAwaitingPayment, productId, colourId, size});
    return rows.empty() ? 0 : columnInteger(rows.front(), "n");
}

// Unpaid orders count as well as paid and received ones, so closing an order is what takes its
// units out of the sum. With 1 unit unpaid, 2 received and 4 in a closed order, the result is 3.
// Lines bought outside the sale carry another activity id and are left out.
std::int64_t DemoOrders::saleUnits(const DemoShopper& shopper, std::int64_t productId) {
    const auto rows = shared_.db.query(
        "SELECT COALESCE(SUM(count), 0) AS n FROM order_items JOIN orders USING (order_id) WHERE orders.owner = ? AND "
        "orders.status != ? AND product_id = ? AND activity_id = ?",
        {shopper.id(), DemoStore::kClosed, productId, DemoCatalogue::kFlashSaleActivityId});
    return rows.empty() ? 0 : columnInteger(rows.front(), "n");
}

// Not repeatable: each call adds the units to the stock again. cancel() and closeOverdue()
// therefore set the order to closed first, under the same lock, so that neither picks it up a
// second time.
void DemoOrders::release(const Json& order) {
    for (const auto& item : orderItems(columnInteger(order, "order_id"))) {
        const std::int64_t productId = columnInteger(item, "product_id");
        const std::int64_t count = columnInteger(item, "count");
        shared_.db.execute("UPDATE stock SET units = units + ? WHERE product_id = ? AND color_id = ? AND size = ?",
                           {count, productId, columnInteger(item, "color_id"), columnText(item, "size")});
        const auto* product = shared_.catalogue->product(productId);
        // Sale units go back only for a line bought in the sale, and only while the catalogue
        // still has a sale for the product. The ordinary stock above is given back in either case.
        if (product && product->flashSale && columnInteger(item, "activity_id") == DemoCatalogue::kFlashSaleActivityId) {
            // MIN keeps the units left from exceeding what the sale started with: 9 left of 10 and
            // 3 returned give 10, not 12.
            shared_.db.execute("UPDATE flash_sales SET units_left = MIN(?, units_left + ?) WHERE product_id = ?",
                               {product->flashSale->units, count, productId});
        }
    }
    const std::string code = columnText(order, "promotion_code");
    // The voucher returns to the state it had before use, which need not be the same for each
    // voucher. The test for the used state leaves it alone if it has changed in the meantime.
    if (!code.empty()) {
        shared_.db.execute("UPDATE vouchers SET status = status_before_use WHERE code = ? AND owner = ? AND status = ?",
                           {code, columnInteger(order, "owner"), DemoStore::kVoucherUsed});
    }
}

void DemoOrders::closeOverdue() {
    // An order is overdue from the exact moment its time ends: with 24 hours to pay and the clock
    // at hour 100, those placed at hour 76 or earlier are closed. The new status keeps them out of
    // this query next time.
    const auto overdue = shared_.db.query("SELECT * FROM orders WHERE status = ? AND create_time <= ?",
                                          {DemoStore::kAwaitingPayment, shared_.now() - DemoStore::kTimeToPayMilliseconds});
    for (const auto& order : overdue) {
        shared_.db.execute("UPDATE orders SET status = ?, closed_overdue = 1 WHERE order_id = ?",
                           {DemoStore::kClosed, columnInteger(order, "order_id")});
        release(order);
    }
    // Runs even when nothing was overdue, as the paid orders move on by the same clock.
    shipping_.advance();
}

std::string DemoOrders::shareCodeOf(std::int64_t orderId) const {
    // "<order id>-<16 hexadecimal digits>": the order's id signed with the run's key, so the page finds its order
    // without the shop keeping anything, and no other code names one.
    const std::string id = std::to_string(orderId);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), shareKey_.data(), static_cast<int>(shareKey_.size()),
         reinterpret_cast<const unsigned char*>(id.data()), id.size(), digest, &length);
    // SHA-256 gives 32 bytes, of which the first 8 are kept as 16 digits, so the code of order 42
    // is "42-" and 16 digits, 19 characters in all. sharedGoods() rebuilds the code through this
    // method, so a change here makes links already handed out stop working.
    return id + "-" + demoHex(std::span<const unsigned char>(digest, std::min(length, 8U)));
}

std::string DemoOrders::sharePageOf(std::int64_t orderId) const {
    // The code consists of digits, a dash and hexadecimal digits, so it can stand in the query
    // without escaping.
    return "/" + std::string(kSharePagePath) + "?code=" + shareCodeOf(orderId);
}

DemoOrders::Answer DemoOrders::shareLink(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    // Any order of the shopper's can be shared whatever its state, so the orders are not brought
    // up to the clock first.
    const auto order = ownOrder(shopper, field(form, "order_no").value_or(""));
    if (!order) return refused("订单不存在");
    return ok({{"share_url", sharePageOf(columnInteger(*order, "order_id"))}});
}

std::optional<std::string> DemoOrders::latestSharePage(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    // Paid: waiting for shipment, on its way or received.
    const auto latest = shared_.db.query("SELECT order_id FROM orders WHERE owner = ? AND status IN (?, ?, ?) ORDER BY "
                                         "create_time DESC, order_id DESC LIMIT 1",
                                         {shopper.id(), DemoStore::kAwaitingShipment, DemoStore::kAwaitingReceipt,
                                          DemoStore::kReceived});
    // closeOverdue() is left out because it would write. The result does not suffer: all three
    // paid states are in the query, so an order due to move from one to the next is found either
    // way.
    if (latest.empty()) return std::nullopt;
    return sharePageOf(columnInteger(latest.front(), "order_id"));
}

std::optional<Json> DemoOrders::sharedGoods(const std::string& code) {
    const auto dash = code.find('-');
    // The part before the first dash is only a claim about which order is meant. It counts for
    // nothing until the whole code has been rebuilt from it and compared.
    const auto orderId = dash == std::string::npos ? std::nullopt
                                                   : DemoInput::number(std::string_view(code).substr(0, dash), DemoInput::kId);
    const std::string expected = orderId ? shareCodeOf(*orderId) : std::string();
    // The lengths are compared first because CRYPTO_memcmp reads code.size() bytes from both. Its
    // time does not depend on where the two differ, so it gives no hint of the right digits. An id
    // written another way, such as "042-", finds nothing, since the rebuilt code begins with
    // "42-".
    if (!orderId || expected.size() != code.size() || CRYPTO_memcmp(expected.data(), code.data(), code.size()) != 0) {
        return std::nullopt;
    }
    std::lock_guard lock(shared_.mutex);
    const auto items = orderItems(*orderId);
    // A correctly signed id whose order has no lines in the table is answered like an unknown
    // code.
    if (items.empty()) return std::nullopt;
    Json goods = Json::array();
    for (const auto& item : items) {
        // Friends see what was chosen, not what it cost or who bought it: prices, the order number
        // and the address are left out on purpose of the page's readers.
        goods.push_back({{"name", columnText(item, "name")},
                         {"color_name", columnText(item, "color_name")},
                         {"lens_name", columnText(item, "lens_name")},
                         {"picture", columnText(item, "thumb_url")}});
    }
    return goods;
}

int DemoOrders::orderState(const std::string& orderNo) {
    std::lock_guard lock(shared_.mutex);
    // Without this, an order whose time to pay has run out would still be reported as awaiting
    // payment.
    closeOverdue();
    const auto order = orderByNumber(orderNo);
    return order ? static_cast<int>(columnInteger(*order, "status")) : -1;
}

bool DemoOrders::markItemCommented(const DemoShopper& shopper, std::int64_t orderItemId) {
    std::lock_guard lock(shared_.mutex);
    // An UPDATE that matches no row still succeeds, so changes() is what tells whether the line
    // exists and is the shopper's. It must be read before another statement runs, which the lock
    // ensures. Marking a line twice gives true both times, as SQLite counts matched rows even when
    // the value stays the same.
    return shared_.db.execute("UPDATE order_items SET comment_status = 1 WHERE order_item_id = ? AND order_id IN "
                              "(SELECT order_id FROM orders WHERE owner = ?)",
                              {orderItemId, shopper.id()}) &&
           shared_.db.changes() > 0;
}
