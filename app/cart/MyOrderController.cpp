/*
 * Shows the user's orders as cards with spacer rows between them and turns each card's taps into
 * payment, tracking, review or chat. The list is first filled from a cache file, then replaced by
 * the server's answer each time the screen appears, the user pulls to refresh or a payment reports
 * back. A successful reply runs through ordersOfReply into applyList, which swaps the shared order
 * list, rewrites the cache and reloads the table. Card callbacks go the other way: the cell is
 * mapped to its row, the row to an order, and the order's status picks the action. A generation
 * counter drops replies that a newer load has overtaken.
 */
#include "app/cart/MyOrderController.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVRWeChatPayInfo.h"
#include "app/api/records/KVROrder.h"
#include "app/api/records/KVROrderItem.h"
#include "app/api/records/RecordReading.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/KVROrderAmount.h"
#include "app/cart/NewOrderCell.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/HomeWebViewController.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/NSStringURLEncoding.h"
#include "app/kit/TTCacheUtil.h"
#include "app/product/KVRProductDetailViewController.h"
#include "app/reviews/KVRAddCommentController.h"
#include "app/reviews/KVRProCommentViewController.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"

namespace {

// A reply that is no object, or has no code, reads as 0. loadData accepts only 1, so such a reply
// takes the failure path.
std::int64_t myOrderReplyCode(const base::Json& reply) {
    const base::Json* code = reply.is_object() ? base::objectForKeyNotNull(reply, "code") : nullptr;
    return code ? base::integerValue(*code) : 0;
}

// An empty message counts as none, so that the caller's own text is shown instead of a blank
// toast.
std::optional<std::string> myOrderReplyMessage(const base::Json& reply) {
    const base::Json* message = reply.is_object() ? base::objectForKeyNotNull(reply, "message") : nullptr;
    if (message && message->is_string() && !message->get<std::string>().empty()) return message->get<std::string>();
    return std::nullopt;
}

constexpr std::size_t kMallTabIndex = 1;

} // namespace

// Called from every viewDidLoad; the once flag keeps repeated openings of the screen from
// registering the same file again.
void MyOrderController::registerUserData() {
    static std::once_flag once;
    std::call_once(once, [] { AppDelegate::registerUserFile(kCacheFileName); });
}

// Keeps two outcomes apart: an empty array gives an empty list, which is a valid answer and clears
// the screen, while a missing or wrongly typed "data" gives nothing, which loadData treats as a
// failure. Entries that are not objects are skipped without failing the rest.
std::optional<std::vector<std::shared_ptr<KVROrder>>> MyOrderController::ordersOfReply(const base::Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const base::Json* data = base::objectForKeyNotNull(reply, "data");
    if (!data || !data->is_array()) return std::nullopt;
    std::vector<std::shared_ptr<KVROrder>> orders;
    for (const auto& entry : *data) {
        if (entry.is_object()) orders.push_back(KVROrder::orderWithDict(entry));
    }
    // Times are compared as text, so "1700000200" comes before "1700000100". An order without a
    // time compares as empty text and ends up last; orders with equal times keep the server's
    // sequence because the sort is stable.
    std::stable_sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) {
        return a->createTime.value_or("") > b->createTime.value_or("");
    });
    return orders;
}

// A missing courier code or waybill number leaves its parameter empty, as in "type=&postid=", so
// the result is a complete address in either case.
std::string MyOrderController::trackingURL(const KVROrder& order) {
    return KVRBuildSettings::courierTrackingHost() + "/index_all.html?type=" +
           NSStringURLEncoding::URLEncodedString(order.com.value_or("")) +
           "&postid=" + NSStringURLEncoding::URLEncodedString(order.nu.value_or(""));
}

std::string MyOrderController::amountToPay(const KVROrder& order) {
    // The list's total already holds delivery and voucher.
    return KVROrderAmount::amountToPayText(order.totalPrice);
}

void MyOrderController::viewDidLoad() {
    TTBaseTableViewController::viewDidLoad();
    closeOnUserChange(*this);
    registerUserData();
    auto table = tableView();
    table->setTableFooterView(ui::View::create());
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setTitle(kTitle);
    auto refresh = ui::RefreshControl::create();
    // The refresh control belongs to this screen, so its action holds the screen weakly; a strong
    // pointer here would form a cycle and keep the screen alive.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    refresh->addAction(ui::ControlEvent::ValueChanged, [weakSelf](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<MyOrderController>(weakSelf.lock())) self->loadData();
    });
    setRefreshControl(refresh);
    setBackButton();
    setRightMessageButton();
    table->setBackgroundColor(ui::Color::fromRGB255(237, 237, 237));
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setShadowImage(
            ui::Image::solid(ui::Color::red(), {ui::Screen::main().size().width, 4}));
    }
    // Fills the list before the first request is answered. Null entries are dropped because the
    // list code, such as the copying in applyList, dereferences each order without a check.
    if (auto cached = TTCacheUtil::objectsFromFile<KVROrder>(kCacheFileName)) {
        for (auto& order : *cached) {
            if (order) orderList_.push_back(std::move(order));
        }
    }
}

