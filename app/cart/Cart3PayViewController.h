#pragma once

#include <memory>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"

// The pay screen. Storyboard "Cart3.0", identifier "Cart3PayViewController". Its opener creates it from the
// storyboard, gives it the order and presents it as the root of a navigation controller of its own.
class Cart3PayViewController : public KVRPageTrackingViewController {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3PayViewController";

    std::string typeName() const override { return "Cart3PayViewController"; }

    std::string orderId;
    std::string orderNo;
    // The amount to pay, two decimals.
    std::string orderPrice;
    // The number of items ordered, decimal text.
    std::string count;
    // The screen that opened this one (the checkout, a list or the order detail).
    std::weak_ptr<ui::ViewController> currentViewController;
};
