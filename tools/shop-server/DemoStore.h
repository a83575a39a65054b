#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoPrices.h"
#include "tools/shop-server/DemoShipping.h"
#include "tools/shop-server/DemoStoreShared.h"

class DemoAddressBook;
class DemoCart;
class DemoCheckout;
class DemoOrders;
class DemoPayments;
class DemoVouchers;

// The demo shop's state for one run, in an in-memory SQLite database: the stock of every product's choices and the
// units of its flash sale left (DemoPrices), the carts (DemoCart), the address books (DemoAddressBook), the
// vouchers and the coupon centre (DemoVouchers), the orders placed (DemoCheckout) with their states (DemoOrders) and
// payments (DemoPayments). It starts from the catalogue (DemoCatalogue) and the demo fixtures (DemoStoreSeeds) and
// changes as the app calls it, so a cart shows what was added, an address list what was saved, an order list what
// was created, an order its state after payment, and the stock what is left after it. Its units share one database,
// one lock and one owner check (DemoStoreShared, DemoOwnerCheck). Amounts are kept in fen.
//
// Every operation of a route takes the shopper the owner check found and the request's form fields, and answers like
// the shop's API: code 1 with data, or a refusal (code 1001 and a message) for a request the shop would not accept. Bad
// input is refused, never trusted: a count that is not a whole number from 1 to a line's 99, an id that is not digits
// or names nothing the shop has. Every record is a shopper's: the request's "access_token" names the shopper
// (DemoOwnerCheck: each member's token that member, each guest's that app's own guest), and the units answer that
// shopper from their own cart, addresses, vouchers and orders alone (the seeded ones, the fixtures' cart among them,
// the demo number's member's): another shopper's is answered as one that does not exist. Thread-safe: the server's
// threads call it concurrently.
class DemoStore {
public:
    using Form = DemoStoreShared::Form;
    using Clock = DemoStoreShared::Clock;
    using Answer = DemoStoreShared::Answer;
    using ProductState = DemoPrices::ProductState;
    using PrescriptionNames = DemoStoreShared::PrescriptionNames;

    static constexpr int kRefused = 1001;
    // Order states, as the app names them.
    static constexpr int kAwaitingPayment = 0;
    static constexpr int kAwaitingShipment = 10;
    static constexpr int kAwaitingReceipt = 20;
    static constexpr int kReceived = 30;
    static constexpr int kClosed = 40;
    // Pay types.
    static constexpr int kWeChatPay = 20;
    static constexpr int kAlipay = 30;
    // Voucher states: the two that can still be used, used, and no longer valid.
    static constexpr int kVoucherActive = 0;
    static constexpr int kVoucherActiveToo = 20;
    static constexpr int kVoucherUsed = 40;
    static constexpr int kVoucherInvalid = 80;
    // What sharing an order saves: the demo's delivery of glasses is free, so nothing.
    static constexpr std::int64_t kShareSavingFen = 0;
    // How long an order waits for its payment before the shop closes it (the app counts the same 24 hours down).
    static constexpr std::int64_t kTimeToPayMilliseconds = 24LL * 3600 * 1000;
    // The WeChat application the shop's payments are for (the app registers the same identifier).
    static constexpr const char* kWeChatAppId = "wx5fb2d83c19e0a6b4";

    DemoStore();
    ~DemoStore();
    DemoStore(const DemoStore&) = delete;
    DemoStore& operator=(const DemoStore&) = delete;

    // Creates the tables and loads the catalogue and the seed replies found under `fixtures` (DemoStoreSeeds; a
    // missing file seeds nothing); `regionTree` (the app's region resource) names the regions of saved addresses.
    // False, with `error` set, when the catalogue is broken (DemoCatalogue::load), a seed file is not readable JSON or
    // the database fails.
    bool open(const std::filesystem::path& fixtures, const std::filesystem::path& regionTree, std::string& error);
    // The shop's clock from now on, and its time.
    void setClock(Clock clock);
    // How long the warehouse takes to ship a paid order and the carrier to deliver it, from now on (DemoShipping).
    void setShippingDelays(DemoShipping::Delays delays);
    // Where the cart and the orders find the prescriptions their lines are made to (DemoPrescriptions); without it
    // no prescription is anyone's.
    void setPrescriptions(PrescriptionNames names);
    // What another shopper sees of a shopper: the name and the picture their reviews show.
    struct Face {
        std::string name;
        std::string picture;
    };
    using Faces = std::function<Face(std::int64_t user)>;
    // Whether the shop keeps the picture at `path` (from its root, "/uploads/…") among user `user`'s own uploads.
    using KeptPictures = std::function<bool(std::int64_t user, const std::string& path)>;
    // Where the reviews find their writers' faces (DemoMembers) and the pictures kept for them (DemoProfile); without
    // them a writer has no name and keeps no picture.
    void setShoppers(Faces faces, KeptPictures pictures);
    // The reviews of a product written in the run, {"comment_list": [...], "product_name": "..."} (DemoReviews);
    // without them none were.
    using WrittenReviews = std::function<base::Json(std::int64_t productId)>;
    void setWrittenReviews(WrittenReviews reviews);
    base::Json writtenReviews(std::int64_t productId);
    Face faceOf(std::int64_t user);
    bool keepsPicture(std::int64_t user, const std::string& path);
    std::int64_t now();
    // How long before the shop opened a seed reply was recorded (its "server_time", milliseconds; 0 without one): what
    // its moments are moved by, so that they are as old at every start as when it was recorded.
    std::int64_t seedAge(const base::Json& seedReply) const;
    // The number of the order placed at `createdAt` (milliseconds) as the shop's `serial`-th: "KV", the 13 digits of
    // the moment and the last 4 of the serial.
    static std::string orderNumber(std::int64_t createdAt, std::int64_t serial);
    // What an order costs: its goods and delivery less the voucher and the share saving, and when that leaves
    // nothing, the delivery fee still (nothing when the order was shared).
    static std::int64_t amountToPay(std::int64_t goods, std::int64_t delivery, std::int64_t voucher,
                                    std::int64_t shareSaving, bool shared);

    // The products of the run; empty before `open`.
    const DemoCatalogue& catalogue() const { return *shared_.catalogue; }
    // Nothing for a product the catalogue does not have.
    std::optional<ProductState> productState(std::int64_t productId);
    // The state of an order, whoever placed it; -1 when there is no such order.
    int orderState(const std::string& orderNo);
    // Who a request's token names, and the door of every route to a shopper's records.
    DemoOwnerCheck& ownerCheck() { return shared_.owners; }

    // The store's units, each behind the routes of its part of the shop.
    DemoCart& cart() { return *cart_; }
    DemoAddressBook& addressBook() { return *addressBook_; }
    DemoOrders& orders() { return *orders_; }
    DemoVouchers& vouchers() { return *vouchers_; }
    DemoCheckout& checkout() { return *checkout_; }
    DemoPayments& payments() { return *payments_; }

private:
    DemoStoreShared shared_;
    DemoPrices prices_;
    std::unique_ptr<DemoAddressBook> addressBook_;
    std::unique_ptr<DemoOrders> orders_;
    std::unique_ptr<DemoVouchers> vouchers_;
    std::unique_ptr<DemoCart> cart_;
    std::unique_ptr<DemoCheckout> checkout_;
    std::unique_ptr<DemoPayments> payments_;
    Faces faces_;
    KeptPictures keptPictures_;
    WrittenReviews writtenReviews_;
};
