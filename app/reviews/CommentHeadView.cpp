/*
 * Builds a fixed header one screen wide and 41 scaled points high: a title, a star row with touch
 * switched off and a label with the score. The constructor lays the parts out from right to left
 * and starts at five stars; setStarRate later updates both the stars and the label.
 */
#include "app/reviews/CommentHeadView.h"

#include "app/reviews/StartLevelView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

CommentHeadView::CommentHeadView() {
    const double W = ui::Screen::main().size().width;
    const double s = W / 320;
    setFrame({0, 0, W, 41 * s});
    setBackgroundColor(ui::Color::white());

    // On a 320-point screen s is 1, so the label runs from x = 285 to 315 and leaves 5 points at
    // the right edge.
    starLable = ui::Label::create({W - 5 - 30 * s, (41 * s - 40 * s) / 2, 30 * s, 40 * s});
    starLable->setText("5分");
    starLable->setTextAlignment(ui::TextAlignment::Center);
    starLable->setAccessibilityIdentifier("starLable");
    addSubview(starLable);

    starLevel = StartLevelView::create();
    auto starFrame = starLevel->frame();
    // The star row keeps its own size and only moves, so that it ends where the label begins. The
    // title below takes its width from this x, so the row has to be placed first.
    starFrame.origin = {starLable->frame().x() - starFrame.width(), 0};
    starLevel->setFrame(starFrame);
    starLevel->startLevelEnable(false);
    starLevel->setStartLevelCount(5);
    starLevel->setAccessibilityIdentifier("starLevel");
    addSubview(starLevel);

    auto title = ui::Label::create({10, 0, starLevel->frame().x(), starLable->frame().height()});
    title->setText("商品满意度");
    addSubview(title);

    auto line = ui::View::create({0, 41 * s - 1, W, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(189, 189, 189, 0.5));
    addSubview(line);
}

std::shared_ptr<CommentHeadView> CommentHeadView::create() { return std::make_shared<CommentHeadView>(); }

void CommentHeadView::setStarRate(std::int64_t rate) {
    starLevel->setStartLevelCount(rate);
    starLable->setText(std::to_string(rate) + "分");
}
