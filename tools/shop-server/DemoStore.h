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

// The demo shop's state for one run, in an in-memory SQLite database: the catalogue, the cart, the address book
// and the orders with their states and payments. It starts from the demo fixtures (the replies a fresh shop gives:
// the mall list, the cart, the address list, the order list) and changes as the app calls it, so a cart shows
// what was added, an address list what was saved, an order list what was created, and an order its state after
// payment. Amounts are kept in fen.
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

    // --- Cart ("version_three/…"); every answer's data is the whole cart.
    Answer cart();
    Answer addToCart(const Form& form);
    Answer updateCartCount(const Form& form);
    Answer updateCartSelection(const Form& form);
    Answer deleteCartItems(const Form& form);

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
    Answer createOrderFromCart(const Form& form);
    Answer createOrderNow(const Form& form);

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
    void seedCatalogue(const base::Json& mallList);
    void seedCart(const base::Json& cart);
    void seedProductPages(const std::filesystem::path& fixtures);
    void seedAddresses(const base::Json& list);
    void seedOrders(const base::Json& list);
    void rememberOptions(const base::Json& colourId, const base::Json& colourName, const base::Json& frameWidth,
                         const base::Json& lensId, const base::Json& lensName, const base::Json& lensPrice,
                         const base::Json& lensThumb);
    base::Json cartData();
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
                                                     const std::string& comment, std::int64_t deliveryTypeId);
    static std::int64_t nowMilliseconds();
    // The demo timeline of a shipped order (entries {"info", "time"}, newest first); empty before shipping.
    static base::Json parcelEntries(const base::Json& row);
    static std::string latestParcelLine(const base::Json& entries);

    std::mutex mutex_;
    SqliteDatabase db_;
    base::Json regionTree_;
    std::int64_t nextOrderSerial_ = 1;
    std::uint64_t nextToken_ = 1;
};
