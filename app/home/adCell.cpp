/*
 * Fills a table row with two pictures side by side, sized from the screen width. reLoadData builds
 * the views on its first call and replaces both pictures on each call, so a reused row keeps
 * nothing of the advertisement before.
 */
#include "app/home/adCell.h"

#include "app/home/HomeReplyValues.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

void adCell::initUI() {
    const double W = ui::Screen::main().size().width;
    // The square is 62 points on a 320-point screen; the right picture then runs from 66 to 318.
    const double R = W / 320.0 * 62;
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    contentView()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    leftImageV_ = ui::ImageView::create({2, 0, R, R});
    leftImageV_->setAccessibilityIdentifier("leftImageV");
    contentView()->addSubview(leftImageV_);
    rightImageV_ = ui::ImageView::create({2 + R + 2, 0, W - R - 6, R});
    rightImageV_->setAccessibilityIdentifier("rightImageV");
    contentView()->addSubview(rightImageV_);
}

void adCell::reLoadData(const base::Json& ad) {
    if (!leftImageV_) initUI();
    const auto placeholder = ui::Image::named("placeholder");
    leftImageV_->setImageWithURL(homereply::text(homereply::member(&ad, "ad_left_icon")).value_or(""), placeholder);
    rightImageV_->setImageWithURL(homereply::text(homereply::member(&ad, "ad_right_icon")).value_or(""), placeholder);
}
