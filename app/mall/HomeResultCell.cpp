/*
 * Adds two icons and two labels over the shared tile's picture, hides them on each fill, and words
 * the sales line, so that "12" reads "月销量:12".
 */
#include "app/mall/HomeResultCell.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Color.h"

HomeResultCell::HomeResultCell(const ui::Rect& frame) : HomeProductTileCell(frame, kPlaceholderImage) {
    contentView()->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    iconImageView_ = ui::ImageView::create();
    iconImageView_->setAccessibilityIdentifier("iconImageView");
    coffeeImageView_ = ui::ImageView::create();
    coffeeImageView_->setAccessibilityIdentifier("coffeeImageView");
    noLable_ = tileLabel("noLable", 12, ui::Color::fromRGB255(134, 134, 134));
    moreLable_ = tileLabel("moreLable", 12, ui::Color::fromRGB255(134, 134, 134));
    for (const auto& view :
         std::initializer_list<std::shared_ptr<ui::View>>{iconImageView_, coffeeImageView_, noLable_, moreLable_}) {
        contentView()->addSubview(view);
    }
}

void HomeResultCell::layoutSubviews() {
    HomeProductTileCell::layoutSubviews();
    const double w = bounds().width();
    const double picture = pictureHeight();
    iconImageView_->setFrame({8, 8, 20, 20});
    coffeeImageView_->setFrame({w - 28, 8, 20, 20});
    // Both labels take the same strip, the picture's bottom 20 points: with a picture of 185.5 it
    // runs from 165.5 to 185.5.
    noLable_->setFrame({0, picture - 20, w, 20});
    moreLable_->setFrame({0, picture - 20, w, 20});
}

std::string HomeResultCell::salesText(const std::string& sales) const { return "月销量:" + sales; }

void HomeResultCell::setCellWithDict(const base::Json& dict) {
    // The base's own check ends only the base's call, so without this one a non-object would still
    // hide the marks.
    if (!dict.is_object()) return;
    HomeProductTileCell::setCellWithDict(dict);
    iconImageView_->setHidden(true);
    coffeeImageView_->setHidden(true);
    noLable_->setHidden(true);
    moreLable_->setHidden(true);
}
