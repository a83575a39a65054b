/*
 * Requests the home reply, shows it on two stacked pages, the feed and the hot page, and turns
 * their taps into screens to open. An accepted answer goes through applyHomeReply(), which stores
 * it in dict_ and fills both pages; banner and theme taps arrive as bare indexes and are looked up
 * in dict_ again, so the pages and dict_ must be replaced together. Both pages stay in the view,
 * and their order among the subviews is the record of which one is in front. The views call back
 * through weak pointers.
 */
#include "app/home/KVRHomeViewController.h"

#include "app/account/KVRLoginMaster.h"
#include "app/api/APIClient.h"
#include "app/api/KVRAPIs.h"
#include "app/api/records/KVRUser.h"
#include "app/chat/TTMessageCentreObject.h"
#include "app/home/HomeItemTittleView.h"
#include "app/home/HomeReplyValues.h"
#include "app/home/KVRHomeItemHeadView.h"
#include "app/home/KVRHomeScenes.h"
#include "app/home/KVRHomeTopView.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRCustomBtn.h"
#include "app/kit/KVRSearchOpener.h"
#include "app/kit/KVRWebPageRules.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCarouselView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"

namespace {

template <class Method>
void homeConnect(const std::shared_ptr<ui::Button>& button, const std::weak_ptr<KVRHomeViewController>& weak,
                 Method method) {
    // The closure is stored in a button that this controller owns through its views, so a strong
    // pointer in it would form a cycle and keep the controller alive. A missing button is skipped.
    if (!button) return;
    button->addAction(ui::ControlEvent::TouchUpInside, [weak, method](ui::Control&) {
        if (auto self = weak.lock()) ((*self).*method)();
    });
}

} // namespace

// The first request may go out before the view exists. A reply that arrives that early is kept in
// dict_ without being shown, and a failure shows no message.
void KVRHomeViewController::awakeFromNib() { getHomeDecData(); }

void KVRHomeViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    initUI();
}

void KVRHomeViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
    // The feed is requested again whenever the screen appears, so coming back from a pushed screen
    // refreshes it.
    getHomeDecData();
}

void KVRHomeViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void KVRHomeViewController::initUI() {
    // The views start empty, and so does the reply their taps are read from; the request of the first appearance
    // fills both.
    dict_ = base::Json::object();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
    auto self = std::static_pointer_cast<KVRHomeViewController>(shared_from_this());
    std::weak_ptr<KVRHomeViewController> weak = self;

    topView_ = KVRHomeTopView::create();
    homeConnect(topView_->messageBtn(), weak, &KVRHomeViewController::messageBtnPress);
    homeConnect(topView_->searchBtn(), weak, &KVRHomeViewController::searchBtnPress);
    homeConnect(topView_->filterBtn(), weak, &KVRHomeViewController::filterBtnPress);

    // Later subviews lie in front, so the order hot page, feed, bar makes the feed cover the hot
    // page at the start and keeps the bar above both.
    tipsListView_ = KVRHomeTipsList::create();
    tipsListView_->setDelegates(std::weak_ptr<KVRHomeTipsListScrollDelegate>(self));
    view()->addSubview(tipsListView_);

    itemListView_ = KVRHomeItmeList::create();
    itemListView_->setDelegates(std::weak_ptr<KVRHomeItmeListScrollDelegate>(self));
    itemListView_->setDidScrollDelegate(std::weak_ptr<itmeListDidScrollDelegate>(self));
    const auto& header = itemListView_->header();
    header->activityView()->setDelegate(std::weak_ptr<KVRHomeActivityViewDelegate>(self));
    header->bannerView()->setTapHandler([weak](int index) {
        if (auto strong = weak.lock()) strong->bannerDidSelect(index);
    });
    header->adView()->setSelectDelegate(std::weak_ptr<KVRHomeAdViewDelegate>(self));
    // Both theme cells report to the same delegate method, which tells them apart by the cell's
    // address.
    itemListView_->function()->setSelectDelegate(std::weak_ptr<HomeItemThemeDelegate>(self));
    itemListView_->theme()->setSelectDelegate(std::weak_ptr<HomeItemThemeDelegate>(self));
    itemListView_->spiker()->setSelectDelegate(std::weak_ptr<HomeItemSpikeDelegate>(self));
    itemListView_->Adfooter()->setBrandStoryDelegate(std::weak_ptr<HomeItemBrandStoryDelegate>(self));
    itemListView_->brandStory()->setBrandStoryDelegate(std::weak_ptr<HomeItemBrandStoryDelegate>(self));
    homeConnect(itemListView_->function()->tittleView()->moreBtn(), weak, &KVRHomeViewController::functionMoreBtnPress);
    homeConnect(itemListView_->theme()->tittleView()->moreBtn(), weak, &KVRHomeViewController::themeMoreBtnPress);
    homeConnect(itemListView_->spiker()->tittleView()->moreBtn(), weak, &KVRHomeViewController::spikerMoreBtnPress);
    view()->addSubview(itemListView_);
    view()->addSubview(topView_);
}

