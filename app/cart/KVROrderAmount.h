#pragma once

#include <optional>
#include <string>

#include "app/kit/KVRMoney.h"

// The one place that says what an order costs the shopper: the goods total plus delivery less the voucher, never
// below zero. Every screen that opens the pay screen for an order takes its amount from here.
struct KVROrderAmount {
    // Missing or unreadable amounts count as 0.
    static KVRMoney amountToPay(const std::optional<std::string>& totalPrice,
                                const std::optional<std::string>& deliveryFee = std::nullopt,
                                const std::optional<std::string>& couponPrice = std::nullopt);
    // The same as the pay screen's "%0.2f" text.
    static std::string amountToPayText(const std::optional<std::string>& totalPrice,
                                       const std::optional<std::string>& deliveryFee = std::nullopt,
                                       const std::optional<std::string>& couponPrice = std::nullopt);
    // An amount text read exactly; nothing or no amount gives 0.
    static KVRMoney moneyOf(const std::optional<std::string>& text);
};
