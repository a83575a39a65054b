/*
 * Lists the orders a shopper is waiting to receive and starts what can be done with each: open its
 * detail, chat with service about it, or share it. The list is fetched each time the screen
 * appears, and taps carry a row number that orderAt turns back into an order. Sharing is a chain:
 * the order is remembered, the server is asked for a link, the sheet offers two targets, and a
 * successful result is reported back to the server. shareproDict, shareURL and shareMaster carry
 * the state between those steps.
 */
#include "app/cart/KVRWaitReceivingViewController.h"

#include <nlohmann/json.hpp>

#include "app/account/ShareView.h"
#include "app/api/APIClient.h"
#include "app/api/KVRAPIs.h"
#include "app/cart/OrderDetailForPayViewController.h"
#include "app/cart/WaitReceivingCell.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/DateHelp.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRPurchaseShare.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"

namespace {

// Reads a field as text whether the server sent a string or a number. A missing or null field,
// another type, or an order that is not an object gives an empty string, so callers need no checks
// of their own.
std::string waitReceivingText(const base::Json& order, const char* key) {
    const base::Json* value = order.is_object() ? base::objectForKeyNotNull(order, key) : nullptr;
    if (!value) return std::string();
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return base::numberText(value->get<double>());
    return std::string();
}

} // namespace

void KVRWaitReceivingViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    closeOnUserChange(*this);
    const auto screen = ui::Screen::main().size();
    view()->setBackgroundColor(ui::Color::white());
    topView = KVRDTopView::create();
    topView->setFrame({0, 20, screen.width, KVRDTopView::kHeight});
    topView->tittleLable->setText(std::string(kTitle));
    topView->historyBtn->setHidden(true);
    // The base class hands out a pointer to the plain view controller, which is why each callback
    // casts it back. Holding it weakly lets the screen go away while a button action or a request
    // still refers to it.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    topView->backBtn->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(weakSelf.lock())) self->backBtnPress();
    });
    view()->addSubview(topView);
    waitReceivingTableView = ui::TableView::create({0, 20 + KVRDTopView::kHeight, screen.width, screen.height - 44 - 20});
    waitReceivingTableView->setAccessibilityIdentifier("waitReceivingTableView");
    waitReceivingTableView->setBackgroundColor(ui::Color::white());
    waitReceivingTableView->setShowsVerticalScrollIndicator(false);
    waitReceivingTableView->setShowsHorizontalScrollIndicator(false);
    waitReceivingTableView->setTableFooterView(ui::View::create());
    waitReceivingTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The table gets weak references, as the screen owns the table.
    if (auto self = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(weakSelf.lock())) {
        waitReceivingTableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        waitReceivingTableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    }
    view()->addSubview(waitReceivingTableView);
}

void KVRWaitReceivingViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
}

void KVRWaitReceivingViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void KVRWaitReceivingViewController::viewDidAppear(bool animated) {
    KVRPageTrackingViewController::viewDidAppear(animated);
    // Loading here and not in viewDidLoad refreshes the list on coming back from an order's
    // detail. The table exists by then, which the reply handler relies on.
    getOrderWaiteReceived();
}

void KVRWaitReceivingViewController::backBtnPress() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void KVRWaitReceivingViewController::showFailure(const std::optional<KvrError>& error) {
    // Only a transport error gets the network text. Any other error, and a reply of the wrong
    // shape without an error, gets the general one.
    UIViewControllerLoading::showHUDWithText(*this, error && error->isTransport() ? kNetworkErrorText : kLoadFailedText);
}

void KVRWaitReceivingViewController::getOrderWaiteReceived() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getOrderWaiteReceivedWithParameters(
        base::Json::object(), [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(weakSelf.lock());
            if (!self) return;
            // Done before the outcome is looked at, so the loading display ends on success and
            // failure alike, and before showFailure puts up its own text.
            UIViewControllerLoading::hideAllHUD(*self);
            if (!data || !data->is_object()) {
                // Leaves dataArr untouched, so a failed refresh keeps the rows that were there.
                self->showFailure(error);
                return;
            }
            // Built aside and then swapped in. A reply without a usable order_list leaves it
            // empty, which replaces the old rows and brings up the placeholder row.
            base::Json orders = base::Json::array();
            if (const base::Json* list = base::objectForKeyNotNull(*data, "order_list"); list && list->is_array()) {
                for (const auto& order : *list) {
                    // Entries that are not objects are dropped here, so the rows can count on each
                    // order being an object.
                    if (order.is_object()) orders.push_back(order);
                }
            }
            self->dataArr = std::move(orders);
            // Must follow the swap, since the table asks for its counts and cells from dataArr.
            self->waitReceivingTableView->reloadData();
        });
}

