/*
 * Shows the shopping cart and lets the shopper tick lines, change counts, delete lines and go on
 * to the checkout. A tap does not change the cart's lines locally: it sends a request through
 * sendCartRequest, and the reply, a whole cart, replaces the lines in applyCartReply, which
 * redraws through reloadViews. Serial numbers on the requests keep late replies from drawing over
 * newer ones. In edit mode the tick buttons and the bottom button work on deleteArray, a local
 * list of marks, instead of the lines' checked state.
 */
#include "app/cart/Cart3ViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/api/Cart3OrderReceiver.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVRCart3Info.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/Cart3WithGlassesCell.h"
#include "app/cart/Cart3WithoutGlassesCell.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/KVRMerchandiseDetailViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextHud.h"

namespace {

// Both heights are shared by the table and the empty view, which fill what the top bar and the
// tool bar leave free.
constexpr double kCartTopBarHeight = 64;
constexpr double kCartToolHeight = 50;
constexpr const char* kCartRed = "#FC6262";
constexpr const char* kCartGrey = "#cccccc";

// The integer a line's text holds (a count), or nothing.
std::optional<std::int64_t> cartInteger(const std::optional<std::string>& text) {
    // A missing text stays nothing instead of becoming 0, so that each caller picks its own
    // fallback.
    if (!text) return std::nullopt;
    return static_cast<std::int64_t>(base::integerValue(*text));
}

// Picks the cell class in cellForRow and the height in heightForRow, so both agree for a line. A
// missing lens id counts as 0, which means no lens.
bool cartHasLens(const KVRCart3ItemInfo& line) { return cartInteger(line.lens_product_id).value_or(0) > 0; }

// A usable id: a non-empty text of digits.
bool cartHasId(const KVRCart3ItemInfo& line) {
    // The empty check is needed because all_of is true for an empty text. Digits alone also mean
    // that an id cannot contain the comma with which sendDelete joins them.
    return line.cart_item_id && !line.cart_item_id->empty() &&
           std::all_of(line.cart_item_id->begin(), line.cart_item_id->end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Completions hide the loading spinners; a failure text already on screen times out on its own.
void cartHideSpinners(ui::ViewController& controller) {
    for (const auto& hud : ui::TextHud::allHudsIn(controller.view())) {
        if (hud->indicator() == ui::TextHudIndicator::Spinner) hud->dismiss();
    }
}

// The row's buttons send their actions to the cart screen with the id of the line the row shows at the tap.
template <class Self>
void wireCartRow(const std::shared_ptr<Cart3ItemCell>& cell, Self self) {
    // The actions are stored in the cell's own buttons, so a strong pointer to the cell would make
    // it keep itself alive. self is called at the tap and gives null once the screen is gone.
    std::weak_ptr<Cart3ItemCell> weakCell = cell;
    cell->selectedButton->addAction(ui::ControlEvent::TouchUpInside, [self, weakCell](ui::Control&) {
        auto screen = self();
        auto row = weakCell.lock();
        if (screen && row) screen->selectedButtonClicked(row->lineId);
    });
    cell->minusButton->addAction(ui::ControlEvent::TouchUpInside, [self, weakCell](ui::Control&) {
        auto screen = self();
        auto row = weakCell.lock();
        if (screen && row) screen->numberButtonClicked(row->lineId, false);
    });
    cell->plusButton->addAction(ui::ControlEvent::TouchUpInside, [self, weakCell](ui::Control&) {
        auto screen = self();
        auto row = weakCell.lock();
        if (screen && row) screen->numberButtonClicked(row->lineId, true);
    });
}

} // namespace

// Gives the count to ask for after a tap on plus or minus, kept within 1 to 99. Plus turns 97 into
// 98, 98 into 99, and 0 or less into 1; minus turns 3 into 2, 1 into 1, and 150 into 99. The
// limits are compared before the addition or subtraction, so extreme values cannot overflow.
std::int64_t Cart3ViewController::nextCount(std::int64_t count, bool plus) {
    if (plus) return count < 98 ? std::max<std::int64_t>(1, count + 1) : 99;
    return count < 3 ? 1 : std::min<std::int64_t>(99, count - 1);
}

void Cart3ViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    setTitle(kTitle);
    isdeleteMode = false;
    isAllMode = false;
    isFirstRequest = "1";
    // The views have to exist before reloadViews, which returns at once without a table. The
    // observer is added last, so a user change finds a screen that is fully set up.
    buildViews();
    reloadViews();
    base::NotificationCenter::defaultCenter().addObserver(
        std::static_pointer_cast<Cart3ViewController>(shared_from_this()), &Cart3ViewController::userChanged,
        AppDelegate::kUserChangedNotification);
}

void Cart3ViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
    // Asks for the cart on each appearance, so a shopper who returns from a product page or the
    // checkout gets the current cart.
    requestCartDetail();
}

