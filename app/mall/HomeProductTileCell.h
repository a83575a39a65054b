#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The product tile the older price-tier home and its result grid share: picture, name, material and lens, price
// and a sales line. The two cells differ only in their placeholder picture and how they word the sales count.
class HomeProductTileCell : public ui::CollectionViewCell {
public:
    // Fills the tile from a product dictionary; anything but an object leaves it unchanged.
    virtual void setCellWithDict(const base::Json& dict);
    // The tile registered under `identifier` for `indexPath`, filled from the product at that item of `products`
    // (left as dequeued when the item is out of range).
    static std::shared_ptr<ui::CollectionViewCell> dequeueFilled(ui::CollectionView& collectionView,
                                                                 const std::string& identifier,
                                                                 const ui::IndexPath& indexPath,
                                                                 const base::Json& products);
    // "￥" and the price with one decimal (two when it has a fen digit); empty for no amount.
    static std::string priceText(const base::Json& price);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& frameGlassLabel() const { return frameGlassLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<ui::Label>& buyNumberLabel() const { return buyNumberLabel_; }

    void layoutSubviews() override;

protected:
    HomeProductTileCell(const ui::Rect& frame, std::string placeholderImage);
    // A label of the tile with the given identifier, font size and colour.
    static std::shared_ptr<ui::Label> tileLabel(const char* name, double fontSize, const ui::Color& color);
    // The text of the sales line for the product's sales count ("0" when the product has none).
    virtual std::string salesText(const std::string& sales) const = 0;
    // The height of the picture for the current bounds.
    double pictureHeight() const;

private:
    std::string placeholderImage_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> frameGlassLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
    std::shared_ptr<ui::Label> buyNumberLabel_;
};
