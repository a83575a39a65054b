#include "app/mall/HomeHeaderCell.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRHomeInfo.h"
#include "app/mall/HomeResultCell.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

std::shared_ptr<ui::Label> homeHeaderLabel(const char* name, double fontSize, const ui::Color& color) {
    auto label = ui::Label::create();
    label->setAccessibilityIdentifier(name);
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

} // namespace

HomeHeaderCell::HomeHeaderCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    imageView_ = ui::ImageView::create();
    imageView_->setAccessibilityIdentifier("imageView");
    imageView_->setClipsToBounds(true);
    titleLabel_ = homeHeaderLabel("titleLabel", 14, ui::Color::fromRGB255(56, 49, 49));
    frameGlassLabel_ = homeHeaderLabel("frameGlassLabel", 12, ui::Color::fromRGB255(134, 134, 134));
    priceLabel_ = homeHeaderLabel("priceLabel", 15, ui::Color::fromRGB255(253, 98, 98));
    buyNumberLabel_ = homeHeaderLabel("buyNumberLabel", 12, ui::Color::fromRGB255(134, 134, 134));
    buyNumberLabel_->setTextAlignment(ui::TextAlignment::Right);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{imageView_, titleLabel_, frameGlassLabel_,
                                                                            priceLabel_, buyNumberLabel_}) {
        contentView()->addSubview(view);
    }
}

void HomeHeaderCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    const double h = bounds().height();
    const double picture = std::max(0.0, h - 70);
    imageView_->setFrame({0, 0, w, picture});
    titleLabel_->setFrame({8, picture + 6, w - 16, 20});
    frameGlassLabel_->setFrame({8, picture + 26, w - 16, 18});
    priceLabel_->setFrame({8, picture + 46, w * 0.5, 20});
    buyNumberLabel_->setFrame({w * 0.5, picture + 46, w * 0.5 - 8, 20});
}

void HomeHeaderCell::setCellWithDict(const base::Json& dict) {
    if (!dict.is_object()) return;
    auto info = KVRHomeInfo::homeInfoWithDictionary(dict);
    auto placeholder = ui::Image::named(kPlaceholderImage);
    if (info->image && !info->image->empty()) {
        imageView_->setImageWithURL(*info->image, placeholder);
    } else {
        imageView_->setImage(placeholder);
    }
    titleLabel_->setText(info->title.value_or(""));
    frameGlassLabel_->setText(info->material.value_or("") + "  " + info->glasslenss.value_or(""));
    auto price = dict.find("product_price");
    priceLabel_->setText(price == dict.end() ? std::string() : HomeResultCell::priceText(*price));
    buyNumberLabel_->setText(info->sales.value_or("0") + "人购买");
}
