#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoStoreShared.h"

// The demo shop's orders once placed ("order/…"), the requesting user's: the lists, an order's detail, its parcel,
// the counts of the Mine tab, cancelling an unpaid order, and the shop closing the orders whose 24 hours to pay are
// up. An order that will not be paid gives back what it took: its goods, its flash-sale units and its voucher. An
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
)";

    explicit DemoOrders(DemoStoreShared& shared);

    // --- The routes' operations; each takes the store's lock.
    Answer list(const Form& form);
    Answer detail(const Form& form);
    Answer cancel(const Form& form);
    Answer unpaid(const Form& form);
    Answer awaitingReceipt(const Form& form);
    // The parcel of a shipped order: its carrier, waybill number and a timeline, newest first.
    Answer parcel(const Form& form);
    Answer counts(const Form& form);
    // Whether the order the request's "order_no" names is the requesting user's.
    bool ownsOrder(const Form& form);
    // The state of an order, whoever placed it; -1 when there is no such order.
    int orderState(const std::string& orderNo);
    // Marks an order line as reviewed (the order list offers no review for it any more); false for no such line.
    bool markItemCommented(std::int64_t orderItemId);

    // --- For the other units, with the store's lock held.
    // Closes the orders whose time to pay is up, giving back their goods and vouchers.
    void closeOverdue();
    // Gives back what an order that will not be paid took: its goods, its flash-sale units and its voucher.
    void release(const base::Json& order);
    std::optional<base::Json> orderByNumber(const std::string& orderNo);
    // The order the request's "order_no" names when it is the requesting user's.
    std::optional<base::Json> ownOrder(const Form& form);
    // What the order costs its buyer, by the price rule the checkout shows.
    static std::int64_t total(const base::Json& order);

private:
    base::Json orderJson(const base::Json& row);
    std::vector<base::Json> orderItems(std::int64_t orderId);
    // The demo timeline of a shipped order up to `now` (entries {"info", "time"}, newest first); empty before
    // shipping.
    static base::Json parcelEntries(const base::Json& row, std::int64_t now);
    static std::string latestParcelLine(const base::Json& entries);

    DemoStoreShared& shared_;
};