void Cart3ViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

// Creates the views once and wires them to the screen's methods. Sizes are left to
// viewDidLayoutSubviews, which is called at the end, when all the views it places exist.
void Cart3ViewController::buildViews() {
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    topBar = ui::View::create();
    topBar->setBackgroundColor(ui::Color::white());
    auto title = ui::Label::create({0, 20, 0, 44});
    title->setText(kTitle);
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    // The label is not kept in a field; viewDidLayoutSubviews finds it again by this tag. The text
    // in emptyView is found in the same way, and the equal tags do not clash because each search
    // starts at its own parent.
    title->setTag(1);
    topBar->addSubview(title);
    editAllButton = ui::Button::create();
    editAllButton->setTitle(std::string("编辑"));
    editAllButton->setTitle(std::string("完成"), ui::ControlState::Selected);
    editAllButton->setTitleColor(ui::Color::fromRGB255(51, 51, 51));
    editAllButton->titleLabel()->setFont(ui::Font::systemFont(15));
    editAllButton->setAccessibilityIdentifier("editAllButton");
    // The screen owns the buttons and the table, and these own their closures. The weak pointer
    // breaks that circle, and self turns it into a usable screen, or null, at the moment of the
    // call.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const auto self = [weak] { return std::dynamic_pointer_cast<Cart3ViewController>(weak.lock()); };
    editAllButton->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->editAllButtonClicked();
    });
    topBar->addSubview(editAllButton);
    view()->addSubview(topBar);

    tableView = ui::TableView::create();
    tableView->setAccessibilityIdentifier("tableView");
    tableView->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    // The buttons are wired here, when a cell is created, and not in cellForRow: a reused cell
    // would otherwise gather one more action for each row it shows, and a single tap would send
    // several requests.
    tableView->registerCell(Cart3WithGlassesCell::kReuseIdentifier, [self](const std::string&) {
        auto cell = Cart3WithGlassesCell::create();
        wireCartRow(cell, self);
        return cell;
    });
    tableView->registerCell(Cart3WithoutGlassesCell::kReuseIdentifier, [self](const std::string&) {
        auto cell = Cart3WithoutGlassesCell::create();
        wireCartRow(cell, self);
        return cell;
    });
    auto me = std::dynamic_pointer_cast<Cart3ViewController>(shared_from_this());
    // The table gets weak pointers for the same reason as the actions: it belongs to the screen
    // that serves it.
    tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    refreshHeader = ui::RefreshControl::create();
    refreshHeader->addAction(ui::ControlEvent::ValueChanged, [self](ui::Control&) {
        if (auto screen = self()) screen->requestCartDetail();
    });
    tableView->addSubview(refreshHeader);
    view()->addSubview(tableView);

    emptyView = ui::View::create();
    emptyView->setAccessibilityIdentifier("emptyView");
    emptyView->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    auto emptyText = ui::Label::create();
    emptyText->setText("购物车还是空的，去挑几副眼镜吧");
    emptyText->setFont(ui::Font::systemFont(15));
    emptyText->setTextColor(ui::Color::fromRGB255(153, 153, 153));
    emptyText->setTextAlignment(ui::TextAlignment::Center);
    emptyText->setTag(1);
    emptyView->addSubview(emptyText);
    view()->addSubview(emptyView);

    toolView = ui::View::create();
    toolView->setBackgroundColor(ui::Color::white());
    toolView->setAccessibilityIdentifier("toolView");
    allSelectedButton = ui::Button::create();
    allSelectedButton->setImage(ui::Image::named("btn_optometry_default_not_select"));
    allSelectedButton->setImage(ui::Image::named("btn_optometry_default_select"), ui::ControlState::Selected);
    allSelectedButton->setTitle(std::string(" 全选"));
    allSelectedButton->setTitleColor(ui::Color::fromRGB255(51, 51, 51));
    allSelectedButton->titleLabel()->setFont(ui::Font::systemFont(14));
    allSelectedButton->setAccessibilityIdentifier("allSelectedButton");
    allSelectedButton->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->allSelectedButtonClicked();
    });
    priceLabel = ui::Label::create();
    priceLabel->setFont(ui::Font::systemFont(15));
    priceLabel->setTextColor(UIColorHelp::colorFromHexString(kCartRed));
    priceLabel->setAccessibilityIdentifier("priceLabel");
    balanceButton = ui::Button::create();
    balanceButton->setTitleColor(ui::Color::white());
    balanceButton->titleLabel()->setFont(ui::Font::systemFont(16));
    balanceButton->setAccessibilityIdentifier("balanceButton");
    balanceButton->addAction(ui::ControlEvent::TouchUpInside, [self](ui::Control&) {
        if (auto screen = self()) screen->balanceButtonClicked();
    });
    toolView->addSubview(allSelectedButton);
    toolView->addSubview(priceLabel);
    toolView->addSubview(balanceButton);
    view()->addSubview(toolView);
    // Gives the views their frames right away instead of waiting for the next layout pass.
    viewDidLayoutSubviews();
}