void MyOrderController::viewWillAppear(bool animated) {
    TTBaseTableViewController::viewWillAppear(animated);
    // Screens below (the home feed, the product page) hide the bar; this list shows its title and buttons in it.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    // Runs on every appearance, not just the first, so a return from the pay, review or tracking
    // screen picks up a changed order status.
    loadData();
}

// Each call takes a new generation number, and both callbacks act only while that number is still
// the latest. If a pull to refresh starts load 2 while load 1 is running, the reply to load 1
// finds 2 instead of 1 and is dropped, whichever arrives first.
void MyOrderController::loadData() {
    const std::uint64_t generation = ++listGeneration_;
    showLoadingView();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // Yields the screen only if it still exists and no later load has begun. An overtaken reply
    // also leaves the loading view alone, since the newer request will end it.
    auto self = [weakSelf, generation]() -> std::shared_ptr<MyOrderController> {
        auto screen = std::dynamic_pointer_cast<MyOrderController>(weakSelf.lock());
        return screen && screen->listGeneration_ == generation ? screen : nullptr;
    };
    // Shared by success and failure so that neither leaves an indicator running. It ends the
    // refresh control even when the load was not started by a pull.
    auto finish = [](MyOrderController& screen) {
        screen.hideLoadingView();
        if (auto refresh = screen.refreshControl()) refresh->endRefreshing();
    };
    APIClient::sharedClient().request(
        kListPath, base::Json::object(),
        [self, finish](const net::HttpTask*, const base::Json& reply) {
            auto screen = self();
            if (!screen) return;
            finish(*screen);
            // A business failure keeps the list on screen and tells the user why, in the server's
            // words if it sent any.
            if (myOrderReplyCode(reply) != 1) {
                screen->showToash(myOrderReplyMessage(reply).value_or(kLoadFailedText));
                return;
            }
            auto orders = ordersOfReply(reply);
            if (!orders) {
                // A success without a list is no answer: the list shown stays.
                screen->showToash(std::string(kLoadFailedText));
                return;
            }
            screen->applyList(std::move(*orders));
        },
        [self, finish](const net::HttpTask*, const net::HttpError&) {
            auto screen = self();
            if (!screen) return;
            finish(*screen);
            screen->showNetworkNotAvailable();
        });
}

// Replaces the list, then the cache, then the table rows, and last scrolls to the requested order.
// The scroll has to follow reloadData, because the target row is counted in the new list.
void MyOrderController::applyList(std::vector<std::shared_ptr<KVROrder>> orders) {
    orderList_ = std::move(orders);
    // The cache keeps what the list shows, never the server's per-order access tokens.
    std::vector<std::shared_ptr<KVROrder>> archived;
    archived.reserve(orderList_.size());
    for (const auto& order : orderList_) {
        // The token is cleared on a copy because orderList_ shares its orders with the cards and
        // the actions; resetting it on the original would take it from the live order too.
        auto copy = std::make_shared<KVROrder>(*order);
        copy->access_token.reset();
        archived.push_back(std::move(copy));
    }
    TTCacheUtil::writeObjects(archived, kCacheFileName);
    auto table = tableView();
    table->reloadData();
    if (!orderID_) return;
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < orderList_.size(); ++i) {
        // There is no break, so if an id occurs twice the last one wins.
        if (orderList_[i]->orderId == *orderID_) found = i;
    }
    if (found) {
        // Doubling turns a list index into its card row, as spacers take the odd rows: index 3 is
        // at row 6.
        table->scrollToRow(ui::IndexPath::forRow(static_cast<int>(*found * 2), 0), ui::TableViewScrollPosition::Top,
                           true);
    }
}

int MyOrderController::numberOfRows(ui::TableView&, int) {
    // Capped at half the table's row limit, because each order needs a card and, except for the
    // last, a spacer.
    const auto n = static_cast<int>(std::min<std::size_t>(orderList_.size(), ui::TableView::kMaxRows / 2));
    // Three orders give five rows: cards at 0, 2 and 4, spacers at 1 and 3. An empty list still
    // has one row, which holds the "no orders" text.
    return n == 0 ? 1 : 2 * n - 1;
}

