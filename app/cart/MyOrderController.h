#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/TTPayObject.h"
#include "app/cart/NewOrderCellDelegate.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseTableViewController.h"
#include "app/reviews/addCommentDelegate.h"
#include "platform/base/Json.h"

class KVROrder;

// The list of all the user's orders, newest first, one card per order with the action of its state. The last
// list is kept in a file (one user's data) so the screen shows it at once; opened for an order notice it scrolls to
// that order after every load. Storyboard "MyOrder", identifier "MyOrderController".
class MyOrderController : public TTBaseTableViewController,
                          public NewOrderCellDelegate,
                          public addCommentDelegate,
                          public TTPayObjectDelegate,
                          public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "MyOrder";
    static constexpr const char* kIdentifier = "MyOrderController";
    static constexpr const char* kTitle = "我的订单";
    static constexpr const char* kCacheFileName = "kelvora_order_list_cache.plist";
    static constexpr const char* kListPath = "order/list";
    static constexpr const char* kEmptyCellIdentifier = "MyOrderEmptyCell";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";
    static constexpr const char* kContactServiceText = "请您联系客服";
    static constexpr const char* kTimedOutText = "支付超时,请您重新下单";
    static constexpr double kEmptyRowHeight = 736;
    static constexpr double kGapHeight = 10;

    std::string typeName() const override { return "MyOrderController"; }

    // The order the list scrolls to after every load; unset matches no order.
    void setOrderID(std::int64_t orderID) { orderID_ = orderID; }
    std::optional<std::int64_t> orderID() const { return orderID_; }

    const std::vector<std::shared_ptr<KVROrder>>& orderList() const { return orderList_; }

    // Registers the list cache with the user-change hook; once per process.
    static void registerUserData();

    // The orders of a reply's "data": entries that are objects, newest first (by creation time text, larger
    // first); nothing when "data" is not an array.
    static std::optional<std::vector<std::shared_ptr<KVROrder>>> ordersOfReply(const base::Json& reply);
    // The courier-tracking page of an order, courier code and waybill number escaped as form values.
    static std::string trackingURL(const KVROrder& order);
    // What the pay screen gets as the amount of an order: its total with two decimals.
    static std::string amountToPay(const KVROrder& order);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadData() override;

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void NewOrderCellCorrectAction(NewOrderCell& cell) override;
    void NewOrderCellCallService(NewOrderCell& cell) override;
    void NewOrderCellMerchandiseDetailAction(NewOrderCell& cell, const KVROrderItem& item) override;
    void addCommentFinishedWithProId(const std::string& proId) override;
    // The answer of a direct WeChat payment: the list reloads.
    void payResult(int result) override;
    // Pays an order with WeChat at once (no screen of the app offers it): asks the shop for the payment data and
    // hands it to WeChat with this screen waiting for the answer. Taps while the request runs are ignored.
    void weixinButtonClicked(const std::shared_ptr<KVROrder>& order);

    // The order shown at a table row (cards sit on even rows); nothing for spacers and rows out of range.
    std::shared_ptr<KVROrder> orderAtRow(int row) const;

private:
    std::shared_ptr<KVROrder> orderOfCell(NewOrderCell& cell);
    void applyList(std::vector<std::shared_ptr<KVROrder>> orders);
    void chatAboutOrder(const KVROrder& order);
    void payWithKVROrder(const std::shared_ptr<KVROrder>& order);

    std::optional<std::int64_t> orderID_;
    std::vector<std::shared_ptr<KVROrder>> orderList_;
    std::uint64_t listGeneration_ = 0;
    bool paying_ = false;
};
