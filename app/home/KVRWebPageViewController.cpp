#include "app/home/KVRWebPageViewController.h"

#include "app/account/KVREasyNavBar.h"
#include "platform/base/UrlEscaping.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

bool KVRWebPageViewController::isWebURL(const std::string& url) {
    auto lower = url.substr(0, 8);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

void KVRWebPageViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    initUI();
    reloadWebView();
}

void KVRWebPageViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
}

void KVRWebPageViewController::initUI() {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    view()->setBackgroundColor(ui::Color::white());
    auto bar = std::make_shared<KVREasyNavBar>();
    topBar_ = bar;
    backBtn_ = bar->backBtn();
    tittleLable_ = bar->tittleLable();
    tittleLable_->setText(kDefaultTitle);
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    backBtn_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRWebPageViewController>(weakSelf.lock())) self->backBtnPress();
    });
    view()->addSubview(topBar_);

    webView_ = ui::WebView::create({0, kTopBarHeight, W, H - kTopBarHeight});
    webView_->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(weakSelf.lock()));
    view()->addSubview(webView_);
}

void KVRWebPageViewController::loadWebViewURL(const std::string& url) {
    static const auto allowed = base::UrlAllowedCharacters::unreserved().adding("!$&'()*+,-./:;=?@_~%#[]");
    webURL_ = base::percentEscape(url, allowed);
    reloadWebView();
}

void KVRWebPageViewController::reloadWebView() {
    if (!webView_ || !webURL_ || !isWebURL(*webURL_)) return;
    webView_->loadRequest(*webURL_);
}

void KVRWebPageViewController::backBtnPress() {
    auto navigation = navigationController();
    if (navigation && navigation->viewControllers().size() > 1) {
        navigation->popViewController(true);
    } else if (navigation && navigation->presentingViewController()) {
        navigation->dismissViewController(true);
    } else {
        dismissViewController(true);
    }
}

bool KVRWebPageViewController::shouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType) {
    return isWebURL(url);
}

void KVRWebPageViewController::didFinishLoad(ui::WebView& webView) {
    auto title = webView.evaluateJavaScript("document.title");
    if (!title.empty()) tittleLable_->setText(title);
}
