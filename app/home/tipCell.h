/*
 * Declares a collection view cell that takes one JSON product through `setData` and keeps its
 * image view and labels in shared pointers. Title, price and sales labels can be read from
 * outside, while the image view and the other two labels stay private.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {
// Forward declarations are enough here, because a shared pointer member may name an incomplete
// type.
class ImageView;
class Label;
} // namespace ui

// A product of the hot page: picture, name, material and lens texts, price and monthly sales.
class tipCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "tipCell";
    static constexpr const char* kSalesTitle = "月销量：";

    explicit tipCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "tipCell"; }

    void setData(const base::Json& product);
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }
    const std::shared_ptr<ui::Label>& salesLable() const { return salesLable_; }

private:
    void initUI();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::Label> materialLable_;
    std::shared_ptr<ui::Label> glassLenssLable_;
    std::shared_ptr<ui::Label> priceLable_;
    std::shared_ptr<ui::Label> salesLable_;
};
