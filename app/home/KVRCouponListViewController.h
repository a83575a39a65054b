#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/KVRHomeRouteTarget.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVREasyNavBar;

// The coupon centre ("领券中心"): the coupons the shop gives away now, one card a row; a tap takes a coupon.
// Opened from the home screen's activity strip after the login gate, under storyboard "Home_Dec", identifier
// "KVRCouponListViewController". The taken marks live only as long as the screen.
class KVRCouponListViewController : public KVRPageTrackingViewController,
                                    public KVRHomeRouteTarget,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Home_Dec";
    static constexpr const char* kIdentifier = "KVRCouponListViewController";
    static constexpr const char* kTitle = "领券中心";
    static constexpr const char* kVersion = "3.1.0";
    static constexpr const char* kReceivedText = "领取成功！";
    static constexpr const char* kNetworkFailureText = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailureText = "加载失败，请稍后重试";

    std::string typeName() const override { return "KVRCouponListViewController"; }
    void setHomeRouteValue(const std::string&, const std::string&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backBtnPress();

    void loadCouponData();
    void receiveCouponWithDict(const base::Json& coupon);

    // The coupons of the last good list reply (objects only), and those taken during this visit.
    const std::vector<base::Json>& dataArr() const { return dataArr_; }
    const std::vector<base::Json>& selectArr() const { return selectArr_; }
    bool isTaken(const base::Json& coupon) const;
    const std::shared_ptr<ui::TableView>& couponTableView() const { return couponTableView_; }

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void initUI();

    std::vector<base::Json> dataArr_;
    std::vector<base::Json> selectArr_;
    bool receiving_ = false;
    std::shared_ptr<KVREasyNavBar> navBar_;
    std::shared_ptr<ui::TableView> couponTableView_;
    TTHiddenNavigationBar hiddenBar_;
};
