#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

class RefreshControl;

// A screen whose view is a table that it feeds itself (it is the table's data source and delegate; subclasses
// override the rows). It clears the table's selection each time it is about to appear and can hold a
// pull-to-refresh control.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}

    std::shared_ptr<TableView> tableView();
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }
    std::shared_ptr<RefreshControl> refreshControl() const { return refreshControl_; }
    // Placed above the table's content; nullptr removes it.
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    void loadView() override;
    // Subclasses that override it call this first.
    void viewWillAppear(bool animated) override;

    int numberOfRows(TableView& tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, const IndexPath& indexPath) override;

private:
    TableViewStyle style_;
    bool clearsSelection_ = true;
    std::shared_ptr<TableView> table_;
    std::shared_ptr<RefreshControl> refreshControl_;
};

} // namespace ui
