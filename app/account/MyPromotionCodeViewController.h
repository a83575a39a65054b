#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/base/Json.h"

class KVRPromotionCode;

namespace ui {
class Button;
class Label;
class TableView;
class TextField;
} // namespace ui

// The user's vouchers (storyboard "Mine", identifier "MyPromotionCodeViewController"): a code field with a redeem
// button, the voucher list, and in select mode a confirm button that hands the chosen voucher to the checkout.
// With no vouchers an empty view shows a button that depends on the user's state.
class MyPromotionCodeViewController : public TTBaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Mine";
    static constexpr const char* kIdentifier = "MyPromotionCodeViewController";
    static constexpr const char* kTitle = "我的代金券";
    static constexpr int kActionPlain = 0;
    static constexpr int kActionSelect = 1;
    static constexpr const char* kVersion = "3.1.0";
    static constexpr const char* kListPath = "promotion_code/listPromotion";
    static constexpr const char* kMerchantListPath = "promotion_code/listPromotion_merchant";
    static constexpr const char* kExchangePath = "promotion_code/exchange";
    static constexpr const char* kCellIdentifier = "PromotionCodeCellIdentifier";
    static constexpr double kRowHeight = 100;

    std::string typeName() const override { return "MyPromotionCodeViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // A touch outside the code field hides the keyboard.
    void touchesBegan(const std::vector<ui::Touch>& touches, const ui::Event& event) override;

    // Merchant ids in order, joined by "," (one id alone, none empty).
    static std::string joinedMerchantIds(const std::vector<std::string>& ids);

    void loadPromotions();
    void loadUserLoginState();
    void showPromotionView();
    void emptyConfirmButtonClicked();
    void exchangePromotionCodeAction();
    void confirmButtonClicked();

    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    int action = kActionPlain;
    std::function<void(std::shared_ptr<KVRPromotionCode>)> promotionCodeBlock;
    std::vector<std::string> merchantIds;
    std::optional<std::string> orderPrice;
    // 0 not signed in, 1 signed in with a mobile number, 2 signed in without one.
    int userState = 0;
    std::vector<std::shared_ptr<KVRPromotionCode>> promotionCodes;
    std::optional<int> selectedIndexPath;

    std::shared_ptr<ui::TextField> promotionCodeTextField;
    std::shared_ptr<ui::Button> convertButton;
    std::shared_ptr<ui::Button> confirmButton;
    std::shared_ptr<ui::Button> emptyComfirmButton;
    std::shared_ptr<ui::View> promotionCodeEmptyView;
    std::shared_ptr<ui::View> promotionCodeView;
    std::shared_ptr<ui::TableView> tableView;
    // Space under the confirm button; minus its height puts it out of sight.
    double confirmButtonToButtonConstraint = 10;
    double tableViewToConfirmButtonConstraint = 10;

private:
    void buildViews();
    void layoutContent();
    // Replaces the rows by the objects of a reply's "data" array (none when it is missing or no array), clears the
    // choice and reloads.
    void replaceCodesFromData(const base::Json* data);
    void sendExchange(const std::string& code);
    std::uint64_t listTag_ = 0;
    bool exchanging_ = false;
};
