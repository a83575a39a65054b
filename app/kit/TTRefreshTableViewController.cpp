/*
 * Runs a paged table: refreshData and loadMore set `loading` and ask loadDataForPage for a page,
 * and doneLoadingData closes the cycle by resetting the indicators, reloading the table and
 * attaching or removing the footer. More pages are requested by the footer's button or by a drag
 * beyond the end. `hasMore` decides whether there is a footer and whether loadMore does anything.
 */
#include "app/kit/TTRefreshTableViewController.h"

#include <nlohmann/json.hpp>

#include "app/kit/TTBaseScreenSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr int kPlaceholderRowsPerPage = 100;

} // namespace

void TTRefreshTableViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    if (auto navigation = navigationController()) navigation->setInteractivePopEnabled(false);
    tableView = ui::TableView::create(view()->bounds());
    tableView->registerCell(kCellIdentifier, [](const std::string& identifier) {
        return ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
    });
    // The table holds its data source weakly: only a screen owned by a shared pointer can be it.
    if (auto self = std::dynamic_pointer_cast<TTRefreshTableViewController>(weak_from_this().lock())) {
        tableView->setDataSource(self);
        tableView->setDelegate(self);
    }
    view()->addSubview(tableView);
}

void TTRefreshTableViewController::viewDidAppear(bool animated) {
    TTBaseViewController::viewDidAppear(animated);
    if (!headerView) return;
    // An unset array means nothing has been loaded yet, so coming back to the screen does not
    // start another refresh. An empty array counts as loaded.
    if (!dataArray) headerView->beginRefreshing();
}

void TTRefreshTableViewController::loadDataForPage(std::int32_t page) {
    // Page 1 replaces the array, so a refresh drops the old rows; other pages append to it.
    if (page == 1) {
        dataArray.emplace();
        auto& defaults = base::UserDefaults::standard();
        defaults.setDouble(base::Clock::current().now(), kLastUpdatedTimeKey);
        defaults.synchronize();
    }
    if (!dataArray) dataArray.emplace();
    for (int i = 0; i < kPlaceholderRowsPerPage; ++i) dataArray->push_back(base::Json::object());
    // Must be set before doneLoadingData, which reads it through showLoadMore. After page 1 the
    // table has 100 rows and no footer.
    hasMore = false;
    doneLoadingData();
}

std::optional<double> TTRefreshTableViewController::lastUpdatedTime() {
    auto stored = base::UserDefaults::standard().objectForKey(kLastUpdatedTimeKey);
    // A stored value of another type counts as absent, since converting it to a number would
    // throw.
    if (!stored || !stored->is_number()) return std::nullopt;
    return stored->get<double>();
}

void TTRefreshTableViewController::refreshData() {
    // Set before the request because loadDataForPage may finish before it returns; set afterwards,
    // the flag would stay true and block loading by drag.
    loading = true;
    loadDataForPage(1);
}

void TTRefreshTableViewController::loadMore() {
    if (!hasMore) return;
    loading = true;
    // Also disables the footer's button, which keeps a second tap from requesting the page again.
    if (footerView_) footerView_->displayIndicator();
    loadDataForPage(pageIndex + 1);
}

// A replacement for loadDataForPage has to end here, on failure too; otherwise `loading` stays
// true and the indicators keep running.
void TTRefreshTableViewController::doneLoadingData() {
    loading = false;
    if (footerView_) footerView_->hideIndicator();
    if (headerView) headerView->endRefreshing();
    if (tableView) tableView->reloadData();
    showLoadMore();
}

void TTRefreshTableViewController::showLoadMore() {
    if (!tableView) return;
    if (!hasMore) {
        // Only detached: footerView_ keeps the footer, and it is attached again once `hasMore` is
        // true.
        tableView->setTableFooterView(nullptr);
        return;
    }
    if (!footerView_) {
        footerView_ = TTRefreshTableFooterView::create();
        footerView_->setMoreDataLoader(std::dynamic_pointer_cast<TTMoreDataLoader>(weak_from_this().lock()));
    }
    tableView->setTableFooterView(footerView_);
}

double TTRefreshTableViewController::tableViewHeight() { return TTBaseScreenSupport::tableViewHeight(*tableView); }

float TTRefreshTableViewController::endOfTableView(ui::ScrollView& scrollView) {
    return TTBaseScreenSupport::endOfTableView(*tableView, scrollView);
}

int TTRefreshTableViewController::numberOfRows(ui::TableView&, int) {
    return dataArray ? static_cast<int>(dataArray->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> TTRefreshTableViewController::cellForRow(ui::TableView& table,
                                                                            const ui::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCell(kCellIdentifier);
    if (cell) cell->textLabel()->setText("row = " + std::to_string(indexPath.row));
    return cell;
}

void TTRefreshTableViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    // The limit is negative, so a value of −60 loads more and −30 does not. While a page is
    // loading, a drag only clears isUpRefresh.
    if (endOfTableView(scrollView) <= kPullBeyondEnd && !loading) {
        isUpRefresh = true;
        loadMore();
    } else {
        isUpRefresh = false;
    }
}
