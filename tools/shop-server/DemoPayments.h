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

    // The tables this unit keeps: every payment handed out, by its order, kind, sign and (WeChat's) prepay id.
    static constexpr const char* kTables = R"(
CREATE TABLE payments (
  order_no TEXT NOT NULL, pay_type INTEGER NOT NULL, sign TEXT NOT NULL UNIQUE, prepay_id TEXT NOT NULL);
)";

    DemoPayments(DemoStoreShared& shared, DemoOrders& orders);

    // The order is named by its number ("order_no") and again by its id or its number ("order_id"). The payment
    // data names `notifyRoot` + "/notify/alipay" or "/notify/wechat" as the address where the payment service reports
    // a completed payment.
    Answer pay(const DemoShopper& shopper, const Form& form, const std::string& notifyRoot);
    // A payment service's notification; true when it matches a payment the shop handed out (its sign, order and
    // amount) for an order still waiting for it, which then marks the order paid. Repeated notifications are
    // harmless.
    bool settleAlipay(const Form& notification);
    bool settleWeChat(const Form& notification);

private:
    DemoStoreShared& shared_;
    DemoOrders& orders_;
};
