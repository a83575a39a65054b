/*
 * Shows web pages under a custom top bar and turns some of their requests into native actions.
 * Each request passes `shouldStartLoad`, which first lets `isInteriorInterface` take out the
 * command URLs, then refuses what is not a web URL, and records the rest as the current address
 * and the newest step of the history. A permitted command goes on to `runCommand`, which pushes a
 * screen, opens a share sheet or starts the login. Picture loading, sharing and login finish in
 * callbacks that hold the page weakly, and two flags stop a repeated request while one is pending.
 */
#include "app/home/KVRWebPageViewController.h"

#include <iostream>

#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "app/home/KVRHomeScenes.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/product/KVRMerchandiseDetailViewController.h"
#include "app/product/KVRMerchandiseListViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/base/LogLine.h"
#include "platform/base/UrlEscaping.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/URLCache.h"

std::string KVRWebPageViewController::URLEncodedStringWithURLString(const std::string& url) {
    // "%" and "#" stay as they are, so a URL that is already escaped is not escaped twice and
    // keeps its fragment: "a b%20c" becomes "a%20b%20c", not "a%20b%2520c".
    static const auto allowed = base::UrlAllowedCharacters::unreserved().adding("!$&'()*+,-./:;=?@_~%#[]");
    auto escaped = base::percentEscape(url, allowed);
    // The search portal's bare host name is the one address given without a scheme: it is reached over http.
    if (escaped == kSearchPortalHost) escaped = std::string("http://") + kSearchPortalHost;
    return escaped;
}

void KVRWebPageViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    // The web view must exist before the load: an address given earlier by `loadWebViewURL` has
    // only been stored until now.
    initUI();
    loadCurrentURL();
}

void KVRWebPageViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    ui::URLCache::shared().removeAllCachedResponses();
    hiddenBar_.hide(*this);
}

void KVRWebPageViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    // Pairs with the `hide` in `viewWillAppear`; keep both calls together.
    hiddenBar_.leave(*this);
}

void KVRWebPageViewController::initUI() {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    view()->setBackgroundColor(ui::Color::white());
    topBar_ = KVRWebPageTopView::create();
    backBtn_ = topBar_->backBtn();
    tittleLable_ = topBar_->tittleLable();
    topBar_->shareBtn()->setHidden(true);
    tittleLable_->setText(tittleString_.empty() ? kDefaultTitle : tittleString_);
    // The button belongs to this page's own view tree, so its action must not own the page in
    // turn.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    backBtn_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRWebPageViewController>(weakSelf.lock())) self->backBtnPress();
    });
    view()->addSubview(topBar_);

    webView_ = ui::WebView::create({0, kTopBarHeight, W, H - kTopBarHeight});
    webView_->setAccessibilityIdentifier("webView");
    webView_->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(weakSelf.lock()));
    view()->addSubview(webView_);
}

void KVRWebPageViewController::loadWebViewURL(const std::string& url) {
    chineseUrlString_ = URLEncodedStringWithURLString(url);
    // `webURL_` keeps the address the opener asked for, while `chineseUrlString_` moves on with
    // each page that loads and each step back.
    webURL_ = chineseUrlString_;
    loadCurrentURL();
}

void KVRWebPageViewController::loadLocalViewName(const std::string& title) {
    // Kept as well as shown, because openers may call this before the view is loaded; `initUI`
    // then reads it. A page's own title does not overwrite the stored one.
    tittleString_ = title;
    if (tittleLable_) tittleLable_->setText(title.empty() ? kDefaultTitle : title);
}

void KVRWebPageViewController::loadCurrentURL() {
    if (!webView_ || chineseUrlString_.empty()) return;
    webView_->loadRequest(chineseUrlString_);
}

void KVRWebPageViewController::backBtnPress() {
    if (urlArry_.size() < 2) {
        auto navigation = navigationController();
        if (navigation && navigation->presentingViewController()) {
            navigation->dismissViewController(true);
        } else {
            dismissViewController(true);
        }
        return;
    }
    // Both the last page and the target leave the history, because loading the target passes
    // `shouldStartLoad`, which adds it again. From [A, B, C] the target is B, the list shrinks to
    // [A], and the load makes it [A, B]. The size check above keeps `size() - 2` from wrapping
    // below zero.
    chineseUrlString_ = urlArry_[urlArry_.size() - 2];
    urlArry_.resize(urlArry_.size() - 2);
    loadCurrentURL();
}

