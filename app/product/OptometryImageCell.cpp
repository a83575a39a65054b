/*
 * Builds and fills a grid card with a photo, a button over it, a name and a check mark. The
 * constructor makes the views and create() adds the tap action, so cells should come from
 * create(). After that setCellWithInfo fills in the record and p_setSelected switches the chosen
 * look, independently of each other.
 */
#include "app/product/OptometryImageCell.h"

#include "app/api/records/KVROptometry.h"
#include "app/kit/UIColorHelp.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

OptometryImageCell::OptometryImageCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    optometryImageView_ = ui::ImageView::create();
    optometryImageView_->setAccessibilityIdentifier("optometryImageView");
    optometryImageView_->setCornerRadius(2);
    optometryImageView_->setClipsToBounds(true);
    optometryImageButton_ = ui::Button::create(ui::ButtonType::Custom);
    optometryImageButton_->setAccessibilityIdentifier("optometryImageButtonClicked");
    nameLabel_ = ui::Label::create();
    nameLabel_->setFont(ui::Font::systemFont(14));
    nameLabel_->setAccessibilityIdentifier("nameLabel");
    checkImageView_ = ui::ImageView::create();
    checkImageView_->setImage(ui::Image::named("glass_red_check"));
    checkImageView_->setAccessibilityIdentifier("checkImageView");
    checkImageView_->setHidden(true);
    contentView()->addSubview(optometryImageView_);
    // Added after the photo and given the same frame, so the button lies on top of it and receives
    // the tap.
    contentView()->addSubview(optometryImageButton_);
    contentView()->addSubview(nameLabel_);
    contentView()->addSubview(checkImageView_);
    // Sets the text and border colours for the unchosen state, so a new card is complete before
    // anyone selects it.
    p_setSelected(false);
}

std::shared_ptr<OptometryImageCell> OptometryImageCell::create(const ui::Rect& frame) {
    auto cell = std::make_shared<OptometryImageCell>(frame);
    // The action can be attached only once a shared pointer owns the cell. It holds the cell
    // weakly because the cell owns the button and the button owns the action; a strong pointer
    // would keep all three alive.
    std::weak_ptr<ui::View> weakCell = cell;
    cell->optometryImageButton_->addAction(ui::ControlEvent::TouchUpInside, [weakCell](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<OptometryImageCell>(weakCell.lock())) {
            self->optometryImageButtonClicked();
        }
    });
    return cell;
}

void OptometryImageCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    optometryImageView_->setFrame({15, 7, 90, 70});
    optometryImageButton_->setFrame(optometryImageView_->frame());
    // The name ends at w - 40, which leaves 10 before the check mark at w - 30.
    nameLabel_->setFrame({120, 30, w - 160, 24});
    checkImageView_->setFrame({w - 30, 10, 10, 10});
}

void OptometryImageCell::setCellWithInfo(const KVROptometry& optometry) {
    nameLabel_->setText(optometry.name.value_or(""));
    auto placeholder = ui::Image::named("home_placeholder");
    if (optometry.optometryImage && !optometry.optometryImage->empty()) {
        optometryImageView_->setImageWithURL(*optometry.optometryImage, placeholder);
    } else {
        // Also replaces the photo of an earlier record when the cell is reused for one without a
        // picture.
        optometryImageView_->setImage(placeholder);
    }
}

void OptometryImageCell::p_setSelected(bool selected) {
    checkImageView_->setHidden(!selected);
    const auto red = UIColorHelp::colorFromHexString("#fc6262");
    // The colour can be set in both states, since a border of width 0 does not show.
    optometryImageView_->setBorderWidth(selected ? 1 : 0);
    optometryImageView_->setBorderColor(red);
    nameLabel_->setTextColor(selected ? red : UIColorHelp::colorFromHexString("#383131"));
}

void OptometryImageCell::optometryImageButtonClicked() {
    if (optometryImageBlock_) optometryImageBlock_();
}
