#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/IndexPath.h"

namespace ui {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete, Insert };

// Supplies a table's sections, rows and cells. Held weakly by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSections(TableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual int numberOfRows(TableView& tableView, int section) = 0;
    // Usually dequeues a cell by reuse identifier and fills it. A null cell leaves the row blank.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, const IndexPath& indexPath) = 0;

    virtual std::optional<std::string> titleForHeader(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooter(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }

    // Rows are not editable unless the data source says so; editable rows offer swipe-to-delete.
    virtual bool canEditRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return false;
    }
    // The user confirmed a delete (or insert); the data source updates its data and the table.
    virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, const IndexPath& indexPath) {
        (void)tableView;
        (void)style;
        (void)indexPath;
    }
};

} // namespace ui
