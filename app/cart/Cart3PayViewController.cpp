/*
 * Takes payment for one order: it shows the item count and amount, fetches payment data from the
 * server for WeChat or Alipay, and hands that data to the matching payment SDK. A tap runs through
 * payWithType and payReceived to one of the two payBy methods; an outcome given to payResult then
 * leads to the success screen or the pending-payment list. The opener must have set the order's
 * id, number, price and count before the view loads, since the labels are filled once at load.
 * Which screen opened this one decides the routes taken after success and on leaving.
 */
#include "app/cart/Cart3PayViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KvrApi.h"
#include "app/api/records/KVRWeChatPayInfo.h"
#include "app/cart/OrderDetailOpening.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Window.h"

namespace {

// Equals the 20 points above the back button plus its 44-point height, so the bar ends exactly
// where the button does.
constexpr double kPayTopBarHeight = 64;

ui::Color payTextColour() { return ui::Color::fromRGB255(51, 51, 51); }

// A null name leaves the label without an accessibility identifier, which suits fixed texts that
// nothing needs to look up.
std::shared_ptr<ui::Label> payLabel(double size, const ui::Color& colour, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    if (name) label->setAccessibilityIdentifier(name);
    return label;
}

std::shared_ptr<ui::Button> payButton(const ui::Rect& frame, const std::string& title, const char* name,
                                      const ui::Color& background, const ui::Color& colour) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setTitle(title);
    button->setTitleColor(colour);
    button->setBackgroundColor(background);
    button->setAccessibilityIdentifier(name);
    return button;
}

// The tab bar at the root of the app's window, reached from any controller on screen, presented ones included.
std::shared_ptr<ui::TabBarController> payRootTabBar(const ui::ViewController& from) {
    // The nearest source is tried first: a controller already inside a tab bar needs no walk up
    // the presentation chain.
    if (auto tabs = from.tabBarController()) return tabs;
    std::shared_ptr<ui::ViewController> top;
    // Climbs to the outermost container, because the presentation is looked up from there. Without
    // a parent, top stays null and the controller's own presenter starts the next loop.
    for (auto parent = from.parentViewController(); parent; parent = parent->parentViewController()) top = parent;
    for (auto presenter = top ? top->presentingViewController() : from.presentingViewController(); presenter;
         presenter = presenter->presentingViewController()) {
        // A presenter may be the tab bar itself or merely sit inside one, so both are tested at
        // every level before moving to the next presenter.
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(presenter)) return tabs;
        if (auto tabs = presenter->tabBarController()) return tabs;
    }
    // Last resort when no presenter leads to a tab bar. The cast yields null if the window's root
    // is some other controller, so callers must handle null.
    if (auto window = ui::Application::shared().keyWindow()) {
        return std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController());
    }
    return nullptr;
}

} // namespace

// Text that cannot be parsed as money falls back to a default KVRMoney instead of failing. Both
// the price label and the payment request use this method, so the figure shown and the figure sent
// come from the same conversion.
KVRMoney Cart3PayViewController::amount() const { return KVRMoney::fromText(orderPrice).value_or(KVRMoney()); }

// The order matters: buildViews creates the views that the styling lines and refresh dereference
// without a null check. The leave confirmation starts hidden and appears when quit is called.
void Cart3PayViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    closeOnUserChange(*this);
    buildViews();
    maskView->setAlpha(0);
    maskView->setHidden(true);
    contentView->setCornerRadius(8);
    contentView->setClipsToBounds(true);
    continueButton->setCornerRadius(4);
    continueButton->setClipsToBounds(true);
    continueButton->setBorderWidth(1);
    continueButton->setBorderColor(*ui::Color::fromHex("#acacac"));
    sureButton->setCornerRadius(4);
    sureButton->setClipsToBounds(true);
    refresh();
}

// Paired with viewWillDisappear: hiddenBar_ is told of each appearance and each departure, so a
// change to one side needs the matching change on the other.
void Cart3PayViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
}

