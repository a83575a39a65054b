#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/TTBaseViewController.h"
#include "app/kit/TTRefreshTableFooterView.h"
#include "platform/base/Json.h"
#include "platform/ui/TableView.h"

namespace ui {
class RefreshControl;
}

// A paged list screen template on the plain base screen: its own table, a data array filled page by page, and
// the load-more footer, triggered by dragging at least 50 points beyond the end. Subclasses replace
// loadDataForPage with a real page request.
class TTRefreshTableViewController : public TTBaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public TTMoreDataLoader {
public:
    static constexpr const char* kLastUpdatedTimeKey = "my_table_last_updated_time";
    static constexpr const char* kCellIdentifier = "CellIdentifier";
    static constexpr double kPullBeyondEnd = -50;

    std::shared_ptr<ui::TableView> tableView;
    // Nothing until the first page arrives.
    std::optional<std::vector<base::Json>> dataArray;
    bool isUpRefresh = false;
    bool loading = false;
    std::int32_t pageIndex = 0;
    std::int32_t pageSize = 0;
    bool hasMore = false;
    // A pull-to-refresh header a subclass may provide.
    std::shared_ptr<ui::RefreshControl> headerView;
    const std::shared_ptr<TTRefreshTableFooterView>& footerView() const { return footerView_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Page 1 starts over and notes the time; every page adds 100 placeholder rows and ends the paging.
    virtual void loadDataForPage(std::int32_t page);
    // When the first page was last loaded, or nothing.
    static std::optional<double> lastUpdatedTime();
    void refreshData();
    void loadMore() override;
    void doneLoadingData();
    void showLoadMore();
    double tableViewHeight();
    float endOfTableView(ui::ScrollView& scrollView);

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

private:
    std::shared_ptr<TTRefreshTableFooterView> footerView_;
};
