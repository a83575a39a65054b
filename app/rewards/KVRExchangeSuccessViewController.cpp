/*
 * Shows the amount won and the member's own invitation code, and leads on to sharing or to the
 * flow screen. Whoever opens it must set mineInvitationCode and flowCount before the view loads,
 * since viewDidLoad copies them into the labels once; shareUrl is read at each share. shareClick
 * opens the sheet and stores the share master it gets back, and the choice made there ends in
 * share, as do circleBtnPress and friendsBtnPress.
 */
#include "app/rewards/KVRExchangeSuccessViewController.h"

#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRRewardShare.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

const ui::Color kExchangeRed = ui::Color::fromRGB255(215, 34, 32);

std::shared_ptr<ui::Label> exchangeLabel(const ui::Rect& frame, const std::string& text, const ui::Font& font,
                                         const ui::Color& colour) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

} // namespace

void KVRExchangeSuccessViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setBackButton();
    buildViews();
    // Corners are rounded on the views buildViews has just made, so this has to come after it.
    shareBtnView->setCornerRadius(3);
    mineFlowBtnView->setCornerRadius(3);
    codeBgView->setCornerRadius(9);
    setTitle(kTitle);
    mineInviteCodeLabel->setText(mineInvitationCode);
    flowCountLabel->setText(flowCount);
}

void KVRExchangeSuccessViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRExchangeSuccessViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(ui::Color::white());
    const double width = root->bounds().width();
    const auto grey = ui::Color::fromRGB255(134, 134, 134);
    root->addSubview(exchangeLabel({0, 30, width, 22}, "兑换成功，获得流量", ui::Font::systemFont(16),
                                   ui::Color::fromRGB255(51, 51, 51)));
    flowCountLabel = exchangeLabel({0, 58, width, 44}, "", ui::Font::boldSystemFont(34), kExchangeRed);
    flowCountLabel->setAccessibilityIdentifier("flowCountLabel");
    root->addSubview(flowCountLabel);

    root->addSubview(exchangeLabel({0, 130, width, 18}, "我的邀请码", ui::Font::systemFont(14), grey));
    // Centred by hand from the width at build time: on a width of 320 the box starts at 60 and
    // ends at 260.
    codeBgView = ui::View::create({(width - 200) / 2, 156, 200, 50});
    codeBgView->setBackgroundColor(ui::Color::fromRGB255(255, 238, 236));
    codeBgView->setAccessibilityIdentifier("codeBgView");
    mineInviteCodeLabel = exchangeLabel({0, 0, 200, 50}, "", ui::Font::boldSystemFont(24), kExchangeRed);
    mineInviteCodeLabel->setAccessibilityIdentifier("mineInviteCodeLabel");
    codeBgView->addSubview(mineInviteCodeLabel);
    root->addSubview(codeBgView);
    root->addSubview(exchangeLabel({15, 214, width - 30, 18}, "好友输入你的邀请码，你们都能获得流量",
                                   ui::Font::systemFont(12), grey));

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Turns a method into a button handler that holds the screen weakly. The screen's views own
    // the buttons and their handlers, so a strong capture would keep the screen alive through its
    // own view.
    const auto action = [weak](void (KVRExchangeSuccessViewController::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<KVRExchangeSuccessViewController>(weak.lock())) {
                ((*self).*method)();
            }
        };
    };
    // Builds a bordered holder with a button of the same size inside and returns the holder, which
    // viewDidLoad then rounds. It captures local variables by reference and so is usable only
    // within buildViews; the handler stored in the button comes from action, which captures
    // copies.
    const auto buttonView = [&](double top, const std::string& title, const std::string& identifier, bool filled,
                                void (KVRExchangeSuccessViewController::*method)()) {
        auto holder = ui::View::create({15, top, width - 30, 44});
        holder->setBackgroundColor(filled ? kExchangeRed : ui::Color::white());
        holder->setBorderWidth(1);
        holder->setBorderColor(kExchangeRed);
        // Clipping keeps the button inside the holder's corners once these are rounded.
        holder->setClipsToBounds(true);
        auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, width - 30, 44});
        button->setTitle(title);
        button->setTitleColor(filled ? ui::Color::white() : kExchangeRed);
        button->setAccessibilityIdentifier(identifier);
        button->addAction(ui::ControlEvent::TouchUpInside, action(method));
        holder->addSubview(button);
        root->addSubview(holder);
        return holder;
    };
    shareBtnView = buttonView(256, "邀请好友", "shareClick", true, &KVRExchangeSuccessViewController::shareClick);
    // The holder and the button inside it have separate identifiers: "shareBtnView" here and
    // "shareClick" on the button.
    shareBtnView->setAccessibilityIdentifier("shareBtnView");
    mineFlowBtnView =
        buttonView(312, "查看我的流量", "mineFlowClick", false, &KVRExchangeSuccessViewController::mineFlowClick);
    mineFlowBtnView->setAccessibilityIdentifier("mineFlowBtnView");
}

void KVRExchangeSuccessViewController::shareClick() {
    auto me = std::dynamic_pointer_cast<KVRExchangeSuccessViewController>(shared_from_this());
    std::weak_ptr<KVRExchangeSuccessViewController> weak = me;
    const std::weak_ptr<KVRShareMasterDelegate> delegate = me;
    // The master from an earlier tap is handed in and the returned one takes its place, so that
    // share finds it when the member picks a target. The callback's flag is true for moments and
    // false for friends.
    shareMaster = KVRRewardShare::openSheet(me, shareMaster, delegate, [weak](bool moments) {
        if (auto self = weak.lock()) self->share(moments);
    });
}

void KVRExchangeSuccessViewController::circleBtnPress() { share(true); }

void KVRExchangeSuccessViewController::friendsBtnPress() { share(false); }

void KVRExchangeSuccessViewController::share(bool moments) {
    // The master exists only after shareClick has stored one, so a direct call to circleBtnPress
    // or friendsBtnPress before that sends nothing.
    if (!shareMaster) return;
    // The local copy keeps this call on one master, even if the member is replaced while the share
    // is being sent.
    auto master = shareMaster;
    // A redemption that brought no share address is still shared, with an empty link.
    KVRRewardShare::send(*master, kShareTitle, kShareDescription, ui::Image::named(kShareImage), shareUrl.value_or(""),
                         moments);
}

void KVRExchangeSuccessViewController::mineFlowClick() {
    auto storyboard = ui::Storyboard::named(KVRMineFlowViewController::kStoryboardName);
    auto wallet = storyboard ? storyboard->instantiate(KVRMineFlowViewController::kIdentifier) : nullptr;
    auto navigation = navigationController();
    // Nothing is pushed if the storyboard, the screen in it or the navigation controller is
    // missing; the tap then has no effect.
    if (!wallet || !navigation) return;
    wallet->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(wallet, true);
}