void KVRWebPageViewController::shareBtnPress() {
    if (topBar_) topBar_->loadShareMasterWithCurrentVC(shared_from_this(), chineseUrlString_);
}

bool KVRWebPageViewController::shouldStartLoad(ui::WebView& webView, const std::string& url,
                                               ui::WebNavigationType type) {
    // This overload is told nothing about frames, so the request counts as one of the main frame.
    return shouldStartLoad(webView, url, type, true);
}

bool KVRWebPageViewController::shouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType,
                                               bool isMainFrame) {
    // Commands are looked for before the web URL check, since a command may come in a URL that is
    // not http(s). Leaving here also keeps command URLs out of the history and the current
    // address.
    if (!isInteriorInterface(url, isMainFrame)) return false;
    if (!isWebURL(url)) return false;
    // Every page that loads, an inner frame's included, is a step of the history.
    chineseUrlString_ = url;
    urlArry_.push_back(url);
    return true;
}

bool KVRWebPageViewController::isInteriorInterface(const std::string& url, bool isMainFrame) {
    auto command = KVRWebCommandBridge::commandInURL(url);
    if (!command) return true;
    // The origin is judged by the document the web view reports, not by `chineseUrlString_`, which
    // may hold the address of an inner frame.
    const std::string document = webView_ ? webView_->currentURL() : std::string();
    if (command->runnable &&
        KVRWebCommandBridge::mayObey(url, document, isMainFrame, KVRBuildSettings::webCommandHosts(),
                                     KVRBuildSettings::webCommandPlainHttpHosts())) {
        runCommand(*command);
    }
    // Also reached when the command lacks a key or its origin is refused: the URL is dropped
    // without an action and without being loaded.
    return false;
}

void KVRWebPageViewController::pushScreen(const std::shared_ptr<ui::ViewController>& controller) {
    auto navigation = navigationController();
    if (!controller || !navigation) return;
    // Has to be set before the push, which is when the navigation controller looks at it.
    controller->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(controller, true);
}

// Expects a runnable command, which `isInteriorInterface` has checked. Values for the home scenes
// travel as text under a setter's name, so numbers are written out here: activity 42 goes as "42"
// under "setActivityId", and `KVRnewUserExclusiveViewController::setHomeRouteValue` parses it
// back.
void KVRWebPageViewController::runCommand(const KVRWebCommand& command) {
    switch (command.name) {
    case KVRWebCommandName::ProductDetail: {
        std::shared_ptr<KVRProductDetailViewController> page;
        if (command.isMerchandise) page = std::make_shared<KVRMerchandiseDetailViewController>();
        else page = std::make_shared<KVRProductDetailViewController>();
        page->setProID(command.productId);
        pushScreen(page);
        break;
    }
    case KVRWebCommandName::SpikeList:
        pushScreen(homeScene("Home_Dec", "KVRSpikeListViewController",
                             {{"setMainSpikeProId", command.spikerId.value_or("")}}));
        break;
    case KVRWebCommandName::FunctionMore: pushScreen(homeScene("PdhMore", "PDHMoreViewController")); break;
    case KVRWebCommandName::FunctionDetail:
        pushScreen(homeScene("PdhMore", "KVRPDHDetaileViewController",
                             {{"initWithFunctionID", std::to_string(command.functionId)}}));
        break;
    case KVRWebCommandName::ThemeMore: pushScreen(homeScene("Theme", "ThemeMoreViewController")); break;
    case KVRWebCommandName::ThemeDetail: {
        std::map<std::string, std::string> values{{"setThemeId", command.themeId.value_or("")}};
        // The title is passed on only if the page gave one; otherwise the scene is not told of a
        // title at all.
        if (command.themeName) values["setTitleString"] = *command.themeName;
        pushScreen(homeScene("Theme", "ThemeDetailViewController", values));
        break;
    }
    case KVRWebCommandName::NewUser:
        pushScreen(homeScene("KVRNewUserStoryboard", "KVRnewUserExclusiveViewController",
                             {{"setActivityId", std::to_string(command.activityId)}}));
        break;
    case KVRWebCommandName::MerchandiseMore: pushScreen(std::make_shared<KVRMerchandiseListViewController>()); break;
    case KVRWebCommandName::Share: kClientShare(command); break;
    case KVRWebCommandName::Login: kClientLogin(); break;
    }
}

