/*
 * Builds a row cell and fills it for one settings item. The constructor makes the subviews,
 * create() attaches them, setCellWithItem() sets picture and title, and layoutSubviews() fits the
 * row to its current size.
 */
#include "app/account/MineCollectionViewCell.h"

#include "app/kit/TTSettingItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The icon's frame is final: 14 above, 20 high and 14 below centre it in a 48-point row. Title,
// arrow and line get their real frames in layoutSubviews().
MineCollectionViewCell::MineCollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {
    iconImageView = ui::ImageView::create({15, 14, 20, 20});
    iconImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    iconImageView->setAccessibilityIdentifier("iconImageView");
    titleLabel = ui::Label::create({45, 0, 200, 48});
    titleLabel->setFont(ui::Font::systemFont(15));
    titleLabel->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    titleLabel->setAccessibilityIdentifier("titleLabel");
    arrowView_ = ui::ImageView::create({0, 17, 8, 14});
    arrowView_->setImage(ui::Image::named("mine_arrow"));
    lineView = ui::View::create();
    lineView->setBackgroundColor(ui::Color::fromRGB255(230, 230, 230));
    lineView->setAccessibilityIdentifier("lineView");
}

std::shared_ptr<MineCollectionViewCell> MineCollectionViewCell::create(const ui::Rect& frame) {
    auto cell = std::make_shared<MineCollectionViewCell>(frame);
    cell->setBackgroundColor(ui::Color::white());
    auto content = cell->contentView();
    content->addSubview(cell->iconImageView);
    content->addSubview(cell->titleLabel);
    content->addSubview(cell->arrowView_);
    content->addSubview(cell->lineView);
    return cell;
}

void MineCollectionViewCell::setCellWithItem(const TTSettingItem& item) {
    // An item without an icon clears the picture, so a reused cell does not keep the previous
    // row's.
    iconImageView->setImage(item.icon() ? ui::Image::named(*item.icon()) : nullptr);
    titleLabel->setText(item.title());
}

void MineCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    // At width 320 the title ends at 285 and the arrow spans 297 to 305, leaving a 15-point
    // margin.
    titleLabel->setFrame({45, 0, width - 80, height});
    arrowView_->setFrame({width - 23, (height - 14) / 2, 8, 14});
    lineView->setFrame({15, height - 0.5, width - 15, 0.5});
}
