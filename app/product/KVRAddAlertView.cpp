#include "app/product/KVRAddAlertView.h"

#include "app/kit/UIImageColor.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

ui::Color addAlertInk(double alpha = 1.0) { return ui::Color{61 / 255.0, 66 / 255.0, 69 / 255.0, alpha}; }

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
    setFrame(screen);
    setBackgroundColor(ui::Color{24 / 255.0, 24 / 255.0, 24 / 255.0, 0.5});

    contentView_ = ui::View::create();
    contentView_->setBackgroundColor(ui::Color::white());
    contentView_->setCornerRadius(5);
    if (title_) {
        titleLabel_ = addAlertLabel({17, 20, W - 34, 42}, *title_);
        contentView_->addSubview(titleLabel_);
    }
    if (message_) {
        const double ym = titleLabel_ ? titleLabel_->frame().maxY() + 10 : 10;
        messageLabel_ = addAlertLabel({17, ym, W - 34, 40}, *message_);
        messageLabel_->setTextColor(addAlertInk());
        contentView_->addSubview(messageLabel_);
    }
    const double yb = messageLabel_ ? messageLabel_->frame().maxY() + 20 : titleLabel_->frame().maxY() + 30;
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    auto makeButton = [&](const std::string& text, double x, const char* icon, std::shared_ptr<ui::ImageView>& img) {
        auto button = ui::Button::create(ui::ButtonType::Custom, {x, yb, Wb, 40});
        button->setTitle(text);
        button->titleLabel()->setFont(ui::Font::systemFont(15));
        button->setTitleEdgeInsets({5, 30, 5, 5});
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            auto self = std::dynamic_pointer_cast<KVRAddAlertView>(weakSelf.lock());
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
        leftButton_->setTitleColor(addAlertInk());
        leftButton_->setBackgroundImage(
            UIImageColor::imageWithSize({Wb, 40}, 1, ui::Color::clear(), addAlertInk(0.5), 3));
    }
    if (rightButtonTitle_) {
        rightButton_ = makeButton(*rightButtonTitle_, W - 12 - Wb, "ture", rightButtonImg_);
        rightButton_->setBackgroundImage(
            UIImageColor::imageWithSize({Wb, 40}, 0, ui::Color::red(), ui::Color::clear(), 3));
    }
    lineView_ = ui::View::create({12, 72, W - 24, 1});
    lineView_->setBackgroundColor(ui::Color{222 / 255.0, 222 / 255.0, 222 / 255.0, 1});
    contentView_->addSubview(lineView_);
    const double height = (leftButton_ ? leftButton_->frame().maxY() : rightButton_->frame().maxY()) + 18;
    contentView_->setFrame({(SW - W) / 2, (SH - 100) / 2, W, height});
    addSubview(contentView_);
    // Pop in: up to 1.1 and back, 0.1 s each.
    auto card = contentView_;
    ui::View::animate(0.1, [card] { card->setTransform(ui::AffineTransform::makeScale(1.1, 1.1)); },
                      [card](bool) { ui::View::animate(0.1, [card] { card->setTransform({}); }); });
}

void KVRAddAlertView::show() {
    if (auto window = ui::Application::shared().keyWindow()) window->addSubview(shared_from_this());
}

void KVRAddAlertView::dismiss() {
    if (dismissing_) return;
    dismissing_ = true;
    auto self = std::static_pointer_cast<KVRAddAlertView>(shared_from_this());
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

void KVRAddAlertView::buttonClicked(ui::Button& button) {
    dismiss();
    if (&button == leftButton_.get() && leftBlock_) {
        auto block = leftBlock_;
        block();
    } else if (&button == rightButton_.get() && rightBlock_) {
        auto block = rightBlock_;
        block();
    }
}
