#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
} // namespace ui

// One thumbnail of a pending-payment card: the picture at a product's "url", with the placeholder until it comes.
class ProductImageCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ProductImageCell";
    static constexpr double kSide = 68;

    ProductImageCell();
    std::string typeName() const override { return "ProductImageCell"; }

    // A "url" that is not a text shows the placeholder.
    void setCellWithDict(const base::Json& product);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> imageView;
};
