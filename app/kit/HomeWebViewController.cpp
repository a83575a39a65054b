#include "app/kit/HomeWebViewController.h"

#include "platform/base/UrlEscaping.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kTitleBarTop = 20;
constexpr double kTitleBarHeight = 44;

} // namespace

std::string HomeWebViewController::URLEncodedStringWithURLString(const std::string& url) {
    static const auto allowed = base::UrlAllowedCharacters::unreserved().adding("!$&'()*+,-./:;=?@_~%#[]");
    return base::percentEscape(url, allowed);
}

void HomeWebViewController::loadView() {
    KVRPageTrackingViewController::loadView();
    buildScene();
}

void HomeWebViewController::buildScene() {
    auto root = view();
    double width = root->bounds().width();
    auto bar = ui::View::create({0, 0, width, kTitleBarTop + kTitleBarHeight});
    bar->setBackgroundColor(ui::Color::white());
    root->addSubview(bar);

    auto back = ui::Button::create(ui::ButtonType::Custom, {0, kTitleBarTop, kTitleBarHeight, kTitleBarHeight});
    back->setImage(ui::Image::named("navi_back"));
    back->setAccessibilityIdentifier("web_back");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    back->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<HomeWebViewController>(weak.lock())) self->backButtonClicked();
    });
    bar->addSubview(back);

    auto label = ui::Label::create({kTitleBarHeight, kTitleBarTop, width - 2 * kTitleBarHeight, kTitleBarHeight});
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystemFont(17));
    label->setAccessibilityIdentifier("web_title");
    bar->addSubview(label);
    titleLabel = label;

    double top = bar->frame().height();
    auto web = ui::WebView::create({0, top, width, root->bounds().height() - top});
    web->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(weak.lock()));
    root->addSubview(web);
    webView = web;
}

void HomeWebViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    if (auto label = titleLabel.lock()) label->setText(webTitle.value_or(kDefaultTitle));
    if (!webURLString) return;
    if (auto web = webView.lock()) web->loadRequest(URLEncodedStringWithURLString(*webURLString));
}

void HomeWebViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
}

void HomeWebViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void HomeWebViewController::backButtonClicked() { cancel(); }

void HomeWebViewController::cancel() {
    if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    } else {
        dismissViewController(true);
    }
}
