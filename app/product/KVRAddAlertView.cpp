/*
 * Builds a popup card from up to two texts and up to two buttons, and puts it over the key window
 * on request. create checks the inputs, stores them and then runs build, which stacks the parts
 * from top to bottom, each placed from the frame of the one above. The card's frame work is shared
 * with the base class through beginCard, addButtons and finishCard.
 */
#include "app/product/KVRAddAlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

// Text wraps over as many lines as fit, but the caller fixes the frame, and later parts are placed
// from that frame and not from the text's length.
std::shared_ptr<ui::Label> addAlertLabel(const ui::Rect& frame, const std::string& text) {
    auto label = ui::Label::create(frame);
    label->setFont(ui::Font::systemFont(15));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(text);
    return label;
}

} // namespace

KVRAddAlertView::KVRAddAlertView() = default;

double KVRAddAlertView::iconX(double screenHeight) {
    if (screenHeight <= 568) return 18;
    if (screenHeight <= 667) return 35;
    return 40;
}

std::shared_ptr<KVRAddAlertView> KVRAddAlertView::create(std::optional<std::string> title,
                                                         std::optional<std::string> message,
                                                         std::optional<std::string> leftButtonTitle,
                                                         std::optional<std::string> rightButtonTitle) {
    if (!leftButtonTitle && !rightButtonTitle) return nullptr;
    // build relies on this check: with no message it reads titleLabel_ without testing it, so at
    // least one of the two texts must exist. Callers must expect a null result.
    if (!title && !message) return nullptr;
    auto alert = std::make_shared<KVRAddAlertView>();
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->leftButtonTitle_ = std::move(leftButtonTitle);
    alert->rightButtonTitle_ = std::move(rightButtonTitle);
    alert->build();
    return alert;
}

void KVRAddAlertView::build() {
    const auto screen = ui::Screen::main().bounds();
    const double SW = screen.width();
    const double SH = screen.height();
    const double W = SW - 80;
    const double Wb = W * 0.5 - 17;
    beginCard();
    if (title_) {
        titleLabel_ = addAlertLabel({17, 20, W - 34, 42}, *title_);
        contentView_->addSubview(titleLabel_);
    }
    if (message_) {
        const double ym = titleLabel_ ? titleLabel_->frame().maxY() + 10 : 10;
        messageLabel_ = addAlertLabel({17, ym, W - 34, 40}, *message_);
        messageLabel_->setTextColor(ink());
        contentView_->addSubview(messageLabel_);
    }
    // With both texts the title ends at 62, the message runs from 72 to 112 and the buttons start
    // at 132. With only a title they start at 92, with only a message at 70.
    const double yb = messageLabel_ ? messageLabel_->frame().maxY() + 20 : titleLabel_->frame().maxY() + 30;
    addButtons(leftButtonTitle_, rightButtonTitle_, yb, Wb, W - 12 - Wb, iconX(SH));
    // With a title, 72 is its bottom edge, 62, plus the gap of 10, so the line lies along the top
    // of the message. It is a fixed number: change it together with the title's frame.
    lineView_ = ui::View::create({12, 72, W - 24, 1});
    lineView_->setBackgroundColor(ui::Color{222 / 255.0, 222 / 255.0, 222 / 255.0, 1});
    contentView_->addSubview(lineView_);
    finishCard((SW - W) / 2, (SH - 100) / 2, W);
}

void KVRAddAlertView::show() {
    // shared_from_this needs a popup owned by a shared_ptr, as create returns it. Without a key
    // window nothing is shown.
    if (auto window = ui::Application::shared().keyWindow()) window->addSubview(shared_from_this());
}
