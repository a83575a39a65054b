#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/SqliteDatabase.h"

// The demo shop's state for one run, in an in-memory SQLite database: the stock of every product's choices and the
// units of its flash sale left, the carts, the address book, the member's vouchers, the checkouts shared and the
// orders with their states and payments. It starts from the catalogue (DemoCatalogue) and the demo fixtures (the
// replies a fresh shop gives: the cart, the address list, the order list, the voucher lists) and changes as the app
// calls it, so a cart shows what was added, an address list what was saved, an order list what was created, an order
// its state after payment, and the stock what is left after it.
//
// One price rule holds everywhere (`productState`): a product sells at its flash sale's price while the sale has
// started and has units left, else at the offer of its page, else at its regular price. The sale's price covers at
// most its units left: a line of more units than the sale has left for it (after the lines before it) sells at the
// price without the sale, in the cart as in the order, since a line shows one price (`linePrice`). A cart line costs
// what its product sells at when the cart is read; an order costs what its goods sold at when it was placed, less its
// voucher. Every user has a cart of their own: the request's "access_token" names the user as "user/detail" does
// (the member's token the member, any other the guest of "user/detail.json", whose cart the fixtures' cart is); a
// guest's cart joins the member's at sign-in. The vouchers are the member's. An order takes its goods out of stock
// and its voucher out of use; cancelling it, or the shop closing it when its 24 hours to pay are up, gives both back.
// Amounts are kept in fen.
//
// Every operation takes the request's form fields and answers like the shop's API: code 1 with data, or a refusal
// (code 1001 and a message) for a request the shop would not accept. Bad input is refused, never trusted: a count
// that is not a whole number from 1 to a line's 99, an id that is not digits or names nothing the shop has. An order
// is its buyer's (the seed orders the member's): another shopper's is answered as one that does not exist, and the
// order lists show each shopper their own.
// Thread-safe: the server's threads call it concurrently.
class DemoStore {
public:
    using Form = std::map<std::string, std::string>;
    // Milliseconds since 1970; the system clock unless a test sets its own.
    using Clock = std::function<std::int64_t()>;

    struct Answer {
        int code = 1;
        std::string message;
        base::Json data;
    };

    // What the run has made of a product: the stock of each choice (colour id, size) and in all, its flash sale
    // (units left, when it starts) and the activity it sells at now; none means its regular price.
    struct ProductState {
        std::map<std::pair<std::int64_t, std::string>, std::int64_t> stock;
        std::int64_t totalStock = 0;
        std::int64_t saleLeft = 0;
        std::int64_t saleStartsAt = 0;
        bool saleStarted = false;
        std::optional<DemoCatalogue::Activity> activity;
        std::int64_t priceFen = 0;
        std::int64_t stockOf(std::int64_t colourId, const std::string& size) const;
    };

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

    // Creates the tables and loads the catalogue and the seed replies found under `fixtures` (a missing file seeds
    // nothing); `regionTree` (the app's region resource) names the regions of saved addresses. The moments of the
    // seed orders, vouchers and coupons keep their distance from their list's "server_time", the moment the list was
    // recorded, so they are as old at every start (`seedAge`). A seed order is numbered from the moment it was placed
    // as every order is, and made of the catalogue's choices at what their pages charge without a flash sale, with
    // the lens list's lenses; its lines that the seed reviews ("order/uncommented_list.json") name are reviewed.
    // False, with `error` set, when the catalogue is broken (DemoCatalogue::load), a seed file is not readable JSON or
    // the database fails.
    bool open(const std::filesystem::path& fixtures, const std::filesystem::path& regionTree, std::string& error);
    // The shop's clock from now on, and its time.
    void setClock(Clock clock);
    // The name of a user's prescription by its id; nothing for an id that is not one of that user's.
    using PrescriptionNames = std::function<std::optional<std::string>(std::int64_t user, std::int64_t optometryId)>;
    // Where the cart and the orders find the prescriptions their lines are made to (DemoPrescriptions); without it
    // no prescription is anyone's.
    void setPrescriptions(PrescriptionNames names);
    std::int64_t now();
    // How long before the shop opened a seed reply was recorded (its "server_time", milliseconds; 0 without one): what
    // its moments are moved by, so that they are as old at every start as when it was recorded.
    std::int64_t seedAge(const base::Json& seedReply) const;
    // The number of the order placed at `createdAt` (milliseconds) as the shop's `serial`-th: "KV", the 13 digits of
    // the moment and the last 4 of the serial.
    static std::string orderNumber(std::int64_t createdAt, std::int64_t serial);

    // The products of the run; empty before `open`.
    const DemoCatalogue& catalogue() const { return *catalogue_; }
    // Nothing for a product the catalogue does not have.
    std::optional<ProductState> productState(std::int64_t productId);

