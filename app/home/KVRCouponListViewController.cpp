/*
 * Shows the coupons on offer and lets a tap claim one. viewDidLoad builds the table and then
 * requests the list; the reply fills dataArr_, from which the table callbacks draw their rows. A
 * tap goes through didSelectRow to receiveCouponWithDict, and a successful claim adds the coupon
 * to selectArr_ and reloads the table, so the row is drawn as taken. Both replies hold the screen
 * weakly and do nothing once it is gone.
 */
#include "app/home/KVRCouponListViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/home/HomePageNavBar.h"
#include "app/home/couponCell.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void KVRCouponListViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    // The table has to exist before the request goes out, because the reply handler calls
    // reloadData on it without a null check.
    initUI();
    loadCouponData();
}

void KVRCouponListViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // Paired with leave() in viewWillDisappear; both go through the same hiddenBar_ object, so the
    // two calls belong together.
    hiddenBar_.hide(*this);
}

void KVRCouponListViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void KVRCouponListViewController::initUI() {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    navBar_ = addHomePageNavBar(*this, kTitle, &KVRCouponListViewController::backBtnPress);
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();

    // The table takes what the bar leaves free: a bar ending at 64 on a screen 568 high gives a
    // table 504 high.
    const double top = navBar_->frame().maxY();
    couponTableView_ = ui::TableView::create({0, top, W, H - top});
    couponTableView_->setShowsVerticalScrollIndicator(false);
    couponTableView_->setShowsHorizontalScrollIndicator(false);
    couponTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    couponTableView_->setBackgroundColor(ui::Color::white());
    couponTableView_->setAccessibilityIdentifier("couponTableView");
    // The screen owns the table, so the table gets weak references back; strong ones would form a
    // cycle that keeps both alive.
    if (auto self = std::dynamic_pointer_cast<KVRCouponListViewController>(weakSelf.lock())) {
        couponTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        couponTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    }
    view()->addSubview(couponTableView_);
}

void KVRCouponListViewController::backBtnPress() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void KVRCouponListViewController::loadCouponData() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getCouponListWithParameters(
        {{"version", kVersion}}, [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRCouponListViewController>(weakSelf.lock());
            if (!self) return;
            UIViewControllerLoading::hideAllHUD(*self);
            // Only a list is data: null, an object or a text is a reply without data.
            if (data && data->is_array()) {
                // The old rows are dropped only once a good list has arrived, so a failed reload
                // leaves the rows and their marks as they were.
                self->dataArr_.clear();
                for (const auto& coupon : *data) {
                    if (coupon.is_object()) self->dataArr_.push_back(coupon);
                }
                self->selectArr_.clear();
                self->couponTableView_->reloadData();
            } else if (error && error->isTransport()) {
                UIViewControllerLoading::showHUDWithText(*self, kNetworkFailureText);
            } else {
                // Reached by an error other than a transport one, and also by a reply whose data
                // is not a list.
                UIViewControllerLoading::showHUDWithText(*self, kLoadFailureText);
            }
        });
}

void KVRCouponListViewController::receiveCouponWithDict(const base::Json& coupon) {
    // While one claim is under way further taps are dropped, whichever coupon they hit, so at most
    // one claim runs at a time.
    if (receiving_ || !coupon.is_object()) return;
    base::Json parameters = {{"version", kVersion}};
    // The id is copied as the JSON value it came as, number or text. Without a usable id the key
    // is left out and the request still goes out.
    if (auto id = coupon.find("coupon_id"); id != coupon.end() && !id->is_null()) parameters["coupon_id"] = *id;
    receiving_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // The handler keeps its own copy of the coupon, because a list reply arriving in between may
    // clear dataArr_ and end a reference into it.
    KVRAPIs::sharedKVRAPIs().getCouponReceiveWithParameters(
        parameters, [weakSelf, coupon](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRCouponListViewController>(weakSelf.lock());
            if (!self) return;
            // Cleared before the outcomes part, so success and failure both let the next tap
            // through.
            self->receiving_ = false;
            // Every code-1 reply brings data, if only null: the coupon is taken.
            if (data) {
                if (!self->isTaken(coupon)) self->selectArr_.push_back(coupon);
                self->couponTableView_->reloadData();
                // The loading HUD turns into the success text.
                UIViewControllerLoading::showHUDWithSuccess(*self, kReceivedText);
                return;
            }
            UIViewControllerLoading::hideAllHUD(*self);
            if (error && error->isTransport()) {
                UIViewControllerLoading::showHUDWithText(*self, kNetworkFailureText);
            } else {
                UIViewControllerLoading::showHUDWithText(*self, kLoadFailureText);
            }
        });
}

// Compares the entire JSON object, not just the id: two rows with identical content are both
// taken, while a coupon differing in one field is not.
bool KVRCouponListViewController::isTaken(const base::Json& coupon) const {
    return std::find(selectArr_.begin(), selectArr_.end(), coupon) != selectArr_.end();
}

int KVRCouponListViewController::numberOfRows(ui::TableView&, int) {
    // An empty list still reports one row, which cellForRow fills with the empty style and
    // heightForRow stretches to the height of the table.
    return dataArr_.empty() ? 1 : static_cast<int>(dataArr_.size());
}

std::optional<double> KVRCouponListViewController::heightForRow(ui::TableView& tableView, const ui::IndexPath&) {
    if (dataArr_.empty()) return tableView.frame().height();
    return couponCell::rowHeight(ui::Screen::main().size().width);
}

std::shared_ptr<ui::TableViewCell> KVRCouponListViewController::cellForRow(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<couponCell>(tableView.dequeueReusableCell(couponCell::kReuseIdentifier));
    if (!cell) cell = couponCell::create(ui::TableViewCellStyle::Default, couponCell::kReuseIdentifier);
    // A negative row turns into a huge unsigned number here, so the upper bound check below
    // catches it as well.
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (dataArr_.empty() || row >= dataArr_.size()) {
        cell->loadNoneStyle();
        return cell;
    }
    const auto& coupon = dataArr_[row];
    // A reused cell may still carry the look of its former row, so the style is set in both cases.
    if (isTaken(coupon)) cell->loadSelectStyle();
    else cell->loadUnSelectStyle();
    cell->loadSpikeCellData(coupon);
    return cell;
}

void KVRCouponListViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, false);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // This also covers the placeholder row: with no coupons, row 0 is not below size 0, so tapping
    // it claims nothing.
    if (row >= dataArr_.size()) return;
    const auto coupon = dataArr_[row];
    if (isTaken(coupon)) return;
    receiveCouponWithDict(coupon);
}
