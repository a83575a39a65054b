/*
 * Builds a white placeholder from a label and a picture, and positions both from the current
 * bounds on each layout pass. The constructor gives them no frames, so a view created with an
 * empty frame is laid out properly once it gets its size.
 */
#include "app/reviews/KVRNoneStyleView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

KVRNoneStyleView::KVRNoneStyleView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::white());
    setAccessibilityIdentifier("noneStyleView");
    textLabel = ui::Label::create();
    textLabel->setText(kText);
    textLabel->setFont(ui::Font::systemFont(14));
    textLabel->setTextColor(ui::Color::fromRGB255(209, 210, 211));
    textLabel->setTextAlignment(ui::TextAlignment::Center);
    addSubview(textLabel);
    picture = ui::ImageView::create();
    picture->setImage(ui::Image::named("couponNone"));
    addSubview(picture);
    setNeedsLayout();
}

std::shared_ptr<KVRNoneStyleView> KVRNoneStyleView::create(const ui::Rect& frame) {
    return std::make_shared<KVRNoneStyleView>(frame);
}

double KVRNoneStyleView::pageFaceHeight() { return ui::Screen::main().size().height - 20 - 44; }

void KVRNoneStyleView::layoutSubviews() {
    const ui::Rect area = bounds();
    const double s = ui::Screen::main().size().width / 320;
    // The text goes first because the picture is placed from its top edge. On a 320-wide screen
    // with an area 504 high, the text starts at 252 − 22 = 230 and the picture ends at 205.
    textLabel->setFrame({0, area.height() / 2 - kTextHeight / 2, area.width(), kTextHeight});
    // Without an image the picture shrinks to 0 × 0 and the text stays where it is.
    const ui::Size image = picture->image() ? picture->image()->size() : ui::Size{0, 0};
    picture->setFrame({area.width() / 2 - image.width / 2, textLabel->frame().y() - 25 * s - image.height, image.width,
                       image.height});
}