void Cart3PayViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void Cart3PayViewController::buildViews() {
    const auto bounds = view()->bounds();
    const double width = bounds.width();
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    // The button actions hold the screen weakly. The screen owns its buttons and they own their
    // actions, so a strong capture would form a cycle and keep the screen alive after it closes.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const auto self = [weak] { return std::dynamic_pointer_cast<Cart3PayViewController>(weak.lock()); };
    // Binds a button to a member function; the pointer is locked at tap time, and a tap arriving
    // after the screen is gone does nothing.
    const auto wire = [self](const std::shared_ptr<ui::Button>& button, void (Cart3PayViewController::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [self, action](ui::Control&) {
            if (auto screen = self()) (screen.get()->*action)();
        });
    };

    auto topBar = ui::View::create({0, 0, width, kPayTopBarHeight});
    topBar->setBackgroundColor(ui::Color::white());
    backButton = ui::Button::create(ui::ButtonType::Custom, {0, 20, 60, 44});
    backButton->setImage(ui::Image::named("navi_back"));
    // Without the image asset the button would be invisible, so it falls back to a text title.
    if (!backButton->image()) backButton->setTitle(std::string("返回"));
    backButton->setTitleColor(payTextColour());
    backButton->setAccessibilityIdentifier("backButton");
    wire(backButton, &Cart3PayViewController::backButtonClicked);
    auto title = payLabel(17, payTextColour(), nullptr);
    title->setText("支付订单");
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFrame({60, 20, width - 120, 44});
    topBar->addSubview(title);
    topBar->addSubview(backButton);
    view()->addSubview(topBar);

    auto summary = ui::View::create({0, kPayTopBarHeight + 10, width, 90});
    summary->setBackgroundColor(ui::Color::white());
    countLabel = payLabel(15, payTextColour(), "countLabel");
    countLabel->setFrame({15, 10, width - 30, 30});
    priceLabel = payLabel(22, ui::Color::fromRGB255(221, 39, 39), "priceLabel");
    priceLabel->setFrame({15, 45, width - 30, 35});
    summary->addSubview(countLabel);
    summary->addSubview(priceLabel);
    view()->addSubview(summary);

    // The summary ends at 64 + 10 + 90 = 164, so the first button starts 20 points below it at
    // 184. The second starts 60 lower, which leaves a 14-point gap after the 46-point height.
    const double buttonsTop = kPayTopBarHeight + 120;
    weixinButton = payButton({15, buttonsTop, width - 30, 46}, "微信支付", "weixinButton",
                             ui::Color::fromRGB255(26, 173, 25), ui::Color::white());
    alipayButton = payButton({15, buttonsTop + 60, width - 30, 46}, "支付宝支付", "alipayButton",
                             ui::Color::fromRGB255(0, 160, 233), ui::Color::white());
    weixinButton->setCornerRadius(4);
    alipayButton->setCornerRadius(4);
    wire(weixinButton, &Cart3PayViewController::weixinButtonClicked);
    wire(alipayButton, &Cart3PayViewController::alipayButtonClicked);
    view()->addSubview(weixinButton);
    view()->addSubview(alipayButton);

    // The leave confirmation over a dimmed layer.
    maskView = ui::View::create(bounds);
    maskView->setBackgroundColor(ui::Color::fromRGB255(0, 0, 0, 0.6));
    // Fills the whole layer and is added before contentView, so it lies behind the box and catches
    // taps around it.
    auto maskButton = ui::Button::create(ui::ButtonType::Custom, bounds);
    maskButton->setAccessibilityIdentifier("maskButton");
    wire(maskButton, &Cart3PayViewController::maskButtonClicked);
    maskView->addSubview(maskButton);
    // Keeps at least 20 points free on each side: a width of 320 gives a 280-point box, a width of
    // 300 gives 260.
    const double boxWidth = std::min(280.0, width - 40);
    contentView = ui::View::create({(width - boxWidth) / 2, bounds.height() / 2 - 80, boxWidth, 160});
    contentView->setBackgroundColor(ui::Color::white());
    auto question = payLabel(15, payTextColour(), nullptr);
    question->setText("订单还未支付，确定要离开吗？");
    question->setTextAlignment(ui::TextAlignment::Center);
    question->setNumberOfLines(0);
    question->setFrame({15, 20, boxWidth - 30, 60});
    contentView->addSubview(question);
    // Two equal buttons share the box with three 15-point gaps. For a 280-point box each is 117.5
    // wide; the second starts at 147.5 and ends at 265, 15 short of the edge.
    const double half = (boxWidth - 45) / 2;
    continueButton = payButton({15, 100, half, 40}, "继续支付", "continueButton", ui::Color::white(),
                               payTextColour());
    sureButton = payButton({30 + half, 100, half, 40}, "确定离开", "sureButton", ui::Color::fromRGB255(221, 39, 39),
                           ui::Color::white());
    wire(continueButton, &Cart3PayViewController::continueButtonClicked);
    wire(sureButton, &Cart3PayViewController::sureButtonClicked);
    contentView->addSubview(continueButton);
    contentView->addSubview(sureButton);
    maskView->addSubview(contentView);
    // Added last so that the dimmed layer covers the top bar, the summary and both pay buttons
    // while it is shown.
    view()->addSubview(maskView);
}