bool KVRWebPageViewController::isShareSheetOnScreen() const {
    // `shareMaster_` outlives its sheet, so having one proves nothing; the sheet must also be in a
    // view tree and not hidden.
    if (!shareMaster_ || !shareMaster_->shareView()) return false;
    const auto& sheet = shareMaster_->shareView();
    return sheet->superview() && !sheet->isHidden();
}

void KVRWebPageViewController::kClientShare(const KVRWebCommand& command) {
    // A page that asks again while its sheet is up (or its picture still loading) gets the one sheet.
    if (shareIconLoading_ || isShareSheetOnScreen()) return;
    // The command is copied because it is needed again in `shareTo`, long after the request that
    // brought it has been answered.
    shareCommand_ = command;
    shareImage_ = ui::Image::named(kPlaceholderImage);
    if (!command.icon) {
        p_popShareView();
        return;
    }
    // Raised before `load`, so that an answer arriving at once would still find the flag set and
    // clear it last.
    shareIconLoading_ = true;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    net::ImageLoader::shared().load(*command.icon, [weakSelf](std::shared_ptr<const base::Bitmap> bitmap,
                                                              std::optional<net::HttpError>) {
        auto self = std::static_pointer_cast<KVRWebPageViewController>(weakSelf.lock());
        if (!self) return;
        // Cleared on success and failure alike, or no later share request would get through.
        // Without a usable bitmap the sheet opens with the placeholder.
        self->shareIconLoading_ = false;
        auto picture = bitmap ? ui::Image::fromBitmap(bitmap) : nullptr;
        self->shareImage_ = picture ? picture : ui::Image::named(kPlaceholderImage);
        self->p_popShareView();
    });
}

void KVRWebPageViewController::p_popShareView() {
    // Each sheet gets a new share master, which replaces the one of the sheet before.
    shareMaster_ = KVRShareMaster::shareDetialWithCurrentVC(shared_from_this());
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    shareMaster_->onTargetChosen([weakSelf](bool timeline) {
        if (auto self = std::static_pointer_cast<KVRWebPageViewController>(weakSelf.lock())) self->shareTo(timeline);
    });
}

void KVRWebPageViewController::shareTo(bool timeline) {
    if (!shareMaster_) return;
    // The texts and picture must be handed over before the button calls below, which start the
    // share with them.
    shareMaster_->shareDetialWithTittle(shareCommand_.title.value_or(""), shareCommand_.description.value_or(""),
                                        shareImage_, shareCommand_.shareUrl.value_or(""));
    // The outcome is not reported to the page.
    if (timeline) shareMaster_->circleBtnPressWith(KVRShareMaster::kShareTypeCustom);
    else shareMaster_->friendsBtnPressWith(KVRShareMaster::kShareTypeCustom);
}

void KVRWebPageViewController::kClientLogin() {
    // One gate at a time: a page that asks again while the login screen is up is not answered twice.
    if (loginRunning_) return;
    // Raised before the login starts, so a callback that came at once would not have its reset
    // overwritten.
    loginRunning_ = true;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KVRLoginMaster::executionWithCurrentVC(shared_from_this(), [weakSelf](bool isLogin) {
        auto self = std::static_pointer_cast<KVRWebPageViewController>(weakSelf.lock());
        if (!self) return;
        // Lowered before the script runs, so a page that asks for a login again from within its
        // answer function is not turned away.
        self->loginRunning_ = false;
        if (self->webView_) self->webView_->evaluateJavaScript(isLogin ? kLoginSucceededScript : kLoginFailedScript);
    });
}

void KVRWebPageViewController::didFinishLoad(ui::WebView& webView) {
    auto title = webView.evaluateJavaScript("document.title");
    // A page without a title gets the default one, not the title its opener gave.
    if (tittleLable_) tittleLable_->setText(title.empty() ? kDefaultTitle : title);
}

void KVRWebPageViewController::didFailLoad(ui::WebView&, const ui::Error& error) {
    // A load stopped for another is no failure.
    if (error.code == ui::WebView::kErrorCancelled) return;
    // The description may hold the page's address or a server's text.
    std::cerr << base::LogLine("web page: not shown, error")
                     .text(error.domain)
                     .text(std::to_string(error.code))
                     .words(":")
                     .text(error.description)
                     .str()
              << "\n";
}
