/*
 * Works out the payable amount of an order from three optional texts, using KVRMoney for the sums.
 */
#include "app/cart/KVROrderAmount.h"

KVRMoney KVROrderAmount::moneyOf(const std::optional<std::string>& text) {
    if (!text) return KVRMoney();
    // Unreadable text takes the same path as absent text, so a bad delivery fee adds nothing and
    // does not stop the sum.
    return KVRMoney::fromText(*text).value_or(KVRMoney());
}

KVRMoney KVROrderAmount::amountToPay(const std::optional<std::string>& totalPrice,
                                     const std::optional<std::string>& deliveryFee,
                                     const std::optional<std::string>& couponPrice) {
    // The clamp comes last, so a voucher can also use up the delivery fee: 30 + 10 - 35 gives 5,
    // while 30 + 10 - 50 gives 0, not -10.
    return (moneyOf(totalPrice) + moneyOf(deliveryFee) - moneyOf(couponPrice)).clampedAtZero();
}

std::string KVROrderAmount::amountToPayText(const std::optional<std::string>& totalPrice,
                                            const std::optional<std::string>& deliveryFee,
                                            const std::optional<std::string>& couponPrice) {
    return amountToPay(totalPrice, deliveryFee, couponPrice).twoDecimalText();
}