void Cart3ViewController::viewDidLayoutSubviews() {
    KVRPageTrackingViewController::viewDidLayoutSubviews();
    // A layout pass can come before buildViews has run, and then there is nothing to place.
    if (!topBar) return;
    const auto bounds = view()->bounds();
    const double width = bounds.width();
    topBar->setFrame({0, 0, width, kCartTopBarHeight});
    if (auto title = topBar->viewWithTag(1)) title->setFrame({60, 20, width - 120, 44});
    editAllButton->setFrame({width - 60, 20, 60, 44});
    const double toolTop = bounds.height() - kCartToolHeight;
    tableView->setFrame({0, kCartTopBarHeight, width, toolTop - kCartTopBarHeight});
    // Placed in the table's own coordinates just above its first row, so it comes into sight only
    // when the table is pulled down.
    refreshHeader->setFrame({0, -ui::RefreshControl::kHeight, width, ui::RefreshControl::kHeight});
    emptyView->setFrame({0, kCartTopBarHeight, width, toolTop - kCartTopBarHeight});
    if (auto text = emptyView->viewWithTag(1)) text->setFrame({0, 120, width, 30});
    toolView->setFrame({0, toolTop, width, kCartToolHeight});
    allSelectedButton->setFrame({5, 5, 80, 40});
    // The price fills the space between the two buttons. For a width of 375 it starts at 90 and is
    // 160 wide, ending at 250, and the bottom button starts at 255.
    priceLabel->setFrame({90, 5, width - 90 - 125, 40});
    balanceButton->setFrame({width - 120, 0, 120, kCartToolHeight});
}

// --- Lines.

std::shared_ptr<KVRCart3ItemInfo> Cart3ViewController::lineWithId(const std::string& cartItemId) const {
    // A row whose line has no id carries an empty lineId; its taps end here instead of matching
    // some line.
    if (cartItemId.empty()) return nullptr;
    for (const auto& line : listArray) {
        if (line && line->cart_item_id == cartItemId) return line;
    }
    return nullptr;
}

std::shared_ptr<KVRCart3ItemInfo> Cart3ViewController::lineAt(int row) const {
    // The table may still ask for a row of a cart that has since become shorter, so a row outside
    // the list gives null and callers have to check for it.
    if (row < 0 || static_cast<std::size_t>(row) >= listArray.size()) return nullptr;
    return listArray[static_cast<std::size_t>(row)];
}

