/*
 * Builds a half-transparent black view with two centred labels and a picture, and stacks them
 * around its middle. create constructs the view and then adds the content through initUI; the
 * constructor alone leaves it empty. placeContent does all the positioning, once after the build
 * and again on each setFrame.
 */
#include "app/home/KVRStockOutView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The origin is left at zero because placeContent positions the label later; the width given here
// is the one it keeps.
std::shared_ptr<ui::Label> stockOutLabel(double width, double fontSize, const char* text, const char* identifier) {
    auto label = ui::Label::create({0, 0, width, 20});
    label->setTextColor(ui::Color::white());
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

KVRStockOutView::KVRStockOutView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KVRStockOutView> KVRStockOutView::create(const ui::Rect& frame) {
    auto view = std::make_shared<KVRStockOutView>(frame);
    view->initUI();
    return view;
}

void KVRStockOutView::initUI() {
    setBackgroundColor(ui::Color::black().withAlpha(0.6));
    setAccessibilityIdentifier("stockView");
    const double width = frame().size.width;
    auto hint = stockOutLabel(width, 15, kHintText, "stockOutHintLabel");
    auto picture = ui::ImageView::create(ui::Image::named("coffee1"));
    picture->setAccessibilityIdentifier("coffeeImageView");
    auto waiting = stockOutLabel(width, 13, kWaitingText, "waitingWonderfulLabel");
    addSubview(hint);
    addSubview(picture);
    addSubview(waiting);
    // The members are weak, so the local pointers keep the subviews alive until they have been
    // added, and from then on the view hierarchy owns them.
    stockOutHintLabel_ = hint;
    coffeeImageView_ = picture;
    waitingWonderfulLabel_ = waiting;
    placeContent();
}

void KVRStockOutView::setFrame(const ui::Rect& frame) {
    // The base class goes first because placeContent reads the new size back through frame().
    ui::View::setFrame(frame);
    placeContent();
}

void KVRStockOutView::placeContent() {
    auto hint = stockOutHintLabel();
    // There is no hint label if the frame is set before initUI has run, and then there is nothing
    // to place.
    if (!hint) return;
    const ui::Size size = frame().size;
    // The centre is in the view's own coordinates, so the frame's origin plays no part. In a view
    // 200 by 200 the hint, 20 high, spans y 90 to 110; a picture 40 high goes at y 50, and the
    // waiting label starts at 110.
    const ui::Point centre{size.width / 2, size.height / 2};
    hint->setCenter(centre);
    const ui::Rect hintFrame = hint->frame();
    if (auto picture = coffeeImageView()) {
        const ui::Size own = picture->frame().size;
        picture->setFrame({centre.x - own.width / 2, hintFrame.origin.y - own.height, own.width, own.height});
    }
    if (auto waiting = waitingWonderfulLabel()) {
        const ui::Size own = waiting->frame().size;
        waiting->setFrame({centre.x - own.width / 2, hintFrame.origin.y + hintFrame.size.height, own.width,
                           own.height});
    }
}
