#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// One product of the order detail: picture, name and price with one decimal.
class OrderDetailProductCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OrderDetailProductCell";
    static constexpr double kHeight = 90;
    OrderDetailProductCell();
    std::string typeName() const override { return "OrderDetailProductCell"; }

    // A product dictionary of the detail reply.
    void setCellWithDict(const base::Json& product);

    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> priceLabel;
};