void KVRHomeViewController::getHomeDecData() {
    // Requests are numbered so that the last one sent wins, whatever order the answers come in.
    // With 1 and 2 both under way, latestRequest_ is 2: answer 1 is dropped whether it arrives
    // before or after answer 2.
    const auto request = ++latestRequest_;
    std::weak_ptr<KVRHomeViewController> weak =
        std::static_pointer_cast<KVRHomeViewController>(shared_from_this());
    KVRAPIs::sharedKVRAPIs().getHomeDecWithParameters(
        base::Json::object(), [weak, request](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weak.lock();
            // Counted before the check below, so dropped answers are included.
            if (self) ++self->answered_;
            // An answer to a request that a later one has replaced is dropped, failure or not.
            if (!self || request != self->latestRequest_) return;
            if (data && data->is_object()) {
                self->applyHomeReply(*data);
                return;
            }
            // Also reached by an answer that has data but is not an object; without a transport
            // error it gets the general failure text. The feed and dict_ keep their earlier
            // content after a failure.
            if (!self->isViewLoaded()) return;
            const bool transport = error && error->isTransport();
            UIViewControllerLoading::showHUDWithText(*self, transport ? kNetworkFailureText : kLoadFailureText);
        });
}

void KVRHomeViewController::applyHomeReply(const base::Json& data) {
    dict_ = data.is_object() ? data : base::Json::object();
    // Before initUI() has run there are no lists to fill, so the reply is only stored.
    if (!isViewLoaded() || !itemListView_) return;
    itemListView_->loadData(dict_);
    tipsListView_->loadData(homereply::member(&dict_, "hot"));
}

bool KVRHomeViewController::isHotPageInFront() {
    if (!isViewLoaded() || !itemListView_) return false;
    const auto& subviews = view()->subviews();
    // Walks from the front to the back; the first of the two pages found is the visible one, and
    // the bar in front of them is passed over.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (*it == tipsListView_) return true;
        if (*it == itemListView_) return false;
    }
    return false;
}

std::vector<base::Json> KVRHomeViewController::listOf(const char* key) const {
    return homereply::objects(homereply::member(&dict_, key));
}

// --- Opening screens.

void KVRHomeViewController::push(const std::shared_ptr<ui::ViewController>& controller) {
    auto navigation = navigationController();
    // A null controller is accepted, so the result of scene() can be passed straight in: a tap
    // that leads to an unregistered scene does nothing here.
    if (!controller || !navigation) return;
    // Has to be set before the push, because the navigation controller reads it when pushing.
    controller->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(controller, true);
}

void KVRHomeViewController::openWebPage(const std::optional<std::string>& url) {
    auto page = std::make_shared<KVRWebPageViewController>();
    page->loadWebViewURL(url.value_or(""));
    page->setHidesBottomBarWhenPushed(true);
    // The page is presented modally inside a navigation controller of its own, so it does not join
    // this screen's stack; that controller's bar is hidden before it appears. A missing address is
    // loaded as an empty string.
    auto navigation = ui::NavigationController::create(page);
    navigation->setNavigationBarHidden(true, false);
    presentViewController(navigation, true);
}

std::shared_ptr<ui::ViewController> KVRHomeViewController::scene(const std::string& storyboard,
                                                                 const std::string& identifier,
                                                                 const std::map<std::string, std::string>& values) {
    return homeScene(storyboard, identifier, values);
}

void KVRHomeViewController::gate(std::function<void(const std::shared_ptr<KVRHomeViewController>&)> action) {
    auto self = std::static_pointer_cast<KVRHomeViewController>(shared_from_this());
    std::weak_ptr<KVRHomeViewController> weak = self;
    // The answer may come after this screen is gone, hence the weak pointer. The action runs only
    // when the login succeeded and receives the live controller as its argument, so callers need
    // not capture it themselves.
    KVRLoginMaster::executionWithCurrentVC(self, [weak, action](bool isLogin) {
        auto strong = weak.lock();
        if (strong && isLogin && action) action(strong);
    });
}

std::string KVRHomeViewController::rewardShareURL(const std::string& apiBase, const std::string& accessToken) {
    return KVRWebPageRules::rewardSharePageURL(apiBase, accessToken);
}

