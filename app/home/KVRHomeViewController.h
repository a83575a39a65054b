#pragma once

#include "app/kit/TTBaseViewController.h"

// The home feed, root of the first tab. Storyboard "Home_Dec", identifier "KVRHomeViewController".
class KVRHomeViewController : public TTBaseViewController {
public:
    static constexpr const char* kStoryboardName = "Home_Dec";
    static constexpr const char* kIdentifier = "KVRHomeViewController";
    static constexpr const char* kTitle = "首页";

    std::string typeName() const override { return "KVRHomeViewController"; }
    void viewDidLoad() override;
};
