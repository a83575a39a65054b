#pragma once

#include <memory>
#include <string>

#include "app/mall/HomeProductTileCell.h"
#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A product tile of the older home family's result grid: picture, name, material and lens, price and monthly
// sales. The tile shows no stock state.
class HomeResultCell : public HomeProductTileCell {
public:
    static constexpr const char* kReuseIdentifier = "HomeResultCell";
    static constexpr const char* kPlaceholderImage = "home_placeholder";

    explicit HomeResultCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "HomeResultCell"; }

    // Fills the tile from a product dictionary and hides the stock marks; anything but an object leaves it unchanged.
    void setCellWithDict(const base::Json& dict) override;

    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<ui::ImageView>& coffeeImageView() const { return coffeeImageView_; }
    const std::shared_ptr<ui::Label>& noLable() const { return noLable_; }
    const std::shared_ptr<ui::Label>& moreLable() const { return moreLable_; }

    void layoutSubviews() override;

protected:
    std::string salesText(const std::string& sales) const override;

private:
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<ui::ImageView> coffeeImageView_;
    std::shared_ptr<ui::Label> noLable_;
    std::shared_ptr<ui::Label> moreLable_;
};
