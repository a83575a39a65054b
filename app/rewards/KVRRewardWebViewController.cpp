/*
 * Puts a web view on the screen when the view loads, keeps it at the size of the view and decides
 * which addresses it may open. A page starts through loadPage; the web view then asks
 * shouldStartLoad and reports its progress to the callbacks that show and hide the loading view.
 */
#include "app/rewards/KVRRewardWebViewController.h"

#include "app/kit/KVRWebPageRules.h"
#include "platform/ui/NavigationController.h"

void KVRRewardWebViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setBackButton();
    webView = ui::WebView::create(view()->bounds());
    webView->setAccessibilityIdentifier("webView");
    webView->setBackgroundColor(ui::Color::white());
    view()->addSubview(webView);
    webView->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
    webView->setScalesPageToFit(true);
}

void KVRRewardWebViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRRewardWebViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    if (webView) webView->setFrame(view()->bounds());
}

// Before viewDidLoad has run there is no web view, so the result is false, as it is for an address
// without a web host.
bool KVRRewardWebViewController::loadPage(const std::string& url) {
    if (!webView || !KVRWebPageRules::webHost(url)) return false;
    return webView->loadRequest(url);
}

bool KVRRewardWebViewController::shouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType) {
    return KVRWebPageRules::isWebURL(url);
}

// Forwards without the frame flag, so pages inside a frame meet the same address rule as the main
// page.
bool KVRRewardWebViewController::shouldStartLoad(ui::WebView& web, const std::string& url, ui::WebNavigationType type,
                                                 bool) {
    return shouldStartLoad(web, url, type);
}

void KVRRewardWebViewController::didStartLoad(ui::WebView&) { showLoadingView(); }

void KVRRewardWebViewController::didFinishLoad(ui::WebView&) { hideLoadingView(); }

void KVRRewardWebViewController::didFailLoad(ui::WebView&, const ui::Error&) { hideLoadingView(); }
