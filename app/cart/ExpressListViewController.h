/*
 * Declares a screen that is given an order number and shows that order's parcel as a table with
 * labels for the carrier and the waybill number. The screen is its table's data source and also
 * its delegate, so row counts, cells and heights are all asked of this one object. The parcel
 * record and the timeline entries are kept as members between those calls.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRExpressInfo;

// The parcel of one order: carrier, waybill number and the carrier's entries as a timeline, newest first.
// Storyboard "Cart3.0", identifier "ExpressListViewController".
class ExpressListViewController : public KVRPageTrackingViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "ExpressListViewController";
    static constexpr const char* kTitle = "物流信息";
    static constexpr const char* kNoInformation = "暂无信息";
    static constexpr double kTopBarHeight = 64;
    static constexpr double kHeaderHeight = 70;

    std::string typeName() const override { return "ExpressListViewController"; }

    std::optional<std::string> orderNo;
    void setOrderNo(std::optional<std::string> value) { orderNo = std::move(value); }

    std::shared_ptr<KVRExpressInfo> info;
    // Starts as an empty JSON array, not as JSON null, so it is already a list of zero entries
    // before anything is put into it.
    base::Json dataArray = base::Json::array();

    std::shared_ptr<ui::Label> companyLabel;
    std::shared_ptr<ui::Label> orderNoLabel;
    std::shared_ptr<ui::TableView> tableView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonClicked();

    // The look of a timeline row.
    struct RowLook {
        // Both texts are plain pointers that the struct does not own, so they must point at
        // storage that outlives it, as string literals do.
        const char* textColour;
        const char* dotImage;
        bool shortLineHidden;
        bool longLineHidden;
    };
    // Static, so a row's look can depend on its position and the row count but on nothing held by
    // a screen instance.
    static RowLook rowLook(int row, int count);

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void buildScene();
    void loadList();
    TTHiddenNavigationBar hiddenBar_;
};