    // What an order costs: its goods and delivery less the voucher and the share saving, and when that leaves
    // nothing, the delivery fee still (nothing when the order was shared).
    static std::int64_t amountToPay(std::int64_t goods, std::int64_t delivery, std::int64_t voucher,
                                    std::int64_t shareSaving, bool shared);

    // --- Cart ("version_three/…"), the requesting user's; every answer's data is that whole cart. A line made to a
    // prescription ("optometry_id") carries its name ("eye_examine_name").
    Answer cart(const Form& form);
    // A choice of the product's own, never more than its stock, a lens only for a product that takes lenses, a
    // prescription only of the shopper's own.
    Answer addToCart(const Form& form);
    Answer updateCartCount(const Form& form);
    Answer updateCartSelection(const Form& form);
    Answer deleteCartItems(const Form& form);
    // At sign-in: the lines of the cart of the user of token `from` join the cart of the user of token `to` (a
    // line of the same choice there is added to the arriving one).
    void moveCart(const std::string& from, const std::string& to);

    // --- Address book ("address/…").
    Answer addresses();
    Answer saveAddress(const Form& form);
    Answer deleteAddress(const Form& form);

    // --- Vouchers ("promotion_code/…"): the member's, with their states ("listPromotion"), those an order can
    // use ("listPromotion_merchant"), and a code redeemed for one of the shop's vouchers ("exchange", answered with
    // the list the screen shows: the usable ones when it picks for an order).
    Answer vouchers(const Form& form);
    Answer usableVouchers(const Form& form);
    Answer redeemVoucher(const Form& form);
    // --- The coupon centre ("version_three/coupon/…"): the coupons the shop gives away now, and one taken by the
    // member, which becomes their voucher (once); a coupon with a threshold is usable only by an order of at least
    // that much. A seed coupon's title and description quote its own amount ("{{price}}") and threshold
    // ("{{min_order}}").
    Answer coupons();
    Answer receiveCoupon(const Form& form);
    // The vouchers a new member gets (the seed's vouchers marked "new_member"), by name and amount.
    struct Voucher {
        std::string name;
        std::int64_t amountFen = 0;
    };
    std::vector<Voucher> newMemberVouchers();
    // The vouchers as a promise names them: "20 元新人专享券", several joined with "、".
    static std::string giftText(const std::vector<Voucher>& vouchers);

    // --- Orders ("order/…"), the requesting user's.
    Answer orders(const Form& form);
    Answer orderDetail(const Form& form);
    Answer cancelOrder(const Form& form);
    Answer unpaidOrders(const Form& form);
    Answer ordersAwaitingReceipt(const Form& form);
    // The parcel of a shipped order: its carrier, waybill number and a timeline, newest first.
    Answer parcel(const Form& form);
    Answer orderCounts(const Form& form);
    // Whether the order the request's "order_no" names is the requesting user's.
    bool ownsOrder(const Form& form);
    // Both take the voucher named by "promotion_code" (refused when the member does not have it or it is used) and
    // the share of their checkout; they refuse goods out of stock and prescriptions not the shopper's, and name each
    // line's prescription. A flash sale's units go to the lines in cart order, as the cart priced them. An order left
    // with nothing to pay is waiting for shipment at once.
    Answer createOrderFromCart(const Form& form);
    Answer createOrderNow(const Form& form);
    // Share-to-save ("version_three/share_order_deliver", "version_three/order_share"): a share belongs to the
    // checkout whose goods the status call named last, and goes to the order placed from it.
    Answer orderShareStatus(const Form& form, const std::string& shareUrl);
    Answer reportOrderShared(const Form& form);

    // --- Payment. The payment data names `notifyRoot` + "/notify/alipay" or "/notify/wechat" as the address
    // where the payment service reports a completed payment. An order past its time to pay is closed, not paid.
    Answer pay(const Form& form, const std::string& notifyRoot);
    // A payment service's notification; true when it matches a payment the shop handed out (its sign, order and
    // amount) for an order still waiting for it, which then marks the order paid. Repeated notifications are
    // harmless.
    bool settleAlipay(const Form& notification);
    bool settleWeChat(const Form& notification);