// Tells whether the row's tick is on: in normal mode from the shop's checked value, in edit mode
// from the local marks. Marks are compared by id because each reply builds new line objects, so a
// marked pointer may belong to an earlier cart. A line without an id cannot be marked.
bool Cart3ViewController::isMarked(const KVRCart3ItemInfo& line) const {
    if (!isdeleteMode) return line.checked == "1";
    return line.cart_item_id && std::any_of(deleteArray.begin(), deleteArray.end(), [&line](const auto& marked) {
               return marked->cart_item_id == line.cart_item_id;
           });
}

void Cart3ViewController::userChanged(const base::Notification&) {
    // Takes a serial that no request carries and makes it the oldest one accepted. If requests up
    // to 6 were sent, it becomes 7: their replies are all below 7 and are not drawn for the new
    // shopper, while the next request gets 8.
    appliedSerial_ = ++requestSerial_;
    // Kept apart from appliedSerial_, which also rises with each applied reply. It tells a delete
    // sent before the user change from one that was merely overtaken by a newer cart of the same
    // shopper.
    shopperSerial_ = appliedSerial_;
    cartInfo.reset();
    listArray.clear();
    deleteArray.clear();
    orderListArray.clear();
    totalPrice.reset();
    totalCount.reset();
    deliveryFee.reset();
    selectedIndexPath.reset();
    reloadViews();
    // A hidden screen needs no request now, since viewWillAppear sends one when it is shown again.
    if (isVisible()) requestCartDetail();
}

// --- Requests.

void Cart3ViewController::requestCartDetail() {
    // Used for an appearance, a pull on the table and a change of user. isFirstRequest is "1"
    // until the first cart has been applied, so a failed first load sends "1" again.
    sendCartRequest(CartCall::Detail, isFirstRequest, nullptr);
}

// Sends one cart call and handles its reply, the same way for all kinds. The shape of argument
// depends on the call: the first-request text for Detail and Checkout, an array of objects for
// Select, an array of id and count for Count, and the ids joined by commas for Delete. done may be
// null; otherwise it is told whether the reply was applied, and it is not called once the screen
// is gone.
void Cart3ViewController::sendCartRequest(CartCall call, const base::Json& argument, CartDone done) {
    const std::uint64_t serial = ++requestSerial_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Changes show a spinner while they run; asking for the cart (also before the checkout) shows none.
    const bool withHud = call == CartCall::Select || call == CartCall::Count || call == CartCall::Delete;
    if (withHud) UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    auto completion = [weak, serial, call, withHud, done = std::move(done)](std::shared_ptr<const base::Json> data,
                                                                           std::optional<KvrError> error) {
        auto self = std::dynamic_pointer_cast<Cart3ViewController>(weak.lock());
        if (!self) return;
        // Ends the pull indicator before the reply is judged, so a failed or outdated reply stops
        // it too.
        if (call == CartCall::Detail && self->refreshHeader) self->refreshHeader->endRefreshing();
        // An answer to a request older than the cart on screen would draw an older cart.
        const bool superseded = serial < self->appliedSerial_;
        bool applied = false;
        if (!error && data && !superseded) applied = self->applyCartReply(*data);
        // Only an applied reply raises the mark. If request 6 is applied first, a late reply to 5
        // is dropped; if 6 fails, a good reply to 5 that comes later is still drawn.
        if (applied) self->appliedSerial_ = serial;
        // Delete is left out because its branches below either hide the spinner or show the
        // outcome themselves.
        if (withHud && call != CartCall::Delete) cartHideSpinners(*self);
        if (call == CartCall::Delete && serial < self->shopperSerial_) {
            // The previous shopper's delete: nothing of it is this shopper's.
            cartHideSpinners(*self);
        } else if (call == CartCall::Delete) {
            // The shop answered a delete with its cart: the lines are gone, even when a newer cart is on screen
            // already and this one is not drawn.
            const bool deleted = applied || (superseded && !error && data && isCartReply(*data));
            if (deleted) self->deleteArray.clear();
            UIViewControllerLoading::showHUDWithSuccess(*self, deleted ? "删除成功" : "删除失败");
            // Comes after the marks are cleared, so the ticks and the bottom button show that
            // nothing is marked any longer. After a failure the marks stay and the shopper can try
            // again.
            self->reloadViews();
        } else if (!applied && !superseded) {
            // A superseded reply stays silent even when it failed, because a newer cart is already
            // on screen.
            UIViewControllerLoading::showHUDWithText(*self, kLoadFailedText);
        }
        if (call == CartCall::Detail) self->updateEmptyState();
        // Runs last, when the lines and totals of an applied reply are in place for done to read.
        // It gets false for a superseded reply as well as for a failed one.
        if (done) done(applied);
    };
    auto& api = KvrApi::sharedKvrApi();
    // Detail and Checkout ask for the same cart. They are separate kinds because only Detail
    // belongs to the pull indicator.
    switch (call) {
    case CartCall::Detail:
    case CartCall::Checkout:
        api.versionThree_getCartDetailListWithFirstRequest(argument, std::move(completion));
        break;
    case CartCall::Select:
        api.versionThree_updateSelectWithCartItem(argument, std::move(completion));
        break;
    case CartCall::Count:
        api.versionThree_updateCartWithCartItemId(argument.at(0), argument.at(1), std::move(completion));
        break;
    case CartCall::Delete:
        api.versionThree_deleteCartWithCartItemIds(argument, std::move(completion));
        break;
    }
}

