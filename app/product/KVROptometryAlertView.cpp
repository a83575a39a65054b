/*
 * Lays the popup out from the screen size and the caller's field: the factory stores its inputs
 * and builds the card once, and showing it adds the finished overlay to the key window.
 */
#include "app/product/KVROptometryAlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

KVROptometryAlertView::KVROptometryAlertView() = default;

std::shared_ptr<KVROptometryAlertView> KVROptometryAlertView::create(std::shared_ptr<ui::TextField> textField,
                                                                     std::optional<std::string> leftButtonTitle,
                                                                     std::optional<std::string> rightButtonTitle) {
    // finishCard takes the card's height from the left button or else the right one, so a card
    // with neither could not be measured.
    if (!leftButtonTitle && !rightButtonTitle) return nullptr;
    auto alert = std::make_shared<KVROptometryAlertView>();
    alert->textField_ = std::move(textField);
    alert->leftButtonTitle_ = std::move(leftButtonTitle);
    alert->rightButtonTitle_ = std::move(rightButtonTitle);
    alert->build();
    return alert;
}

void KVROptometryAlertView::build() {
    const auto screen = ui::Screen::main().bounds();
    const double SW = screen.width();
    const double SH = screen.height();
    const double Wb = buttonWidth(SW);
    beginCard();
    if (textField_) contentView_->addSubview(textField_);
    const double yb = textField_ ? textField_->frame().maxY() + 30 : 0;
    // On a 375-point screen the buttons are 130.5 wide: the left runs from 12 to 142.5, the right
    // from 152.5 to 283, which is 12 short of the card's 295.
    addButtons(leftButtonTitle_, rightButtonTitle_, yb, Wb, SW - 80 - 12 - Wb, iconX(SH));
    lineView_ = ui::ImageView::create({12, 75, SW - 104, 1});
    lineView_->setBackgroundColor(ui::Color{222 / 255.0, 222 / 255.0, 222 / 255.0, 1});
    contentView_->addSubview(lineView_);
    finishCard((SW - (SW - 80)) / 2, (SH - 100) / 2 - 60, SW - 80);
}

void KVROptometryAlertView::show() {
    setFrame(ui::Screen::main().bounds());
    if (auto window = ui::Application::shared().keyWindow()) window->addSubview(shared_from_this());
}