ui::Color KVRHomeViewController::topTintForOffset(double y, double W) {
    if (y < 0) return ui::Color::clear();
    // The colour stays fixed and only the opacity follows the offset. At W = 320, y = 80 gives
    // 0.85 * 0.5 * 80 / 320 = 0.10625; the slope reaches just under 0.2125 before y = 160, and
    // from there on the opacity is 0.85. An offset above the top, as in a pull down, gives a clear
    // bar.
    const double alpha = y < W * 0.5 ? 0.85 * 0.5 * y / W : 0.85;
    return ui::Color::fromRGB255(185, 52, 52, alpha);
}

void KVRHomeViewController::filterBtnPress() { push(scene(kFilterStoryboard, kFilterIdentifier)); }

void KVRHomeViewController::searchBtnPress() {
    // The mall's opener keeps this screen as the one its results are pushed onto.
    if (KVRSearchOpener::openSearchFrom(shared_from_this())) return;
    // The fallback when the opener declines: the search screen is presented over this one instead
    // of pushed, and nothing happens if the scene is not registered.
    if (auto search = scene(kFilterStoryboard, kSearchIdentifier)) presentViewController(search, true);
}

void KVRHomeViewController::messageBtnPress() {
    TTMessageCentreObject::sharedMessageCentreObject().goMessageCentreWithViewController(shared_from_this());
}

void KVRHomeViewController::functionMoreBtnPress() { push(scene(kPdhMoreStoryboard, kPdhMoreIdentifier)); }

void KVRHomeViewController::themeMoreBtnPress() { push(scene(kThemeStoryboard, kThemeMoreIdentifier)); }

// Opens the same scene as a tap on a flash sale item, but without a product id.
void KVRHomeViewController::spikerMoreBtnPress() { push(scene(kStoryboardName, kSpikeListIdentifier)); }

void KVRHomeViewController::bannerDidSelect(int index) {
    // Uses the same filter as the header, which leaves out elements that are not objects, so the
    // carousel's index fits: in [A, "x", B] banner B is index 1 in both.
    const auto banners = listOf("banner");
    if (index < 0 || static_cast<std::size_t>(index) >= banners.size()) return;
    openWebPage(homereply::text(homereply::member(&banners[static_cast<std::size_t>(index)], "link_url")));
}

void KVRHomeViewController::activityViewDidSelectDelegate(const std::optional<std::string>& activityId,
                                                          long long type) {
    // The codes 101 to 103 open their screens only after a login, while 500 opens for anyone; a
    // type not listed is ignored. The activity id is used for 500 alone.
    switch (type) {
    case 101:
        gate([](const std::shared_ptr<KVRHomeViewController>& self) {
            self->push(self->scene(kMineSubStoryboard, kFlowIdentifier, {{"setSignUp", "1"}}));
        });
        break;
    case 102:
        gate([](const std::shared_ptr<KVRHomeViewController>& self) {
            self->push(self->scene(kStoryboardName, kCouponListIdentifier));
        });
        break;
    case 103:
        gate([](const std::shared_ptr<KVRHomeViewController>& self) {
            // Read inside the gated action, so it is the token held after the login. It stays
            // empty if there is no user or the user has none.
            std::string token;
            if (auto app = AppDelegate::appDelegate()) {
                if (auto user = app->user(); user && user->access_token) token = *user->access_token;
            }
            self->openWebPage(rewardShareURL(APIClient::defaultBaseUrl(), token));
        });
        break;
    case 500: {
        // The id is wrapped in a JSON value, null when absent, so that idNumber() can convert it
        // like an id from the reply; the number is then written as text because route values are
        // strings.
        const base::Json idValue = activityId ? base::Json(*activityId) : base::Json();
        const auto id = std::to_string(homereply::idNumber(&idValue));
        push(scene(kNewUserStoryboard, kNewUserIdentifier, {{"setActivityId", id}}));
        break;
    }
    default: break;
    }
}

void KVRHomeViewController::AdViewDidSelectDelegate(const std::optional<std::string>& detailUrl) {
    openWebPage(detailUrl);
}

void KVRHomeViewController::homeItemBrandStoryDelegateWithItemTheme(HomeItemBrandStoryCell&,
                                                                    const std::optional<std::string>& detailUrl) {
    openWebPage(detailUrl);
}