// Shared by applyCartReply and the delete branch, so a reply that is not drawn is judged by the
// same test as one that is.
bool Cart3ViewController::isCartReply(const base::Json& data) { return data.is_object(); }

bool Cart3ViewController::applyCartReply(const base::Json& data) {
    // Checked before anything is changed, so a reply of the wrong kind leaves the cart on screen
    // as it was.
    if (!isCartReply(data)) return false;
    auto info = KVRCart3Info::CartInfo3WithDictionary(data);
    // Changes with the first applied cart and stays so while the screen lives; a change of user
    // does not set it back.
    isFirstRequest = "2";
    // The lines are replaced as a whole, not merged: a reply without a cart_items array leaves an
    // empty cart. The marks can be pruned only after the new lines are in, because lineWithId
    // searches listArray.
    listArray.clear();
    cartInfo = info;
    totalPrice = info->total_price;
    totalCount = info->total_count;
    deliveryFee = info->delivery_fee;
    // Entries that are no object are no cart line.
    const auto items = data.find("cart_items");
    if (items != data.end() && items->is_array()) {
        for (const auto& item : *items) {
            if (!item.is_object()) continue;
            if (auto line = KVRCart3ItemInfo::cart3ItemInfoWithDictionary(item)) listArray.push_back(line);
        }
    }
    // Marks of lines the cart no longer holds go with them.
    std::erase_if(deleteArray, [this](const auto& marked) {
        return !marked->cart_item_id || !lineWithId(*marked->cart_item_id);
    });
    reloadViews();
    return true;
}

// --- Drawing.

void Cart3ViewController::reloadViews() {
    // No table means that buildViews has not run. Code here that changes the lines, the marks or
    // the mode calls reloadViews afterwards, since the ticks, the totals and the bottom button are
    // all derived from them.
    if (!tableView) return;
    updateEmptyState();
    tableView->reloadData();
    updateAllSelectedButton();
    updateToolView();
}

void Cart3ViewController::updateEmptyState() {
    if (!emptyView) return;
    // Empty is what the shop answered: a cart that could not be loaded (no network, a bad reply) is not called empty.
    emptyView->setHidden(!cartInfo || !listArray.empty());
    // Without lines there is nothing to edit; this also hides the button until the first cart has
    // arrived.
    editAllButton->setHidden(listArray.empty());
}

