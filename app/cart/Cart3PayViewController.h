#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/kit/TTBaseViewController.h"

// The pay screen of one order, presented modally as the root of its own navigation stack. This is the least the
// order screens need of it: the values they hand over and a titled screen.
class Cart3PayViewController : public TTBaseViewController {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3PayViewController";
    static constexpr const char* kTitle = "支付订单";
    std::string typeName() const override { return "Cart3PayViewController"; }
    void viewDidLoad() override;

    void setOrderId(std::optional<std::string> value) { orderId = std::move(value); }
    void setOrderNo(std::optional<std::string> value) { orderNo = std::move(value); }
    void setOrderPrice(std::optional<std::string> value) { orderPrice = std::move(value); }
    void setCount(std::optional<std::string> value) { count = std::move(value); }
    void setCurrentViewController(std::weak_ptr<ui::ViewController> value) { currentViewController = std::move(value); }

    std::optional<std::string> orderId;
    std::optional<std::string> orderNo;
    std::optional<std::string> orderPrice; // "%0.2f"
    std::optional<std::string> count;
    std::weak_ptr<ui::ViewController> currentViewController;

    // Registers this screen under its storyboard name unless a screen is registered there already.
    static void registerIfMissing();
};
