#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVROrderDetailInfo;

// One order in full: number, recipient and address, payment method, goods, price lines and the amount to pay.
// Mode 0 (pending payment) offers payment and cancellation; mode 1 (waiting for receipt) shows the latest parcel
// scan, which opens the parcel tracking. Both open a chat with customer service that starts with an order card.
// Storyboard "Cart3.0", identifier "OrderDetailForPayViewController".
class OrderDetailForPayViewController : public KVRPageTrackingViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public ui::CollectionViewDataSource,
                                        public ui::CollectionViewDelegate,
                                        public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "OrderDetailForPayViewController";
    static constexpr const char* kShippedText = "已经发货，不能取消订单";
    static constexpr const char* kCancelledText = "取消订单成功";
    static constexpr const char* kCancelFailedText = "取消订单失败";
    static constexpr const char* kServiceChatter = "9";
    static constexpr const char* kServiceTitle = "Kelvora";
    static constexpr double kPopDelaySeconds = 1.2;
    static constexpr double kGoodsRowHeight = 90;
    static constexpr double kTopBarHeight = 64;
    static constexpr double kFooterHeight = 50;
    // The action bar's margins, the room between its parts and the room each button leaves around its title.
    static constexpr double kBarMargin = 15;
    static constexpr double kBarGap = 10;
    static constexpr double kButtonPadding = 12;

    std::string typeName() const override { return "OrderDetailForPayViewController"; }

    // Inputs, set before the page shows.
    std::optional<std::string> orderNo;
    std::uint64_t type = 0; // 0 pending payment, 1 waiting for receipt
    void setOrderNo(std::optional<std::string> value) { orderNo = std::move(value); }
    void setType(std::uint64_t value) { type = value; }

    // State.
    std::shared_ptr<KVROrderDetailInfo> detailInfo;
    base::Json dataArray = base::Json::array();  // product dictionaries
    base::Json priceArray = base::Json::array(); // {"title", "price"}
    std::string orderPrice;                      // the amount to pay, "%0.2f"
    double headerViewHeight = 0;
    // The layout constants the mode sets.
    double cancelOrderTrailing = 120;
    double addressTop = 0;
    double payTypeBottom = 10;

    // Views (named after the layout's outlets).
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::View> headerView;
    std::shared_ptr<ui::Label> orderIdLabel;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::Label> phoneNumberLabel;
    std::shared_ptr<ui::Label> addressLabel;
    std::shared_ptr<ui::Label> merchantLabel;
    std::shared_ptr<ui::Label> payMethodLabel;
    std::shared_ptr<ui::View> deliveryInfoView;
    std::shared_ptr<ui::Label> deliveryInfoLabel;
    std::shared_ptr<ui::Label> deliveryTimeLabel;
    std::shared_ptr<ui::Label> totalPriceLabel;
    // "实付款：", the caption before (or, when the line has no room for both, above) the amount.
    std::shared_ptr<ui::Label> totalCaptionLabel;
    std::shared_ptr<ui::Label> orderTimeLabel;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::View> footerView;
    std::shared_ptr<ui::Button> canclePayButton;
    std::shared_ptr<ui::Button> payButton;
    std::shared_ptr<ui::Button> serviceButton;
    std::shared_ptr<ui::View> maskView;
    std::shared_ptr<ui::View> contentView;
    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Button> sureButton;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Price lines of a detail: goods, the voucher when above 0, delivery always.
    static base::Json priceRows(const KVROrderDetailInfo& info);
    // The order card for the chat.
    base::Json orderCard() const;
    bool canCancel() const;

    // Actions.
    void backButtonClicked();
    void deliveryInfoButtonClicked();
    void contactCustomerService();
    void cancelPayButtonClicked();
    void payButtonClicked();
    void cancelButtonClicked();
    void sureButtonClicked();
    void maskButtonClicked();

    // Table and grid.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView&, int) override { return 0; }
    std::optional<double> heightForFooter(ui::TableView&, int) override { return 0; }
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;

private:
    void buildScene();
    void applyMode();
    void layoutHeader();
    void layoutActionBar();
    void loadDetail();
    void applyDetail(std::shared_ptr<KVROrderDetailInfo> info, base::Json products);
    void closeMask();
    void showText(const std::string& text);
    bool cancelling_ = false;
    TTHiddenNavigationBar hiddenBar_;
};