void Cart3ViewController::updateAllSelectedButton() {
    // In edit mode the button is on when there are as many marks as lines. Comparing sizes is
    // enough because a second tap on a line removes its mark and applyCartReply drops marks whose
    // line is gone: 2 marks of 3 lines is off, 3 of 3 is on.
    if (isdeleteMode) {
        allSelectedButton->setSelected(deleteArray.size() == listArray.size());
    } else {
        // In normal mode one line with checked "2" turns the button off: "1", "1", "2" is off and
        // "1", "1", "1" is on.
        allSelectedButton->setSelected(
            std::none_of(listArray.begin(), listArray.end(), [](const auto& line) { return line->checked == "2"; }));
    }
}

// Sets the bottom bar for the current mode. In edit mode the button deletes and needs at least one
// mark; in normal mode it leads to the checkout and needs a total count of at least 1, with a
// missing count taken as 0.
void Cart3ViewController::updateToolView() {
    const bool enabled =
        isdeleteMode ? !deleteArray.empty() : cartInteger(totalCount).value_or(0) >= 1;
    balanceButton->setBackgroundColor(UIColorHelp::colorFromHexString(enabled ? kCartRed : kCartGrey));
    balanceButton->setEnabled(enabled);
    if (isdeleteMode) {
        balanceButton->setTitle(std::string("删除"));
        // The price is left alone here, since editAllButtonClicked has faded its label out.
        return;
    }
    if (totalCount) {
        // A price that is missing or cannot be read as money is shown as the default KVRMoney, so
        // the label still gets a text.
        const auto price = totalPrice ? KVRMoney::fromText(*totalPrice) : std::nullopt;
        priceLabel->setText("合计:￥" + price.value_or(KVRMoney()).oneDecimalText());
        balanceButton->setTitle("结算(" + *totalCount + ")");
    } else {
        priceLabel->setText("合计：￥0");
        balanceButton->setTitle(std::string("结算（0）"));
    }
}

// --- Actions.

void Cart3ViewController::selectedButtonClicked(const std::string& cartItemId) {
    // Looked up at the tap, since the line may have left the cart after its row was drawn. A line
    // that is found has an id, so the dereferences below hold.
    auto line = lineWithId(cartItemId);
    if (!line) return;
    if (isdeleteMode) {
        // Marking stays on the device: the tap adds the mark or takes it away, and the shop hears
        // of it only when the delete is sent.
        const auto marked = std::find_if(deleteArray.begin(), deleteArray.end(),
                                         [&](const auto& other) { return other->cart_item_id == line->cart_item_id; });
        if (marked != deleteArray.end()) {
            deleteArray.erase(marked);
        } else {
            deleteArray.push_back(line);
        }
        reloadViews();
        return;
    }
    // The tick shows `checked`: a ticked line is unticked (2), any other ticked (1).
    const int selected = line->checked == "1" ? 2 : 1;
    // An array with one object, the same form in which allSelectedButtonClicked sends many. The
    // tick on screen changes when the reply has been applied.
    sendSelect(base::Json::array({{{"cart_item_id", *line->cart_item_id}, {"selected", selected}}}));
}

void Cart3ViewController::allSelectedButtonClicked() {
    // The wanted state is the opposite of what updateAllSelectedButton last showed. In normal mode
    // the button is not flipped here but follows the reply.
    const bool allOn = !allSelectedButton->isSelected();
    isAllMode = allOn;
    if (isdeleteMode) {
        // Cleared first, so lines already marked one by one are not added a second time.
        deleteArray.clear();
        if (allOn) {
            for (const auto& line : listArray) {
                if (cartHasId(*line)) deleteArray.push_back(line);
            }
        }
        reloadViews();
        return;
    }
    base::Json items = base::Json::array();
    for (const auto& line : listArray) {
        if (!cartHasId(*line)) continue;
        items.push_back({{"cart_item_id", *line->cart_item_id}, {"selected", allOn ? "1" : "2"}});
    }
    // No usable id means nothing to change, so no request is sent.
    if (items.empty()) return;
    sendSelect(items);
}

void Cart3ViewController::sendSelect(const base::Json& items) { sendCartRequest(CartCall::Select, items, nullptr); }

