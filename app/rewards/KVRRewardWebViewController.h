#pragma once

#include <memory>
#include <string>

#include "app/kit/TTBaseViewController.h"
#include "platform/ui/WebView.h"

// What the reward programme's two web pages share: one web view over the whole screen (`webView`), of which the
// screen is the delegate; the base screen's loading view while a page loads; pages over http(s) only.
class KVRRewardWebViewController : public TTBaseViewController, public ui::WebViewDelegate {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::WebNavigationType type) override;
    bool shouldStartLoad(ui::WebView& webView, const std::string& url, ui::WebNavigationType type,
                         bool isMainFrame) override;
    void didStartLoad(ui::WebView& webView) override;
    void didFinishLoad(ui::WebView& webView) override;
    void didFailLoad(ui::WebView& webView, const ui::Error& error) override;

    std::shared_ptr<ui::WebView> webView;

protected:
    // Loads the page when it is an address the web view can open (http or https); false otherwise.
    bool loadPage(const std::string& url);
};
