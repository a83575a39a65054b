#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A product tile of the older home family's result grid: picture, name, material and lens, price and monthly
// sales. The tile shows no stock state.
class HomeResultCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HomeResultCell";
    static constexpr const char* kPlaceholderImage = "home_placeholder";

    explicit HomeResultCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "HomeResultCell"; }

    // Fills the tile from a product dictionary; anything but an object leaves it unchanged.
    void setCellWithDict(const base::Json& dict);
    // "￥" and the price with one decimal (two when it has a fen digit); empty for no amount.
    static std::string priceText(const base::Json& price);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& frameGlassLabel() const { return frameGlassLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<ui::Label>& buyNumberLabel() const { return buyNumberLabel_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<ui::ImageView>& coffeeImageView() const { return coffeeImageView_; }
    const std::shared_ptr<ui::Label>& noLable() const { return noLable_; }
    const std::shared_ptr<ui::Label>& moreLable() const { return moreLable_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> frameGlassLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
    std::shared_ptr<ui::Label> buyNumberLabel_;
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<ui::ImageView> coffeeImageView_;
    std::shared_ptr<ui::Label> noLable_;
    std::shared_ptr<ui::Label> moreLable_;
};
