#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TableViewDataSource.h"

namespace ui {

class TableView;
class TableViewCell;
class View;

// Heights, section views and selection of a table; every method is optional. Held weakly by the table.
// Heights left unanswered (nullopt) fall back to the table's rowHeight / sectionHeaderHeight / sectionFooterHeight.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeader(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooter(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    // A custom section header or footer; it replaces the title's default view.
    virtual std::shared_ptr<View> viewForHeader(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooter(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }

    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    // A user tap; programmatic `selectRow`/`deselectRow` do not call these.
    virtual void didSelectRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void didDeselectRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }

    virtual TableViewCellEditingStyle editingStyleForRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return TableViewCellEditingStyle::Delete;
    }
    // The swipe-to-delete button's title; nullopt keeps the default "Delete".
    virtual std::optional<std::string> titleForDeleteConfirmationButton(TableView& tableView,
                                                                         const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
};

} // namespace ui
