#include "app/mall/HomeResultCell.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVRHomeInfo.h"
#include "app/kit/KVRMoney.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace {

std::shared_ptr<ui::Label> homeResultLabel(const char* name, double fontSize, const ui::Color& color) {
    auto label = ui::Label::create();
    label->setAccessibilityIdentifier(name);
    label->setFont(ui::Font::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

} // namespace

HomeResultCell::HomeResultCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    contentView()->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    imageView_ = ui::ImageView::create();
    imageView_->setAccessibilityIdentifier("imageView");
    imageView_->setClipsToBounds(true);
    titleLabel_ = homeResultLabel("titleLabel", 14, ui::Color::fromRGB255(56, 49, 49));
    frameGlassLabel_ = homeResultLabel("frameGlassLabel", 12, ui::Color::fromRGB255(134, 134, 134));
    priceLabel_ = homeResultLabel("priceLabel", 15, ui::Color::fromRGB255(253, 98, 98));
    buyNumberLabel_ = homeResultLabel("buyNumberLabel", 12, ui::Color::fromRGB255(134, 134, 134));
    buyNumberLabel_->setTextAlignment(ui::TextAlignment::Right);
    iconImageView_ = ui::ImageView::create();
    iconImageView_->setAccessibilityIdentifier("iconImageView");
    coffeeImageView_ = ui::ImageView::create();
    coffeeImageView_->setAccessibilityIdentifier("coffeeImageView");
    noLable_ = homeResultLabel("noLable", 12, ui::Color::fromRGB255(134, 134, 134));
    moreLable_ = homeResultLabel("moreLable", 12, ui::Color::fromRGB255(134, 134, 134));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             imageView_, titleLabel_, frameGlassLabel_, priceLabel_, buyNumberLabel_, iconImageView_, coffeeImageView_,
             noLable_, moreLable_}) {
        contentView()->addSubview(view);
    }
}

void HomeResultCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    const double h = bounds().height();
    const double picture = std::max(0.0, h - 70);
    imageView_->setFrame({0, 0, w, picture});
    titleLabel_->setFrame({8, picture + 6, w - 16, 20});
    frameGlassLabel_->setFrame({8, picture + 26, w - 16, 18});
    priceLabel_->setFrame({8, picture + 46, w * 0.5, 20});
    buyNumberLabel_->setFrame({w * 0.5, picture + 46, w * 0.5 - 8, 20});
    iconImageView_->setFrame({8, 8, 20, 20});
    coffeeImageView_->setFrame({w - 28, 8, 20, 20});
    noLable_->setFrame({0, picture - 20, w, 20});
    moreLable_->setFrame({0, picture - 20, w, 20});
}

std::string HomeResultCell::priceText(const base::Json& price) {
    auto amount = KVRMoney::fromJson(price);
    return amount ? "￥" + amount->oneDecimalText() : std::string();
}

void HomeResultCell::setCellWithDict(const base::Json& dict) {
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
    priceLabel_->setText(price == dict.end() ? std::string() : priceText(*price));
    buyNumberLabel_->setText("月销量:" + info->sales.value_or("0"));
    iconImageView_->setHidden(true);
    coffeeImageView_->setHidden(true);
    noLable_->setHidden(true);
    moreLable_->setHidden(true);
}
