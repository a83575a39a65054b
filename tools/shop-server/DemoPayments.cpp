#include "tools/shop-server/DemoPayments.h"


#include <nlohmann/json.hpp>

#include "platform/base/UrlEscaping.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoSecret.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoStoreValues.h"

namespace {

using base::Json;
using namespace demostore;

// The pay types the shop takes: WeChat Pay (20) and Alipay (30).
constexpr DemoInput::Number kPayType = {"支付方式", DemoStore::kWeChatPay, DemoStore::kAlipay,
                                        DemoStore::kAlipay - DemoStore::kWeChatPay};
// A payment service's own number of a payment (Alipay's trade number, WeChat's transaction id), kept with the order.
constexpr DemoInput::Text kTransactionId = {"交易号", 64};

} // namespace

DemoPayments::DemoPayments(DemoStoreShared& shared, DemoOrders& orders) : shared_(shared), orders_(orders) {}

DemoPayments::Answer DemoPayments::pay(const DemoShopper& shopper, const Form& form, const std::string& notifyRoot) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    // The order by its number, and by its id as the pending list hands the pay screen its id, or by its number again
    // as the order's detail does, whose reply carries no other id: either names the same order of the shopper's.
    const std::string orderNo = field(form, "order_no").value_or("");
    const std::string orderId = field(form, "order_id").value_or("");
    const auto order = orders_.ownOrder(shopper, orderNo);
    if (!order || (orderId != orderNo && DemoInput::number(orderId, DemoInput::kId) != columnInteger(*order, "order_id"))) {
        return refused("订单不存在");
    }
    if (columnInteger(*order, "status") == DemoStore::kClosed) {
        return refused(columnInteger(*order, "closed_overdue") == 1 ? "订单已超时关闭，请重新下单" : "订单已取消");
    }
    if (columnInteger(*order, "status") != DemoStore::kAwaitingPayment) return refused("订单已支付");
    const std::int64_t total = DemoOrders::total(*order);
    if (amountField(form, "total_price") != total) return refused("支付金额与订单金额不符");
    const auto payType = DemoInput::formNumber(form, "pay_type", kPayType);
    if (!payType) return refused("不支持的支付方式");

    const std::string sign = demoSecretName();
    // A new payment for the order replaces its last one, whose notification is no longer honoured.
    shared_.db.execute("DELETE FROM payments WHERE order_no = ?", {orderNo});
    if (*payType == DemoStore::kAlipay) {
        shared_.db.execute("INSERT INTO payments VALUES (?, ?, ?, '', ?)", {orderNo, DemoStore::kAlipay, sign, total});
        // Alipay's mobile order string: name="value" pairs, the notification address among them.
        std::string orderString;
        auto add = [&orderString](const std::string& name, const std::string& value) {
            orderString += (orderString.empty() ? "" : "&") + name + "=\"" + value + "\"";
        };
        add("partner", "2088101568358171");
        add("seller_id", "pay@kelvora.example");
        add("out_trade_no", orderNo);
        add("subject", "Kelvora 订单 " + orderNo);
        add("body", "眼镜");
        add("total_fee", twoDecimals(total));
        add("notify_url", notifyRoot + "/notify/alipay");
        add("service", "mobile.securitypay.pay");
        add("payment_type", "1");
        add("_input_charset", "utf-8");
        add("it_b_pay", "30m");
        add("sign", sign);
        add("sign_type", "RSA");
        return ok(orderString);
    }
    const std::string prepayId = "wx" + demoSecretName();
    shared_.db.execute("INSERT INTO payments VALUES (?, ?, ?, ?, ?)",
                       {orderNo, DemoStore::kWeChatPay, sign, prepayId, total});
    const std::string notifyUrl =
        base::percentEscape(notifyRoot + "/notify/wechat", base::UrlAllowedCharacters::formValue());
    return ok({{"appid", DemoStore::kWeChatAppId},
               {"partnerid", "1230000109"},
               {"prepayid", prepayId},
               {"package", "Sign=WXPay&notify_url=" + notifyUrl},
               {"noncestr", demoSecretName()},
               {"timestamp", std::to_string(shared_.now() / 1000)},
               {"sign", sign}});
}

bool DemoPayments::settleAlipay(const Form& notification) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    if (field(notification, "trade_status") != "TRADE_SUCCESS") return false;
    const std::string orderNo = field(notification, "out_trade_no").value_or("");
    const auto payment = shared_.db.query("SELECT * FROM payments WHERE order_no = ? AND sign = ? AND pay_type = ?",
                                          {orderNo, field(notification, "sign").value_or(""), DemoStore::kAlipay});
    const auto order = orders_.orderByNumber(orderNo);
    const std::string tradeNo = field(notification, "trade_no").value_or("");
    const std::int64_t issued = payment.empty() ? -1 : columnInteger(payment.front(), "amount");
    if (payment.empty() || !order || amountField(notification, "total_fee") != issued ||
        issued != DemoOrders::total(*order) ||
        DemoInput::textRefusal(tradeNo, kTransactionId) || columnInteger(*order, "status") == DemoStore::kClosed) {
        return false;
    }
    if (columnInteger(*order, "status") == DemoStore::kAwaitingPayment) {
        shared_.db.execute(
            "UPDATE orders SET status = ?, pay_type = ?, pay_time = ?, transaction_id = ? WHERE order_no = ?",
            {DemoStore::kAwaitingShipment, DemoStore::kAlipay, shared_.now(), tradeNo, orderNo});
    }
    return true;
}

bool DemoPayments::settleWeChat(const Form& notification) {
    std::lock_guard lock(shared_.mutex);
    orders_.closeOverdue();
    if (field(notification, "result_code") != "SUCCESS") return false;
    const auto payment = shared_.db.query("SELECT * FROM payments WHERE prepay_id = ? AND sign = ? AND pay_type = ?",
                                          {field(notification, "prepay_id").value_or(""),
                                           field(notification, "sign").value_or(""), DemoStore::kWeChatPay});
    const std::string transactionId = field(notification, "transaction_id").value_or("");
    if (payment.empty() || DemoInput::textRefusal(transactionId, kTransactionId)) return false;
    const std::string orderNo = columnText(payment.front(), "order_no");
    const auto order = orders_.orderByNumber(orderNo);
    if (!order || columnInteger(payment.front(), "amount") != DemoOrders::total(*order) ||
        columnInteger(*order, "status") == DemoStore::kClosed) {
        return false;
    }
    if (columnInteger(*order, "status") == DemoStore::kAwaitingPayment) {
        shared_.db.execute(
            "UPDATE orders SET status = ?, pay_type = ?, pay_time = ?, transaction_id = ? WHERE order_no = ?",
            {DemoStore::kAwaitingShipment, DemoStore::kWeChatPay, shared_.now(), transactionId, orderNo});
    }
    return true;
}
