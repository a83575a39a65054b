/*
 * Shows a brand's logo over a button that toggles on tap. The owner sets the brand and the
 * selection and receives taps through `block`; setting the selection from code does not call it.
 */
#include "app/mall/KVRMallFilterBrandCollectionViewCell.h"

#include "app/api/records/KVRBrand.h"
#include "platform/ui/Image.h"

KVRMallFilterBrandCollectionViewCell::KVRMallFilterBrandCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame) {
    button_ = std::make_shared<KVRMallCollectionButton>();
    button_->setAccessibilityIdentifier("button");
    button_->setBorderWidth(1);
    button_->setBorderColor(ui::Color::fromRGB255(210, 210, 210));
    brandImageView_ = ui::ImageView::create();
    brandImageView_->setAccessibilityIdentifier("brandImageView");
    brandImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The logo lies above the button, so it must let touches through or taps on it would not reach
    // the button.
    brandImageView_->setUserInteractionEnabled(false);
    contentView()->addSubview(button_);
    contentView()->addSubview(brandImageView_);
}

// Taps are wired here and not in the constructor, because the weak pointer needs a shared owner
// first. A cell made by the constructor alone does not react to taps.
std::shared_ptr<KVRMallFilterBrandCollectionViewCell> KVRMallFilterBrandCollectionViewCell::create() {
    auto cell = std::make_shared<KVRMallFilterBrandCollectionViewCell>();
    // The cell owns the button and the button keeps this action, so a strong capture would form a
    // cycle and the cell would never be freed.
    std::weak_ptr<KVRMallFilterBrandCollectionViewCell> weakCell = cell;
    cell->button_->addAction(ui::ControlEvent::TouchUpInside, [weakCell](ui::Control&) {
        if (auto self = weakCell.lock()) self->brandTouchUpInsideAction();
    });
    return cell;
}

void KVRMallFilterBrandCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    button_->setFrame(bounds());
    // Insets the logo by 4 at the sides and 3 above and below: a 100 × 40 tile gives a 92 × 34
    // logo.
    brandImageView_->setFrame({4, 3, bounds().width() - 8, bounds().height() - 6});
}

void KVRMallFilterBrandCollectionViewCell::setBrand(std::shared_ptr<KVRBrand> brand) {
    brand_ = std::move(brand);
    auto placeholder = ui::Image::named(kPlaceholderImage);
    // A null brand, a missing address and an empty one all end at the placeholder.
    if (brand_ && brand_->brandUrlString && !brand_->brandUrlString->empty()) {
        brandImageView_->setImageWithURL(*brand_->brandUrlString, placeholder);
    } else {
        brandImageView_->setImage(placeholder);
    }
}

void KVRMallFilterBrandCollectionViewCell::setButtonSelected(bool selected) {
    buttonSelected_ = selected;
    button_->setSelected(selected);
}

void KVRMallFilterBrandCollectionViewCell::brandTouchUpInsideAction() {
    button_->setSelected(!button_->isSelected());
    if (block) block(button_->isSelected());
}
