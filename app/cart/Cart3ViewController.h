#pragma once

#include "app/kit/TTBaseViewController.h"

// The cart screen, root of the third tab. Storyboard "Cart3.0", identifier "Cart3ViewController".
class Cart3ViewController : public TTBaseViewController {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3ViewController";
    static constexpr const char* kTitle = "购物车";

    std::string typeName() const override { return "Cart3ViewController"; }
    void viewDidLoad() override;
};
