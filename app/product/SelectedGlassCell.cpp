/*
 * Builds and fills a lens card whose labels and check mark sit inside a bordered frame. The
 * constructor creates the views, applies the fixed look through awakeFromNib and ends in the
 * unselected state. Callers then use setCellWithInfo for the texts and p_setSelected for the
 * choice; as neither resets the other, a reused cell needs both.
 */
#include "app/product/SelectedGlassCell.h"

#include "app/api/records/KVRGlassSelectedInfo.h"
#include "app/kit/UIColorHelp.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

SelectedGlassCell::SelectedGlassCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    frameView_ = ui::View::create();
    frameView_->setAccessibilityIdentifier("frameView");
    nameLabel_ = ui::Label::create();
    nameLabel_->setFont(ui::Font::systemFont(14));
    nameLabel_->setAccessibilityIdentifier("nameLabel");
    detailLabel_ = ui::Label::create();
    detailLabel_->setFont(ui::Font::systemFont(12));
    detailLabel_->setAccessibilityIdentifier("detailLabel");
    priceLabel_ = ui::Label::create();
    priceLabel_->setFont(ui::Font::systemFont(14));
    priceLabel_->setTextAlignment(ui::TextAlignment::Right);
    priceLabel_->setAccessibilityIdentifier("priceLabel");
    checkImageView_ = ui::ImageView::create();
    checkImageView_->setAccessibilityIdentifier("checkImageView");
    // The frame is the content view's one direct child added here; the rest are its children, so
    // their positions are relative to it.
    contentView()->addSubview(frameView_);
    frameView_->addSubview(nameLabel_);
    frameView_->addSubview(detailLabel_);
    frameView_->addSubview(priceLabel_);
    frameView_->addSubview(checkImageView_);
    awakeFromNib();
    p_setSelected(false);
}

std::shared_ptr<SelectedGlassCell> SelectedGlassCell::create(const ui::Rect& frame) {
    return std::make_shared<SelectedGlassCell>(frame);
}

void SelectedGlassCell::awakeFromNib() {
    checkImageView_->setImage(ui::Image::named("glass_red_check"));
    checkImageView_->setHidden(true);
    frameView_->setBorderWidth(1);
    frameView_->setBorderColor(UIColorHelp::colorFromHexString("#e9e9e9"));
    frameView_->setCornerRadius(5);
    // Clipping keeps the children inside the rounded corners.
    frameView_->setClipsToBounds(true);
}

// At width 320 the frame is 300 wide. The price then spans 190 to 270, right-aligned, and the
// check mark 280 to 290, so a longer price grows away from the mark.
void SelectedGlassCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double w = bounds().width();
    const double h = bounds().height();
    frameView_->setFrame({10, 5, w - 20, h - 10});
    const double inner = w - 20;
    nameLabel_->setFrame({10, 4, inner - 110, 24});
    detailLabel_->setFrame({10, 28, inner - 20, 22});
    priceLabel_->setFrame({inner - 110, 4, 80, 24});
    checkImageView_->setFrame({inner - 20, 10, 10, 10});
}

// The limits are optional strings inserted as they come: "0", "600", "0" and "200" read
// "适合近视0~600度 散光0~200度". A missing one leaves its place empty while the surrounding words stay.
void SelectedGlassCell::setCellWithInfo(const KVRGlassSelectedInfo& info) {
    nameLabel_->setText(info.name.value_or(""));
    detailLabel_->setText("适合近视" + info.degreeMin.value_or("") + "~" + info.degreeMax.value_or("") + "度 散光" +
                          info.cylinderMin.value_or("") + "~" + info.cylinderMax.value_or("") + "度");
    priceLabel_->setText("加￥" + info.price.value_or(""));
}

// Border and texts are set for both states, so a deselected card returns to grey and dark. The
// price is red either way.
void SelectedGlassCell::p_setSelected(bool selected) {
    const auto red = UIColorHelp::colorFromHexString("#fc6262");
    const auto dark = UIColorHelp::colorFromHexString("#383131");
    checkImageView_->setHidden(!selected);
    frameView_->setBorderColor(selected ? red : UIColorHelp::colorFromHexString("#e9e9e9"));
    nameLabel_->setTextColor(selected ? red : dark);
    priceLabel_->setTextColor(red);
    detailLabel_->setTextColor(selected ? red : dark);
}
