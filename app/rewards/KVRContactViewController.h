#pragma once

#include "app/rewards/KVRLocalPageViewController.h"

// How to reach the shop: the bundled page "contactUs.html", from the settings screen.
class KVRContactViewController : public KVRLocalPageViewController {
public:
    static constexpr const char* kTitle = "联系我们";
    static constexpr const char* kResource = "contactUs";

    KVRContactViewController() : KVRLocalPageViewController(kTitle, kResource) {}
    std::string typeName() const override { return "KVRContactViewController"; }

protected:
    // The page keeps its own size: it is not scaled to fit.
    void configureWebView(ui::WebView& web) override;
};
