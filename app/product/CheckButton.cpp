/*
 * Builds a check box in code out of a background view, a title button and a check mark picture,
 * each created on first use. The framed setup call places the parts, sets the title and stores the
 * block. A tap travels from the button through buttonClicked to that block and leaves the selected
 * state alone, so the look changes only when the owner calls p_setSelected.
 */
#include "app/product/CheckButton.h"

#include "app/kit/UIColorHelp.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

CheckButton::CheckButton() = default;

std::shared_ptr<CheckButton> CheckButton::create() { return std::make_shared<CheckButton>(); }

const std::shared_ptr<ui::View>& CheckButton::view() {
    if (!view_) {
        view_ = ui::View::create();
        view_->setBackgroundColor(ui::Color::white());
    }
    return view_;
}

const std::shared_ptr<ui::Button>& CheckButton::button() {
    if (!button_) {
        button_ = ui::Button::create(ui::ButtonType::Custom);
        button_->setBackgroundColor(ui::Color::clear());
        // The lambda is stored in a button that this view owns, so a strong pointer here would
        // keep the two alive in a circle.
        std::weak_ptr<ui::View> weakSelf = weak_from_this();
        button_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            auto self = std::dynamic_pointer_cast<CheckButton>(weakSelf.lock());
            auto* tapped = dynamic_cast<ui::Button*>(&control);
            if (self && tapped) self->buttonClicked(*tapped);
        });
    }
    return button_;
}

const std::shared_ptr<ui::ImageView>& CheckButton::imageView() {
    if (!imageView_) {
        imageView_ = ui::ImageView::create();
        imageView_->setImage(ui::Image::named("glass_red_check"));
        imageView_->setBackgroundColor(ui::Color::white());
        imageView_->setHidden(true);
    }
    return imageView_;
}

void CheckButton::p_initWithFrame(const ui::Rect& frame, const std::string& title, Block block) {
    p_initWithFrame(frame);
    p_setTitle(title);
    checkButtonBlock_ = std::move(block);
}

// Can be called again to resize, since parts that already have a parent are not added twice.
// Adding the picture last keeps it above the button. A frame of 80 × 30 gives a button 75 wide and
// a mark at x 70 to 80, y 10 to 20, so it sits across the right border.
void CheckButton::p_initWithFrame(const ui::Rect& frame) {
    setFrame(frame);
    const double w = frame.width();
    const double h = frame.height();
    view()->setFrame({0, 0, w, h});
    button()->setFrame({0, 0, w - 5, h});
    imageView()->setFrame({w - 10, h / 2 - 5, 10, 10});
    if (!view_->superview()) addSubview(view_);
    if (!button_->superview()) addSubview(button_);
    if (!imageView_->superview()) addSubview(imageView_);
}

void CheckButton::p_setTitle(const std::string& title) {
    auto& b = button();
    b->setTitle(title, ui::ControlState::Normal);
    b->setTitle(title, ui::ControlState::Selected);
    b->setTitleColor(UIColorHelp::colorFromHexString("#868686"), ui::ControlState::Normal);
    b->setTitleColor(UIColorHelp::colorFromHexString("#fc6262"), ui::ControlState::Selected);
    b->titleLabel()->setFont(ui::Font::systemFont(12));
    b->setCornerRadius(2);
    b->setClipsToBounds(true);
    b->setBorderWidth(1);
    b->setBorderColor(UIColorHelp::colorFromHexString("#868686"));
}

void CheckButton::buttonClicked(ui::Button& tapped) {
    if (checkButtonBlock_) checkButtonBlock_(tapped);
}

void CheckButton::p_setSelected(bool selected) {
    button()->setSelected(selected);
    // Title colours are stored per state, but the border has a single colour and must be changed
    // by hand along with the selection.
    button_->setBorderColor(UIColorHelp::colorFromHexString(selected ? "#fc6262" : "#868686"));
    imageView()->setHidden(!selected);
}

// Reads the member directly, so asking does not create the button; before it exists the answer is
// false.
bool CheckButton::p_isSelected() const { return button_ && button_->isSelected(); }