void KVRHomeViewController::homeItemThemeDidSelectDelegateWithItemTheme(HomeItemThemeCell& cell, int index) {
    if (!itemListView_ || index < 0) return;
    // Comparing addresses is enough because the list keeps one cell per kind for its whole life. A
    // cell that is neither of the two is ignored.
    const bool isFunction = &cell == itemListView_->function().get();
    const bool isTheme = &cell == itemListView_->theme().get();
    if (!isFunction && !isTheme) return;
    const auto* list = homereply::member(&dict_, isFunction ? "function" : "theme");
    // The tile must address an item of the reply now shown.
    if (!list || !list->is_array() || static_cast<std::size_t>(index) >= list->size()) return;
    // The index counts the raw array here, including elements that are not objects, unlike
    // listOf(): in ["x", B] index 1 is B, and index 0 ends at the check below.
    const auto& item = (*list)[static_cast<std::size_t>(index)];
    if (!item.is_object()) return;
    if (isFunction) {
        const auto id = std::to_string(homereply::idNumber(homereply::member(&item, "function_id")));
        push(scene(kPdhMoreStoryboard, kPdhDetailIdentifier, {{"initWithFunctionID", id}}));
        return;
    }
    // A missing name or id only leaves its setter out, and the detail screen still opens; the
    // function branch above passes its id in every case.
    std::map<std::string, std::string> values;
    if (auto name = homereply::text(homereply::member(&item, "theme_name"))) values["setTitleString"] = *name;
    if (auto id = homereply::idText(homereply::member(&item, "theme_id"))) values["setThemeId"] = *id;
    push(scene(kThemeStoryboard, kThemeDetailIdentifier, values));
}

void KVRHomeViewController::homeItemSpikeDidSelectDelegateWithItemSpike(HomeItemSpikeCell&,
                                                                        const std::optional<std::string>& spikerId) {
    // Without an id the tap is ignored instead of opening the plain list.
    if (!spikerId) return;
    push(scene(kStoryboardName, kSpikeListIdentifier, {{"setMainSpikeProId", *spikerId}}));
}

void KVRHomeViewController::tipsListDidSelectProductId(const std::optional<std::string>& productId) {
    if (!productId) return;
    // This page is created directly, not through a scene, and gets its product id before it is
    // pushed.
    auto page = std::make_shared<KVRProductDetailViewController>();
    page->setProID(*productId);
    push(page);
}

// --- Flip and tint.

void KVRHomeViewController::itmeListDragingFromBottomToTop() {
    addAnimationTopView(itemListView_, tipsListView_);
    // The new order makes the hot page the front one, which is what isHotPageInFront() reads. The
    // bar is raised last, or the page would cover it.
    view()->bringSubviewToFront(tipsListView_);
    view()->bringSubviewToFront(topView_);
}

void KVRHomeViewController::tipsListDragingFromTopToBottom() {
    addAnimationBottomView(tipsListView_, itemListView_);
    view()->bringSubviewToFront(itemListView_);
    view()->bringSubviewToFront(topView_);
}

void KVRHomeViewController::addAnimationTopView(const std::shared_ptr<ui::View>& top,
                                                const std::shared_ptr<ui::View>& bottom) {
    // Both pages have the same frame, so one centre serves for both. On a 320 by 568 screen P is
    // (160, 259.5): the feed leaves to y = -259.5, just above the screen, while the hot page
    // starts at 568 - 49 + 259.5 = 778.5, its upper edge touching the feed's lower edge at 519.
    const auto P = top->center();
    const double H = ui::Screen::main().size().height;
    top->addAnimation(ui::LayerAnimation::position(P, {P.x, -P.y}, 0.3), kFlipAnimationKey);
    bottom->addAnimation(ui::LayerAnimation::position({P.x, H - 49 + P.y}, P, 0.3), kFlipAnimationKey);
}

void KVRHomeViewController::addAnimationBottomView(const std::shared_ptr<ui::View>& bottom,
                                                   const std::shared_ptr<ui::View>& top) {
    // The reverse of the flip above: the feed comes down from y = -259.5, and the hot page leaves
    // to 568 + 259.5 = 827.5, where its upper edge is at the bottom of the screen. The leaving
    // page is the first argument here too, though it is now the lower one.
    const auto P = top->center();
    const double H = ui::Screen::main().size().height;
    top->addAnimation(ui::LayerAnimation::position({P.x, -P.y}, P, 0.3), kFlipAnimationKey);
    bottom->addAnimation(ui::LayerAnimation::position(P, {P.x, H + P.y}, 0.3), kFlipAnimationKey);
}

void KVRHomeViewController::itmeListDidScroll(KVRHomeItmeList& list) {
    if (!topView_) return;
    // The tint is worked out afresh from the current offset, so it does not depend on earlier
    // scroll events.
    topView_->setBackgroundColor(topTintForOffset(list.contentOffset().y, ui::Screen::main().size().width));
}