void Cart3PayViewController::refresh() {
    countLabel->setText("共" + count + "件");
    priceLabel->setText(amount().twoDecimalText() + "元");
}

// --- Paying.

void Cart3PayViewController::weixinButtonClicked() { payWithType(0); }
void Cart3PayViewController::alipayButtonClicked() { payWithType(1); }

// The type is local to this class: 0 stands for WeChat and 1 for Alipay. It is translated into the
// server's own constant for the request, and the local value travels on to payReceived to pick the
// parser for the reply.
void Cart3PayViewController::payWithType(int type) {
    // One request at a time: the loading overlay also takes the screen's touches while it runs.
    if (paying_) return;
    // Set before the request starts and cleared first thing in payReceived, so each outcome,
    // failure included, lets the user try again.
    paying_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().payWithOrderId(
        base::Json(orderId), base::Json(orderNo), base::Json(type == 0 ? kWeChatPayType : kAlipayPayType),
        base::Json(amount().twoDecimalText()),
        [weak, type](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            // A reply that arrives after the screen has been destroyed is dropped, and no payment
            // is started from it.
            if (auto self = std::dynamic_pointer_cast<Cart3PayViewController>(weak.lock())) {
                self->payReceived(type, std::move(data), std::move(error));
            }
        });
}

void Cart3PayViewController::payReceived(int type, std::shared_ptr<const base::Json> data,
                                         std::optional<KvrError> error) {
    paying_ = false;
    UIViewControllerLoading::hideAllHUD(*this);
    if (error) {
        // The server's wording is shown when the error carries it as a string. Other errors, and
        // an empty server message, give the general failure text.
        const std::string text = error->isServerMessage() && error->message() && error->message()->is_string()
                                     ? error->message()->get<std::string>()
                                     : "";
        UIViewControllerLoading::showHUDWithText(*this, text.empty() ? kPayInfoFailed : text);
        return;
    }
    // Neither data nor error (a code-1 reply without data, a refusal without a message) is no payment data: a
    // failure the user must see.
    if (!data) {
        UIViewControllerLoading::showHUDWithText(*this, kPayInfoFailed);
        return;
    }
    // The two replies differ in shape: Alipay needs a non-empty string that is passed on as it is,
    // while WeChat needs an object, which payByWeixinWithDict checks itself.
    if (type == 1) {
        if (!data->is_string() || data->get<std::string>().empty()) {
            UIViewControllerLoading::showHUDWithText(*this, kPayInfoFailed);
            return;
        }
        payByAlipayWithString(data->get<std::string>());
    } else {
        payByWeixinWithDict(*data);
    }
}

void Cart3PayViewController::payByWeixinWithDict(const base::Json& data) {
    // A reply that is not an object, cannot be read into a record or has an unusable timestamp
    // stops here, before the shared pay object's delegate is touched.
    auto info = data.is_object() ? KVRWeChatPayInfo::weChatPayInfoWithDict(data) : nullptr;
    if (!info || !TTPayObject::timeStampFromText(info->timestamp)) {
        UIViewControllerLoading::showHUDWithText(*this, kPayInfoFailed);
        return;
    }
    // The delegate is in place before the request leaves, so an early answer still finds this screen. A request
    // WeChat does not take (WeChat missing) leaves the screen as it is, ready for another try.
    auto& payObject = TTPayObject::sharedPayObject();
    payObject.setDelegate(std::dynamic_pointer_cast<Cart3PayViewController>(shared_from_this()));
    payObject.payOrderByWeChat(*info);
}

void Cart3PayViewController::payByAlipayWithString(const std::string& orderString) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The app scheme lets the Alipay app return to this one after payment. The callback holds the
    // screen weakly, as payment can outlast it.
    sdk::alipay::Service::defaultService().payOrder(orderString, kAppScheme, [weak](const base::Json& result) {
        if (auto self = std::dynamic_pointer_cast<Cart3PayViewController>(weak.lock())) self->alipayResult(result);
    });
}

void Cart3PayViewController::alipayResult(const base::Json& result) {
    // Success requires resultStatus to be a string equal to kAlipayPaid. A missing status, a
    // numeric one or any other text becomes result 1, the failure route.
    const bool paid = result.is_object() && result.contains("resultStatus") && result["resultStatus"].is_string() &&
                      result["resultStatus"].get<std::string>() == kAlipayPaid;
    payResult(paid ? 0 : 1);
}

