#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "tools/shop-server/SqliteDatabase.h"

// The demo shop's state for one run, in an in-memory SQLite database: the catalogue, the carts, the address book,
// the vouchers and the orders with their states and payments. It starts from the demo fixtures (the replies a fresh
// shop gives: the mall list, the cart, the address list, the order list, the voucher lists) and changes as the app
// calls it, so a cart shows what was added, an address list what was saved, an order list what was created, and an
// order its state after payment. Every user has a cart of their own: the request's "access_token" names the user
// as "user/detail" does (the member's token the member, any other the guest of "user/detail.json", whose cart the
// fixtures' cart is); a guest's cart joins the member's at sign-in. A product in an activity (a running flash sale,
// else the offer of its own page) sells at the activity's price in the cart and in an order. Amounts are kept in fen;
// an order costs what the checkout's price rule makes of its goods, its voucher and its share.
//
// Every operation takes the request's form fields and answers like the shop's API: code 1 with data, or a refusal
// (code 1001 and a message) for a request the shop would not accept. Bad input is refused, never trusted.
// Thread-safe: the server's threads call it concurrently.
class DemoStore {
public:
    using Form = std::map<std::string, std::string>;

    struct Answer {
        int code = 1;
        std::string message;
        base::Json data;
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
    // Voucher states that can still be used.
    static constexpr int kVoucherActive = 0;
    static constexpr int kVoucherActiveToo = 20;
    // What sharing an order saves: the demo's delivery is free, so nothing.
    static constexpr std::int64_t kShareSavingFen = 0;
    // The WeChat application the shop's payments are for (the app registers the same identifier).
    static constexpr const char* kWeChatAppId = "wx5fb2d83c19e0a6b4";

    DemoStore();
    ~DemoStore();
    DemoStore(const DemoStore&) = delete;
    DemoStore& operator=(const DemoStore&) = delete;

    // Creates the tables and loads the seed replies found under `fixtures` (a missing file seeds nothing);
    // `regionTree` (the app's region resource) names the regions of saved addresses. False, with `error` set,
    // when a seed file is not readable JSON or the database fails.
    bool open(const std::filesystem::path& fixtures, const std::filesystem::path& regionTree, std::string& error);

    // What an order costs: its goods and delivery less the voucher and the share saving, and when that leaves
    // nothing, the delivery fee still (nothing when the order was shared).
    static std::int64_t amountToPay(std::int64_t goods, std::int64_t delivery, std::int64_t voucher,
                                    std::int64_t shareSaving, bool shared);

    // --- Cart ("version_three/…"), the requesting user's; every answer's data is that whole cart.
    Answer cart(const Form& form);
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

    // --- Orders ("order/…").
    Answer orders();
    Answer orderDetail(const Form& form);
    Answer cancelOrder(const Form& form);
    Answer unpaidOrders();
    Answer ordersAwaitingReceipt();
    // The parcel of a shipped order: its carrier, waybill number and a timeline, newest first.
    Answer parcel(const Form& form);
    Answer orderCounts();
    // Both take the voucher named by "promotion_code" (refused when the shop does not have it or it is used up) and
    // the user's share; an order left with nothing to pay is waiting for shipment at once.
    Answer createOrderFromCart(const Form& form);
    Answer createOrderNow(const Form& form);
    // Share-to-save ("version_three/share_order_deliver", "version_three/order_share"), per user.
    Answer orderShareStatus(const Form& form, const std::string& shareUrl);
    Answer reportOrderShared(const Form& form);

    // --- Payment. The payment data names `notifyRoot` + "/notify/alipay" or "/notify/wechat" as the address
    // where the payment service reports a completed payment.
    Answer pay(const Form& form, const std::string& notifyRoot);
    // A payment service's notification; true when it matches a payment the shop handed out (its sign, order and
    // amount), which then marks the order paid. Repeated notifications are harmless.
    bool settleAlipay(const Form& notification);
    bool settleWeChat(const Form& notification);

    // The state of an order; -1 when there is no such order.
    int orderState(const std::string& orderNo);
    // Marks an order line as reviewed (the order list offers no review for it any more); false for no such line.
    bool markItemCommented(std::int64_t orderItemId);

private:
    struct OrderOffers {
        std::string promotionCode;
        std::int64_t voucherFen = 0;
        bool shared = false;
    };

    void seedCatalogue(const base::Json& mallList);
    void seedCart(const base::Json& cart, std::int64_t owner);
    void seedVouchers(const base::Json& list);
    void seedProductPages(const std::filesystem::path& fixtures);
    void seedAddresses(const base::Json& list);
    void seedOrders(const base::Json& list);
    // A colour a product page offers now (an entry of "inventoryList_new": its name, picture and sizes).
    void offerColour(const base::Json& colour);
    void rememberOptions(const base::Json& colourId, const base::Json& colourName, const base::Json& frameWidth,
                         const base::Json& lensId, const base::Json& lensName, const base::Json& lensPrice,
                         const base::Json& lensThumb);
    // The user (id) a token or a request's "access_token" names.
    std::int64_t userOfToken(const std::string& token) const;
    std::int64_t userOf(const Form& form) const;
    base::Json cartData(std::int64_t owner);
    bool ownsCartLine(std::int64_t owner, std::int64_t itemId);
    // The voucher's amount while it can be used.
    std::optional<std::int64_t> usableVoucher(const std::string& code);
    bool sharedByOwner(std::int64_t owner);
    // The voucher and share an order request brings; nothing when it names a voucher that cannot be used.
    std::optional<OrderOffers> offersOf(const Form& form);
    int orderStatus(std::int64_t orderId);
    base::Json addressJson(const base::Json& row) const;
    base::Json orderJson(const base::Json& row);
    std::vector<base::Json> orderItems(std::int64_t orderId);
    std::optional<base::Json> orderByNumber(const std::string& orderNo);
    std::optional<base::Json> addressById(std::int64_t addressId);
    // Names of a province, city and district of the region tree (empty where the ids do not match).
    std::optional<std::array<std::string, 3>> regionNames(std::int64_t province, std::int64_t city,
                                                          std::int64_t district) const;
    // Creates an order for `lines` (rows of cart-line columns) to the address; returns its id and number.
    std::pair<std::int64_t, std::string> createOrder(const std::vector<base::Json>& lines, const base::Json& address,
                                                     const std::string& comment, std::int64_t deliveryTypeId,
                                                     const OrderOffers& offers);
    static std::int64_t nowMilliseconds();
    // The demo timeline of a shipped order (entries {"info", "time"}, newest first); empty before shipping.
    static base::Json parcelEntries(const base::Json& row);
    static std::string latestParcelLine(const base::Json& entries);

    std::mutex mutex_;
    SqliteDatabase db_;
    base::Json regionTree_;
    std::int64_t nextOrderSerial_ = 1;
    std::int64_t guestUserId_ = 0;
    std::uint64_t nextToken_ = 1;
};
