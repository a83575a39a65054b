/*
 * Builds the user centre's header once in create() and refills it each time the grid shows it.
 * loadUserInfoView() chooses the signed-in or signed-out look and p_updateBadgeWithDict() sets the
 * counters. The look reaches layoutSubviews() through two pieces of state, the avatar's offset and
 * whether hintLabel is hidden, so a change to either needs a new layout pass.
 */
#include "app/account/MineHeaderReusableView.h"

#include <nlohmann/json.hpp>

#include <array>

#include "app/api/records/KVRMineOrderBadgeInfo.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIButtonWebCache.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The buttons keep no pointer to their picture, so layoutSubviews() finds it by this tag.
constexpr int kMineOrderPictureTag = 7001;

// Starts hidden until a counter arrives. The radius is half the 18-point height, and
// layoutSubviews() changes only the width, to 22, so the ends stay round.
std::shared_ptr<ui::Label> mineBadgeLabel(const std::string& name) {
    auto label = ui::Label::create({0, 0, 18, 18});
    label->setFont(ui::Font::systemFont(10));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::fromRGB255(252, 98, 98));
    label->setCornerRadius(9);
    label->setClipsToBounds(true);
    label->setHidden(true);
    label->setAccessibilityIdentifier(name);
    return label;
}

std::shared_ptr<ui::Button> mineOrderButton(const std::string& title, const std::string& icon,
                                            const std::string& name) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(ui::Color::fromRGB255(102, 102, 102));
    button->titleLabel()->setFont(ui::Font::systemFont(12));
    // The top inset pushes the title down to leave room for the picture.
    button->setTitleEdgeInsets({30, 0, 0, 0});
    button->setAccessibilityIdentifier(name);
    // The picture sits above the title.
    auto picture = ui::ImageView::create({0, 0, 26, 26});
    picture->setImage(ui::Image::named(icon));
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The picture must not take touches, or a tap on it would miss the button.
    picture->setUserInteractionEnabled(false);
    picture->setTag(kMineOrderPictureTag);
    button->addSubview(picture);
    return button;
}

// A counter text shows unless its integer value is 0 (a missing text counts as 0); "99+" reads as 99.
void mineApplyBadge(const std::shared_ptr<ui::Label>& label, const std::optional<std::string>& text) {
    label->setText(text.value_or(""));
    // The test for a missing text comes first, so an empty optional is not dereferenced.
    label->setHidden(!text || base::integerValue(*text) == 0);
}

} // namespace

// Leaves the view pointers null. Only create() fills them, and the other methods use them without
// a check, so a header has to come from create().
MineHeaderReusableView::MineHeaderReusableView(const ui::Rect& frame) : ui::CollectionReusableView(frame) {}

