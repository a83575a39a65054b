/*
 * Runs the loading cycle of a table screen, along with its bar buttons, loading overlay, toasts
 * and page reporting. Pulling to refresh or coming to rest near the end sets `loading` and calls
 * loadData; a finished load goes through doneLoadingData, which clears the flag, reloads the table
 * and updates the footer. hasMore decides whether the footer stays, so it has to be current before
 * doneLoadingData runs.
 */
#include "app/kit/TTBaseTableViewController.h"


#include "app/kit/KVRMessageButton.h"
#include "app/kit/KVRPageViewReporting.h"
#include "app/kit/TTBarButtons.h"
#include "app/kit/TTBaseScreenSupport.h"
#include "app/kit/UIViewControllerToast.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

TTBaseTableViewController::TTBaseTableViewController(ui::TableViewStyle style) : ui::TableViewController(style) {}

void TTBaseTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    // This switch belongs to the navigation controller, so it affects the other screens of the
    // stack as well.
    if (auto navigation = navigationController()) navigation->setInteractivePopEnabled(false);
    if (auto control = refreshControl()) {
        // Held weakly, because the control belongs to the screen and a strong capture would keep
        // both alive.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        control->addAction(ui::ControlEvent::ValueChanged, [weak](ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<TTBaseTableViewController>(weak.lock())) self->refreshData();
        });
    }
}

void TTBaseTableViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    // Paired with the end call in viewWillDisappear. Both read pageTrackingID when they run, so
    // changing it while the screen shows would end another page than the one begun.
    KVRPageViewReporting::begin(pageTrackingID, *this);
    // Repeated at each appearance because the stack's screens share one bar, and another screen
    // may have restyled it.
    TTBaseScreenSupport::styleNavigationBar(*this);
}

void TTBaseTableViewController::viewWillDisappear(bool animated) {
    ui::TableViewController::viewWillDisappear(animated);
    KVRPageViewReporting::end(pageTrackingID, *this);
}

void TTBaseTableViewController::didReceiveMemoryWarning() {
    ui::TableViewController::didReceiveMemoryWarning();
    TTBaseScreenSupport::trimImageMemory();
}

// Resets the paging position before loadData can read it. Unlike loading more, a refresh checks
// neither hasMore nor `loading`, so it can start while another load is running.
void TTBaseTableViewController::refreshData() {
    loading = true;
    lastId = 0;
    loadData();
}

void TTBaseTableViewController::loadMore() {
    // This overload checks hasMore alone. The test of `loading` sits in the scroll view overload,
    // so a direct caller has to make sure no load is running.
    if (!hasMore) return;
    loading = true;
    if (footerView_) footerView_->displayIndicator();
    loadData();
}

void TTBaseTableViewController::loadMore(ui::ScrollView& scrollView) {
    // `loading` keeps repeated scrolls from starting a second load. A list shorter than its frame
    // counts as being at its end: with frame and visible height 600 and offset 0, the distance is
    // 600 - 600 - 0 = 0.
    if (endOfTableView(scrollView) <= kLoadMoreDistance && !loading) loadMore();
}

void TTBaseTableViewController::doneLoadingData() {
    loading = false;
    tableView()->reloadData();
    // Both indicators are stopped, since this method does not know whether a refresh or a further
    // page has just ended.
    if (footerView_) footerView_->hideIndicator();
    if (auto control = refreshControl()) control->endRefreshing();
    showLoadMore();
}

void TTBaseTableViewController::showLoadMore() {
    if (!hasMore) {
        // Only the table lets go of the footer; footerView_ keeps it for reuse when hasMore turns
        // true again.
        tableView()->setTableFooterView(nullptr);
        return;
    }
    if (!footerView_) {
        footerView_ = TTRefreshTableFooterView::create();
        // The loader is null when no shared pointer owns this screen, so the first call has to
        // come after the screen is owned.
        footerView_->setMoreDataLoader(std::dynamic_pointer_cast<TTMoreDataLoader>(weak_from_this().lock()));
    }
    // Sets the footer only when it is not in place yet, so finishing another page does not install
    // it again.
    if (tableView()->tableFooterView() != footerView_) tableView()->setTableFooterView(footerView_);
}

