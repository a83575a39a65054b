/*
 * Builds the payment success screen in code: a finish button, two status texts and two buttons
 * side by side. The taps go through one wiring helper to the screen's methods, which dismiss the
 * presentation. The way home also selects the home tab and unwinds the stack this screen was in,
 * and does so from the dismissal's completion. The navigation bar is hidden while the screen shows
 * and handed back when it leaves.
 */
#include "app/cart/Cart3SuccessViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

// The colour is dereferenced without a check, which holds as long as the constant stays a hex text
// that fromHex can parse.
ui::Color successRed() { return *ui::Color::fromHex("#DD2727"); }

// Makes a centred, one-line label 30 high with a margin of 15 on both sides: for a width of 375 it
// is 345 wide. The caller still has to add it to the view.
std::shared_ptr<ui::Label> successLabel(double size, const char* name, const std::string& text, double top,
                                        double width) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAccessibilityIdentifier(name);
    label->setText(text);
    label->setFrame({15, top, width - 30, 30});
    return label;
}

} // namespace

void Cart3SuccessViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    const double width = view()->bounds().width();
    view()->setBackgroundColor(ui::Color::white());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The button keeps its action and the screen keeps the button, so the action holds the screen
    // weakly; a strong pointer would keep the two alive through each other. A tap after the screen
    // is gone does nothing.
    const auto wire = [weak](const std::shared_ptr<ui::Button>& button, void (Cart3SuccessViewController::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto screen = std::dynamic_pointer_cast<Cart3SuccessViewController>(weak.lock())) {
                (screen.get()->*action)();
            }
        });
    };
    finishButton = ui::Button::create(ui::ButtonType::Custom, {width - 70, 20, 60, 44});
    finishButton->setTitle(std::string("完成"));
    finishButton->setTitleColor(ui::Color::fromRGB255(51, 51, 51));
    finishButton->setAccessibilityIdentifier("finishButton");
    wire(finishButton, &Cart3SuccessViewController::finishButtonClicked);
    view()->addSubview(finishButton);

    orderStatusLabel = successLabel(20, "orderStatusLabel", "支付成功", 120, width);
    deliveryStatusLabel = successLabel(14, "deliveryStatusLabel", "我们会尽快为您安排发货", 160, width);
    view()->addSubview(orderStatusLabel);
    view()->addSubview(deliveryStatusLabel);

    // Two equal buttons with 15 left, between and right, 45 in all. For a width of 375 each is 165
    // wide: the first spans 15 to 180, the second 195 to 360.
    const double buttonWidth = (width - 45) / 2;
    checkListButton = ui::Button::create(ui::ButtonType::Custom, {15, 220, buttonWidth, 40});
    checkListButton->setTitle(std::string("查看订单"));
    checkListButton->setTitleColor(successRed());
    checkListButton->setAccessibilityIdentifier("checkListButton");
    checkListButton->setCornerRadius(2);
    checkListButton->setClipsToBounds(true);
    checkListButton->setBorderWidth(1);
    checkListButton->setBorderColor(successRed());
    wire(checkListButton, &Cart3SuccessViewController::checkOrderListButtonClicked);
    backHomeButton = ui::Button::create(ui::ButtonType::Custom, {30 + buttonWidth, 220, buttonWidth, 40});
    backHomeButton->setTitle(std::string("返回首页"));
    backHomeButton->setTitleColor(ui::Color::white());
    backHomeButton->setBackgroundColor(successRed());
    backHomeButton->setAccessibilityIdentifier("backHomeButton");
    backHomeButton->setCornerRadius(2);
    backHomeButton->setClipsToBounds(true);
    wire(backHomeButton, &Cart3SuccessViewController::jumpToHomeButtonClicked);
    view()->addSubview(checkListButton);
    view()->addSubview(backHomeButton);
}

void Cart3SuccessViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // Paired with leave in viewWillDisappear; a change to one of the two calls needs the other
    // looked at as well.
    hiddenBar_.hide(*this);
}

void Cart3SuccessViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void Cart3SuccessViewController::finishButtonClicked() { dismissViewController(true); }

void Cart3SuccessViewController::checkOrderListButtonClicked() { dismissViewController(true, [] {}); }

void Cart3SuccessViewController::jumpToHomeButtonClicked() {
    // Taken before the dismissal, while the screen is still in its stack. It is null when the
    // screen was presented alone, and then the pop in the completion is skipped.
    std::weak_ptr<ui::NavigationController> own = navigationController();
    dismissViewController(true, [own] {
        if (auto window = ui::Application::shared().keyWindow()) {
            // When the window's root is no tab bar controller the tab stays as it is, and the pop
            // below still runs.
            if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController())) {
                tabs->setSelectedIndex(kHomeTabIndex);
            }
        }
        if (auto navigation = own.lock()) navigation->popToRootViewController(true);
    });
}
