#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoShipping.h"
#include "tools/shop-server/DemoStoreShared.h"

// The demo shop's orders once placed ("order/…"), each shopper's own: the lists, an order's detail, its parcel,
// the counts of the Mine tab, cancelling an unpaid order, the shop closing the orders whose 24 hours to pay are up,
// and the paid ones moving on to shipped and received by the shop's clock (DemoShipping). An order that will not be paid gives back what it took: its goods, its flash-sale units and its voucher. An
// order is its buyer's (the seed orders the member's): another shopper's is answered as one that does not exist.
class DemoOrders {
public:
    using Answer = DemoStoreShared::Answer;
    using Form = DemoStoreShared::Form;

    // The tables this unit keeps.
    static constexpr const char* kTables = R"(
CREATE TABLE orders (
  order_id INTEGER PRIMARY KEY AUTOINCREMENT, order_no TEXT NOT NULL UNIQUE, status INTEGER NOT NULL,
  goods_fen INTEGER NOT NULL, delivery_fee_fen INTEGER NOT NULL, create_time INTEGER NOT NULL,
  pay_time INTEGER, pay_type INTEGER, transaction_id TEXT, address_id INTEGER NOT NULL,
  user_name TEXT NOT NULL, user_phone TEXT NOT NULL, pcd TEXT NOT NULL, address_detail TEXT NOT NULL,
  comment TEXT NOT NULL, delivery_type_id INTEGER NOT NULL, merchant_id INTEGER NOT NULL,
  merchant_name TEXT NOT NULL, merchant_im_id TEXT NOT NULL, com TEXT NOT NULL, nu TEXT NOT NULL,
  is_shared INTEGER NOT NULL DEFAULT 0, promotion_code TEXT NOT NULL DEFAULT '',
  voucher_fen INTEGER NOT NULL DEFAULT 0, share_fen INTEGER NOT NULL DEFAULT 0,
  closed_overdue INTEGER NOT NULL DEFAULT 0, closed_time INTEGER, owner INTEGER NOT NULL DEFAULT 0,
  city_name TEXT NOT NULL DEFAULT '', district_name TEXT NOT NULL DEFAULT '');
CREATE INDEX orders_by_owner ON orders (owner, create_time);
CREATE TABLE order_items (
  order_item_id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL REFERENCES orders(order_id),
  product_id INTEGER NOT NULL, name TEXT NOT NULL, thumb_url TEXT NOT NULL, color_id INTEGER NOT NULL,
  color_name TEXT NOT NULL, size TEXT NOT NULL, price_fen INTEGER NOT NULL, count INTEGER NOT NULL,
  lens_id INTEGER NOT NULL, lens_name TEXT NOT NULL, lens_price_fen INTEGER NOT NULL, lens_thumb_url TEXT NOT NULL,
  optometry_id INTEGER NOT NULL, comment_status INTEGER NOT NULL, activity_id INTEGER NOT NULL DEFAULT 0,
  optometry_name TEXT NOT NULL DEFAULT '');
)";
    // Where an order shared with friends shows its goods: this path below the API's address, with "?code=" its code.
    static constexpr const char* kSharePagePath = "share/order";

    explicit DemoOrders(DemoStoreShared& shared);

    // --- The operations on the shopper's own orders; each takes the store's lock. Those of one order name it by
    // its number ("order_no").
    Answer list(const DemoShopper& shopper);
    Answer detail(const DemoShopper& shopper, const Form& form);
    Answer cancel(const DemoShopper& shopper, const Form& form);
    Answer unpaid(const DemoShopper& shopper);
    Answer awaitingReceipt(const DemoShopper& shopper);
    // The parcel of a shipped order: its carrier, waybill number and a timeline, newest first.
    Answer parcel(const DemoShopper& shopper, const Form& form);
    // The same of the shipped order whose carrier's code is `com` and waybill `nu`, whoever placed it, as a courier
    // shows it to anyone who has the waybill (the shop draws waybills at random, DemoShipping); nothing for a waybill
    // the shop never handed out.
    std::optional<base::Json> parcelOfWaybill(const std::string& com, const std::string& nu);
    Answer counts(const DemoShopper& shopper);
    // Whether the order numbered `orderNo` is the shopper's.
    bool ownsOrder(const DemoShopper& shopper, const std::string& orderNo);
    // Marks a line of the shopper's orders as reviewed (the order list offers no review for it any more); false for
    // no such line.
    bool markItemCommented(const DemoShopper& shopper, std::int64_t orderItemId);
    // The address, below the API's, of the page that shows one of the shopper's orders to the friends it is shared
    // with ("share_url"): a code of the order's own, never its number, so that only an order its shopper shares can
    // be seen. The code is the order's id signed with a key of the run's, so handing a link out keeps nothing.
    Answer shareLink(const DemoShopper& shopper, const Form& form);
    // The same address for the shopper's latest paid order (the one placed last of those paid); nothing when the
    // shopper has none. Writes nothing.
    std::optional<std::string> latestSharePage(const DemoShopper& shopper);
    // The goods of the order shared under `code` (name, colour, lens and picture of each line); nothing for a code the
    // shop never handed out.
    std::optional<base::Json> sharedGoods(const std::string& code);
    // The state of an order, whoever placed it; -1 when there is no such order.
    int orderState(const std::string& orderNo);

    // How paid orders move on by the shop's clock.
    DemoShipping& shipping() { return shipping_; }

    // --- For the other units, with the store's lock held.
    // Brings the orders up to the shop's clock: closes those whose time to pay is up, giving back their goods and
    // vouchers, and ships and delivers the paid ones whose moments have come (DemoShipping).
    void closeOverdue();
    // Gives back what an order that will not be paid took: its goods, its flash-sale units and its voucher.
    void release(const base::Json& order);
    std::optional<base::Json> orderByNumber(const std::string& orderNo);
    // How many of the shopper's orders await their payment.
    std::int64_t unpaidCount(const DemoShopper& shopper);
    // How many units of a product's colour and size the shopper's orders awaiting their payment hold.
    std::int64_t unpaidUnits(const DemoShopper& shopper, std::int64_t productId, std::int64_t colourId,
                             const std::string& size);
    // How many units of a product the shopper's orders that are not closed bought at its flash sale's price.
    std::int64_t saleUnits(const DemoShopper& shopper, std::int64_t productId);
    // The order numbered `orderNo` when it is the shopper's.
    std::optional<base::Json> ownOrder(const DemoShopper& shopper, const std::string& orderNo);
    // What the order costs its buyer, by the price rule the checkout shows.
    static std::int64_t total(const base::Json& order);

private:
    base::Json orderJson(const base::Json& row);
    // The address of the page that shows the order `orderId` to friends, and the code in it.
    std::string sharePageOf(std::int64_t orderId) const;
    std::string shareCodeOf(std::int64_t orderId) const;
    std::vector<base::Json> orderItems(std::int64_t orderId);
    // The one line an order's detail and the list of orders on their way show of where it is, and its moment
    // (milliseconds): the parcel's newest step once there is one; before, the order's state in the shop's words
    // (submitted and awaiting payment, paid and being packed, out of the warehouse, cancelled or closed unpaid) at the
    // moment it reached it.
    struct DeliveryLine {
        std::string text;
        std::int64_t at = 0;
    };
    DeliveryLine deliveryLine(const base::Json& row, std::int64_t now);
    // The parcel of the order `row` as "logistic/logistic_list" answers it.
    base::Json parcelOf(const base::Json& row);

    DemoStoreShared& shared_;
    DemoShipping shipping_;
    // What signs the codes of the run's share links.
    const std::string shareKey_;
};
