/*
 * Fetches the shopper's order items, splits them by "is_commented" and fills the two pages and the
 * tab titles. Each appearance starts a numbered fetch, and only the answer to the latest one may
 * touch the screen. Taps in the pages come back through the delegate methods, which push another
 * screen or open the share sheet. A share runs from leftToShare through sendShare to shareResult,
 * which reports it with the item kept in shareproDict. The network and sheet callbacks hold the
 * screen weakly and do nothing once it is gone.
 */
#include "app/reviews/KVRWaitCommentViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRCommentAddViewController.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRProductCommentViewController.h"
#include "app/reviews/KVRPurchaseShare.h"
#include "app/reviews/KVRWaitCommentScrollView.h"
#include "app/reviews/KVRWaitCommentTopBar.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

KVRWaitCommentViewController::KVRWaitCommentViewController() : shareURL(KVRBuildSettings::staticWebHost()) {}

void KVRWaitCommentViewController::viewDidLoad() {
    KVRTwoListViewController::viewDidLoad();
    closeOnUserChange(*this);
    view()->setBackgroundColor(ui::Color::white());
    addTopView(kTitle);
    addTabBar(kLeftTitleFormat, kRightTitleFormat);
    // The bar and the pages are built here, before the first fetch in viewWillAppear, because
    // applyItems uses both without a null check.
    scrollView = KVRWaitCommentScrollView::create(pagesFrame());
    // shared_from_this works only once a shared_ptr owns the screen, so this cannot move into the
    // constructor. The views get weak references because the screen owns them, and strong ones
    // would form a cycle.
    auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(shared_from_this());
    scrollView->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    scrollView->leftView->toCommentDelegate = std::weak_ptr<KVRWaitCommentLeftViewToComment>(self);
    scrollView->rightView->toCommentDelegate = std::weak_ptr<KVRWaitCommentRightViewToComment>(self);
    view()->addSubview(scrollView);
}

void KVRWaitCommentViewController::viewWillAppear(bool animated) {
    KVRTwoListViewController::viewWillAppear(animated);
    loadLists();
}

void KVRWaitCommentViewController::loadLists() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    // Numbers this fetch. If the screen appears again while fetch 1 is still out, loadTag_ becomes
    // 2 and a late answer to fetch 1 is dropped, so an older list cannot replace a newer one.
    const std::uint64_t tag = ++loadTag_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getOrderWaitcommentedWithParameters(
        base::Json::object(), [weak, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(weak.lock());
            // A superseded answer returns before the HUD is hidden, leaving that to the answer of
            // the newer fetch.
            if (!self || tag != self->loadTag_) return;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            // An object without "order_item_list", or with a null one, counts as an empty list and
            // clears both pages. No data, data that is not an object, or a list that is not an
            // array goes to showLoadFailure, and applyItems is not called.
            const base::Json* list = data && data->is_object() ? &*data : nullptr;
            const base::Json* items = list ? reviewreply::member(*list, "order_item_list") : nullptr;
            if (!list || (items && !items->is_array())) {
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            self->applyItems(items ? *items : base::Json::array());
        });
}

void KVRWaitCommentViewController::applyItems(const base::Json& items) {
    base::Json toReview = base::Json::array();
    base::Json reviewed = base::Json::array();
    // Only a value of 1, as a number or a text, counts as reviewed; a missing or different value
    // leaves the item to review. Three items with 1, 0 and no value give the counts 2 on the left
    // and 1 on the right. Entries that are not objects are neither shown nor counted.
    for (const auto& item : reviewreply::objects(&items)) {
        (reviewreply::integer(item, "is_commented") == 1 ? reviewed : toReview).push_back(item);
    }
    commentBar->leftBtn->setTitle(countTitle(kLeftTitleFormat, toReview.size()));
    commentBar->rightBtn->setTitle(countTitle(kRightTitleFormat, reviewed.size()));
    scrollView->leftView->loadData(toReview);
    scrollView->rightView->loadData(reviewed);
}

std::shared_ptr<ui::ScrollView> KVRWaitCommentViewController::pageScroller() const { return scrollView; }

// The form receives its item before it is pushed. Outside a navigation controller it is simply
// discarded and nothing opens.
void KVRWaitCommentViewController::leftToComment(const base::Json& item) {
    auto form = std::make_shared<KVRCommentAddViewController>();
    form->getCommentDict(item);
    form->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController()) navigation->pushViewController(form, true);
}

void KVRWaitCommentViewController::rightToComment(const base::Json& item) {
    auto reviews = std::make_shared<KVRProductCommentViewController>();
    reviews->setProId(item);
    reviews->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController()) navigation->pushViewController(reviews, true);
}

void KVRWaitCommentViewController::leftToShare(const base::Json& item) {
    // One report at a time: a second share waits for the first report's answer.
    if (reportingShare_) return;
    // Remembered because shareResult is told only whether the share succeeded; it reads the order
    // number from here.
    shareproDict = item;
    auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(shared_from_this());
    std::weak_ptr<ui::ViewController> weak = self;
    shareMaster = KVRPurchaseShare::showSheet(self, std::weak_ptr<KVRShareMasterDelegate>(self), [weak](bool timeline) {
        auto screen = std::dynamic_pointer_cast<KVRWaitCommentViewController>(weak.lock());
        if (!screen) return;
        if (timeline) {
            screen->circleBtnPress();
        } else {
            screen->friendsBtnPress();
        }
    });
}

void KVRWaitCommentViewController::sendShare(bool moments) {
    // Does nothing until leftToShare has opened a sheet and stored its master.
    if (shareMaster) KVRPurchaseShare::send(*shareMaster, moments, shareURL);
}

void KVRWaitCommentViewController::circleBtnPress() { sendShare(true); }
void KVRWaitCommentViewController::friendsBtnPress() { sendShare(false); }

void KVRWaitCommentViewController::shareResult(bool succeeded) {
    // Only a successful share is reported, and a further success that arrives while a report is
    // under way is dropped, so at most one report is out at a time.
    if (!succeeded || reportingShare_) return;
    reportingShare_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    base::Json parameters = base::Json::object();
    // Passed on in the kind it was received, text or number. Without a usable order number the
    // report is still sent, just without that key.
    if (auto orderNo = reviewreply::scalar(shareproDict, "order_no")) parameters["order_no"] = *orderNo;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().sendOrderShareSuccessWithParameters(
        parameters, [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(weak.lock());
            if (!self) return;
            // Cleared before the outcome is looked at, so that a failed report does not block
            // later shares.
            self->reportingShare_ = false;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            // A code-1 reply always brings data (null included): only a refusal or a failure brings none.
            if (!data) self->showLoadFailure(error && error->isTransport());
        });
}