std::optional<double> MyOrderController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (orderList_.empty()) return kEmptyRowHeight;
    return indexPath.row % 2 == 0 ? NewOrderCell::rowHeight() : kGapHeight;
}

// Row 4 gives index 2, row 3 gives nothing. cellForRow relies on that empty result to recognise a
// spacer, so the parity rule must stay in step with numberOfRows and heightForRow.
std::shared_ptr<KVROrder> MyOrderController::orderAtRow(int row) const {
    if (row < 0 || row % 2 != 0) return nullptr;
    const auto index = static_cast<std::size_t>(row / 2);
    return index < orderList_.size() ? orderList_[index] : nullptr;
}

std::shared_ptr<ui::TableViewCell> MyOrderController::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Checked before orderAtRow, which would return nothing for row 0 of an empty list and so make
    // it look like a spacer.
    if (orderList_.empty()) {
        auto cell = table.dequeueReusableCell(kEmptyCellIdentifier);
        // The label is added only when the cell is created; a reused cell already carries it, and
        // adding it again would stack copies.
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kEmptyCellIdentifier);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            cell->setAccessibilityIdentifier(kEmptyCellIdentifier);
            const double W = ui::Screen::main().size().width;
            auto label = ui::Label::create({0, 160, W, 30});
            label->setText("您还没有订单，去商城逛逛吧");
            label->setTextAlignment(ui::TextAlignment::Center);
            label->setFont(ui::Font::systemFont(14));
            label->setTextColor(ui::Color::fromRGB255(134, 134, 134));
            cell->contentView()->addSubview(label);
        }
        return cell;
    }
    auto order = orderAtRow(indexPath.row);
    if (!order) {
        auto gap = table.dequeueReusableCell("MyOrderGapCell");
        if (!gap) gap = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "MyOrderGapCell");
        gap->setBackgroundColor(ui::Color::clear());
        gap->setUserInteractionEnabled(false);
        gap->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return gap;
    }
    auto cell = std::dynamic_pointer_cast<NewOrderCell>(table.dequeueReusableCell(NewOrderCell::kReuseIdentifier));
    if (!cell) cell = NewOrderCell::create();
    cell->setOrder(order);
    // The cell holds this screen as a weak delegate, so a card that outlives the screen does not
    // keep it alive.
    if (auto self = std::dynamic_pointer_cast<MyOrderController>(weak_from_this().lock())) {
        cell->setDelegate(std::weak_ptr<NewOrderCellDelegate>(self));
    }
    return cell;
}

void MyOrderController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    // Only the single row of an empty list reacts, by leading to the mall tab. Order cards do
    // nothing here; their buttons report through the delegate methods.
    if (!orderList_.empty() || indexPath.row != 0) return;
    if (auto tabs = tabBarController()) tabs->setSelectedIndex(kMallTabIndex);
    if (auto navigation = navigationController()) navigation->popToRootViewController(true);
}

// Finds the order from the cell's current row instead of one remembered earlier, since cells are
// reused. A cell the table no longer places gives nothing, and the callers then ignore the tap.
std::shared_ptr<KVROrder> MyOrderController::orderOfCell(NewOrderCell& cell) {
    auto indexPath = tableView()->indexPathForCell(cell);
    if (!indexPath) return nullptr;
    // Rounds an odd row down to the card above it, so 5 becomes 4; card rows stay as they are.
    return orderAtRow(indexPath->row - indexPath->row % 2);
}

void MyOrderController::NewOrderCellCallService(NewOrderCell& cell) {
    if (auto order = orderOfCell(cell)) chatAboutOrder(*order);
}

// Used by the service button and by the main button of a completed, reviewed order. A missing
// merchant chat id is passed as empty text, while the merchant name stays optional.
void MyOrderController::chatAboutOrder(const KVROrder& order) {
    TTInstantMessage::sharedInstantMessage().chatWithChatterOrder(order.merchantIMId.value_or(""), order.merchantName,
                                                                  order, shared_from_this());
}