std::shared_ptr<MineHeaderReusableView> MineHeaderReusableView::create(const ui::Rect& frame) {
    auto header = std::make_shared<MineHeaderReusableView>(frame);
    header->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));

    header->topView_ = ui::View::create();
    header->topView_->setBackgroundColor(ui::Color::fromRGB255(45, 45, 48));
    header->addSubview(header->topView_);

    // Added before the avatar so that it lies beneath it: the avatar keeps its own taps while the
    // mask spans the whole top area.
    header->userMaskButton = ui::Button::create(ui::ButtonType::Custom);
    header->userMaskButton->setAccessibilityIdentifier("userMaskButton");
    header->topView_->addSubview(header->userMaskButton);

    header->userHeaderButton = ui::Button::create(ui::ButtonType::Custom, {0, 0, kAvatarSize, kAvatarSize});
    header->userHeaderButton->setAccessibilityIdentifier("userHeaderButton");
    // Round, as the scene makes it when loaded.
    header->userHeaderButton->setCornerRadius(kAvatarSize / 2);
    // Clips the picture to the round outline.
    header->userHeaderButton->setClipsToBounds(true);
    header->userHeaderButton->setBorderWidth(2);
    header->userHeaderButton->setBorderColor(ui::Color::fromRGB255(255, 255, 255, 0.6));
    header->topView_->addSubview(header->userHeaderButton);

    header->userNameLabel = ui::Label::create();
    header->userNameLabel->setFont(ui::Font::boldSystemFont(16));
    header->userNameLabel->setTextColor(ui::Color::white());
    header->userNameLabel->setAccessibilityIdentifier("userNameLabel");
    header->topView_->addSubview(header->userNameLabel);

    header->hintLabel = ui::Label::create();
    header->hintLabel->setFont(ui::Font::systemFont(12));
    header->hintLabel->setTextColor(ui::Color::fromRGB255(200, 200, 200));
    header->hintLabel->setText("登录后可查看订单、代金券和更多服务");
    header->hintLabel->setAccessibilityIdentifier("hintLabel");
    header->topView_->addSubview(header->hintLabel);

    header->orderView_ = ui::View::create();
    header->orderView_->setBackgroundColor(ui::Color::white());
    header->addSubview(header->orderView_);
    header->paymentButton = mineOrderButton("待付款", "mine_order_payment", "pendingPayment");
    header->receivingButton = mineOrderButton("待收货", "mine_order_receiving", "pendingReceiving");
    header->commentButton = mineOrderButton("待评价", "mine_order_comment", "pendingComment");
    header->repairButton = mineOrderButton("退换/售后", "mine_order_repair", "pendingRepair");
    header->payNumberLabel = mineBadgeLabel("payNumberLabel");
    header->receivingNumberLabel = mineBadgeLabel("receivingNumberLabel");
    header->commentNumberLabel = mineBadgeLabel("commentNumberLabel");
    header->repairNumberLabel = mineBadgeLabel("repairNumberLabel");
    for (const auto& button : {header->paymentButton, header->receivingButton, header->commentButton,
                               header->repairButton}) {
        header->orderView_->addSubview(button);
    }
    // Added after the buttons, because each badge overlaps its button and has to be drawn on top.
    for (const auto& label : {header->payNumberLabel, header->receivingNumberLabel, header->commentNumberLabel,
                              header->repairNumberLabel}) {
        header->orderView_->addSubview(label);
    }
    header->tipPaymentButton = ui::Button::create(ui::ButtonType::Custom);
    header->tipPaymentButton->setHidden(true);
    header->tipPaymentButton->setAccessibilityIdentifier("tipPaymentButton");
    header->orderView_->addSubview(header->tipPaymentButton);
    return header;
}

// At width 320 this gives 134 + 124 = 258: a top area of 174, a gap of 10 and an order strip of
// 74. layoutSubviews() repeats the 134 / 320 ratio, so both must change together; the strip then
// stays 74 high at any width.
double MineHeaderReusableView::heightForWidth(double width) { return width * 134 / 320 + 124; }

void MineHeaderReusableView::loadUserInfoView() {
    auto delegate = AppDelegate::appDelegate();
    // Without an app delegate or a user record the header takes the signed-out look.
    auto user = delegate ? delegate->user<KVRUser>() : nullptr;
    const double width = bounds().width();
    if (user && user->isLogin) {
        const std::string nick = user->nickName.value_or("");
        // A missing or empty nickname falls back to the mobile number, and that to an empty text.
        userNameLabel->setText(nick.empty() ? user->mobile.value_or("") : nick);
        UIButtonWebCache::setImageWithURL(userHeaderButton, user->headImageUrl.value_or(""),
                                          ui::Image::named("user_login_header"));
        userHeaderCenterXConstraint = 0;
        userMaskButton->setHidden(true);
        hintLabel->setHidden(true);
    } else {
        userNameLabel->setText("登录");
        UIButtonWebCache::setImageWithURL(userHeaderButton, "", ui::Image::named("default_user"));
        // Puts the avatar's left edge 20 points in, whatever the width. At 320 the offset is 32 -
        // 160 + 20 = -108, and layoutSubviews() computes 160 - 108 - 32 = 20. The avatar's width
        // can be read before the first layout because create() gives the button its size.
        userHeaderCenterXConstraint = userHeaderButton->frame().width() / 2 - width / 2 + 20;
        userMaskButton->setHidden(false);
        hintLabel->setHidden(false);
    }
    // The offset and the hidden hint take effect only in layoutSubviews(), so a layout has to be
    // requested here.
    setNeedsLayout();
}

