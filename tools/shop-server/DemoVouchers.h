#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoStoreShared.h"

class DemoOrders;

// The demo shop's vouchers ("promotion_code/…"): each shopper's own (the seed's the demo number's member's, and each
// member made in the run has the new member's vouchers), with their states ("listPromotion"), those an order can use
// ("listPromotion_merchant"), and a code redeemed by a member for one of the shop's vouchers ("exchange", answered with
// the list the screen shows: the usable ones when it picks for an order; each such code once). The coupon centre
// ("version_three/coupon/…"): the coupons the shop gives away now, and one taken by a member, which becomes their
// voucher (once for each member); a coupon with a threshold is usable only by an order of at least that much. A
// voucher is known by its code and its owner: several members may hold a voucher of one code (the new member's, a
// coupon's), each their own, and a voucher is of no use to anyone but its owner.
class DemoVouchers {
public:
    using Answer = DemoStoreShared::Answer;
    using Form = DemoStoreShared::Form;

    // The tables this unit keeps.
    static constexpr const char* kTables = R"(
CREATE TABLE vouchers (
  code TEXT NOT NULL, amount_fen INTEGER NOT NULL, status INTEGER NOT NULL, name TEXT NOT NULL,
  end_time TEXT NOT NULL, owner INTEGER NOT NULL, owned_since INTEGER NOT NULL DEFAULT 0,
  status_before_use INTEGER NOT NULL DEFAULT 0, min_order_fen INTEGER NOT NULL DEFAULT 0,
  new_member INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (code, owner));
CREATE TABLE coupons (
  coupon_id INTEGER PRIMARY KEY, title TEXT NOT NULL, amount_fen INTEGER NOT NULL, description TEXT NOT NULL,
  start_time INTEGER NOT NULL, end_time INTEGER NOT NULL, min_order_fen INTEGER NOT NULL);
)";

    // A voucher by name and amount.
    struct Voucher {
        std::string name;
        std::int64_t amountFen = 0;
    };

    // `orders` closes the orders whose time to pay is up, which gives their vouchers back.
    DemoVouchers(DemoStoreShared& shared, DemoOrders& orders);

    // Whose a voucher is that the shop's codes still redeem: nobody's.
    static constexpr std::int64_t kNobody = 0;

    // --- The routes' operations; each takes the store's lock.
    Answer list(const DemoShopper& shopper);
    Answer usable(const DemoShopper& shopper, const Form& form);
    Answer redeem(const DemoShopper& shopper, const Form& form);
    Answer coupons();
    Answer receiveCoupon(const DemoShopper& shopper, const Form& form);
    // The vouchers a new member gets (the seed's vouchers marked "new_member").
    std::vector<Voucher> newMemberVouchers();
    // Gives the member made in the run the new member's vouchers, unused, of the same codes and last days.
    void giveNewMemberVouchers(const DemoShopper& member);
    // The vouchers as a promise names them: "20 元新人专享券", several joined with "、".
    static std::string giftText(const std::vector<Voucher>& vouchers);

    // --- For the other units, with the store's lock held.
    // The voucher's amount while the shopper can use it on an order of `goodsFen`.
    std::optional<std::int64_t> usableVoucher(const DemoShopper& shopper, const std::string& code,
                                              std::int64_t goodsFen);

private:
    // The shopper's vouchers; with `usableFor`, those an order of that many fen can use.
    base::Json voucherList(const DemoShopper& shopper, std::optional<std::int64_t> usableFor);

    DemoStoreShared& shared_;
    DemoOrders& orders_;
};