    // The state of an order, whoever placed it; -1 when there is no such order.
    int orderState(const std::string& orderNo);
    // The user (id) a request's "access_token" names: the member's token the member, any other the guest.
    std::int64_t userOf(const Form& form) const;
    // Marks an order line as reviewed (the order list offers no review for it any more); false for no such line.
    bool markItemCommented(std::int64_t orderItemId);

private:
    // What one line sells at: its activity (none at the regular price) and its unit price.
    struct LinePrice {
        std::optional<DemoCatalogue::Activity> activity;
        std::int64_t unitFen = 0;
    };
    // One line of an order about to be placed.
    struct OrderLine {
        const DemoCatalogue::Product* product = nullptr;
        std::int64_t colourId = 0;
        std::string size;
        std::int64_t count = 0;
        const base::Json* lens = nullptr;
        std::int64_t optometryId = 0;
    };

    // The shop's time, with the lock held.
    std::int64_t clockNow() const;
    std::optional<std::string> prescriptionName(std::int64_t user, std::int64_t optometryId) const;
    void seedStock();
    void seedCart(const base::Json& cart, std::int64_t owner);
    // The member's vouchers and those the shop's codes redeem, each list with its age (`seedAge`).
    void seedVouchers(const base::Json& owned, std::int64_t ownedAge, const base::Json& redeemable,
                      std::int64_t redeemableAge);
    // Marks reviewed the member's order lines the seed reviews ("order/uncommented_list.json") name.
    void seedReviewed(const base::Json& reviews);
    void seedCoupons(const base::Json& list, std::int64_t shift);
    void seedAddresses(const base::Json& list);
    void seedOrders(const base::Json& list, std::int64_t shift);
    // Closes the orders whose time to pay is up, giving back their goods and vouchers.
    void closeOverdueOrders();
    // Gives back what an order that will not be paid took: its goods, its flash-sale units and its voucher.
    void releaseOrder(const base::Json& order);
    std::optional<ProductState> stateOf(std::int64_t productId);
    // What a line of `count` units of `product` sells at, `saleUnits` being the units its flash sale has left for
    // it: the running sale's price when they cover the whole line (which then takes them), else the price without the
    // sale (its page's offer or its regular price).
    static LinePrice linePrice(const DemoCatalogue::Product& product, const ProductState& state, std::int64_t count,
                               std::int64_t& saleUnits);
    // The user (id) a token names.
    std::int64_t userOfToken(const std::string& token) const;
    bool isMember(const Form& form) const;
    base::Json cartData(std::int64_t owner);
    bool ownsCartLine(std::int64_t owner, std::int64_t itemId);
    // Refused (with its message) when `count` units of the choice cannot go into a cart; nothing when they can.
    std::optional<std::string> cartRefusal(const DemoCatalogue::Product& product, std::int64_t colourId,
                                           const std::string& size, std::int64_t count, std::int64_t lensId);
    // The member's vouchers; with `usableFor`, those an order of that many fen can use.
    base::Json voucherList(std::optional<std::int64_t> usableFor);
    // The voucher's amount while the member can use it on an order of `goodsFen`.
    std::optional<std::int64_t> usableVoucher(const std::string& code, std::int64_t goodsFen);
    int orderStatus(std::int64_t orderId);
    base::Json addressJson(const base::Json& row) const;
    base::Json orderJson(const base::Json& row);
    std::vector<base::Json> orderItems(std::int64_t orderId);
    std::optional<base::Json> orderByNumber(const std::string& orderNo);
    // The order the request's "order_no" names when it is the requesting user's.
    std::optional<base::Json> ownOrder(const Form& form);
    std::optional<base::Json> addressById(std::int64_t addressId);
    // Names of a province, city and district of the region tree (empty where the ids do not match).
    std::optional<std::array<std::string, 3>> regionNames(std::int64_t province, std::int64_t city,
                                                          std::int64_t district) const;
    // Places the request's order for `lines` to the address at what they sell at now, with the request's voucher and
    // its checkout's share, taking the goods out of stock: the order's reply, or a refusal when they cannot be sold.
    Answer placeOrder(const Form& form, const std::vector<OrderLine>& lines, const base::Json& address,
                      const std::string& comment, std::int64_t deliveryTypeId);
    // The demo timeline of a shipped order up to `now` (entries {"info", "time"}, newest first); empty before
    // shipping. `newestAt`, when given, is set to the moment (milliseconds) of its newest step.
    static base::Json parcelEntries(const base::Json& row, std::int64_t now, std::int64_t* newestAt = nullptr);
    static std::string latestParcelLine(const base::Json& entries);

    std::mutex mutex_;
    SqliteDatabase db_;
    std::unique_ptr<DemoCatalogue> catalogue_;
    base::Json regionTree_;
    Clock clock_;
    PrescriptionNames prescriptions_;
    std::int64_t nextOrderSerial_ = 1;
    // When the shop opened (`open`), the moment the seeds' ages count to.
    std::int64_t openedAt_ = 0;
    std::int64_t guestUserId_ = 0;
    std::uint64_t nextToken_ = 1;
};
