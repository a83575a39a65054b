#pragma once

#include <memory>
#include <string>

#include "app/account/TTPayObject.h"
#include "app/api/KvrError.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"

namespace ui {
class Button;
class Label;
class View;
} // namespace ui

// The pay screen: pays one created order with WeChat Pay or Alipay and routes by the result. Storyboard "Cart3.0",
// identifier "Cart3PayViewController". Its opener creates it from the storyboard, gives it the order and presents
// it as the root of a navigation controller of its own.
//
// The amount shown and the amount sent are the same KVRMoney, sent as two decimals. A payment reply of the wrong
// kind is refused before anything reaches a payment app, and the screen is the pay object's delegate before the
// WeChat request leaves, so that no answer can be missed.
class Cart3PayViewController : public KVRPageTrackingViewController, public TTPayObjectDelegate,
                               public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3PayViewController";
    static constexpr const char* kPendingPaymentIdentifier = "PendingPaymentListViewController";
    static constexpr const char* kWaitReceivingIdentifier = "KVRWaitReceivingViewController";
    static constexpr const char* kSuccessIdentifier = "Cart3SuccessViewController";
    static constexpr const char* kWeChatPayType = "20";
    static constexpr const char* kAlipayPayType = "30";
    static constexpr const char* kAppScheme = "kelvora";
    static constexpr const char* kAlipayPaid = "9000";
    static constexpr const char* kPayInfoFailed = "获取支付信息失败";
    static constexpr const char* kPaid = "支付成功";
    static constexpr const char* kPayFailed = "支付失败";
    static constexpr std::size_t kMineTabIndex = 3;

    std::string typeName() const override { return "Cart3PayViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::string orderId;
    std::string orderNo;
    // The amount to pay as decimal text.
    std::string orderPrice;
    // The number of items ordered, shown as is.
    std::string count;
    // The screen that opened this one (the checkout, the pending-payment list, a list or the order detail).
    std::weak_ptr<ui::ViewController> currentViewController;

    // The amount to pay, to the fen.
    KVRMoney amount() const;
    bool isPaying() const { return paying_; }

    // Storyboard actions.
    void backButtonClicked();
    void weixinButtonClicked();
    void alipayButtonClicked();
    void maskButtonClicked();
    void continueButtonClicked();
    void sureButtonClicked();

    // TTPayObjectDelegate: 0 paid, 1 failed or cancelled; anything else is ignored.
    void payResult(int result) override;

    // Outlets.
    std::shared_ptr<ui::Label> countLabel;
    std::shared_ptr<ui::Label> priceLabel;
    std::shared_ptr<ui::View> maskView;
    std::shared_ptr<ui::View> contentView;
    std::shared_ptr<ui::Button> continueButton;
    std::shared_ptr<ui::Button> sureButton;
    std::shared_ptr<ui::Button> weixinButton;
    std::shared_ptr<ui::Button> alipayButton;
    std::shared_ptr<ui::Button> backButton;

private:
    void buildViews();
    void refresh();
    void payWithType(int type);
    void payReceived(int type, std::shared_ptr<const base::Json> data, std::optional<KvrError> error);
    void payByWeixinWithDict(const base::Json& data);
    void payByAlipayWithString(const std::string& orderString);
    void alipayResult(const base::Json& result);
    void showResultText(const std::string& text);
    void quit();
    void back();
    bool openedFromPendingList() const;
    void pushSuccessViewController();
    void gotoPendingPaymentViewController();

    bool paying_ = false;
    TTHiddenNavigationBar hiddenBar_;
};
