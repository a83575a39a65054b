#pragma once

#include <memory>
#include <string>

#include "app/mall/KVRMallProductTileCell.h"

class KVRStockOutView;

// An older mall grid cell: picture, name, price, monthly sales and material with lens; a product without stock
// gets the sold-out overlay over its picture.
class KVRMallCell : public KVRMallProductTileCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRMallCell";

    explicit KVRMallCell(const ui::Rect& frame = {});
    std::string typeName() const override { return "KVRMallCell"; }

    const std::shared_ptr<ui::ImageView>& mallImageView() const { return pictureView(); }
    const std::shared_ptr<ui::Label>& goodsSalesNumerLabel() const { return salesLabel(); }
    std::shared_ptr<KVRStockOutView> stockView() const { return stockView_.lock(); }

    void layoutSubviews() override;

protected:
    void productDidChange() override;

private:
    std::weak_ptr<KVRStockOutView> stockView_;
};