// The message comes before the navigation: a failure is placed on the view's window, which must be
// read while this screen is still showing. Values other than 0 and 1 change nothing, so the user
// stays here and can pay again.
void Cart3PayViewController::payResult(int result) {
    if (result == 0) {
        showResultText(kPaid);
        pushSuccessViewController();
    } else if (result == 1) {
        showResultText(kPayFailed);
        gotoPendingPaymentViewController();
    }
}

void Cart3PayViewController::showResultText(const std::string& text) {
    // A text-only overlay that closes after a second, in the look of the success message; made here, since the
    // first overlay of the view may be the loading one still fading out. The failure sits on the window, so that it
    // stays for its second while this screen closes and the pending list shows; the success screen says so itself.
    auto host = text == kPayFailed && view()->window() ? view()->window() : view();
    auto hud = ui::TextHud::create(ui::TextHudStyle::Dark);
    hud->setIndicator(ui::TextHudIndicator::None);
    hud->setInteraction(ui::TextHudInteraction::BlockAllTouches);
    hud->setText(text);
    hud->setPosition(ui::TextHudPosition::Center);
    hud->showInView(host);
    hud->dismissAfterDelay(UIViewControllerLoading::kSuccessSeconds);
}

// --- Routing.

bool Cart3PayViewController::openedFromPendingList() const {
    auto opener = currentViewController.lock();
    return opener && opener->typeName() == kPendingPaymentIdentifier;
}

void Cart3PayViewController::pushSuccessViewController() {
    auto storyboard = ui::Storyboard::named(kStoryboardName);
    if (!storyboard) return;
    // Coming from elsewhere, the tab kMineTabIndex is prepared first with the waiting list and the
    // order detail on top. Coming from the pending list, that step is skipped and just the success
    // screen is pushed.
    if (!openedFromPendingList()) {
        if (auto tabs = payRootTabBar(*this)) {
            // The selection must precede reading selectedViewController, otherwise the screens
            // would be pushed onto the stack of the previously chosen tab.
            tabs->setSelectedIndex(kMineTabIndex);
            if (auto mine = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())) {
                if (auto waiting = storyboard->instantiate(kWaitReceivingIdentifier)) {
                    waiting->setHidesBottomBarWhenPushed(true);
                    mine->pushViewController(waiting, false);
                }
                if (auto detail = OrderDetailOpening::make(1, orderNo)) mine->pushViewController(detail, false);
            }
        }
    }
    if (auto success = storyboard->instantiate(kSuccessIdentifier)) {
        // Goes onto this screen's own navigation stack, not the tab's, and is the one animated
        // push here.
        if (auto navigation = navigationController()) navigation->pushViewController(success, true);
    }
}

void Cart3PayViewController::gotoPendingPaymentViewController() {
    // Looked up before dismissal, because the chain of presenters it may rely on is gone
    // afterwards. The completion uses the tab bar alone and not this screen, which may already be
    // destroyed by then.
    auto tabs = payRootTabBar(*this);
    std::weak_ptr<ui::TabBarController> weakTabs = tabs;
    dismissViewController(true, [weakTabs] {
        auto tabs = weakTabs.lock();
        // Without a tab bar the screen still closes, but no list is opened.
        if (!tabs) return;
        tabs->setSelectedIndex(kMineTabIndex);
        auto mine = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        auto storyboard = ui::Storyboard::named(kStoryboardName);
        if (!mine || !storyboard) return;
        if (auto pending = storyboard->instantiate(kPendingPaymentIdentifier)) {
            pending->setHidesBottomBarWhenPushed(true);
            mine->pushViewController(pending, true);
        }
    });
}

// --- Leaving.

void Cart3PayViewController::backButtonClicked() { quit(); }

// Leaves nothing yet: it reveals the confirmation, and the actual exit happens in back once the
// user confirms.
void Cart3PayViewController::quit() {
    maskView->setAlpha(1);
    maskView->setHidden(false);
}

// A tap outside the box counts as choosing to go on paying.
void Cart3PayViewController::maskButtonClicked() { continueButtonClicked(); }

void Cart3PayViewController::continueButtonClicked() {
    maskView->setAlpha(0);
    maskView->setHidden(true);
}

void Cart3PayViewController::sureButtonClicked() { back(); }

void Cart3PayViewController::back() {
    // When the pending list opened this screen, closing is enough to reveal it again; going
    // through gotoPendingPaymentViewController would push a second copy. From elsewhere the list
    // is opened, so the user lands where the unpaid order can be found.
    if (openedFromPendingList()) {
        dismissViewController(true);
    } else {
        gotoPendingPaymentViewController();
    }
}
