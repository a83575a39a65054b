/*
 * Declares a collection tile that creates its views in the first setData call, not in the
 * constructor.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One item of the flash-sale strip: the picture, the regular price struck through and the flash-sale price.
class spikeCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "spikeCell";
    static constexpr double kWidth = 90;
    // Picture 90, regular price 15 and sale price 20. initUI writes these numbers out itself, so a
    // change of size must be made in both places.
    static constexpr double kHeight = 125;

    explicit spikeCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "spikeCell"; }

    void setData(const base::Json& item);

    // These accessors return null pointers until setData has run once.
    const std::shared_ptr<ui::ImageView>& iconImage() const { return iconImage_; }
    const std::shared_ptr<ui::Label>& price() const { return price_; }
    const std::shared_ptr<ui::Label>& discountPrice() const { return discountPrice_; }

private:
    void initUI();

    // Also tells setData whether initUI has run.
    std::shared_ptr<ui::ImageView> iconImage_;
    std::shared_ptr<ui::Label> price_;
    std::shared_ptr<ui::View> discountLine_;
    std::shared_ptr<ui::Label> discountPrice_;
    std::shared_ptr<ui::View> rightLine_;
};
