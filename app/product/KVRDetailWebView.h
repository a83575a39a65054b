#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRDetailWebViewScrollDelegate.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/WebView.h"

// Panel 1 of the glasses product page: the product's HTML detail page. After each new address has loaded, the page
// is reloaded once with a viewport element that scales it to the panel's width. A drag of the page that ends
// pulled past its bottom or top tells `delegates`, so the container can move to the next or previous panel.
class KVRDetailWebView : public ui::WebView, public ui::WebViewDelegate, public ui::ScrollViewDelegate {
public:
    // Loaded when a product has no detail address.
    static constexpr const char* kShopHomeURL = "https://www.kelvora.example/";
    static constexpr const char* kHtmlScript = "document.documentElement.innerHTML";
    static constexpr const char* kScrollWidthScript = "document.body.scrollWidth";

    // W × (H − 113), white. Use `create`, which also wires the panel to its own load and drag events.
    KVRDetailWebView();
    static std::shared_ptr<KVRDetailWebView> create();
    std::string typeName() const override { return "KVRDetailWebView"; }

    // Loads the address (the shop's home page when absent or empty); the new page will be adjusted once.
    void setDetailWebViewURL(const std::optional<std::string>& url);
    // True once the viewport adjustment has been done (or found impossible) for the current address.
    bool isLoadingFinished() const { return isLoadingFinished_; }
    // The address last given to `setDetailWebViewURL` after the home-page fallback.
    const std::string& detailURL() const { return detailURL_; }

    // `html` with every "</head>" preceded by a viewport element at the scale frameWidth / pageWidth.
    static std::string htmlAdjustWithPageWidth(double pageWidth, const std::string& html, const ui::WebView& webView);

    void setDelegates(std::weak_ptr<KVRDetailWebViewScrollDelegate> delegate) { delegates_ = std::move(delegate); }
    std::shared_ptr<KVRDetailWebViewScrollDelegate> delegates() const { return delegates_.lock(); }

    // How far the page must be pulled down past its top to go back a panel.
    virtual double topPullThreshold() const;

    // --- Web view delegate: the viewport adjustment.
    void didFinishLoad(ui::WebView& webView) override;
    // --- Inner scroll view delegate: the edge pulls.
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

protected:
    // Makes the panel the delegate of its web view and inner scroll view; `create` runs it once shared.
    void wireSelf(const std::shared_ptr<KVRDetailWebView>& self);

private:
    bool isLoadingFinished_ = false;
    std::string detailURL_;
    std::weak_ptr<KVRDetailWebViewScrollDelegate> delegates_;
};
