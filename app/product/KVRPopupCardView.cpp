/*
 * Builds and runs a popup card in a fixed order: beginCard makes the card, addButtons fills it,
 * and finishCard sizes it from those buttons, attaches it and starts the pop-in. A tap goes from
 * the button's action to buttonClicked, which starts the closing animation and then runs that
 * side's block. The dismiss block runs at the end of that animation, once the popup has left its
 * superview.
 */
#include "app/product/KVRPopupCardView.h"

#include "app/kit/UIImageColor.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

ui::Color KVRPopupCardView::ink(double alpha) { return ui::Color{61 / 255.0, 66 / 255.0, 69 / 255.0, alpha}; }

void KVRPopupCardView::beginCard() {
    setFrame(ui::Screen::main().bounds());
    setBackgroundColor(ui::Color{24 / 255.0, 24 / 255.0, 24 / 255.0, 0.5});
    contentView_ = ui::View::create();
    contentView_->setBackgroundColor(ui::Color::white());
    contentView_->setCornerRadius(5);
}

std::shared_ptr<ui::Button> KVRPopupCardView::makeButton(const std::string& text, const ui::Rect& frame,
                                                         const char* icon, double iconX,
                                                         std::shared_ptr<ui::ImageView>& img) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setTitle(text);
    button->titleLabel()->setFont(ui::Font::systemFont(15));
    button->setTitleEdgeInsets({5, 30, 5, 5});
    // The popup owns the button, so a strong capture here would form a cycle and keep the popup
    // alive after it leaves the screen.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
        auto self = std::dynamic_pointer_cast<KVRPopupCardView>(weakSelf.lock());
        auto* tapped = dynamic_cast<ui::Button*>(&control);
        if (self && tapped) self->buttonClicked(*tapped);
    });
    img = ui::ImageView::create({iconX, 10, 20, 20});
    img->setImage(ui::Image::named(icon));
    button->addSubview(img);
    contentView_->addSubview(button);
    return button;
}

void KVRPopupCardView::addButtons(const std::optional<std::string>& leftTitle,
                                  const std::optional<std::string>& rightTitle, double y, double width,
                                  double rightX, double iconX) {
    if (leftTitle) {
        leftButton_ = makeButton(*leftTitle, {12, y, width, 40}, "cancle", iconX, leftButtonImg_);
        leftButton_->setTitleColor(ink());
        leftButton_->setBackgroundImage(UIImageColor::imageWithSize({width, 40}, 1, ui::Color::clear(), ink(0.5), 3));
    }
    if (rightTitle) {
        rightButton_ = makeButton(*rightTitle, {rightX, y, width, 40}, "ture", iconX, rightButtonImg_);
        rightButton_->setBackgroundImage(
            UIImageColor::imageWithSize({width, 40}, 0, ui::Color::red(), ui::Color::clear(), 3));
    }
}

void KVRPopupCardView::finishCard(double x, double y, double width) {
    // Both buttons share one row, so the left one decides the height when it exists. At least one
    // title must have been passed to addButtons before this. A row at y 100 gives 100 + 40 + 18 =
    // 158.
    const double height = (leftButton_ ? leftButton_->frame().maxY() : rightButton_->frame().maxY()) + 18;
    contentView_->setFrame({x, y, width, height});
    addSubview(contentView_);
    // Pop in: up to 1.1 and back, 0.1 s each.
    auto card = contentView_;
    ui::View::animate(0.1, [card] { card->setTransform(ui::AffineTransform::makeScale(1.1, 1.1)); },
                      [card](bool) { ui::View::animate(0.1, [card] { card->setTransform({}); }); });
}

void KVRPopupCardView::dismiss() {
    // The flag is never cleared, so a popup closes once and a further call during the animation
    // does not run the dismiss block again.
    if (dismissing_) return;
    dismissing_ = true;
    // The strong pointer keeps the popup alive through both animation stages, even if its owner
    // lets go of it meanwhile.
    auto self = std::static_pointer_cast<KVRPopupCardView>(shared_from_this());
    auto card = contentView_;
    ui::View::animate(0.1, [card] { card->setTransform(ui::AffineTransform::makeScale(0.39, 0.8)); },
                      [self, card](bool) {
                          ui::View::animate(0.1, [card] { card->setTransform({}); },
                                            [self](bool) {
                                                self->removeFromSuperview();
                                                if (self->dismissBlock_) self->dismissBlock_();
                                            });
                      });
}

void KVRPopupCardView::buttonClicked(ui::Button& button) {
    // The closing starts first, whichever button was tapped and whether or not that side has a
    // block.
    dismiss();
    // A copy: the block may replace or release this popup's blocks.
    if (&button == leftButton_.get() && leftBlock_) {
        auto block = leftBlock_;
        block();
    } else if (&button == rightButton_.get() && rightBlock_) {
        auto block = rightBlock_;
        block();
    }
}
