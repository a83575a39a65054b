#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui
class KVRProductCellDisplay;
class KVRStockOutView;

// The product grid cell of the function pages and the mall: picture, name, material and lens texts, price and
// monthly sales. It draws any product that answers KVRProductCellDisplay. A product whose stock count is known and
// is 0 or less gets the sold-out overlay over its picture.
class KVRPDHDetailProductCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRPDHDetailProductCell";
    static constexpr const char* kSalesTitle = "月销量：";

    explicit KVRPDHDetailProductCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "KVRPDHDetailProductCell"; }

    // "¥" and the price in the one-decimal shape kept exact ("99.95" shows ¥99.95, 128 shows ¥128.0); a missing
    // or unreadable price shows ¥0.0.
    static std::string priceText(const KVRProductCellDisplay& product);

    // Stores the product and fills the views (built on first use).
    void setProduct(std::shared_ptr<const KVRProductCellDisplay> product);
    const std::shared_ptr<const KVRProductCellDisplay>& product() const { return product_; }

    // A tap selects instead of opening the product (the try-on mode of the function pages).
    bool canSelected() const { return canSelected_; }
    void setCanSelected(bool canSelected);
    bool selectedState() const { return selectedState_; }
    // While the cell can be selected, a mark in the picture's corner shows the state.
    void setSelectedState(bool selectedState);
    const std::shared_ptr<ui::ImageView>& selectMark() const { return selectMark_; }

    // The sold-out overlay slot; the overlay lies over the picture whenever it is shown.
    std::shared_ptr<KVRStockOutView> stockView() const { return stockView_.lock(); }
    void setStockView(const std::shared_ptr<KVRStockOutView>& view) { stockView_ = view; }
    // Whether the sold-out overlay is on screen for the current product.
    bool showsStockOut() const;

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Label>& materialLable() const { return materialLable_; }
    const std::shared_ptr<ui::Label>& glassLenssLable() const { return glassLenssLable_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }
    const std::shared_ptr<ui::Label>& salesLable() const { return salesLable_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void initUI();
    void placeSubviews(double width);
    // Shows or hides the sold-out overlay for the current product; it is made once the picture has its size.
    void updateStockOut();
    void updateSelectMark();

    std::shared_ptr<const KVRProductCellDisplay> product_;
    bool canSelected_ = false;
    bool selectedState_ = false;
    std::weak_ptr<KVRStockOutView> stockView_;

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::Label> materialLable_;
    std::shared_ptr<ui::Label> glassLenssLable_;
    std::shared_ptr<ui::Label> priceLable_;
    std::shared_ptr<ui::Label> salesCaption_;
    std::shared_ptr<ui::Label> salesLable_;
    std::shared_ptr<ui::ImageView> selectMark_;
};
