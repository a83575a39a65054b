#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoStoreShared.h"

class DemoAddressBook;
class DemoOrders;
class DemoPrices;
class DemoVouchers;

// Placing the demo shop's orders ("order/create" from the cart, "order/create_new" for buy-now) and share-to-save
// ("version_three/share_order_deliver", "version_three/order_share"). An order costs what its goods sell at when it
// is placed (DemoPrices), less its voucher, and takes its goods out of stock and its voucher out of use; it refuses
// goods out of stock and prescriptions not the shopper's, and names each line's prescription. A flash sale's units go
// to the lines in cart order, as the cart priced them. An order left with nothing to pay is waiting for shipment at
// once. A share belongs to the checkout whose goods the status call named last, and goes to the order placed from it;
// the link a shopper shares shows the checkout's goods (their names, lenses and pictures) and nothing of the shopper.
// The goods a status call names are products and lenses the shop has (a lens only on a product that takes one), one
// entry for each line of the checkout and no more entries than a cart holds lines (DemoCart::kMostLines), in a text
// of at most kGoodsText's characters, which is refused before it is read; each shopper keeps the links of their latest
// kMostShareLinks checkouts, an older one's page is no longer served. A shopper places at most kMostOrders orders in a
// run, and holds at most kMostUnpaidOrders waiting for their payment, which hold no more units of a product's colour
// and size than are left in stock for the other shoppers (`mostToOrder`).
class DemoCheckout {
public:
    using Answer = DemoStoreShared::Answer;
    using Form = DemoStoreShared::Form;

    // The tables this unit keeps: each shopper's checkout, by its goods, and whether it was shared; and the codes of
    // the share links handed out, each for the goods of one shopper's checkout (a link outlives its checkout).
    static constexpr const char* kTables = R"(
CREATE TABLE checkout_shares (owner INTEGER PRIMARY KEY, goods TEXT NOT NULL, shared INTEGER NOT NULL);
CREATE TABLE checkout_share_links (code TEXT PRIMARY KEY, owner INTEGER NOT NULL, goods TEXT NOT NULL,
  UNIQUE (owner, goods));
)";

    // The goods a share's status call names ("product_ids"): a few dozen characters for each line of a checkout.
    static constexpr DemoInput::Text kGoodsText = {"结算商品", 64 * static_cast<std::size_t>(DemoCart::kMostLines)};
    // The share links one shopper keeps, and the orders one shopper may place in a run.
    static constexpr std::int64_t kMostShareLinks = 20;
    static constexpr std::int64_t kMostOrders = 100;
    // The orders waiting for their payment one shopper may hold at once: their goods are out of stock for others
    // until they are paid, cancelled or closed.
    static constexpr std::int64_t kMostUnpaidOrders = 5;

    DemoCheckout(DemoStoreShared& shared, DemoPrices& prices, DemoAddressBook& addresses, DemoVouchers& vouchers,
                 DemoOrders& orders);

    // --- The routes' operations for the shopper; each takes the store's lock. Both ship to one of the shopper's
    // addresses ("address_id") and take one of the shopper's vouchers named by "promotion_code" (refused when the
    // shopper does not have it or it is used) and the share of their checkout.
    Answer createFromCart(const DemoShopper& shopper, const Form& form);
    Answer createNow(const DemoShopper& shopper, const Form& form);
    // Whether the checkout of the goods named ("product_ids") was shared, and the link to share it by:
    // `sharePage` (the page DemoOrders::kSharePagePath) with "?code=" a code of the checkout's own.
    Answer shareStatus(const DemoShopper& shopper, const Form& form, const std::string& sharePage);
    Answer reportShared(const DemoShopper& shopper);
    // The goods of the checkout shared under `code` (name, lens and picture of each product, as an order's share shows
    // its lines); nothing for a code the shop never handed out.
    std::optional<base::Json> sharedGoods(const std::string& code);

private:
    // One line of an order about to be placed.
    struct OrderLine {
        const DemoCatalogue::Product* product = nullptr;
        std::int64_t colourId = 0;
        std::string size;
        std::int64_t count = 0;
        const base::Json* lens = nullptr;
        std::int64_t optometryId = 0;
    };

    // Places the request's order for `lines` to the address at what they sell at now, with the request's voucher and
    // its checkout's share, taking the goods out of stock: the order's reply, or a refusal when they cannot be sold.
    Answer placeOrder(const DemoShopper& shopper, const Form& form, const std::vector<OrderLine>& lines,
                      const base::Json& address, const std::string& comment, std::int64_t deliveryTypeId);
    int orderStatus(std::int64_t orderId);
    // The most units of a product's colour and size a shopper may order, while `left` are in stock and their orders
    // awaiting payment hold `held`: as many as leave their unpaid orders holding no more than is left for the others,
    // or the one unit a shopper who holds none may always order (the last one included). Below 1 when none.
    static std::int64_t mostToOrder(std::int64_t left, std::int64_t held);

    DemoStoreShared& shared_;
    DemoPrices& prices_;
    DemoAddressBook& addresses_;
    DemoVouchers& vouchers_;
    DemoOrders& orders_;
};
