#pragma once

#include "app/kit/TTBaseViewController.h"

// The mall grid, root of the second tab; made with a plain constructor (no storyboard).
class KVRMallViewController : public TTBaseViewController {
public:
    static constexpr const char* kTitle = "商城";

    std::string typeName() const override { return "KVRMallViewController"; }
    void viewDidLoad() override;
};
