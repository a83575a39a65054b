/*
 * Builds the row in code: the icon is centred in the 44-point height, (44 - 20) / 2 = 12 from the
 * top, and the name starts 8 points after it.
 */
#include "app/kit/TTPickerCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

TTPickerCell::TTPickerCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kNibName) {
    setFrame({0, 0, 122, kRowHeight});
    iconView = ui::ImageView::create({10, 12, 20, 20});
    iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(iconView);
    nameLabel = ui::Label::create({38, 0, 80, kRowHeight});
    nameLabel->setFont(ui::Font::systemFont(14));
    contentView()->addSubview(nameLabel);
}
