/*
 * Shows the app's bundled voucher instructions in a web view that fills the screen. viewDidLoad
 * builds the web view and loads the page's whole text into it once, and each later layout pass
 * fits it to the view again.
 */
#include "app/account/KVRPromotionInstructionViewController.h"

#include <fstream>
#include <sstream>

#include "platform/base/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

void KVRPromotionInstructionViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    setBackButton();
    view()->setBackgroundColor(ui::Color::white());
    webView = ui::WebView::create(view()->bounds());
    webView->setAccessibilityIdentifier("webView");
    view()->addSubview(webView);
    const auto path = base::Bundle::main().pathForResource("instructions", "html");
    // Without the bundled page the web view stays on screen, empty.
    if (!path) return;
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    webView->loadHTMLString(text.str(), "file://" + path->string());
}

void KVRPromotionInstructionViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // webView is null until viewDidLoad has made it.
    if (webView) webView->setFrame(view()->bounds());
}