void Cart3ViewController::numberButtonClicked(const std::string& cartItemId, bool plus) {
    auto line = lineWithId(cartItemId);
    if (!line) return;
    // The new count is worked out from the last applied cart: "5" with plus asks for "6", and a
    // missing count is taken as 0 and asks for "1". The label keeps the old number until the reply
    // comes, so a second tap before that asks for "6" again.
    const std::int64_t count = nextCount(cartInteger(line->count).value_or(0), plus);
    sendCartRequest(CartCall::Count, base::Json::array({*line->cart_item_id, std::to_string(count)}), nullptr);
}

// Switches between normal and edit mode; the button's selected state tells which one is on. Edit
// mode starts without marks. isdeleteMode has to change before reloadViews, because the ticks and
// the bottom bar are drawn by it.
void Cart3ViewController::editAllButtonClicked() {
    const bool turningOn = !editAllButton->isSelected();
    isdeleteMode = turningOn;
    if (turningOn) deleteArray.clear();
    auto label = priceLabel;
    // Captures the label itself, so the animation does not depend on the screen.
    ui::View::animate(0.1, [label, turningOn] { label->setAlpha(turningOn ? 0 : 1); });
    if (turningOn) balanceButton->setTitle(std::string("删除"));
    reloadViews();
    editAllButton->setSelected(turningOn);
}

// Serves both the marked lines and a swipe on one row. Empty ids are left out without leaving a
// stray comma: "12", "", "15" becomes "12,15". If nothing remains, no request is sent.
void Cart3ViewController::sendDelete(const std::vector<std::string>& ids) {
    std::string joined;
    for (const auto& id : ids) {
        if (id.empty()) continue;
        if (!joined.empty()) joined += ",";
        joined += id;
    }
    if (joined.empty()) return;
    sendCartRequest(CartCall::Delete, joined, nullptr);
}

// The bottom button has two jobs: in edit mode it deletes the marked lines, which needs no sign-in
// here, and otherwise it opens the checkout, for which the shopper has to be signed in.
void Cart3ViewController::balanceButtonClicked() {
    if (!balanceButton->isEnabled()) return;
    if (isdeleteMode) {
        std::vector<std::string> ids;
        for (const auto& line : deleteArray) {
            if (cartHasId(*line)) ids.push_back(*line->cart_item_id);
        }
        sendDelete(ids);
        return;
    }
    auto delegate = AppDelegate::appDelegate();
    auto user = delegate ? delegate->user() : nullptr;
    // A missing app delegate or user counts as not signed in.
    if (!user || !user->isLogin) {
        // After signing in the shopper taps the button again.
        KVRLoginMaster::executionWithCurrentVC(shared_from_this(), [](bool) {});
        return;
    }
    openCheckout();
}

void Cart3ViewController::openCheckout() {
    // A second tap while the cart is asked again would push a second checkout.
    if (checkoutRunning_) return;
    // Set before the request leaves and released in its completion before any early return; if one
    // path left it set, the button could not open the checkout again.
    checkoutRunning_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Asks for the cart once more, so the order is made from the shop's current lines and prices
    // and not from what was on screen at the tap. If the user changes meanwhile, the reply is
    // superseded, applied is false and no checkout opens.
    sendCartRequest(CartCall::Checkout, isFirstRequest, [weak](bool applied) {
        auto self = std::dynamic_pointer_cast<Cart3ViewController>(weak.lock());
        if (!self) return;
        self->checkoutRunning_ = false;
        if (!applied) return;
        self->orderListArray.clear();
        for (const auto& line : self->listArray) {
            // The same test by which isMarked shows the tick in normal mode, so the order holds
            // the lines the shopper sees ticked.
            if (line->checked == "1") self->orderListArray.push_back(line);
        }
        // Nothing ticked: there is nothing to order.
        if (self->orderListArray.empty()) return;
        auto storyboard = ui::Storyboard::named(Cart3OrderReceiver::kStoryboardName);
        auto checkout = storyboard ? storyboard->instantiate(Cart3OrderReceiver::kIdentifier) : nullptr;
        // The screen is reached through two types: as Cart3OrderReceiver to be given the order,
        // and as a view controller to be pushed. If the storyboard or the cast fails, nothing is
        // pushed.
        auto receiver = std::dynamic_pointer_cast<Cart3OrderReceiver>(checkout);
        auto navigation = self->navigationController();
        if (!receiver || !navigation) return;
        // The order is handed over before the push, so the checkout has its lines and totals by
        // the time it appears.
        receiver->setOrderArray(self->orderListArray);
        receiver->setTotalPrice(self->totalPrice.value_or(""));
        receiver->setDeliveryFee(self->deliveryFee.value_or(""));
        receiver->setFrom(0);
        checkout->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(checkout, true);
    });
}

