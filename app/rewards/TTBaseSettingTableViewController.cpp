/*
 * Answers a grouped table's questions from `dataList`, the single source for sections, rows,
 * titles and taps. Indexes are checked on the way, so one outside the groups yields a null row, no
 * title or a count of zero. After `dataList` changes the table must be reloaded, or the counts it
 * holds and the rows behind them disagree.
 */
#include "app/rewards/TTBaseSettingTableViewController.h"

#include "app/kit/TTSettingItem.h"
#include "app/rewards/TTSettingCell.h"
#include "app/rewards/TTSettingGroups.h"
#include "platform/ui/TableView.h"

TTBaseSettingTableViewController::TTBaseSettingTableViewController()
    : TTBaseTableViewController(ui::TableViewStyle::Grouped) {}

std::shared_ptr<TTSettingItem> TTBaseSettingTableViewController::itemAt(const ui::IndexPath& indexPath) const {
    return TTSettingGroups::itemAt(dataList, indexPath);
}

int TTBaseSettingTableViewController::numberOfSections(ui::TableView&) { return static_cast<int>(dataList.size()); }

int TTBaseSettingTableViewController::numberOfRows(ui::TableView&, int section) {
    return TTSettingGroups::rowCount(dataList, section);
}

std::shared_ptr<ui::TableViewCell> TTBaseSettingTableViewController::cellForRow(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    auto cell = TTSettingCell::cellWithTableView(tableView);
    cell->setItem(itemAt(indexPath));
    return cell;
}

std::optional<std::string> TTBaseSettingTableViewController::titleForHeader(ui::TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(dataList.size())) return std::nullopt;
    return dataList[static_cast<std::size_t>(section)].header;
}

std::optional<std::string> TTBaseSettingTableViewController::titleForFooter(ui::TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(dataList.size())) return std::nullopt;
    return dataList[static_cast<std::size_t>(section)].footer;
}

void TTBaseSettingTableViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Held in a local for the length of the tap, since performTap takes a raw pointer; that
    // pointer is null when the screen is in no navigation controller.
    auto navigation = navigationController();
    TTSettingItem::performTap(itemAt(indexPath), tableView, indexPath, navigation.get());
}