double TTBaseTableViewController::tableViewHeight() { return TTBaseScreenSupport::tableViewHeight(*tableView()); }

float TTBaseTableViewController::endOfTableView(ui::ScrollView& scrollView) {
    return TTBaseScreenSupport::endOfTableView(*tableView(), scrollView);
}

void TTBaseTableViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    // Without deceleration the content is already at rest, so the distance can be measured now.
    if (!decelerate) {
        loadMore(scrollView);
        return;
    }
    // The check waits for the content to come to rest and keeps the screen alive until then. A screen or scroll
    // view that no shared pointer owns cannot be reached later: it is checked at once instead.
    auto self = std::dynamic_pointer_cast<TTBaseTableViewController>(weak_from_this().lock());
    std::weak_ptr<ui::View> weakScroll = scrollView.weak_from_this();
    if (!self || weakScroll.expired()) {
        loadMore(scrollView);
        return;
    }
    // The distance is measured when the delay ends, not when the finger lifts. If the scroll view
    // is gone by then, the check is dropped.
    base::RunLoop::main().postDelayed(kDecelerationCheckDelay, [self, weakScroll] {
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(weakScroll.lock())) self->loadMore(*scroll);
    });
}

void TTBaseTableViewController::setBackButton() {
    TTBaseScreenSupport::installBackButton(*this,
                                           TTBaseScreenSupport::weakly(*this, &TTBaseTableViewController::backAction));
}

void TTBaseTableViewController::backAction() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void TTBaseTableViewController::setLeftButton(const std::string& title) {
    TTBaseScreenSupport::installLeftTitleButton(
        *this, title, TTBaseScreenSupport::weakly(*this, &TTBaseTableViewController::backAction));
}

std::shared_ptr<ui::Button> TTBaseTableViewController::setRightButton(std::function<void()> action,
                                                                      const std::string& title) {
    // The action is passed on as given, not wrapped by `weakly` as in the left buttons, so a
    // caller that needs the screen in it should capture the screen weakly.
    auto button = TTBarButtons::titleButton(title, TTBarButtons::defaultRightTitleColor(),
                                            TTBarButtons::pressedTitleColor(), TTBarButtons::kButtonSize,
                                            std::move(action));
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Right, button);
    return button;
}

std::shared_ptr<ui::Button> TTBaseTableViewController::setRightIconButton(std::function<void()> action,
                                                                          const std::string& iconName) {
    auto button = TTBarButtons::iconButton(iconName, std::move(action));
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Right, button);
    return button;
}

void TTBaseTableViewController::showLoadingView() { showLoadingViewWithMessage(std::nullopt); }

void TTBaseTableViewController::showLoadingViewWithMessage(const std::optional<std::string>& message) {
    overlay_.show(*this, message);
}

void TTBaseTableViewController::hideLoadingView() { overlay_.hide(); }

// Passes the notice to overlay_, the same object that shows and hides the loading view.
void TTBaseTableViewController::hudWasHidden(ui::ProgressHud& hud) { overlay_.wasHidden(hud); }

void TTBaseTableViewController::showToash(const std::optional<std::string>& text) {
    UIViewControllerToast::showToast(text);
}

void TTBaseTableViewController::showNetworkNotAvailable() { showToash(std::string(kNetworkNotAvailableText)); }

std::shared_ptr<KVRMessageButton> TTBaseTableViewController::setRightMessageButton() {
    auto button = KVRMessageButton::create();
    auto action = TTBaseScreenSupport::weakly(*this, &TTBaseTableViewController::goMessageCenterAction);
    // This button comes from its own factory rather than from TTBarButtons, so its tap is
    // connected here.
    button->addAction(ui::ControlEvent::TouchUpInside, [action](ui::Control&) { action(); });
    TTBarButtons::install(*navigationItem(), TTBarButtons::Side::Right, button);
    return button;
}

void TTBaseTableViewController::goMessageCenterAction() {
    // shared_from_this needs a shared owner. The message button's tap provides one, as `weakly`
    // holds a shared pointer during the call.
    KVRMessageButton::openMessageCentre(std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}
