#include "tools/shop-server/DemoVouchers.h"

#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoStoreValues.h"

namespace {

using base::Json;
using namespace demostore;

// The merchants a voucher screen names ("merchant_id": their ids joined by commas, or nothing when it lists every
// voucher): whether it names any; nothing when an entry is not an id.
std::optional<bool> namesMerchants(const Form& form) {
    const std::string ids = field(form, "merchant_id").value_or("");
    if (ids.empty()) return false;
    std::size_t start = 0;
    for (std::size_t end = ids.find(','); start <= ids.size(); end = ids.find(',', start)) {
        if (end == std::string::npos) end = ids.size();
        if (!DemoInput::number(std::string_view(ids).substr(start, end - start), DemoInput::kId)) return std::nullopt;
        start = end + 1;
    }
    return true;
}

} // namespace

DemoVouchers::DemoVouchers(DemoStoreShared& shared, DemoOrders& orders) : shared_(shared), orders_(orders) {}

Json DemoVouchers::voucherList(const DemoShopper& shopper, std::optional<std::int64_t> usableFor) {
    Json list = Json::array();
    const std::string sql = std::string("SELECT * FROM vouchers WHERE owner = ?") +
                            (usableFor ? " AND status IN (?, ?) AND min_order_fen <= ?" : "") +
                            " ORDER BY owned_since DESC, rowid";
    const std::vector<Json> values =
        usableFor ? std::vector<Json>{shopper.id(), DemoStore::kVoucherActive, DemoStore::kVoucherActiveToo, *usableFor}
                  : std::vector<Json>{shopper.id()};
    for (const auto& row : shared_.db.query(sql, values)) {
        list.push_back({{"promotion_code", columnText(row, "code")},
                        {"amount", demoPriceText(columnInteger(row, "amount_fen"))},
                        {"status", columnInteger(row, "status")},
                        {"promotion_name", columnText(row, "name")},
                        {"end_time", columnText(row, "end_time")}});
    }
    return list;
}

std::vector<DemoVouchers::Voucher> DemoVouchers::newMemberVouchers() {
    std::lock_guard lock(shared_.mutex);
    std::vector<Voucher> gift;
    for (const auto& row : shared_.db.query("SELECT name, amount_fen FROM vouchers WHERE new_member = 1 AND owner = ? "
                                            "ORDER BY rowid",
                                            {shared_.owners.member().id()})) {
        gift.push_back({columnText(row, "name"), columnInteger(row, "amount_fen")});
    }
    return gift;
}

void DemoVouchers::giveNewMemberVouchers(const DemoShopper& member) {
    std::lock_guard lock(shared_.mutex);
    // The seed's marked vouchers are the demo number's member's, and stand for every new member's.
    shared_.db.execute("INSERT OR IGNORE INTO vouchers (code, amount_fen, status, name, end_time, owner, owned_since, "
                       "min_order_fen) SELECT code, amount_fen, ?, name, end_time, ?, ?, min_order_fen FROM vouchers "
                       "WHERE new_member = 1 AND owner = ?",
                       {DemoStore::kVoucherActive, member.id(), shared_.now(), shared_.owners.member().id()});
}

std::string DemoVouchers::giftText(const std::vector<Voucher>& vouchers) {
    std::string gift;
    for (const auto& voucher : vouchers) {
        gift += (gift.empty() ? "" : "、") + demoPriceText(voucher.amountFen) + " 元" + voucher.name;
    }
    return gift;
}

DemoVouchers::Answer DemoVouchers::list(const DemoShopper& shopper) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    return ok(voucherList(shopper, std::nullopt));
}

DemoVouchers::Answer DemoVouchers::usable(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    if (!namesMerchants(form)) return refused("商家不存在");
    // For the order's price when the picker names it; else every voucher in use.
    const auto orderPrice = DemoInput::formNumber(form, "order_price", kAmount, std::numeric_limits<std::int64_t>::max());
    if (!orderPrice) return refused("订单金额不正确");
    return ok(voucherList(shopper, *orderPrice));
}

DemoVouchers::Answer DemoVouchers::redeem(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    const std::string typed = field(form, "promotion_code").value_or("");
    const auto first = typed.find_first_not_of(" \t\r\n");
    const std::string code =
        first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(" \t\r\n") - first + 1);
    if (code.empty()) return refused("请输入兑换码");
    if (auto refusal = DemoInput::textRefusal(code, kVoucherCode)) return refused(*refusal);
    const auto picking = namesMerchants(form);
    if (!picking) return refused("商家不存在");
    // A code the shop's list still holds, for a voucher the shopper does not hold already.
    if (shared_.db.query("SELECT 1 FROM vouchers WHERE code = ? AND owner = ?", {code, kNobody}).empty() ||
        !shared_.db.query("SELECT 1 FROM vouchers WHERE code = ? AND owner = ?", {code, shopper.id()}).empty()) {
        return refused("兑换码无效或已兑换");
    }
    shared_.db.execute("UPDATE vouchers SET owner = ?, owned_since = ? WHERE code = ? AND owner = ?",
                       {shopper.id(), shared_.now(), code, kNobody});
    // The screen that picks a voucher for an order names the merchant, and shows what it can use.
    return ok(voucherList(shopper, *picking ? std::optional(std::numeric_limits<std::int64_t>::max()) : std::nullopt),
              "兑换成功");
}

DemoVouchers::Answer DemoVouchers::coupons() {
    std::lock_guard lock(shared_.mutex);
    Json list = Json::array();
    for (const auto& row :
         shared_.db.query("SELECT * FROM coupons WHERE end_time > ? ORDER BY coupon_id", {shared_.now()})) {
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

DemoVouchers::Answer DemoVouchers::receiveCoupon(const DemoShopper& shopper, const Form& form) {
    std::lock_guard lock(shared_.mutex);
    const auto id = idField(form, "coupon_id");
    const auto rows = id ? shared_.db.query("SELECT * FROM coupons WHERE coupon_id = ? AND end_time > ?",
                                            {*id, shared_.now()})
                         : std::vector<Json>{};
    if (rows.empty()) return refused("优惠券不存在");
    const Json& coupon = rows.front();
    // The voucher a coupon gives is named after it, so each member takes it once.
    const std::string code = "KVC" + std::to_string(*id);
    if (!shared_.db.query("SELECT 1 FROM vouchers WHERE code = ? AND owner = ?", {code, shopper.id()}).empty()) {
        return refused("已经领取过了");
    }
    const std::string endDate = demoLocalTime(columnInteger(coupon, "end_time"), "%Y-%m-%d");
    shared_.db.execute("INSERT INTO vouchers (code, amount_fen, status, name, end_time, owner, owned_since, "
                       "min_order_fen) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {code, columnInteger(coupon, "amount_fen"), DemoStore::kVoucherActive,
                        columnText(coupon, "title"), endDate, shopper.id(), shared_.now(),
                        columnInteger(coupon, "min_order_fen")});
    return ok({{"coupon_id", *id}}, "领取成功");
}

std::optional<std::int64_t> DemoVouchers::usableVoucher(const DemoShopper& shopper, const std::string& code,
                                                        std::int64_t goodsFen) {
    const auto rows = shared_.db.query("SELECT amount_fen FROM vouchers WHERE code = ? AND owner = ? AND status IN "
                                       "(?, ?) AND min_order_fen <= ?",
                                       {code, shopper.id(), DemoStore::kVoucherActive, DemoStore::kVoucherActiveToo,
                                        goodsFen});
    if (rows.empty()) return std::nullopt;
    return columnInteger(rows.front(), "amount_fen");
}
