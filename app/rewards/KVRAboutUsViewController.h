#pragma once

#include "app/rewards/KVRLocalPageViewController.h"

// About the shop and the app: the bundled page "about_us.html", from the settings screen.
class KVRAboutUsViewController : public KVRLocalPageViewController {
public:
    static constexpr const char* kTitle = "关于我们";
    static constexpr const char* kResource = "about_us";

    KVRAboutUsViewController() : KVRLocalPageViewController(kTitle, kResource) {}
    std::string typeName() const override { return "KVRAboutUsViewController"; }
};
