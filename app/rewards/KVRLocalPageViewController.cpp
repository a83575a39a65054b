/*
 * Builds a top bar and a web view below it, then loads one bundled HTML resource into the web
 * view. The title and resource name are fixed at construction, and subclasses can adjust the web
 * view just before the load.
 */
#include "app/rewards/KVRLocalPageViewController.h"

#include <fstream>
#include <sstream>

#include "app/account/KVREasyNavBar.h"
#include "platform/base/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

KVRLocalPageViewController::KVRLocalPageViewController(std::string pageTitle, std::string resourceName)
    : pageTitle_(std::move(pageTitle)), resourceName_(std::move(resourceName)) {
    setHidesBottomBarWhenPushed(true);
}

void KVRLocalPageViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::white());
    navBar = std::make_shared<KVREasyNavBar>();
    navBar->tittleLable()->setText(pageTitle_);
    // The screen owns the bar and the bar its button, so a strong capture here would keep the
    // screen alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navBar->backBtn()->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (auto navigation = self ? self->navigationController() : nullptr) navigation->popViewController(true);
    });
    root->addSubview(navBar);

    const ui::Rect bounds = root->bounds();
    const double top = navBar->frame().maxY();
    // The web view takes what the bar leaves; the height is held at zero when the bar is taller
    // than the view.
    webView = ui::WebView::create({0, top, bounds.width(), std::max(0.0, bounds.height() - top)});
    webView->setAccessibilityIdentifier("webView");
    configureWebView(*webView);
    root->addSubview(webView);

    const auto path = base::Bundle::main().pathForResource(resourceName_, "html");
    // Both views are already in place here, so the back button works even without a page.
    if (!path) return;
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream html;
    html << file.rdbuf();
    if (file.bad()) return;
    webView->loadHTMLString(html.str(), "file://" + path->string());
}

void KVRLocalPageViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
}
