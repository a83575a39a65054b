/*
 * Declares a grid tile whose subviews are made lazily: setData creates them on its first call and
 * only refills them later.
 */
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A 95 x 150 grid tile for one accessory good: picture, name and price.
class MerchandiseCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MerchandiseCell";

    explicit MerchandiseCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "MerchandiseCell"; }

    void setData(const base::Json& merchandise);
    // This and the two getters below return null until the first setData call.
    const std::shared_ptr<ui::ImageView>& iconImage() const { return iconImage_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }
    const std::shared_ptr<ui::Label>& priceLable() const { return priceLable_; }

private:
    // Must run once per cell, since each run adds another set of subviews; setData guards this by
    // testing iconImage_.
    void initUI();

    std::shared_ptr<ui::ImageView> iconImage_;
    std::shared_ptr<ui::Label> tittleLable_;
    std::shared_ptr<ui::Label> priceLable_;
    std::shared_ptr<ui::View> rightLine_;
};
