#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/account/KVRShareMaster.h"
#include "app/api/KvrError.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRDTopView;

// The paid orders not yet received, one card each. A card opens the order detail (and from there the parcel
// tracking), shares the order for a reward of mobile data, or opens a chat with customer service that starts with
// an order card. Built in code; the user centre reaches it as "Cart3.0" / "KVRWaitReceivingViewController".
class KVRWaitReceivingViewController : public KVRPageTrackingViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public KVRShareMasterDelegate,
                                       public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "KVRWaitReceivingViewController";
    static constexpr const char* kTitle = "待收货";
    static constexpr const char* kNetworkErrorText = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";

    std::string typeName() const override { return "KVRWaitReceivingViewController"; }

    std::shared_ptr<KVRDTopView> topView;
    std::shared_ptr<ui::TableView> waitReceivingTableView;
    base::Json dataArr = base::Json::array();
    std::string shareURL;
    std::shared_ptr<KVRShareMaster> shareMaster;
    base::Json shareproDict = base::Json::object();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void backBtnPress();
    void getOrderWaiteReceived();
    void cellShareBtnPress(int row);
    void cellServiceBtnPress(int row);
    void cellLogisticsPress(int row);
    void getWaitReceivedSharedWithDict(const std::string& orderNo);
    void shareBtnPress();
    void circleBtnPress();
    void friendsBtnPress();
    void shareResult(bool succeeded) override;

    // The chat card of an order of the list; missing values are empty texts.
    static base::Json orderCard(const base::Json& order);

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    const base::Json* orderAt(int row) const;
    void showFailure(const std::optional<KvrError>& error);
    void sendShare(bool moments);
    TTHiddenNavigationBar hiddenBar_;
};
