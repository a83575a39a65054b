/*
 * Builds a try-on control from a picture, a title, a divider and a covering button, and redraws it
 * for a state number. create runs initUI and then setOption(0), as the text and colours come from
 * setOption. A tap reaches tryButtonClicked, which reports the state through optionBlock; the
 * receiver answers with setOption to move the control on.
 */
#include "app/home/KVRPDHDetailTryView.h"

#include "app/home/KVRPDHDetailTryButton.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KVRPDHDetailTryView::KVRPDHDetailTryView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KVRPDHDetailTryView> KVRPDHDetailTryView::create(const ui::Rect& frame) {
    auto view = std::make_shared<KVRPDHDetailTryView>(frame);
    view->initUI();
    view->setOption(0);
    return view;
}

void KVRPDHDetailTryView::initUI() {
    const ui::Size size = frame().size;
    setAccessibilityIdentifier("tryView");
    auto picture = ui::ImageView::create(ui::Image::named("mall_try_glass"));
    const ui::Size own = picture->frame().size;
    // The picture and a title 14 high are centred as one block: in a view 39 high, a picture 20
    // high gives a block of 34 from y 2.5, with the title at 22.5.
    const double block = own.height + 14;
    picture->setFrame({size.width / 2 - own.width / 2, (size.height - block) / 2, own.width, own.height});
    picture->setAccessibilityIdentifier("glassImageView");
    addSubview(picture);
    auto title = ui::Label::create({0, picture->frame().origin.y + own.height, size.width, 14});
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(ui::Font::systemFont(14));
    title->setAccessibilityIdentifier("titleLabel");
    addSubview(title);
    auto divider = ui::View::create({0, (size.height - block) / 2, 0.5, block});
    divider->setAccessibilityIdentifier("line");
    addSubview(divider);
    auto button = std::make_shared<KVRPDHDetailTryButton>(ui::Rect{0, 0, size.width, size.height});
    button->setBackgroundColor(ui::Color::clear());
    button->setAccessibilityIdentifier("tryButton");
    std::weak_ptr<ui::View> weak = shared_from_this();
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<KVRPDHDetailTryView>(weak.lock())) self->tryButtonClicked();
    });
    button->block = [](bool) {};
    // Added last, the clear button lies over the picture and title and takes their taps.
    addSubview(button);
    glassImageView_ = picture;
    titleLabel_ = title;
    line_ = divider;
}

void KVRPDHDetailTryView::setOption(std::int64_t option) {
    option_ = option;
    if (option < 0 || option > 4) return;
    auto picture = glassImageView();
    auto title = titleLabel();
    auto divider = line();
    if (!picture || !title || !divider) return;
    const bool idle = option == 0;
    const ui::Color colour = idle ? ui::Color::fromRGB255(56, 49, 49) : ui::Color::fromRGB255(221, 39, 39);
    picture->setImage(ui::Image::named(idle ? "mall_try_glass" : "mall_try_glass_selected"));
    divider->setBackgroundColor(idle ? ui::Color::fromRGB255(177, 177, 177) : ui::Color::fromRGB255(221, 39, 39));
    title->setTextColor(colour);
    // States 2 and 4 have no text of their own: going from 0 to 4 turns the control red and leaves
    // 试戴 in place.
    if (option == 0) title->setText(kTryTitle);
    if (option == 1) title->setText(kCancelTitle);
    if (option == 3) title->setText(kDoneTitle);
}

void KVRPDHDetailTryView::tryButtonClicked() {
    if (option_ == 2) setOption(previousOption_);
    // Copied first, so that replacing optionBlock inside the handler doesn't destroy the function
    // being run.
    auto report = optionBlock;
    if (report) report(option_);
}
