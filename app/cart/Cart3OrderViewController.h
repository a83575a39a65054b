#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/api/Cart3OrderReceiver.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/ui/Label.h"

// The order confirmation (checkout). Storyboard "Cart3.0", identifier "Cart3OrderViewController". Opened by buy
// now on a product page and by the cart with the lines to order, their total, the delivery fee and where it was
// opened from; for now it shows those lines and amounts.
class Cart3OrderViewController : public TTBaseViewController, public Cart3OrderReceiver {
public:
    static constexpr const char* kTitle = "确认订单";

    std::string typeName() const override { return "Cart3OrderViewController"; }
    void viewDidLoad() override;
    // Shows the navigation bar, which the product pages hide.
    void viewWillAppear(bool animated) override;

    void setOrderArray(std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray) override;
    void setTotalPrice(const std::string& totalPrice) override;
    void setDeliveryFee(const std::string& deliveryFee) override;
    void setFrom(std::uint64_t from) override { from_ = from; }

    const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& orderArray() const { return orderArray_; }
    const std::string& totalPrice() const { return totalPrice_; }
    const std::string& deliveryFee() const { return deliveryFee_; }
    std::uint64_t from() const { return from_; }

    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }

private:
    void fillLabels();

    std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray_;
    std::string totalPrice_;
    std::string deliveryFee_;
    std::uint64_t from_ = 0;
    std::vector<std::shared_ptr<ui::Label>> lineLabels_;
    std::shared_ptr<ui::Label> deliveryLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
};
