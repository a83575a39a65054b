#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/base/Json.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRFlowDetailModel;

namespace ui {
class TableView;
} // namespace ui

// The traffic history (storyboard "MineSub", identifier "KVRFlowDetailViewController"): every movement of the
// member's traffic under fixed column titles, read-only. The whole list arrives in one reply to one request made
// when the screen loads; there is no paging, no retry and no pull-to-refresh.
class KVRFlowDetailViewController : public TTBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "KVRFlowDetailViewController";
    static constexpr const char* kTitle = "流量明细";
    static constexpr const char* kPath = "version_three/flow_detail";

    std::string typeName() const override { return "KVRFlowDetailViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, int section) override;

    std::vector<std::shared_ptr<KVRFlowDetailModel>> flowDetailArray;
    std::shared_ptr<ui::TableView> flowDetailtableView;

private:
    void loadHistory();
    void applyHistory(const base::Json& data);
};
