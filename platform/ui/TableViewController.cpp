/*
 * Creates the table as the controller's view, wires the controller in as its data source and
 * delegate, and keeps the refresh control and selection in step with the view's life.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"

namespace ui {

std::shared_ptr<TableView> TableViewController::tableView() {
    // Asking for the view makes it load if needed, and loadView is what fills table_.
    view();
    return table_;
}

void TableViewController::loadView() {
    table_ = TableView::create(Screen::main().bounds(), style_);
    // The table holds its data source weakly, so only a controller owned by a shared pointer can be it.
    if (auto self = std::dynamic_pointer_cast<TableViewController>(weak_from_this().lock())) {
        table_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
        table_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    }
    // A refresh control set before the table existed was only stored, and is attached now.
    if (refreshControl_) table_->addSubview(refreshControl_);
    setView(table_);
}

void TableViewController::setRefreshControl(std::shared_ptr<RefreshControl> control) {
    if (refreshControl_) refreshControl_->removeFromSuperview();
    refreshControl_ = std::move(control);
    if (!refreshControl_ || !table_) return;
    refreshControl_->setFrame({0, -RefreshControl::kHeight, table_->bounds().width(), RefreshControl::kHeight});
    table_->addSubview(refreshControl_);
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (!clearsSelection_ || !table_) return;
    // The selected rows come back as a separate vector, so deselecting does not disturb the loop.
    for (const auto& indexPath : table_->indexPathsForSelectedRows()) table_->deselectRow(indexPath, animated);
}

int TableViewController::numberOfRows(TableView&, int) { return 0; }

std::shared_ptr<TableViewCell> TableViewController::cellForRow(TableView&, const IndexPath&) { return nullptr; }

} // namespace ui
