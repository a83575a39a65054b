/*
 * Declares a tile that joins a logo and a toggling button and hands each tap to a callback. Build
 * it with `create()`, assign `block`, then set the brand and selection for the item it stands for.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/mall/KVRMallCollectionButton.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

class KVRBrand;

// A brand tile of the old mall filter: the logo over a selectable button; a tap reports the new state.
class KVRMallFilterBrandCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRMallFilterBrandCollectionViewCell";
    static constexpr const char* kPlaceholderImage = "mall_filter_default_brand_image";

    // Builds the views but connects no tap; `create()` does that.
    explicit KVRMallFilterBrandCollectionViewCell(const ui::Rect& frame = {});
    static std::shared_ptr<KVRMallFilterBrandCollectionViewCell> create();
    std::string typeName() const override { return "KVRMallFilterBrandCollectionViewCell"; }

    // Null is accepted and shows the placeholder image.
    void setBrand(std::shared_ptr<KVRBrand> brand);
    const std::shared_ptr<KVRBrand>& brand() const { return brand_; }
    void setButtonSelected(bool selected);
    bool buttonSelected() const { return buttonSelected_; }
    void brandTouchUpInsideAction();

    // Called after the button has toggled, so the argument is the state now on screen. It may be
    // left empty, in which case a tap only toggles the button.
    std::function<void(bool selected)> block;
    const std::shared_ptr<ui::ImageView>& brandImageView() const { return brandImageView_; }
    const std::shared_ptr<KVRMallCollectionButton>& button() const { return button_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> brandImageView_;
    std::shared_ptr<KVRMallCollectionButton> button_;
    std::shared_ptr<KVRBrand> brand_;
    bool buttonSelected_ = false;
};
