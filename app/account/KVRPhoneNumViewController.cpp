/*
 * Builds a one-row screen when the view loads: a bar with a back button, and under it a white row
 * holding a title, a fixed status text and the mobile number of the member that AppDelegate holds.
 * The number is read and masked once, during that build, so a later change of the member does not
 * reach the label. The back button dismisses the screen.
 */
#include "app/account/KVRPhoneNumViewController.h"

#include "app/account/KVREasyNavBar.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

std::string KVRPhoneNumViewController::maskedNumber(const std::optional<std::string>& mobile) {
    if (!mobile) return "";
    // Counted in UTF-16 units because the substring ranges below use the same units.
    const std::size_t length = base::utf16Length(*mobile);
    // "%@****%@": the first three characters, four asterisks, then everything from the eighth character on.
    if (length < 7) return *mobile;
    // "13812345678" has length 11, so {0, 3} gives "138", {7, 4} gives "5678", and the result is
    // "138****5678". The check above also keeps the unsigned length - 7 from wrapping around.
    return base::utf16Substring(*mobile, {0, 3}) + "****" + base::utf16Substring(*mobile, {7, length - 7});
}

void KVRPhoneNumViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    addPhoneNumView();
}

void KVRPhoneNumViewController::addPhoneNumView() {
    auto root = view();
    const double width = root->bounds().width();
    root->setBackgroundColor(ui::Color::fromRGB255(237, 237, 237));

    auto bar = std::make_shared<KVREasyNavBar>();
    bar->tittleLable()->setText("绑定手机号");
    // The button's action sits inside this controller's own view tree, so a strong capture would
    // keep the controller alive through itself.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    bar->backBtn()->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRPhoneNumViewController>(weak.lock())) self->backBtnPress();
    });
    root->addSubview(bar);

    auto row = ui::View::create({0, bar->frame().maxY(), width, 49});
    row->setBackgroundColor(ui::Color::white());
    root->addSubview(row);

    auto title = ui::Label::create({20, 0, 75, 49});
    title->setText("手机号");
    title->setFont(ui::Font::systemFont(14));
    title->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    row->addSubview(title);

    auto state = ui::Label::create({width - 60, 0, 60, 49});
    state->setText("已绑定");
    state->setFont(ui::Font::systemFont(14));
    state->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    row->addSubview(state);

    auto delegate = AppDelegate::appDelegate();
    // With no delegate, no user or no mobile, maskedNumber gets nullopt and the label is empty.
    auto user = delegate ? delegate->user() : nullptr;
    auto number = ui::Label::create({title->frame().maxX(), 0, width - title->frame().maxX(), 49});
    number->setText(maskedNumber(user ? user->mobile : std::nullopt));
    number->setTextColor(ui::Color::fromRGB255(253, 98, 98));
    number->setAccessibilityIdentifier("phoneNumLabel");
    row->addSubview(number);
}

void KVRPhoneNumViewController::backBtnPress() { dismissViewController(true); }
