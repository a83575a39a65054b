/*
 * Fills a strip button from one activity object, building its views on the first setData and
 * reusing them afterwards. Missing values turn into an empty name and an empty image address, so a
 * reused cell doesn't keep the previous activity's text.
 */
#include "app/home/ActivityCell.h"

#include "app/home/HomeReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

void ActivityCell::initUI() {
    // Four buttons share the width left after 25 points. At 375 that gives 87.5 each, with the
    // icon starting at (87.5 - 42) / 2 = 22.75.
    const double w = (ui::Screen::main().size().width - 25) / 4;
    setBackgroundColor(ui::Color::white());
    contentView()->setBackgroundColor(ui::Color::white());
    iconImage_ = ui::ImageView::create({(w - 42) / 2, 10, 42, 42});
    iconImage_->setAccessibilityIdentifier("iconImage");
    contentView()->addSubview(iconImage_);
    tittleLable_ = ui::Label::create({0, 52, w, 28});
    tittleLable_->setFont(ui::Font::systemFont(12));
    tittleLable_->setTextAlignment(ui::TextAlignment::Center);
    tittleLable_->setAccessibilityIdentifier("tittleLable");
    contentView()->addSubview(tittleLable_);
}

void ActivityCell::setData(const base::Json& activity) {
    // The icon pointer doubles as the "already built" mark; without the check each reuse would add
    // another pair of views.
    if (!iconImage_) initUI();
    tittleLable_->setText(homereply::text(homereply::member(&activity, "activity_name")).value_or(""));
    const auto url = homereply::text(homereply::member(&activity, "image_url"));
    iconImage_->setImageWithURL(url.value_or(""), ui::Image::named("placeholder"));
}
