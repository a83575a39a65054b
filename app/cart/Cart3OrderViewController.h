#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/KVRShareMaster.h"
#include "app/api/Cart3OrderReceiver.h"
#include "app/api/KvrError.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"

class KVRAddress;
class KVRCreateOrderNew;
class KVRPromotionCode;

namespace ui {
class Button;
class CollectionView;
class Label;
class TableView;
class View;
} // namespace ui

// The order confirmation (checkout). Storyboard "Cart3.0", identifier "Cart3OrderViewController". Opened by the
// cart with the ticked lines and by buy now on a product page with one line; shows the delivery address, the goods,
// the voucher and share-to-save offers, a remark, the price lines and the amount to pay.
//
// Every amount is a KVRMoney. The price lines and the amount to pay are rebuilt at once on every change of the
// lines, the voucher or the share state, so what is shown is always what would be ordered.
class Cart3OrderViewController : public KVRPageTrackingViewController,
                                 public Cart3OrderReceiver,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegateFlowLayout,
                                 public ui::TextFieldDelegate,
                                 public KVRShareMasterDelegate {
public:
    static constexpr const char* kTitle = "确认订单";
    static constexpr const char* kMerchantId = "9";
    static constexpr double kPriceRowHeight = 35;
    static constexpr double kGoodsItemSize = 60;
    // A line gives at most this many frame (and lens) entries: the cart's own quantity limit. A server count
    // beyond it must not make millions of rows.
    static constexpr std::int64_t kMostUnitsPerLine = 99;
    static constexpr const char* kShareTitle = "最低69块9起包邮送近视镜片！还能轻松拿海量手机流量！";
    static constexpr const char* kShareDescription =
        "你与完美只差一副合适的眼镜，优惠等人，机遇不等人！下载KelvoraAPP，你配眼镜我贴流量！";
    static constexpr int kShareType = 99;

    std::string typeName() const override { return "Cart3OrderViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Set by the opener before the push.
    void setOrderArray(std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray) override;
    void setTotalPrice(const std::string& totalPrice) override;
    void setDeliveryFee(const std::string& deliveryFee) override;
    void setFrom(std::uint64_t from) override { from_ = from; }
    const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& orderArray() const { return orderArray_; }
    const std::string& totalPrice() const { return totalPrice_; }
    const std::string& deliveryFee() const { return deliveryFee_; }
    std::uint64_t from() const { return from_; }

    // The amount to pay: goods + delivery − voucher − share when above 0; otherwise 0 for a shared order, else the
    // delivery fee.
    static KVRMoney orderPriceFor(KVRMoney total, KVRMoney delivery, KVRMoney coupon, KVRMoney share, bool isShare);
    // The goods entries of order lines: per unit of a line's count a frame entry, then a lens entry when it has a lens.
    static std::vector<std::shared_ptr<KVRCart3ItemInfo>> goodsEntriesFor(
        const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines);
    // The merchant entry of a cart order: the lines' cart ids, merchant "9", the remark ("" without one) and
    // delivery type 1 when the delivery fee is above 0, else 0.
    static base::Json merchantEntryFor(const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines,
                                       const std::optional<std::string>& remark, const std::string& deliveryFee);
    // The buy-now order request from the line (the last of several stands); a missing voucher or remark is left
    // out rather than sent as "0", an empty one is sent empty.
    static std::shared_ptr<KVRCreateOrderNew> createOrderFor(
        const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines, std::int64_t addressId,
        const std::optional<std::string>& promotionCode, const std::optional<std::string>& remark,
        const std::string& deliveryFee);
    static constexpr const char* kRemarkRefused = "留言不能包含表情";
    static constexpr const char* kSubmitting = "正在提交订单...";
    static constexpr const char* kSubmitted = "提交成功";
    static constexpr const char* kSubmitFailed = "提交失败";
    static constexpr const char* kOrderTimedOut = "订单超时取消";
    static constexpr int kStatusTimedOut = 20;
    static constexpr std::size_t kMineTabIndex = 3;
    static constexpr const char* kWaitReceivingIdentifier = "KVRWaitReceivingViewController";

    // The "product_ids" list of the share-status request.
    static base::Json shareProductsFor(const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines);

    // Storyboard actions.
    void backButtonClicked();
    void otherAddressButtonClicked();
    void goodsListButtonClicked();
    void couponButtonClicked();
    void shareButtonClicked();
    // Takes the remark as it stands (also while it is being typed); creating the order follows in submitOrder.
    void commitOrderButtonClicked();

    // The voucher picker's choice (also what the picker's block calls).
    void applyPromotionCode(const std::shared_ptr<KVRPromotionCode>& code);
    // The address picker's choice.
    void applyAddress(std::shared_ptr<KVRAddress> address);
    // The default address fetched after this screen opened, taken when no address is shown yet.
    void defaultAddressLoaded(const base::Notification& notification);
    // Asks the share status (at load and at every appearance).
    void requestShareStatus();
    // Another shopper is held. A cart order's lines are the previous shopper's cart, so the screen closes; a
    // buy-now order keeps its product, frame, lens and count but drops what was the previous shopper's: the
    // address, the voucher, the share discount and the line's prescription. The voucher count and the share status
    // are asked again, for the new shopper.
    void userChanged(const base::Notification& notification);

    // KVRShareMasterDelegate.
    void shareResult(bool succeeded) override;

    // Price table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(ui::TableView& tableView, int section) override;
    // Goods strip.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    // Remark field.
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool shouldChangeCharacters(ui::TextField& field, base::Utf16Range range, const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    // Screen state.
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> productArray;
    base::Json priceArray = base::Json::array();
    std::shared_ptr<KVRAddress> address;
    std::string couponNumber = "0";
    std::optional<KVRMoney> couponPrice;
    std::optional<std::string> promotionCode;
    std::optional<KVRMoney> sharePrice;
    std::optional<std::string> shareURL;
    bool isShare = false;
    std::shared_ptr<KVRShareMaster> shareMaster;
    std::optional<std::string> message;
    std::string orderPrice = "0.00";
    bool isAppear = false;
    // Order creation.
    std::string addressId;
    base::Json orderList = base::Json::array();
    std::shared_ptr<KVRCreateOrderNew> createOrder;
    std::string orderId;
    std::string orderNo;
    bool isSubmitting() const { return submitting_; }

    // Outlets.
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::View> emptyView;
    std::shared_ptr<ui::View> addressView;
    std::shared_ptr<ui::Label> nameAndTelLabel;
    std::shared_ptr<ui::Label> addressLabel;
    std::shared_ptr<ui::Label> defaultAddressLabel;
    std::shared_ptr<ui::Label> couponStatusLabel;
    std::shared_ptr<ui::Label> couponNumberLabel;
    std::shared_ptr<ui::Label> shareStatusLabel;
    std::shared_ptr<ui::TextField> messageTextField;
    std::shared_ptr<ui::Label> deliveryFeeLabel;
    std::shared_ptr<ui::Button> totalCountButton;
    std::shared_ptr<ui::Label> totalPriceLabel;
    std::shared_ptr<ui::Button> commitButton;

private:
    void buildViews();
    std::shared_ptr<ui::View> buildHeader(double width);
    void buildGoodsEntries();
    // Empties the price lines, appends them anew and recomputes `orderPrice`.
    void rebuildPriceLines();
    void reloadAllViews();
    void updateCouponLabels();
    void updateAddressViews();
    void requestCouponNumber();
    void applyShareStatus(const base::Json& data);
    void reportOrderShared();
    // Order creation and payment take over here.
    void submitOrder();
    void orderCreated(std::shared_ptr<const base::Json> data, std::optional<KvrError> error, bool cartPath);
    // Nothing to pay by the local amount: the server's order state decides between success and the pay screen.
    void confirmNothingToPay();
    void showPayScreen();
    void showSuccessScreen();

    std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray_;
    std::string totalPrice_;
    std::string deliveryFee_;
    std::uint64_t from_ = 0;
    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::View> bottomBar_;
    std::uint64_t shareSerial_ = 0;
    std::uint64_t couponSerial_ = 0;
    std::uint64_t submitSerial_ = 0; // an order submitted before the shopper changed is not this screen's
    bool shareReportRunning_ = false;
    bool submitting_ = false;
    TTHiddenNavigationBar hiddenBar_;
};
