/*
 * Builds a row whose right-hand mark shows one flag: the constructor installs the mark and starts
 * unselected, and setGenderSelected swaps its picture.
 */
#include "app/rewards/KVRGenderTableViewCell.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

KVRGenderTableViewCell::KVRGenderTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setAccessoryView(cellImageView());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setGenderSelected(false);
}

// Created on first use and then reused, so callers get the same view each time.
const std::shared_ptr<ui::ImageView>& KVRGenderTableViewCell::cellImageView() {
    if (!cellImageView_) {
        cellImageView_ = ui::ImageView::create({0, 0, kMarkSize, kMarkSize});
        cellImageView_->setAccessibilityIdentifier("cellImageView");
    }
    return cellImageView_;
}

void KVRGenderTableViewCell::setGenderSelected(bool selected) {
    genderSelected_ = selected;
    // This call also creates the mark if needed, so cellImageView_ can be used directly below.
    setAccessoryView(cellImageView());
    cellImageView_->setImage(
        ui::Image::named(selected ? "btn_optometry_default_select" : "btn_optometry_default_not_select"));
}
