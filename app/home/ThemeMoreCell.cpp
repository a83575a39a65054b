/*
 * Fills a tile with one picture, parsed from a theme entry and resized with the cell on layout.
 */
#include "app/home/ThemeMoreCell.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRThemeMoreInfo.h"
#include "platform/ui/Image.h"

#include <nlohmann/json.hpp>

ThemeMoreCell::ThemeMoreCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    themeImageView_ = ui::ImageView::create(bounds());
    themeImageView_->setClipsToBounds(true);
    themeImageView_->setAccessibilityIdentifier("themeImageView");
    contentView()->addSubview(themeImageView_);
}

void ThemeMoreCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    themeImageView_->setFrame(contentView()->bounds());
}

void ThemeMoreCell::setCellWithDict(const base::Json& entry) {
    // Returns before touching the image view, so a reused tile keeps its earlier picture.
    if (!entry.is_object()) return;
    const auto info = KVRThemeMoreInfo::themeMoreInfoWithDictionary(entry);
    // An entry that cannot be parsed or has no picture address passes an empty URL along with the
    // placeholder.
    themeImageView_->setImageWithURL(info && info->image_url ? *info->image_url : std::string(),
                                     ui::Image::named("placeholder"));
}