// The cases must match the button titles that NewOrderCell::stateLook gives for the same status,
// or a button will do something other than it says. A status unknown to both is ignored.
void MyOrderController::NewOrderCellCorrectAction(NewOrderCell& cell) {
    auto order = orderOfCell(cell);
    if (!order) return;
    switch (order->status) {
    case 0:
        payWithKVROrder(order);
        break;
    // The button reads "取消订单", but no cancel request is sent from here: the user is only told to
    // contact customer service.
    case 10:
        showToash(std::string(kContactServiceText));
        break;
    case 20: {
        auto storyboard = ui::Storyboard::named(HomeWebViewController::kStoryboardName);
        auto web = std::dynamic_pointer_cast<HomeWebViewController>(
            storyboard ? storyboard->instantiate(HomeWebViewController::kIdentifier) : nullptr);
        // A missing storyboard still gives a working page, as the web screen can also be made
        // directly.
        if (!web) web = std::make_shared<HomeWebViewController>();
        web->setWebURLString(trackingURL(*order));
        if (auto navigation = navigationController()) navigation->pushViewController(web, true);
        break;
    }
    case 30: {
        const auto& items = order->orderItems;
        // A completed order without items has nothing to review or discuss.
        if (!items || items->empty() || !items->front()) break;
        // Tests the same first item as the card's title does: 0 means the button read "评价" and
        // opens the review form, any other value means it read "申请售后" and opens the chat.
        if (items->front()->comment_status != 0) {
            chatAboutOrder(*order);
            break;
        }
        auto review = std::make_shared<KVRAddCommentController>();
        review->setOrder(order);
        if (auto self = std::dynamic_pointer_cast<MyOrderController>(shared_from_this())) {
            review->setDelegate(std::weak_ptr<addCommentDelegate>(self));
        }
        if (auto navigation = navigationController()) navigation->pushViewController(review, true);
        break;
    }
    case 40:
        showToash(std::string(kTimedOutText));
        break;
    default:
        break;
    }
}

// Fills the pay screen before it is presented, inside a navigation controller of its own. Unlike
// the tracking page it has no fallback: if the storyboard does not yield the screen, nothing
// opens.
void MyOrderController::payWithKVROrder(const std::shared_ptr<KVROrder>& order) {
    auto storyboard = ui::Storyboard::named(Cart3PayViewController::kStoryboardName);
    auto pay = std::dynamic_pointer_cast<Cart3PayViewController>(
        storyboard ? storyboard->instantiate(Cart3PayViewController::kIdentifier) : nullptr);
    if (!pay) return;
    pay->orderId = std::to_string(static_cast<std::uint64_t>(order->orderId));
    pay->orderNo = order->orderNo.value_or("");
    pay->orderPrice = amountToPay(*order);
    pay->count = base::numberText(order->totalCount);
    // A weak back reference, so the pay screen does not own the list that presented it.
    pay->currentViewController = weak_from_this();
    presentViewController(ui::NavigationController::create(pay), true);
}

void MyOrderController::NewOrderCellMerchandiseDetailAction(NewOrderCell&, const KVROrderItem& item) {
    auto page = std::make_shared<KVRProductDetailViewController>();
    page->setProID(std::to_string(item.productId));
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

// Called when a review is finished; takes the user on to the comments of the product just
// reviewed.
void MyOrderController::addCommentFinishedWithProId(const std::string& proId) {
    auto comments = std::make_shared<KVRProCommentViewController>();
    comments->setProId(proId);
    if (auto navigation = navigationController()) navigation->pushViewController(comments, true);
}

// The result code is ignored on purpose of the reload: paid, failed or cancelled, the server's
// list decides which status the card shows.
void MyOrderController::payResult(int) { loadData(); }

void MyOrderController::weixinButtonClicked(const std::shared_ptr<KVROrder>& order) {
    // The flag is set before the request and cleared in its callback on success and failure alike,
    // so one order request runs at a time and a failed one can be retried.
    if (!order || paying_) return;
    paying_ = true;
    showLoadingView();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KvrApi::sharedKvrApi().payWithOrderId(
        std::to_string(static_cast<std::uint64_t>(order->orderId)),
        order->orderNo ? base::Json(*order->orderNo) : base::Json(), "20", amountToPay(*order),
        [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<MyOrderController>(weakSelf.lock());
            if (!self) return;
            self->paying_ = false;
            self->hideLoadingView();
            if (data && data->is_object() && !error) {
                auto info = KVRWeChatPayInfo::weChatPayInfoWithDict(*data);
                // Set before the payment starts, because the answer comes back through this
                // delegate to payResult.
                TTPayObject::sharedPayObject().setDelegate(std::weak_ptr<TTPayObjectDelegate>(self));
                TTPayObject::sharedPayObject().payOrderByWeChat(*info);
                return;
            }
            // Also reached without an error when the data is missing or no object; the text is
            // then empty and the general message is shown.
            const std::string text = error ? error->text() : std::string();
            self->showToash(text.empty() ? std::string("获取支付信息失败") : text);
        });
}