// A null pointer is read as an empty object. A record that cannot be made or a counter that is
// absent hides its badge, which also clears old numbers from a reused header.
void MineHeaderReusableView::p_updateBadgeWithDict(const base::Json* badgeDict) {
    auto info = KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(badgeDict ? *badgeDict
                                                                                   : base::Json::object());
    mineApplyBadge(payNumberLabel, info ? info->payment : std::nullopt);
    mineApplyBadge(receivingNumberLabel, info ? info->receiving : std::nullopt);
    mineApplyBadge(commentNumberLabel, info ? info->comment : std::nullopt);
    mineApplyBadge(repairNumberLabel, info ? info->aftermarket : std::nullopt);
}

void MineHeaderReusableView::layoutSubviews() {
    ui::CollectionReusableView::layoutSubviews();
    const double width = bounds().width();
    const double topHeight = width * 134 / 320 + 40;
    topView_->setFrame({0, 0, width, topHeight});
    userMaskButton->setFrame({0, 0, width, topHeight});
    // At width 320 the top area is 174 high, so the avatar starts at (174 - 64) / 2 - 12 = 43, a
    // little above the middle to leave room for the name.
    const double avatarY = (topHeight - kAvatarSize) / 2 - 12;
    const double avatarX = width / 2 + userHeaderCenterXConstraint - kAvatarSize / 2;
    userHeaderButton->setFrame({avatarX, avatarY, kAvatarSize, kAvatarSize});
    // The hint's hidden flag, set by loadUserInfoView(), doubles as the signed-in flag here.
    if (hintLabel->isHidden()) {
        // Signed in: the name centred under the avatar.
        userNameLabel->setTextAlignment(ui::TextAlignment::Center);
        userNameLabel->setFrame({20, avatarY + kAvatarSize + 10, width - 40, 22});
    } else {
        // The sign-in prompt beside the avatar, the hint under it.
        userNameLabel->setTextAlignment(ui::TextAlignment::Left);
        // At width 320 with the avatar at 20, the text starts at 99 and is 206 wide, ending 15
        // points before the right edge.
        userNameLabel->setFrame({avatarX + kAvatarSize + 15, avatarY + 10, width - avatarX - kAvatarSize - 30, 22});
        hintLabel->setFrame({avatarX + kAvatarSize + 15, avatarY + 36, width - avatarX - kAvatarSize - 30, 18});
    }
    const double orderY = topHeight + 10;
    const double orderHeight = bounds().height() - orderY;
    orderView_->setFrame({0, orderY, width, orderHeight});
    // Buttons and badges are paired by index, so both arrays must keep the same order.
    const std::array<std::shared_ptr<ui::Button>, 4> buttons{paymentButton, receivingButton, commentButton,
                                                             repairButton};
    const std::array<std::shared_ptr<ui::Label>, 4> badges{payNumberLabel, receivingNumberLabel, commentNumberLabel,
                                                           repairNumberLabel};
    const double cellWidth = width / 4;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFrame({cellWidth * static_cast<double>(i), 0, cellWidth, orderHeight});
        // Picture above the title.
        if (auto picture = buttons[i]->viewWithTag(kMineOrderPictureTag)) {
            // In the button's own coordinates, hence no offset for the column.
            picture->setFrame({(cellWidth - 26) / 2, orderHeight / 2 - 24, 26, 26});
        }
        // In the strip's coordinates. At width 320 the second badge starts at 80 + 40 + 6 = 126,
        // while its picture spans 107 to 133, so the badge covers the picture's upper right
        // corner.
        badges[i]->setFrame({cellWidth * static_cast<double>(i) + cellWidth / 2 + 6, orderHeight / 2 - 30, 22, 18});
    }
}
