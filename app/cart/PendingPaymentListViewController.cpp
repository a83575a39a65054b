/*
 * Lists the user's unpaid orders as cards and starts payment, sharing or the detail page from
 * them. Each appearance requests the list; a valid reply replaces dataArray and serverTime, and
 * the reload then fills the cards from both. Card taps come back as a row number, which orderAt()
 * checks before an action uses it. Sharing runs in steps: shareOrderAt() remembers the order and
 * requests its link, the chosen target sends it, and shareResult() reports a success. Replies
 * reach the page through weak references, so one that arrives after the page is gone does nothing.
 */
#include "app/cart/PendingPaymentListViewController.h"

#include <nlohmann/json.hpp>

#include "app/account/ShareView.h"
#include "app/api/APIClient.h"
#include "app/api/KVRAPIs.h"
#include "app/api/KvrApi.h"
#include "app/api/records/KVRPendingPaymentListInfo.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/OrderDetailOpening.h"
#include "app/cart/PendingPaymentCell.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr double kPendingTopBarHeight = 64;
constexpr const char* kPendingShareTitle = "最低69块9起包邮送近视镜片！还能轻松拿海量手机流量！";
constexpr const char* kPendingShareDescription =
    "你与完美只差一副合适的眼镜，优惠等人，机遇不等人！下载KelvoraAPP，你配眼镜我贴流量！";

// A value of the reply as text: texts unchanged, whole numbers in decimal, anything else "".
std::string pendingText(const base::Json& object, const char* key) {
    // The object check has to come first, as contains() alone would not tell a list or null reply
    // from an object lacking the key. All these cases give an empty text.
    if (!object.is_object() || !object.contains(key)) return "";
    const auto& value = object[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    // The cast cuts the fraction off, so 12.9 becomes "12"; it also avoids the decimals that
    // to_string would write for a double.
    if (value.is_number_float()) return std::to_string(static_cast<long long>(value.get<double>()));
    return "";
}

} // namespace

void PendingPaymentListViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    closeOnUserChange(*this);
    setTitle(kTitle);
    const auto bounds = view()->bounds();
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    topBar_ = ui::View::create({0, 0, bounds.width(), kPendingTopBarHeight});
    topBar_->setBackgroundColor(ui::Color::white());
    auto back = ui::Button::create(ui::ButtonType::Custom, {0, 20, 60, 44});
    back->setImage(ui::Image::named("navi_back"));
    // Without the image the button would be invisible, so a text title stands in.
    if (!back->image()) back->setTitle(std::string("返回"));
    back->setTitleColor(ui::Color::fromRGB255(51, 51, 51));
    back->setAccessibilityIdentifier("backButton");
    // The page owns the button through its views, so the action holds the page weakly; a strong
    // capture would form a cycle and the page would never be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    back->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<PendingPaymentListViewController>(weak.lock())) {
            self->backButtonClicked();
        }
    });
    auto title = ui::Label::create();
    title->setText(kTitle);
    title->setFont(ui::Font::systemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFrame({60, 20, bounds.width() - 120, 44});
    topBar_->addSubview(title);
    topBar_->addSubview(back);
    view()->addSubview(topBar_);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(10);
    collectionView = ui::CollectionView::create(
        {0, kPendingTopBarHeight, bounds.width(), bounds.height() - kPendingTopBarHeight}, layout);
    collectionView->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    collectionView->setAccessibilityIdentifier("collectionView");
    // Cells must come from create(), not the bare constructor, or they would lack the thumbnail
    // strip.
    collectionView->registerCell(PendingPaymentCell::kReuseIdentifier,
                                 [](const std::string&) { return PendingPaymentCell::create(); });
    auto me = std::dynamic_pointer_cast<PendingPaymentListViewController>(shared_from_this());
    collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me));
    collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(me));
    view()->addSubview(collectionView);
}

void PendingPaymentListViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
    // Loading here rather than in viewDidLoad() refreshes the rows when the user returns from the
    // detail page, where an order may have been paid or cancelled.
    loadList();
}

void PendingPaymentListViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    // Pairs with the hide() call in viewWillAppear(), so the two have to stay matched.
    hiddenBar_.leave(*this);
}

// Repeats the split made in viewDidLoad(), because the view's bounds can change after loading.
// With a height of 667 the list gets 603 below the 64 of the bar.
void PendingPaymentListViewController::viewDidLayoutSubviews() {
    KVRPageTrackingViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    topBar_->setFrame({0, 0, bounds.width(), kPendingTopBarHeight});
    collectionView->setFrame({0, kPendingTopBarHeight, bounds.width(), bounds.height() - kPendingTopBarHeight});
}

void PendingPaymentListViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Replaces the rows as a whole, never merging. An empty order_list is a valid reply and clears the
// page, while a failed or malformed one leaves the old rows and server time in place and shows no
// message.
void PendingPaymentListViewController::loadList() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KvrApi::sharedKvrApi().getMineOrderWaitPaymentListWithCallback(
        [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<PendingPaymentListViewController>(weak.lock());
            if (!self) return;
            // Taken down before the reply is examined, so the early return below cannot leave the
            // loading display on screen.
            UIViewControllerLoading::hideAllHUD(*self);
            // Only a list of the right kind replaces the rows; anything else keeps what is shown.
            if (!data || error || !data->is_object() || !data->contains("order_list") ||
                !(*data)["order_list"].is_array()) {
                return;
            }
            self->dataArray.clear();
            // Stored with the rows it came with, since cellForItem() passes it to each card as the
            // reference for the time left.
            self->serverTime = pendingText(*data, "server_time");
            for (const auto& entry : (*data)["order_list"]) {
                // Entries that are not objects, or that give no record, are left out, so row
                // numbers refer to dataArray and not to positions in the reply.
                if (!entry.is_object()) continue;
                if (auto info = KVRPendingPaymentListInfo::pendingPaymentListInfoWithDictionary(entry)) {
                    self->dataArray.push_back(info);
                }
            }
            self->collectionView->reloadData();
        });
}

// The single check for row numbers coming from cards, whose stored row may be older than the
// latest reload. With three orders 0 to 2 are valid; -1 and 3 give null, and the callers then do
// nothing.
std::shared_ptr<KVRPendingPaymentListInfo> PendingPaymentListViewController::orderAt(long long index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= dataArray.size()) return nullptr;
    return dataArray[static_cast<std::size_t>(index)];
}

// Hands the order to the payment page as texts and presents that page inside a navigation
// controller of its own. Nothing happens if the row is out of range or the storyboard does not
// yield a Cart3PayViewController.
void PendingPaymentListViewController::payOrderAt(long long index) {
    auto order = orderAt(index);
    auto storyboard = ui::Storyboard::named(kStoryboardName);
    if (!order || !storyboard) return;
    auto pay = std::dynamic_pointer_cast<Cart3PayViewController>(
        storyboard->instantiate(Cart3PayViewController::kIdentifier));
    if (!pay) return;
    pay->orderId = order->order_id.value_or("");
    pay->orderNo = order->order_no.value_or("");
    pay->orderPrice = order->order_price.value_or("");
    // Counts the entries of the product list and stays 0 when the list is absent or not an array,
    // so the payment page gets "0" and not an empty text.
    std::size_t count = 0;
    if (order->products && order->products->is_array()) count = order->products->size();
    pay->count = std::to_string(count);
    // A weak reference, so the payment page does not keep this one alive.
    pay->currentViewController = weak_from_this();
    presentViewController(ui::NavigationController::create(pay), true);
}

// Requests the order's link and sets up the share choice without waiting for the reply. A target
// chosen before the link arrives therefore shares the general index page instead.
void PendingPaymentListViewController::shareOrderAt(long long index) {
    auto order = orderAt(index);
    if (!order) return;
    // Kept for shareResult(), which is told only whether the share succeeded and not for which
    // order.
    sharedOrder = order;
    // A link belongs to its order: the previous order's link must not go out with this one.
    shareURL.reset();
    // Numbers this share so its reply can be recognised. If order A is share 1 and order B share
    // 2, A's late reply finds shareSerial_ at 2 and its link is dropped.
    const std::uint64_t serial = ++shareSerial_;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getWaitReceivedSharedWithParameters(
        {{"order_no", order->order_no.value_or("")}},
        [weak, serial](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<PendingPaymentListViewController>(weak.lock());
            if (!self) return;
            // Must precede showFailure(), which puts its message up as a HUD too and would
            // otherwise have it removed straight away.
            UIViewControllerLoading::hideAllHUD(*self);
            const std::string path = data ? pendingText(*data, "share_url") : "";
            // A reply without a usable share_url counts as a failure even when no error came with
            // it.
            if (!data || error || path.empty()) {
                self->showFailure(error);
                return;
            }
            // A late reply of an earlier share does not replace the link of the current one.
            if (serial == self->shareSerial_) self->shareURL = APIClient::defaultBaseUrl() + path;
        });

    shareMaster = KVRShareMaster::shareDetialWithCurrentVC(shared_from_this());
    if (!shareMaster) return;
    auto me = std::dynamic_pointer_cast<PendingPaymentListViewController>(shared_from_this());
    shareMaster->setShareDelegate(std::weak_ptr<KVRShareMasterDelegate>(me));
    // Runs when a target is picked, so it reads shareURL at that moment and not when the share
    // began. The weak capture matters because the page owns the share master that is given this
    // function.
    const auto share = [weak](bool timeline) {
        auto self = std::dynamic_pointer_cast<PendingPaymentListViewController>(weak.lock());
        if (!self || !self->shareMaster) return;
        const std::string url = self->shareURL ? *self->shareURL : KVRBuildSettings::staticWebPage("/index.html");
        // A second owner keeps the share master alive until the calls below return, even if they
        // lead to the page's member being replaced.
        auto master = self->shareMaster;
        // The content has to be set before either button call, which carries only the share type.
        master->shareDetialWithTittle(kPendingShareTitle, kPendingShareDescription,
                                      ui::Image::named("share_order.jpg"), url);
        if (timeline) {
            master->circleBtnPressWith(kShareType);
        } else {
            master->friendsBtnPressWith(kShareType);
        }
    };
    shareMaster->onTargetChosen(share);
}

