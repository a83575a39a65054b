#include "app/product/KVROptometryAlertView.h"

#include "app/kit/UIImageColor.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

ui::Color nameAlertInk(double alpha = 1.0) { return ui::Color{61 / 255.0, 66 / 255.0, 69 / 255.0, alpha}; }

} // namespace

KVROptometryAlertView::KVROptometryAlertView() = default;

std::shared_ptr<KVROptometryAlertView> KVROptometryAlertView::create(std::shared_ptr<ui::TextField> textField,
                                                                     std::optional<std::string> leftButtonTitle,
                                                                     std::optional<std::string> rightButtonTitle) {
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
    setFrame(screen);
    setBackgroundColor(ui::Color{24 / 255.0, 24 / 255.0, 24 / 255.0, 0.5});
    contentView_ = ui::View::create();
    contentView_->setBackgroundColor(ui::Color::white());
    contentView_->setCornerRadius(5);
    if (textField_) contentView_->addSubview(textField_);

    const double yb = textField_ ? textField_->frame().maxY() + 30 : 0;
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    auto makeButton = [&](const std::string& text, double x, const char* icon, std::shared_ptr<ui::ImageView>& img) {
        auto button = ui::Button::create(ui::ButtonType::Custom, {x, yb, Wb, 40});
        button->setTitle(text);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        button->setTitleEdgeInsets({5, 30, 5, 5});
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            auto self = std::dynamic_pointer_cast<KVROptometryAlertView>(weakSelf.lock());
            auto* tapped = dynamic_cast<ui::Button*>(&control);
            if (self && tapped) self->buttonClicked(*tapped);
        });
        img = ui::ImageView::create({iconX(SH), 10, 20, 20});
        img->setImage(ui::Image::named(icon));
        button->addSubview(img);
        contentView_->addSubview(button);
        return button;
    };
    if (leftButtonTitle_) {
        leftButton_ = makeButton(*leftButtonTitle_, 12, "cancle", leftButtonImg_);
        leftButton_->setTitleColor(nameAlertInk());
        leftButton_->setBackgroundImage(
            UIImageColor::imageWithSize({Wb, 40}, 1, ui::Color::clear(), nameAlertInk(0.5), 3));
    }
    if (rightButtonTitle_) {
        rightButton_ = makeButton(*rightButtonTitle_, SW - 80 - 12 - Wb, "ture", rightButtonImg_);
        rightButton_->setBackgroundImage(
            UIImageColor::imageWithSize({Wb, 40}, 0, ui::Color::red(), ui::Color::clear(), 3));
    }
    lineView_ = ui::ImageView::create({12, 75, SW - 104, 1});
    lineView_->setBackgroundColor(ui::Color{222 / 255.0, 222 / 255.0, 222 / 255.0, 1});
    contentView_->addSubview(lineView_);
    const double height = (leftButton_ ? leftButton_->frame().maxY() : rightButton_->frame().maxY()) + 18;
    contentView_->setFrame({(SW - (SW - 80)) / 2, (SH - 100) / 2 - 60, SW - 80, height});
    addSubview(contentView_);
    auto card = contentView_;
    ui::View::animate(0.1, [card] { card->setTransform(ui::AffineTransform::makeScale(1.1, 1.1)); },
                      [card](bool) { ui::View::animate(0.1, [card] { card->setTransform({}); }); });
}

void KVROptometryAlertView::show() {
    setFrame(ui::Screen::main().bounds());
    if (auto window = ui::Application::shared().keyWindow()) window->addSubview(shared_from_this());
}

void KVROptometryAlertView::dismiss() {
    if (dismissing_) return;
    dismissing_ = true;
    auto self = std::static_pointer_cast<KVROptometryAlertView>(shared_from_this());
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

void KVROptometryAlertView::buttonClicked(ui::Button& button) {
    dismiss();
    if (&button == leftButton_.get() && leftBlock_) {
        auto block = leftBlock_;
        block();
    } else if (&button == rightButton_.get() && rightBlock_) {
        auto block = rightBlock_;
        block();
    }
}