void Cart3ViewController::openProductPage(const KVRCart3ItemInfo& line) {
    auto navigation = navigationController();
    if (!navigation) return;
    std::shared_ptr<KVRProductDetailViewController> page;
    // Only "0" opens the merchandise page; any other value falls to the general product page. Both
    // are used through the product page type, so the steps below are the same.
    if (line.is_ambitus == "0") {
        page = std::make_shared<KVRMerchandiseDetailViewController>();
    } else {
        page = std::make_shared<KVRProductDetailViewController>();
    }
    page->setProID(line.product_id);
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}

// --- Table.

int Cart3ViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(listArray.size()); }

std::shared_ptr<ui::TableViewCell> Cart3ViewController::cellForRow(ui::TableView& table,
                                                                   const ui::IndexPath& indexPath) {
    auto line = lineAt(indexPath.row);
    if (!line) return nullptr;
    const bool lens = cartHasLens(*line);
    // The reuse identifier follows the lens test, as does heightForRow; if the two differed, a row
    // would get the height of the other kind of cell.
    auto cell = std::dynamic_pointer_cast<Cart3ItemCell>(table.dequeueReusableCell(
        lens ? Cart3WithGlassesCell::kReuseIdentifier : Cart3WithoutGlassesCell::kReuseIdentifier));
    if (!cell) return nullptr;
    cell->setCellWithCart3ItemInfo(*line);
    const int row = indexPath.row;
    // Tags follow the row, with plus in a range of its own: row 3 gives 1003 and 2003. They are
    // set again on each use because a reused cell still has those of its former row. The actions
    // wired in wireCartRow do not read them.
    cell->selectedButton->setTag(1000 + row);
    cell->numberLabel->setTag(1000 + row);
    cell->minusButton->setTag(1000 + row);
    cell->plusButton->setTag(2000 + row);
    // Set after the cell is filled, because the tick depends on the mode and not on the line
    // alone.
    cell->selectedButton->setSelected(isMarked(*line));
    // The buttons name the line by its id, never by a row that a later reply may have moved.
    cell->lineId = line->cart_item_id.value_or("");
    return cell;
}

std::optional<double> Cart3ViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    // A row without a line gets the height of the cell without a lens.
    auto line = lineAt(indexPath.row);
    return line && cartHasLens(*line) ? Cart3WithGlassesCell::kHeight : Cart3WithoutGlassesCell::kHeight;
}

bool Cart3ViewController::canEditRow(ui::TableView&, const ui::IndexPath&) { return true; }

std::optional<std::string> Cart3ViewController::titleForDeleteConfirmationButton(ui::TableView&,
                                                                                 const ui::IndexPath&) {
    return std::string("删除");
}

void Cart3ViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style,
                                             const ui::IndexPath& indexPath) {
    if (style != ui::TableViewCellEditingStyle::Delete) return;
    auto line = lineAt(indexPath.row);
    // The row is turned into a line id at once, so the request does not depend on row numbers. The
    // row itself stays until the reply has been applied or the delete has failed.
    if (!line || !cartHasId(*line)) return;
    selectedIndexPath = indexPath;
    sendDelete({*line->cart_item_id});
}

void Cart3ViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    selectedIndexPath = indexPath;
    // In edit mode a tap on the row opens no product page; lines are marked with the tick button.
    if (isdeleteMode) return;
    if (auto line = lineAt(indexPath.row)) openProductPage(*line);
}