void PendingPaymentListViewController::shareResult(bool succeeded) {
    // A failed share is not reported, and without a remembered order there is no number to send.
    if (!succeeded || !sharedOrder) return;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().sendOrderShareSuccessWithParameters(
        {{"order_no", sharedOrder->order_no.value_or("")}},
        [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<PendingPaymentListViewController>(weak.lock());
            if (!self) return;
            UIViewControllerLoading::hideAllHUD(*self);
            // Success stays silent; only a missing reply or an error brings up a message.
            if (!data || error) self->showFailure(error);
        });
}

void PendingPaymentListViewController::showFailure(const std::optional<KvrError>& error) {
    // A transport error or one with a text of its own gives kNetworkFailed. No error at all, as
    // when the link is merely empty, or an error without text gives kLoadFailed.
    const bool described = error && (error->isTransport() || !error->text().empty());
    UIViewControllerLoading::showHUDWithText(*this, described ? kNetworkFailed : kLoadFailed);
}

void PendingPaymentListViewController::openDetailAt(long long index) {
    auto order = orderAt(index);
    if (!order) return;
    // Mode 0 opens the detail as pending payment, the mode that offers payment and cancellation.
    if (auto detail = OrderDetailOpening::make(0, order->order_no.value_or(""))) {
        if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
    }
}

int PendingPaymentListViewController::numberOfItems(ui::CollectionView&, int) {
    return static_cast<int>(dataArray.size());
}

std::shared_ptr<ui::CollectionViewCell> PendingPaymentListViewController::cellForItem(
    ui::CollectionView& collection, const ui::IndexPath& indexPath) {
    auto order = orderAt(indexPath.item());
    auto cell = std::dynamic_pointer_cast<PendingPaymentCell>(
        collection.dequeueReusableCell(PendingPaymentCell::kReuseIdentifier, indexPath));
    // A row without an order returns the cell unfilled, before its blocks are set.
    if (!cell || !order) return cell;
    cell->setCellWithInfo(*order, serverTime, indexPath.item());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Turns a member function into a block for the cards. The block holds the page weakly, because
    // the page owns the collection view and that keeps the cells; a tap after the page is gone is
    // ignored.
    const auto with = [weak](void (PendingPaymentListViewController::*action)(long long)) {
        return [weak, action](long long index) {
            if (auto self = std::dynamic_pointer_cast<PendingPaymentListViewController>(weak.lock())) {
                (self.get()->*action)(index);
            }
        };
    };
    // Set again on each fill, replacing the blocks from the cell's earlier use; the row comes from
    // the card when it is tapped.
    cell->p_payButtonClickedWithBlock(with(&PendingPaymentListViewController::payOrderAt));
    cell->p_shareButtonClickedWithBlock(with(&PendingPaymentListViewController::shareOrderAt));
    cell->p_cellClickedWithBlock(with(&PendingPaymentListViewController::openDetailAt));
    return cell;
}

std::optional<ui::Size> PendingPaymentListViewController::sizeForItem(ui::CollectionView& collection,
                                                                      const ui::IndexPath&) {
    return ui::Size{collection.bounds().width(), PendingPaymentCell::kHeight};
}

void PendingPaymentListViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // Serves taps on the card outside its thumbnails. Taps on a thumbnail go to the card's own
    // strip and reach openDetailAt() through the cell block, so both open the same page.
    openDetailAt(indexPath.item());
}
