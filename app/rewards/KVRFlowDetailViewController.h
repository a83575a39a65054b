#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/TTBaseViewController.h"
#include "platform/base/Json.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRFlowDetailModel;

namespace ui {
class LoadMoreFooter;
class TableView;
} // namespace ui

// The traffic history (storyboard "MineSub", identifier "KVRFlowDetailViewController"): every movement of the
// member's traffic under fixed column titles, read-only. The first page is asked for without parameters; while the
// shop says it has more ("has_more"), pulling up past the end asks for the next one with `page_index`, and each
// page's rows are kept at the place of the page they were asked for.
class KVRFlowDetailViewController : public TTBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "KVRFlowDetailViewController";
    static constexpr const char* kTitle = "流量明细";
    static constexpr const char* kPath = "version_three/flow_detail";

    std::string typeName() const override { return "KVRFlowDetailViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Asks for the page after the last one received, when the shop said there is one.
    void loadMore();

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, int section) override;

    std::vector<std::shared_ptr<KVRFlowDetailModel>> flowDetailArray;
    std::shared_ptr<ui::TableView> flowDetailtableView;
    bool hasMore() const { return hasMore_; }

private:
    void loadPage(int page);
    void applyPage(int page, const base::Json& data, bool hasMore);

    std::map<int, std::vector<std::shared_ptr<KVRFlowDetailModel>>> pages_;
    std::shared_ptr<ui::LoadMoreFooter> footer_;
    int lastPage_ = 0;
    int loadingPage_ = 0;
    bool hasMore_ = false;
};
