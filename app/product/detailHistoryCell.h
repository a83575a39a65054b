#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A product tile of the browsed-products strip: picture, name and price. Its parts are built on the first fill.
class detailHistoryCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ColorCell";

    explicit detailHistoryCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "detailHistoryCell"; }

    // The tile width w = (W − 20) ÷ 3; a tile is w × (w + 40).
    static double tileWidth();

    // Shows "product_name", "¥" and "product_price" (one decimal, two when it has single fen) and "thumbnail_url" (placeholder "placeholder").
    void setData(const base::Json& product);
    void setUnSelecteStyle();
    void setSelecteStyle();

    const std::shared_ptr<ui::ImageView>& productImageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }

private:
    void buildIfNeeded();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::Label> priceLable_;
};
