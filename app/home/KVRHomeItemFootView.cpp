/*
 * Builds the footer once, in create(), as a thin line with a button over its middle; loading data
 * leaves it unchanged.
 */
#include "app/home/KVRHomeItemFootView.h"

#include "app/kit/KVRCustomBtn.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

KVRHomeItemFootView::KVRHomeItemFootView() : ui::View({0, 0, ui::Screen::main().size().width, kHeight}) {}

std::shared_ptr<KVRHomeItemFootView> KVRHomeItemFootView::create() {
    auto footer = std::make_shared<KVRHomeItemFootView>();
    footer->initUI();
    return footer;
}

void KVRHomeItemFootView::initUI() {
    const double W = ui::Screen::main().size().width;
    const auto background = ui::Color::fromRGB255(250, 249, 249);
    setBackgroundColor(ui::Color::white());
    auto strip = ui::View::create({0, 0, W, kHeight});
    strip->setBackgroundColor(background);
    auto line = ui::View::create({40, 17.5 - 0.5, W - 80, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(189, 189, 189));
    strip->addSubview(line);
    hintBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{(W - 90) / 2, 5, 90, 30});
    hintBtn_->setHorizontalImage(ui::Image::named("pullUp.png"), kHintTitle, ui::ControlState::Normal, 12);
    hintBtn_->setTitleColor(ui::Color::fromRGB255(189, 189, 189));
    // The button is added after the line and painted in the strip's own colour, so it hides the
    // line's middle and leaves a piece on both sides: at W = 320 it covers x 115 to 205 of a line
    // running from 40 to 280.
    hintBtn_->setBackgroundColor(background);
    hintBtn_->setAccessibilityIdentifier("hintBtn");
    strip->addSubview(hintBtn_);
    addSubview(strip);
}
