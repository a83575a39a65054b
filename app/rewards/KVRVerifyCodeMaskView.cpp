/*
 * Builds the captcha popup in code and drives its opening, closing and picture requests. create
 * makes the view and calls build, which adds the card and wires its two buttons to the actions the
 * screen sets; layoutSubviews places the card. open fades the layer in and asks for a picture,
 * close empties the field and fades it out, and a request counter decides which answer may still
 * be shown. Button actions, animations and requests hold the view weakly, so it can be released
 * while one is pending.
 */
#include "app/rewards/KVRVerifyCodeMaskView.h"

#include <algorithm>

#include "app/api/KvrApi.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace {

// The frames in build are written for this card size, and layoutSubviews uses it again to place
// the card, so a change here means checking those frames too.
constexpr double kVerifyCardWidth = 280;
constexpr double kVerifyCardHeight = 180;
const ui::Color kVerifyRed = ui::Color::fromRGB255(201, 0, 0);

} // namespace

KVRVerifyCodeMaskView::KVRVerifyCodeMaskView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KVRVerifyCodeMaskView> KVRVerifyCodeMaskView::create(const ui::Rect& frame) {
    // build calls weak_from_this, which works only once a shared_ptr owns the view; hence the two
    // steps instead of a constructor that does it all.
    auto mask = std::make_shared<KVRVerifyCodeMaskView>(frame);
    mask->build();
    return mask;
}

void KVRVerifyCodeMaskView::build() {
    setAccessibilityIdentifier("maskView");
    setBackgroundColor(ui::Color::fromRGB255(0, 0, 0, 0.5));
    // Alpha alone keeps the layer out of sight, and open and close animate this same value.
    setAlpha(0);

    verifyCodeView = ui::View::create({0, 0, kVerifyCardWidth, kVerifyCardHeight});
    verifyCodeView->setBackgroundColor(ui::Color::white());
    verifyCodeView->setCornerRadius(5);
    verifyCodeView->setClipsToBounds(true);
    verifyCodeView->setAccessibilityIdentifier("verifyCodeView");
    addSubview(verifyCodeView);

    titleLabel_ = ui::Label::create({0, 16, kVerifyCardWidth, 20});
    titleLabel_->setText("请输入图形验证码");
    titleLabel_->setFont(ui::Font::systemFont(16));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    verifyCodeView->addSubview(titleLabel_);

    // The field spans 20 to 160 and the picture button 170 to 260, which leaves a gap of 10 and a
    // right margin of 20 on the 280-point card.
    verifyCodeTextField = ui::TextField::create({20, 52, 140, 40});
    verifyCodeTextField->setPlaceholder("验证码");
    verifyCodeTextField->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    verifyCodeTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    verifyCodeTextField->setAccessibilityIdentifier("verifyCodeTextField");
    verifyCodeView->addSubview(verifyCodeTextField);

    std::weak_ptr<ui::View> weak = weak_from_this();
    // Takes a pointer to the member, not the function in it, so the action is looked up at the
    // tap. The screen can set its actions only after create has wired the buttons, and copying
    // them here would store empty functions. A tap with no action set does nothing.
    const auto run = [weak](std::function<void()> KVRVerifyCodeMaskView::*action) {
        return [weak, action](ui::Control&) {
            auto self = std::dynamic_pointer_cast<KVRVerifyCodeMaskView>(weak.lock());
            if (self && (*self).*action) ((*self).*action)();
        };
    };
    verifyCodeButton = ui::Button::create(ui::ButtonType::Custom, {170, 52, 90, 40});
    verifyCodeButton->setBackgroundColor(ui::Color::fromRGB255(240, 240, 240));
    // The picture fills the button whatever its pixel size.
    verifyCodeButton->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::Fill);
    verifyCodeButton->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Fill);
    verifyCodeButton->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    verifyCodeButton->setAccessibilityIdentifier("verifyCodeButton");
    verifyCodeButton->addAction(ui::ControlEvent::TouchUpInside, run(&KVRVerifyCodeMaskView::refreshAction_));
    verifyCodeView->addSubview(verifyCodeButton);

    // Right-aligned in a frame ending at 20 + 240 = 260, the right edge of the picture button the
    // hint speaks of.
    hintLabel_ = ui::Label::create({20, 96, kVerifyCardWidth - 40, 18});
    hintLabel_->setText("看不清？点击图片换一张");
    hintLabel_->setFont(ui::Font::systemFont(12));
    hintLabel_->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    hintLabel_->setTextAlignment(ui::TextAlignment::Right);
    verifyCodeView->addSubview(hintLabel_);

    // Ends at 124 + 40 = 164, leaving 16 points below it, as much as there is above the title.
    sureButton = ui::Button::create(ui::ButtonType::Custom, {20, 124, kVerifyCardWidth - 40, 40});
    sureButton->setTitle("确定");
    sureButton->setTitleColor(ui::Color::white());
    sureButton->setBackgroundColor(kVerifyRed);
    sureButton->setCornerRadius(3);
    sureButton->setAccessibilityIdentifier("sureButton");
    sureButton->addAction(ui::ControlEvent::TouchUpInside, run(&KVRVerifyCodeMaskView::sureAction_));
    verifyCodeView->addSubview(sureButton);
}

void KVRVerifyCodeMaskView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Above the middle, so the keyboard leaves the card in sight.
    const ui::Rect area = bounds();
    // The card's centre is put at 30% of the height, with its top at least 20 points down. In an
    // area of 320 by 568 it lands at x = 20 and y = 170.4 - 90 = 80.4; at a height of 300 the sum
    // gives 0 and the limit makes it 20.
    verifyCodeView->setFrame({(area.width() - kVerifyCardWidth) / 2,
                              std::max(20.0, area.height() * 0.3 - kVerifyCardHeight / 2), kVerifyCardWidth,
                              kVerifyCardHeight});
}

void KVRVerifyCodeMaskView::open() {
    open_ = true;
    verifyCodeTextField->becomeFirstResponder();
    // Each opening asks anew, so the member does not have to answer a picture left from the last
    // time.
    fetchVerifyCodeImage();
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::View::animate(kOpenSeconds, [weak] {
        if (auto self = weak.lock()) self->setAlpha(1);
    });
    // Lays the card out now instead of at the next pass, so it is in place as the fade begins.
    setNeedsLayout();
    layoutIfNeeded();
}

void KVRVerifyCodeMaskView::close() {
    open_ = false;
    verifyCodeTextField->resignFirstResponder();
    // The field outlives the closing, so without this the next opening would show the old
    // characters.
    verifyCodeTextField->setText("");
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::View::animate(kCloseSeconds, [weak] {
        if (auto self = weak.lock()) self->setAlpha(0);
    });
}

void KVRVerifyCodeMaskView::fetchVerifyCodeImage() {
    // The callback keeps its own number to compare with the counter. With requests 1 and 2 both
    // under way the counter stands at 2, so answer 1 is ignored whenever it comes and only answer
    // 2 sets the picture.
    const std::uint64_t request = ++imageRequest_;
    std::weak_ptr<ui::View> weak = weak_from_this();
    KvrApi::sharedKvrApi().getVerifyCodeCallback(
        [weak, request](std::shared_ptr<ui::Image> image, std::optional<KvrError>) {
            auto self = std::dynamic_pointer_cast<KVRVerifyCodeMaskView>(weak.lock());
            if (!self || request != self->imageRequest_) return;
            self->verifyCodeButton->setImage(std::move(image));
        });
}
