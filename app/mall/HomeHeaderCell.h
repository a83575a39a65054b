#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A product tile of the older price-tier home: picture, name, material and lens, price and how many bought it.
// Nib "HomeHeaderCell".
class HomeHeaderCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HomeHeaderCell";
    static constexpr const char* kPlaceholderImage = "placeholder";

    explicit HomeHeaderCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "HomeHeaderCell"; }

    // Fills the cell from a product dictionary; anything but an object leaves it unchanged.
    void setCellWithDict(const base::Json& dict);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& frameGlassLabel() const { return frameGlassLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<ui::Label>& buyNumberLabel() const { return buyNumberLabel_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> frameGlassLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
    std::shared_ptr<ui::Label> buyNumberLabel_;
};
