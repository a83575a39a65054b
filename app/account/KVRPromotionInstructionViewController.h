#pragma once

#include <memory>

#include "app/kit/TTBaseViewController.h"

namespace ui {
class WebView;
}

// How vouchers are used: the app's own page "instructions.html", shown in a web view with the file's path as the
// base address.
class KVRPromotionInstructionViewController : public TTBaseViewController {
public:
    static constexpr const char* kIdentifier = "KVRPromotionInstructionViewController";
    static constexpr const char* kTitle = "使用说明";

    std::string typeName() const override { return "KVRPromotionInstructionViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    std::shared_ptr<ui::WebView> webView;
};
