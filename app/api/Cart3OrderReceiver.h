#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/api/records/KVRCart3ItemInfo.h"

// What the checkout ("Cart3.0" / "Cart3OrderViewController") takes from the screen that opens it. Screens below
// the cart make the checkout through the storyboard registry and hand it the order through this interface, so
// they need no link to the cart.
class Cart3OrderReceiver {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3OrderViewController";
    // `from` of a checkout opened by buy now on a product page.
    static constexpr std::uint64_t kFromBuyNow = 1;

    virtual ~Cart3OrderReceiver() = default;
    virtual void setOrderArray(std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray) = 0;
    virtual void setTotalPrice(const std::string& totalPrice) = 0;
    virtual void setDeliveryFee(const std::string& deliveryFee) = 0;
    virtual void setFrom(std::uint64_t from) = 0;
};
