#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/account/KVREasyNavBar.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "platform/ui/WebView.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// The in-app web page with its own top bar (back and title). Made with plain construction; openers give it a URL
// with `loadWebViewURL` and present it modally as the root of a navigation controller, or push it. It loads only
// http and https pages.
class KVRWebPageViewController : public KVRPageTrackingViewController, public ui::WebViewDelegate {
public:
    static constexpr const char* kDefaultTitle = "Kelvora";
    static constexpr double kTopBarHeight = KVREasyNavBar::kHeight;

    std::string typeName() const override { return "KVRWebPageViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Keeps the URL percent-encoded and loads it (at once when the view is loaded, else when it loads). Other
    // schemes than http and https are not loaded.
    void loadWebViewURL(const std::string& url);
    const std::optional<std::string>& webURL() const { return webURL_; }

    // Pops when pushed, else dismisses.
    void backBtnPress();

    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }

    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::WebNavigationType type) override;
    void didFinishLoad(ui::WebView& webView) override;

    static bool isWebURL(const std::string& url);

private:
    void initUI();
    void reloadWebView();

    std::optional<std::string> webURL_;
    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::Button> backBtn_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::WebView> webView_;
};
