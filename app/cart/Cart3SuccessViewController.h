#pragma once

#include <string>

#include "app/kit/KVRPageTrackingViewController.h"

// The payment success screen. Storyboard "Cart3.0", identifier "Cart3SuccessViewController".
class Cart3SuccessViewController : public KVRPageTrackingViewController {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3SuccessViewController";

    std::string typeName() const override { return "Cart3SuccessViewController"; }
};