// Gives null for a row outside the list, which covers the placeholder row and a row number left
// over from a longer list. The pointer leads into dataArr and is good only until the list is
// replaced, so use it at once and do not store it.
const base::Json* KVRWaitReceivingViewController::orderAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= dataArr.size()) return nullptr;
    return &dataArr[static_cast<std::size_t>(row)];
}

int KVRWaitReceivingViewController::numberOfRows(ui::TableView&, int) {
    // An empty list still reports one row, which cellForRow fills with the "nothing here" style.
    // The upper limit is applied before the cast to int, so a very long list cannot overflow it.
    return dataArr.empty() ? 1 : static_cast<int>(std::min<std::size_t>(dataArr.size(), ui::TableView::kMaxRows));
}

std::optional<double> KVRWaitReceivingViewController::heightForRow(ui::TableView& table, const ui::IndexPath&) {
    // The placeholder row takes the whole height of the table, so it fills the screen alone.
    return dataArr.empty() ? table.frame().height() : WaitReceivingCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> KVRWaitReceivingViewController::cellForRow(ui::TableView& table,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<WaitReceivingCell>(table.dequeueReusableCell(WaitReceivingCell::kReuseIdentifier));
    if (!cell) cell = WaitReceivingCell::create();
    const int row = indexPath.row;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // Makes a tap handler from a member function. It captures the row number and not the order, so
    // the order is looked up when the tap comes, in the list as it is then.
    auto call = [weakSelf, row](void (KVRWaitReceivingViewController::*action)(int)) {
        return [weakSelf, row, action] {
            if (auto self = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(weakSelf.lock())) {
                ((*self).*action)(row);
            }
        };
    };
    cell->addRowAction(cell->shareBtn, call(&KVRWaitReceivingViewController::cellShareBtnPress));
    cell->addRowAction(cell->serviceBtn, call(&KVRWaitReceivingViewController::cellServiceBtnPress));
    cell->addRowAction(cell->placeButton, call(&KVRWaitReceivingViewController::cellLogisticsPress));
    // The product pictures lead to the same place as the logistics button and a tap on the row
    // itself.
    cell->addRowAction(cell->imagesButton, call(&KVRWaitReceivingViewController::cellLogisticsPress));
    // No order at this row means the list is empty and this is the placeholder. Its buttons may
    // carry actions too, but each of those stops when orderAt gives null.
    if (const base::Json* order = orderAt(row)) {
        cell->loadCellData(*order);
    } else {
        cell->loadNoneStyle();
    }
    return cell;
}

void KVRWaitReceivingViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Clears the highlight first, so the row is not still marked on return from the detail screen.
    table.deselectRow(indexPath, true);
    cellLogisticsPress(indexPath.row);
}

void KVRWaitReceivingViewController::cellLogisticsPress(int row) {
    const base::Json* order = orderAt(row);
    if (!order) return;
    auto storyboard = ui::Storyboard::named(OrderDetailForPayViewController::kStoryboardName);
    auto detail = std::dynamic_pointer_cast<OrderDetailForPayViewController>(
        storyboard ? storyboard->instantiate(OrderDetailForPayViewController::kIdentifier) : nullptr);
    // If the storyboard, or the scene in it, cannot be had or is of another class, the detail
    // screen is made directly, so the tap still opens something.
    if (!detail) detail = std::make_shared<OrderDetailForPayViewController>();
    // The order number and type are set before the push, so the detail screen has them by the time
    // it loads its view.
    detail->setOrderNo(waitReceivingText(*order, "order_no"));
    detail->setType(1);
    if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}

