#pragma once

#include <string>

#include "tools/shop-server/DemoStoreShared.h"

class DemoOrders;

// The demo shop's payments: the payment call ("/api/api/payment/pay") hands out Alipay's order string or WeChat Pay's
// request for one of the shopper's orders waiting for its payment, at the order's own amount, and the payment
// services' notifications settle them. An order past its time to pay is closed, not paid.
class DemoPayments {
public:
    using Answer = DemoStoreShared::Answer;
    using Form = DemoStoreShared::Form;

    // The tables this unit keeps: the latest payment handed out for each order, by its kind, sign, (WeChat's) prepay id
    // and the amount it is for, in fen.
    static constexpr const char* kTables = R"(
CREATE TABLE payments (
  order_no TEXT NOT NULL, pay_type INTEGER NOT NULL, sign TEXT NOT NULL UNIQUE, prepay_id TEXT NOT NULL,
  amount INTEGER NOT NULL);
)";

    DemoPayments(DemoStoreShared& shared, DemoOrders& orders);

    // The order is named by its number ("order_no") and again by its id or its number ("order_id"). The payment
    // data names `notifyRoot` + "/notify/alipay" or "/notify/wechat" as the address where the payment service reports
    // a completed payment. Its sign, nonce and prepay id come from DemoSecret, and it replaces the order's last one.
    Answer pay(const DemoShopper& shopper, const Form& form, const std::string& notifyRoot);
    // A payment service's notification; true when it matches the payment the shop handed out last for an order (its
    // sign, and the order and amount that payment was for) while the order still costs that amount, which then marks
    // the order paid. Repeated notifications are harmless.
    bool settleAlipay(const Form& notification);
    bool settleWeChat(const Form& notification);

private:
    DemoStoreShared& shared_;
    DemoOrders& orders_;
};
