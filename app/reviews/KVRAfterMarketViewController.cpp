/*
 * Runs the after-sales centre: two lists loaded from the server, a progress panel and a panel for
 * a tracking number. Both lists are requested at each appearance, and their replies set the tab
 * titles and the rows. Taps come back through the list delegates and open the application form,
 * the chat or one of the panels. Each kind of request has its own counter, so that only the reply
 * to the latest request of that kind is used.
 */
#include "app/reviews/KVRAfterMarketViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/DateHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRAfterMarketScrollView.h"
#include "app/reviews/KVRAfterSalesProcessView.h"
#include "app/reviews/KVRAfterSalesUploadNoVIew.h"
#include "app/reviews/KVRApplyAfterSaleServiceViewController.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRWaitCommentTopBar.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

// A list reply: the entries of an array; nothing for a reply without a list (a null one included), which keeps
// what the screen shows and says the load failed.
std::optional<base::Json> readListReply(const std::shared_ptr<const base::Json>& data) {
    // An empty array passes this test, so it counts as a loaded list with no rows, unlike a reply
    // without a list.
    if (!data || !data->is_array()) return std::nullopt;
    return reviewreply::objects(data.get());
}

} // namespace

// Renames an application's fields to the keys the chat takes. For example, {"service_no": "A1",
// "status_desc": ""} gives order_no "A1" and order_state "", with no imageUrl or product_name.
base::Json KVRAfterMarketViewController::afterSalesChatDict(const base::Json& application) {
    base::Json dict = base::Json::object();
    const std::pair<const char*, const char*> copies[] = {
        {"order_no", "service_no"}, {"order_state", "status_desc"}, {"imageUrl", "product_image"},
        {"product_name", "product_name"}};
    // Only a missing value (absent or null) leaves its key out; an empty text goes as "".
    for (const auto& [key, source] : copies) {
        if (reviewreply::member(application, source)) dict[key] = reviewreply::text(application, source);
    }
    const base::Json* requested = reviewreply::member(application, "request_time");
    // This key is set in every case; without a request time the formatter receives a null value.
    dict["create_time"] = DateHelp::getFormateDateToSecond(requested ? *requested : base::Json());
    return dict;
}

void KVRAfterMarketViewController::viewDidLoad() {
    KVRTwoListViewController::viewDidLoad();
    closeOnUserChange(*this);
    view()->setBackgroundColor(ui::Color::white());
    addTopView(kTitle);
    // The lists and the scroll view are owned by this screen, so they get it as a weak delegate;
    // strong pointers would keep both sides alive.
    auto self = std::dynamic_pointer_cast<KVRAfterMarketViewController>(shared_from_this());
    addTabBar(kLeftTitleFormat, kRightTitleFormat);
    scrollView = KVRAfterMarketScrollView::create(pagesFrame());
    scrollView->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    scrollView->leftView->toSrviceDelegate = std::weak_ptr<KVRAfterMarketLeftViewToComment>(self);
    scrollView->rightView->toDelegate = std::weak_ptr<KVRAfterMarketRightViewDelegate>(self);
    view()->addSubview(scrollView);

    processView = KVRAfterSalesProcessView::create();
    // Both panels are built once, start hidden and are added after the scroll view, so they lie
    // above the lists when shown.
    processView->setHidden(true);
    view()->addSubview(processView);
    uploadNoView = KVRAfterSalesUploadNoVIew::create();
    uploadNoView->setCurrentVC(self);
    uploadNoView->UploadViewHidden();
    view()->addSubview(uploadNoView);
}

void KVRAfterMarketViewController::viewWillAppear(bool animated) {
    KVRTwoListViewController::viewWillAppear(animated);
    // Coming back from the application form also passes here, so both lists are fetched afresh
    // after a visit to it.
    dataRefresh();
}

void KVRAfterMarketViewController::dataRefresh() {
    customerServiceAllProduct();
    customerServiceAllProgress();
}

void KVRAfterMarketViewController::customerServiceAllProduct() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    // Marks this request as the newest. If two calls hold tags 1 and 2, the reply to 1 finds the
    // counter at 2 and is dropped, whichever arrives first.
    const std::uint64_t tag = ++productsTag_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().customerServiceAllProductWithParameters(
        base::Json::object(), [weak, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRAfterMarketViewController>(weak.lock());
            // This check comes before the loading sign is hidden, so an outdated reply changes
            // nothing on the screen and leaves the sign to the newer request.
            if (!self || tag != self->productsTag_) return;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            const auto orders = readListReply(data);
            if (!orders) {
                // A reply that came through but held no list has no transport error, so it is
                // reported with false.
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            // The title counts the same entries that go to the list, so the number and the rows
            // agree.
            self->commentBar->leftBtn->setTitle(countTitle(kLeftTitleFormat, orders->size()));
            self->scrollView->leftView->loadData(*orders);
        });
}

void KVRAfterMarketViewController::customerServiceAllProgress() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    // Separate from productsTag_, because dataRefresh starts both requests together and a shared
    // counter would make the second cancel the first.
    const std::uint64_t tag = ++progressTag_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().customerServiceAllProgressWithParameters(
        base::Json::object(), [weak, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRAfterMarketViewController>(weak.lock());
            if (!self || tag != self->progressTag_) return;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            const auto applications = readListReply(data);
            if (!applications) {
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            self->commentBar->rightBtn->setTitle(countTitle(kRightTitleFormat, applications->size()));
            self->scrollView->rightView->loadData(*applications);
        });
}

// Fetches the steps of one application for the panel that toProcess has already opened. When two
// applications are opened in quick succession, the tag lets only the later one fill the panel.
void KVRAfterMarketViewController::getServiceProgressDetailWith(const std::string& serviceNo) {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    const std::uint64_t tag = ++detailTag_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().serviceProgressDetailWithParameters(
        {{"service_no", serviceNo}},
        [weak, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRAfterMarketViewController>(weak.lock());
            if (!self || tag != self->detailTag_) return;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            const auto steps = readListReply(data);
            if (!steps) {
                self->showLoadFailure(error && error->isTransport());
                return;
            }
            self->processView->reloadDataArr(*steps);
        });
}

std::shared_ptr<ui::ScrollView> KVRAfterMarketViewController::pageScroller() const { return scrollView; }

void KVRAfterMarketViewController::leftToService(const base::Json& order) {
    auto apply = std::make_shared<KVRApplyAfterSaleServiceViewController>();
    apply->setDataDict(order);
    // Has to be set before the push, which is when the navigation controller takes it into
    // account.
    apply->setHidesBottomBarWhenPushed(true);
    if (auto navigation = navigationController()) navigation->pushViewController(apply, true);
}

void KVRAfterMarketViewController::toService(const base::Json& application) {
    TTInstantMessage::sharedInstantMessage().chatWithChatterAfterSalesDict(
        kServiceChatter, std::string(kServiceTitle), afterSalesChatDict(application), shared_from_this());
}

void KVRAfterMarketViewController::toProcess(const base::Json& application) {
    processView->setHidden(false);
    // The upload panel was added later and would otherwise lie above this one. The panel is shown
    // at once and its steps follow with the reply.
    view()->bringSubviewToFront(processView);
    getServiceProgressDetailWith(reviewreply::text(application, "service_no"));
}

void KVRAfterMarketViewController::toUploadTrackingNo(const base::Json& application) {
    uploadNoView->UploadViewShow();
    view()->bringSubviewToFront(uploadNoView);
    // The panel is filled with the tapped row's application on each opening, since one panel
    // serves all rows.
    uploadNoView->reloadData(application);
}
