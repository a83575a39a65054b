#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/TTBaseTableViewController.h"
#include "app/kit/TTSettingGroup.h"

// A grouped table drawn from the kit's settings-row model: one section per group (with its header and footer
// titles), one TTSettingCell per row; a tap runs the row's block, or opens an arrow row's screen titled like the
// row. Subclasses fill `dataList` and reload the table.
class TTBaseSettingTableViewController : public TTBaseTableViewController {
public:
    TTBaseSettingTableViewController();
    std::string typeName() const override { return "TTBaseSettingTableViewController"; }

    std::vector<TTSettingGroup> dataList;

    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForHeader(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForFooter(ui::TableView& tableView, int section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // The row at the index, or nullptr when the index is outside the groups.
    std::shared_ptr<TTSettingItem> itemAt(const ui::IndexPath& indexPath) const;
};