// Builds the small summary of an order that goes along with a service chat. Each value is a text,
// and a missing field becomes an empty one, so the set of keys is the same for every order. The
// count is the number of entries in products, "0" when that is missing or not an array; it does
// not add up quantities.
base::Json KVRWaitReceivingViewController::orderCard(const base::Json& order) {
    const base::Json* price = order.is_object() ? base::objectForKeyNotNull(order, "order_price") : nullptr;
    const auto amount = price ? KVRMoney::fromJson(*price) : std::nullopt;
    const base::Json* created = order.is_object() ? base::objectForKeyNotNull(order, "create_time") : nullptr;
    const base::Json* state = order.is_object() ? base::objectForKeyNotNull(order, "order_state") : nullptr;
    const base::Json* products = order.is_object() ? base::objectForKeyNotNull(order, "products") : nullptr;
    return {{"order_no", waitReceivingText(order, "order_no")},
            {"order_price", amount ? amount->oneDecimalText() : std::string()},
            {"create_time", created ? DateHelp::getFormateDateToSecond(*created) : std::string()},
            {"order_state", WaitReceivingCell::stateText(state ? base::integerValue(*state) : -1).value_or("")},
            {"order_count", std::to_string(products && products->is_array() ? products->size() : 0)}};
}

void KVRWaitReceivingViewController::cellServiceBtnPress(int row) {
    const base::Json* order = orderAt(row);
    if (!order) return;
    // The chat gets the finished card by value of its fields, not the order, so it does not depend
    // on dataArr staying as it is.
    TTInstantMessage::sharedInstantMessage().chatWithChatterOrderDict(
        OrderDetailForPayViewController::kServiceChatter, std::string(OrderDetailForPayViewController::kServiceTitle),
        orderCard(*order), shared_from_this());
}

void KVRWaitReceivingViewController::cellShareBtnPress(int row) {
    const base::Json* order = orderAt(row);
    if (!order) return;
    // A copy, because the list may be reloaded while the share is under way and shareResult still
    // needs this order's number at the end.
    shareproDict = *order;
    getWaitReceivedSharedWithDict(waitReceivingText(*order, "order_no"));
}

// Asks for the share link of one order and opens the sheet only once the link is there. A reply
// without a text in share_url counts as a failure, even if no error came with it.
void KVRWaitReceivingViewController::getWaitReceivedSharedWithDict(const std::string& orderNo) {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getWaitReceivedSharedWithParameters(
        {{"order_no", orderNo}}, [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(weakSelf.lock());
            if (!self) return;
            UIViewControllerLoading::hideAllHUD(*self);
            const base::Json* link = data && data->is_object() ? base::objectForKeyNotNull(*data, "share_url") : nullptr;
            if (!link || !link->is_string()) {
                self->showFailure(error);
                return;
            }
            // share_url is appended to the base address as it stands, with no separator added. It
            // has to be stored before the sheet opens, because sendShare reads it from the member.
            self->shareURL = APIClient::defaultBaseUrl() + link->get<std::string>();
            self->shareBtnPress();
        });
}

void KVRWaitReceivingViewController::shareBtnPress() {
    auto self = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(shared_from_this());
    std::weak_ptr<ui::ViewController> weakSelf = self;
    // The returned object is kept in a member because sendShare needs it after the choice is made.
    // The callback gets true for the timeline and false for friends, and holds the screen weakly.
    shareMaster = KVRPurchaseShare::showSheet(self, std::weak_ptr<KVRShareMasterDelegate>(self), [weakSelf](bool timeline) {
        auto screen = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(weakSelf.lock());
        if (!screen) return;
        if (timeline) {
            screen->circleBtnPress();
        } else {
            screen->friendsBtnPress();
        }
    });
}

void KVRWaitReceivingViewController::sendShare(bool moments) {
    // Does nothing until a sheet has been opened, as shareMaster is still null.
    if (shareMaster) KVRPurchaseShare::send(*shareMaster, moments, shareURL);
}

void KVRWaitReceivingViewController::circleBtnPress() { sendShare(true); }
void KVRWaitReceivingViewController::friendsBtnPress() { sendShare(false); }

// Reports a completed share to the server under the number of the order remembered in
// shareproDict. A share that did not succeed ends here without a request or a message.
void KVRWaitReceivingViewController::shareResult(bool succeeded) {
    if (!succeeded) return;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KVRAPIs::sharedKVRAPIs().sendOrderShareSuccessWithParameters(
        {{"order_no", waitReceivingText(shareproDict, "order_no")}},
        [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRWaitReceivingViewController>(weakSelf.lock());
            if (!self) return;
            UIViewControllerLoading::hideAllHUD(*self);
            // Success needs no message; only a reply without data is shown to the user.
            if (!data) self->showFailure(error);
        });
}
