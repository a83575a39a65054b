#pragma once

#include <cstdint>
#include <optional>

#include "app/kit/TTBaseViewController.h"

// The list of all the user's orders. Storyboard "MyOrder", identifier "MyOrderController".
class MyOrderController : public TTBaseViewController {
public:
    static constexpr const char* kStoryboardName = "MyOrder";
    static constexpr const char* kIdentifier = "MyOrderController";
    static constexpr const char* kTitle = "我的订单";

    std::string typeName() const override { return "MyOrderController"; }
    void viewDidLoad() override;

    // The order the list locates among its rows once loaded; storing it does nothing else.
    void setOrderID(std::int64_t orderID) { orderID_ = orderID; }
    std::optional<std::int64_t> orderID() const { return orderID_; }

private:
    std::optional<std::int64_t> orderID_;
};
