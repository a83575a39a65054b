#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRCart3Info;
class KVRCart3ItemInfo;
class KvrError;

namespace ui {
class Button;
class Label;
class RefreshControl;
class TableView;
class View;
} // namespace ui

// The shopping cart, root of the Cart tab. Storyboard "Cart3.0", identifier "Cart3ViewController".
// The server owns the cart: every change is a request whose reply is the whole new cart, and the screen redraws
// from that reply only. Lines are named by their `cart_item_id` everywhere (taps, marks, requests), so a reply
// that reorders the rows under a tap never changes another line.
class Cart3ViewController : public KVRPageTrackingViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3ViewController";
    static constexpr const char* kTitle = "购物车";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";

    std::string typeName() const override { return "Cart3ViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Storyboard actions.
    void editAllButtonClicked();
    void allSelectedButtonClicked();
    void balanceButtonClicked();
    // The rows' buttons, naming their line by id; an id no longer in the cart does nothing.
    void selectedButtonClicked(const std::string& cartItemId);
    void numberButtonClicked(const std::string& cartItemId, bool plus);

    // Asks for the whole cart ("first_request" is "1" until the first cart reply, then "2").
    void requestCartDetail();
    // Another shopper is held: the previous shopper's lines, ticks and marks leave the screen at once (neither
    // lines nor the empty cart show until the new shopper's cart arrives), and answers to what was asked before are
    // dropped. The new shopper's cart is asked for at once when the cart is on screen, else at its next appearance.
    void userChanged(const base::Notification& notification);

    // The quantity the minus or plus button asks for, from the line's count (kept within 1 to 99).
    static std::int64_t nextCount(std::int64_t count, bool plus);

    // Table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool canEditRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                            const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForDeleteConfirmationButton(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) override;

    // State.
    std::shared_ptr<KVRCart3Info> cartInfo;
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> listArray;
    std::optional<std::string> totalPrice;
    std::optional<std::string> totalCount;
    std::optional<std::string> deliveryFee;
    std::string isFirstRequest = "1";
    bool isdeleteMode = false;
    bool isAllMode = false;
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> deleteArray;
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderListArray;
    std::optional<ui::IndexPath> selectedIndexPath;

    // Outlets.
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::Button> editAllButton;
    std::shared_ptr<ui::View> toolView;
    std::shared_ptr<ui::Button> allSelectedButton;
    std::shared_ptr<ui::Label> priceLabel;
    std::shared_ptr<ui::Button> balanceButton;
    std::shared_ptr<ui::View> emptyView;
    std::shared_ptr<ui::View> topBar;
    std::shared_ptr<ui::RefreshControl> refreshHeader;

    // Whether a line is ticked in the cart, or (in edit mode) marked for deletion.
    bool isMarked(const KVRCart3ItemInfo& line) const;

private:
    enum class CartCall { Detail, Select, Count, Delete, Checkout };
    using CartDone = std::function<void(bool applied)>;

    void buildViews();
    void sendCartRequest(CartCall call, const base::Json& argument, CartDone done);
    // Whether a reply's data is a cart.
    static bool isCartReply(const base::Json& data);
    // Applies a cart reply; false (nothing changed) when the data is no cart.
    bool applyCartReply(const base::Json& data);
    void reloadViews();
    void updateAllSelectedButton();
    void updateToolView();
    void updateEmptyState();
    void sendSelect(const base::Json& items);
    void sendDelete(const std::vector<std::string>& ids);
    void openCheckout();
    void openProductPage(const KVRCart3ItemInfo& line);
    std::shared_ptr<KVRCart3ItemInfo> lineWithId(const std::string& cartItemId) const;
    std::shared_ptr<KVRCart3ItemInfo> lineAt(int row) const;

    std::uint64_t requestSerial_ = 0;
    std::uint64_t appliedSerial_ = 0;
    std::uint64_t shopperSerial_ = 0; // requests numbered below it were the previous shopper's
    bool checkoutRunning_ = false;
    TTHiddenNavigationBar hiddenBar_;
};
