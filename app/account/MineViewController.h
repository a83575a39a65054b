#pragma once

#include "app/kit/TTBaseViewController.h"

// The user centre, root of the fourth tab. Storyboard "Mine", identifier "MineViewController".
class MineViewController : public TTBaseViewController {
public:
    static constexpr const char* kStoryboardName = "Mine";
    static constexpr const char* kIdentifier = "MineViewController";
    static constexpr const char* kTitle = "我的";

    std::string typeName() const override { return "MineViewController"; }
    void viewDidLoad() override;
};
