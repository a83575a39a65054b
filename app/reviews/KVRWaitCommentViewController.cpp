#include "app/reviews/KVRWaitCommentViewController.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/api/KVRAPIs.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/reviews/KVRCommentAddViewController.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRProductCommentViewController.h"
#include "app/reviews/KVRWaitCommentScrollView.h"
#include "app/reviews/KVRWaitCommentTopBar.h"
#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

std::string countTitle(const char* format, std::size_t count) {
    char title[64];
    std::snprintf(title, sizeof title, format, count);
    return title;
}

} // namespace

KVRWaitCommentViewController::KVRWaitCommentViewController() : shareURL(KVRBuildSettings::staticWebHost()) {}

void KVRWaitCommentViewController::viewDidLoad() {
    KVRTopBarViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::main().size();
    view()->setBackgroundColor(ui::Color::white());
    addTopView(kTitle);

    commentBar = KVRWaitCommentTopBar::create();
    commentBar->setFrame({0, topView->frame().maxY(), screen.width, KVRWaitCommentTopBar::kHeight});
    commentBar->leftBtn->setTitle(countTitle(kLeftTitleFormat, 0));
    commentBar->rightBtn->setTitle(countTitle(kRightTitleFormat, 0));
    commentBar->leftSelect();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    commentBar->leftBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(weak.lock())) self->leftTabPress();
    });
    commentBar->rightBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(weak.lock())) self->rightTabPress();
    });
    view()->addSubview(commentBar);

    const double pagesTop = commentBar->frame().maxY();
    scrollView = KVRWaitCommentScrollView::create({0, pagesTop, screen.width, screen.height - pagesTop});
    auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(shared_from_this());
    scrollView->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    scrollView->leftView->toCommentDelegate = std::weak_ptr<KVRWaitCommentLeftViewToComment>(self);
    scrollView->rightView->toCommentDelegate = std::weak_ptr<KVRWaitCommentRightViewToComment>(self);
    view()->addSubview(scrollView);
}

void KVRWaitCommentViewController::viewWillAppear(bool animated) {
    KVRTopBarViewController::viewWillAppear(animated);
    loadLists();
}

void KVRWaitCommentViewController::loadLists() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    const std::uint64_t tag = ++loadTag_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().getOrderWaitcommentedWithParameters(
        base::Json::object(), [weak, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(weak.lock());
            if (!self || tag != self->loadTag_) return;
            UIViewControllerLoading::hideLoadingHUDs(*self);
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
    for (const auto& item : reviewreply::objects(&items)) {
        (reviewreply::integer(item, "is_commented") == 1 ? reviewed : toReview).push_back(item);
    }
    commentBar->leftBtn->setTitle(countTitle(kLeftTitleFormat, toReview.size()));
    commentBar->rightBtn->setTitle(countTitle(kRightTitleFormat, reviewed.size()));
    scrollView->leftView->loadData(toReview);
    scrollView->rightView->loadData(reviewed);
}

void KVRWaitCommentViewController::leftTabPress() {
    commentBar->leftSelect();
    scrollView->setContentOffset({0, 0}, false);
}

void KVRWaitCommentViewController::rightTabPress() {
    commentBar->rightSelect();
    scrollView->setContentOffset({scrollView->frame().width(), 0}, false);
}

void KVRWaitCommentViewController::scrollViewDidEndDragging(ui::ScrollView& scroll, bool) {
    if (&scroll == scrollView.get()) commentBar->selectForPageOffset(scroll.contentOffset().x, scroll.frame().width());
}

void KVRWaitCommentViewController::scrollViewDidEndDecelerating(ui::ScrollView& scroll) {
    if (&scroll == scrollView.get()) commentBar->selectForPageOffset(scroll.contentOffset().x, scroll.frame().width());
}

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
    shareproDict = item;
    shareMaster = KVRShareMaster::shareDetialWithCurrentVC(shared_from_this());
    if (!shareMaster) return;
    auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(shared_from_this());
    shareMaster->setShareDelegate(std::weak_ptr<KVRShareMasterDelegate>(self));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    shareMaster->onTargetChosen([weak](bool timeline) {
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
    if (!shareMaster) return;
    shareMaster->shareDetialWithTittle(kShareTitle, kShareDescription, ui::Image::named("share_order.jpg"), shareURL);
    if (moments) {
        shareMaster->circleBtnPressWith(KVRShareMaster::kShareTypeCustom);
    } else {
        shareMaster->friendsBtnPressWith(KVRShareMaster::kShareTypeCustom);
    }
}

void KVRWaitCommentViewController::circleBtnPress() { sendShare(true); }
void KVRWaitCommentViewController::friendsBtnPress() { sendShare(false); }

void KVRWaitCommentViewController::shareResult(bool succeeded) {
    if (!succeeded || reportingShare_) return;
    reportingShare_ = true;
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    base::Json parameters = base::Json::object();
    if (auto orderNo = reviewreply::scalar(shareproDict, "order_no")) parameters["order_no"] = *orderNo;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    KVRAPIs::sharedKVRAPIs().sendOrderShareSuccessWithParameters(
        parameters, [weak](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<KVRWaitCommentViewController>(weak.lock());
            if (!self) return;
            self->reportingShare_ = false;
            UIViewControllerLoading::hideLoadingHUDs(*self);
            if (!data || data->is_null()) self->showLoadFailure(error && error->isTransport());
        });
}
