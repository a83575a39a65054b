/*
 * Builds the row's single label once and stretches it across the row on each layout pass; filling
 * the row only swaps the label's text.
 */
#include "app/mall/SearchHistoryTableViewCell.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

SearchHistoryTableViewCell::SearchHistoryTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
    historyLabel_ = ui::Label::create();
    historyLabel_->setAccessibilityIdentifier("historyLabel");
    historyLabel_->setFont(ui::Font::systemFont(14));
    historyLabel_->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    contentView()->addSubview(historyLabel_);
}

void SearchHistoryTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The label starts 15 points in and is 30 narrower than the row: 290 wide in a row of 320.
    historyLabel_->setFrame({15, 0, bounds().width() - 30, bounds().height()});
}

void SearchHistoryTableViewCell::setCellWithString(const std::string& text) { historyLabel_->setText(text); }
