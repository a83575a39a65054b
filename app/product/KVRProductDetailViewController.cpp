/*
 * Runs a product page as a set of loads that fill shared state, and turns taps into choices, cart
 * calls and orders. Showing a product raises a generation number and starts four loads; the detail
 * reply sets the default colour, size and lens, the stock state and the picture that later steps
 * read. A load's reply is dropped once another product is shown. The sheets change the same
 * fields, and the cart and order builders read them when they run. Lens and prescription steps
 * depend on takesLenses, so the same code serves pages without them.
 */
#include "app/product/KVRProductDetailViewController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/account/KVRDefaultOptometryStore.h"
#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "app/api/Cart3OrderReceiver.h"
#include "app/api/KVRAPIs.h"
#include "app/api/records/KVROptometry.h"
#include "app/api/records/RecordReading.h"
#include "app/chat/TTInstantMessage.h"
#include "app/chat/TTMessageCentreObject.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/KVRCustomBtn.h"
#include "app/kit/TTSystemService.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/product/DetailBottomView.h"
#include "app/product/DetailTopView.h"
#include "app/product/KVRDetailCommentView.h"
#include "app/product/KVRDetailScrollView.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRDetailWebView.h"
#include "app/product/KVRGlassDetailObj.h"
#include "app/product/KVRdetailHistoryView.h"
#include "app/product/KVRdetailMoreView.h"
#include "app/product/KVRdetailSelectFrameView.h"
#include "app/product/KVRdetailSelectGlassView.h"
#include "app/product/OptometryListViewController.h"
#include "app/product/detailCommentView.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Window.h"

namespace {

// A function-local static is made on first use, whatever the start-up order, and is shared by all
// pages. It stays empty until setWebPageFactory is called, and until then howToSelectGlassBtn does
// nothing.
KVRProductDetailViewController::WebPageFactory& productPageWebFactory() {
    static KVRProductDetailViewController::WebPageFactory factory;
    return factory;
}

// A detail value as text: texts unchanged, numbers in their text form; other kinds count as missing.
std::optional<std::string> productPageText(const base::Json* dict, const char* key) {
    if (!dict) return std::nullopt;
    return api::readScalarText(*dict, key);
}

} // namespace

void KVRProductDetailViewController::setWebPageFactory(WebPageFactory factory) {
    productPageWebFactory() = std::move(factory);
}

// The lists start as empty arrays, so the menus and the lens picture search can read them before
// any reply has come.
KVRProductDetailViewController::KVRProductDetailViewController()
    : historyArr_(std::make_unique<base::Json>(base::Json::array())),
      similarArr_(std::make_unique<base::Json>(base::Json::array())),
      lensArr_(std::make_unique<base::Json>(base::Json::array())) {}

KVRProductDetailViewController::~KVRProductDetailViewController() = default;

// weak_from_this is typed to a base class, hence the cast. The result is null while no shared_ptr
// owns the page, as during construction, so the methods that use it must run later.
std::shared_ptr<KVRProductDetailViewController> KVRProductDetailViewController::sharedSelf() {
    return std::dynamic_pointer_cast<KVRProductDetailViewController>(weak_from_this().lock());
}

std::shared_ptr<KVRDetailView> KVRProductDetailViewController::detailView() const {
    return constantView_ ? constantView_->detailView() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Building the screen

void KVRProductDetailViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    // The views must exist before the loads start, because the replies write to some of them, such
    // as constantView_ and cartAddImg_, without a null check.
    initUI();
    base::NotificationCenter::defaultCenter().addObserver(sharedSelf(), &KVRProductDetailViewController::userChanged,
                                                          AppDelegate::kUserChangedNotification);
    loadAll();
}

void KVRProductDetailViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
    // This also runs on coming back from a pushed screen, so a sheet or menu left open there is
    // not found open again.
    hideOverlays();
}

void KVRProductDetailViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    // The page draws its own top bar. Going back, the screen below gets the bar as the page found it; a screen
    // pushed over the page (message centre, prescription list) gets the navigation bar. Coming back, viewWillAppear
    // hides it again.
    if (hiddenBar_.leave(*this)) return;
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVRProductDetailViewController::hideOverlays() {
    // The null checks let this run before initUI has made the views, and on a page that has no
    // lens sheet.
    if (moreView_) moreView_->Hidden();
    if (historyView_) historyView_->Hidden();
    if (selectFrameSheet_) selectFrameSheet_->Hidden();
    if (selectGlassView_) selectGlassView_->Hidden();
}

std::shared_ptr<KVRDetailScrollView> KVRProductDetailViewController::makeConstantView() {
    return KVRDetailScrollView::create();
}

std::shared_ptr<KVRSideSheetView> KVRProductDetailViewController::makeFrameSheet() {
    auto sheet = KVRdetailSelectFrameView::create();
    // The page owns the sheet and hands itself over as a weak pointer, so the two do not keep each
    // other alive.
    sheet->setSelectFrameDelegate(std::weak_ptr<KVRdetailSelectFrameDelegate>(sharedSelf()));
    return sheet;
}

void KVRProductDetailViewController::initUI() {
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    auto self = sharedSelf();
    std::weak_ptr<KVRProductDetailViewController> weakSelf = self;
    // Binds a button to a page method through a member pointer. The weak capture avoids a cycle
    // from page to view to button and back, and a missing button is skipped.
    const auto wire = [weakSelf](const std::shared_ptr<ui::Button>& button,
                                 void (KVRProductDetailViewController::*action)()) {
        if (!button) return;
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto page = weakSelf.lock()) ((*page).*action)();
        });
    };

    view()->setBackgroundColor(ui::Color::white());

    topView_ = DetailTopView::create();
    topView_->setFrame({0, 20, W, DetailTopView::kHeight});
    wire(topView_->backBtn(), &KVRProductDetailViewController::backBtnPress);
    wire(topView_->cartBtn(), &KVRProductDetailViewController::cartBtnPress);
    wire(topView_->productBtn(), &KVRProductDetailViewController::topProductBtnPress);
    wire(topView_->detailBtn(), &KVRProductDetailViewController::topDetailBtnPress);
    wire(topView_->commentBtn(), &KVRProductDetailViewController::topCommentBtnPress);
    wire(topView_->moreBtn(), &KVRProductDetailViewController::moreBtnPress);
    topView_->setProductBtnSelect();
    view()->addSubview(topView_);
    // Scripts and tests reach the picture-only buttons by the names the page gives them.
    const auto name = [](const std::shared_ptr<ui::View>& control, const char* identifier) {
        if (control && control->accessibilityIdentifier().empty()) control->setAccessibilityIdentifier(identifier);
    };
    name(topView_->backBtn(), "backBtn");
    name(topView_->cartBtn(), "cartBtn");
    name(topView_->moreBtn(), "moreBtn");

    bottomView_ = DetailBottomView::create();
    bottomView_->setFrame({0, H - DetailBottomView::kHeight, W, DetailBottomView::kHeight});
    wire(bottomView_->IMServiceBtn(), &KVRProductDetailViewController::custServicePress);
    wire(bottomView_->callServiceBtn(), &KVRProductDetailViewController::callServiceBtnPress);
    wire(bottomView_->addCartBtn(), &KVRProductDetailViewController::addCartPress);
    wire(bottomView_->buyNowBtn(), &KVRProductDetailViewController::buyNowBtnPress);
    // The page starts as in stock, and setBottomBarStyle changes that only when it can settle the
    // question. The cart and buy buttons still do nothing before the detail arrives, because their
    // handlers test detailLoaded_ too.
    bottomView_->setStockBottomViewStyle();
    inStock_ = true;
    name(bottomView_->IMServiceBtn(), "IMServiceBtn");
    name(bottomView_->callServiceBtn(), "callServiceBtn");
    name(bottomView_->addCartBtn(), "addCartBtn");
    name(bottomView_->buyNowBtn(), "buyNowBtn");
    view()->addSubview(bottomView_);

    constantView_ = makeConstantView();
    // Only the position is set here; the width and height stay as the scroll view made them.
    auto frame = constantView_->frame();
    constantView_->setFrame({0, topView_->frame().maxY(), frame.width(), frame.height()});
    constantView_->setDelegates(std::weak_ptr<KVRDetailScrollViewDelegate>(self));
    if (auto table = constantView_->detailView()) {
        if (auto footer = table->footerView()) wire(footer->moreCommentBtn(), &KVRProductDetailViewController::topCommentBtnPress);
        wire(table->productShareBtn(), &KVRProductDetailViewController::shareBtnPress);
        table->setDidSelectDelegate(std::weak_ptr<KVRDetailDidSelectDelegate>(self));
    }
    view()->addSubview(constantView_);

    // Parked just outside the lower left corner, with its right edge on the screen's left edge and
    // its top on the bottom edge. addAnimationToPoint flies it from here to the cart button, and
    // the share actions reuse its picture.
    cartAddImg_ = ui::ImageView::create({-kCartFlySide, H, kCartFlySide, kCartFlySide});
    cartAddImg_->setContentMode(ui::ContentMode::ScaleAspectFit);
    cartAddImg_->setImage(ui::Image::named("home_placeholder"));
    cartAddImg_->setHidden(true);
    view()->addSubview(cartAddImg_);

    // Added after the bars and the scroll view so that the sheets and menus lie above them; the
    // history panel is added last and lies on top.
    selectFrameSheet_ = makeFrameSheet();
    view()->addSubview(selectFrameSheet_);

    // On a page without lenses selectGlassView_ stays null, which is why the other methods test it
    // before use.
    if (takesLenses()) {
        selectGlassView_ = KVRdetailSelectGlassView::create();
        selectGlassView_->setSelectGlassDelegate(std::weak_ptr<KVRdetailSelectGlassDelegate>(self));
        wire(selectGlassView_->sortBtn(), &KVRProductDetailViewController::sortArr);
        wire(selectGlassView_->selectGlassBtn(), &KVRProductDetailViewController::howToSelectGlassBtn);
        view()->addSubview(selectGlassView_);
    }

    moreView_ = KVRdetailMoreView::create();
    wire(moreView_->messageBtn(), &KVRProductDetailViewController::pushMessagePress);
    wire(moreView_->historyBtn(), &KVRProductDetailViewController::historyBtnPress);
    wire(moreView_->similarityBtn(), &KVRProductDetailViewController::similarityBtnPress);
    view()->addSubview(moreView_);

    historyView_ = KVRdetailHistoryView::create();
    historyView_->setSelectDelegate(std::weak_ptr<historyDidSelect>(self));
    view()->addSubview(historyView_);
}

// ---------------------------------------------------------------------------------------------------------------
// HUDs

void KVRProductDetailViewController::showSpinner() { UIViewControllerLoading::showLoadingHUDWithText(*this, ""); }

void KVRProductDetailViewController::hideSpinners() {
    // Only the spinners: a failure text already on screen stays for its own time.
    for (const auto& hud : ui::TextHud::allHudsIn(view())) {
        if (hud->indicator() == ui::TextHudIndicator::Spinner) hud->dismiss();
    }
}

void KVRProductDetailViewController::showFailure(const std::optional<KvrError>& error) {
    hideSpinners();
    // An error selects the network text. No error means that a reply came but could not be used,
    // as when getBuyNowPrice finds no price and passes nullopt.
    UIViewControllerLoading::showHUDWithText(*this, error ? kNetworkFailureText : kLoadFailureText);
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

const base::Json* KVRProductDetailViewController::dictValue(const char* key) const {
    // Gives null both before the first detail arrives and when the detail has no such key, so
    // callers need a single test. The pointer leads into dict and must not be kept beyond its
    // replacement.
    return dict ? base::objectForKeyNotNull(*dict, key) : nullptr;
}

void KVRProductDetailViewController::loadAll() {
    // Raised before the requests so that all four carry the new number. If product B is picked
    // while A is still loading, A's replies no longer match and only B's fill the page.
    ++generation_;
    // dict still holds the previous product until the new reply comes, so the cart, order and chat
    // actions test this flag and do not rely on dict alone.
    detailLoaded_ = false;
    getDetailsByProID();
    getCommentData();
    getHistoryData();
    getSimilarData();
}

void KVRProductDetailViewController::getDetailsByProID() {
    // A page with lenses hides its table until applyDetail shows it, so the previous product's
    // rows are not taken for the new one's while it loads.
    if (takesLenses()) {
        if (auto table = detailView()) table->setHidden(true);
    }
    loadForShownProduct(&KVRAPIs::getGoodsDetailsWithParameters, false,
                        [](KVRProductDetailViewController& self, const base::Json& data) { self.applyDetail(data); });
}

void KVRProductDetailViewController::applyDetail(const base::Json& data) {
    if (auto table = detailView()) table->setHidden(false);
    // Copied because data is only lent to this call, while dict is read by the choices, the cart
    // and the order long afterwards.
    dict = std::make_shared<const base::Json>(data);
    detailLoaded_ = true;
    if (auto table = detailView()) table->detailViewReloadData(*dict);
    constantView_->webView()->setDetailWebViewURL(productPageText(dict.get(), "detail_url"));
    glassObj = KVRGlassDetailObj::initWithDict(*dict);

    // The product's defaults replace the choices made for the previous product. A missing key
    // gives an empty optional, and the cart and order builders then leave that field out.
    defaultColorId_ = productPageText(dict.get(), "default_color_id");
    defaultSizeId_ = productPageText(dict.get(), "default_size");
    defaultLensId_ = takesLenses() ? productPageText(dict.get(), "default_lens_id") : std::nullopt;
    defaultLensName_ = productPageText(dict.get(), "default_lens_name");
    defaultLensPrice_ = productPageText(dict.get(), "default_lens_price");
    // A picture remembered for another product's lens never reaches this product's order line.
    defaultLensImageUrl_.reset();
    defaultLensImageLensId_.reset();
    // A price fetched for the previous product must not enter buyNowTotal or the order line;
    // getBuyNowPrice sets both fields again before the next order.
    defaultPrice_.reset();
    canEnjoy_ = 0;
    // Without a colour list the sheet gets an empty array, which also removes the previous
    // product's colours.
    const base::Json* colors = api::arrayForKey(*dict, "inventoryList_new");
    fillFrameSheet(colors ? *colors : base::Json::array());
    if (selectGlassView_) selectGlassView_->setDefaultLensId(defaultLensId_);

    // Needs dict and the default colour and size set above, since it looks up the stock by all
    // three.
    setBottomBarStyle();

    // Only the first entry counts. An empty list, an entry that is not an object or one without a
    // url leads to the placeholder, which also replaces the previous product's picture.
    std::optional<std::string> pictureUrl;
    if (const base::Json* images = api::arrayForKey(*dict, "images"); images && !images->empty()) {
        if ((*images)[0].is_object()) pictureUrl = api::readScalarText((*images)[0], "url");
    }
    auto placeholder = ui::Image::named("home_placeholder");
    if (pictureUrl) {
        cartAddImg_->setImageWithURL(*pictureUrl, placeholder);
    } else {
        cartAddImg_->setImage(placeholder);
    }

    if (takesLenses() && whetherCanMatchTheOpticalLenses()) {
        getGlassLensArrWithSortState(false);
        getDefaultOptometry();
    } else {
        // A product that takes no optical lenses carries no prescription, so one chosen for the
        // previous product must not reach this one's cart or order line.
        optometryData_.reset();
        if (auto table = detailView()) table->setDefaultOptometryName(std::nullopt);
    }
    // The rows show the colour name the bar state found.
    if (auto table = detailView()) table->reloadData();
}

void KVRProductDetailViewController::fillFrameSheet(const base::Json& colorArr) {
    // The cast fails for a sheet of another class, and nothing is filled.
    // KVRMerchandizeSelectFrameView, for one, derives from KVRSideSheetView directly, so a page
    // using it has to pass the colours and defaults in its own way.
    auto sheet = std::dynamic_pointer_cast<KVRdetailSelectFrameView>(selectFrameSheet_);
    if (!sheet) return;
    sheet->setColorArr(colorArr);
    sheet->setDefaultColorId(defaultColorId_);
    sheet->setDefaultSizeId(defaultSizeId_);
}

void KVRProductDetailViewController::getCommentData() {
    loadForShownProduct(&KVRAPIs::getProCommentWithParameters, false,
                        [](KVRProductDetailViewController& self, const base::Json& data) {
                            // One reply feeds two views: the product table gets the comment list
                            // alone, or an empty one if it is absent, and the comment panel gets
                            // the whole reply.
                            const base::Json* comments = api::arrayForKey(data, "comment_list");
                            if (auto table = self.detailView()) {
                                table->detailViewReloadCommentData(comments ? *comments : base::Json::array());
                            }
                            self.constantView_->commentView()->detailCommentReloadData(data);
                        });
}

void KVRProductDetailViewController::getHistoryData() {
    // The reply is only stored; the panel receives it when historyBtnPress next opens it.
    loadForShownProduct(&KVRAPIs::getBrowsingHistoryWithParameters, true,
                        [](KVRProductDetailViewController& self, const base::Json& data) { *self.historyArr_ = data; });
}

void KVRProductDetailViewController::getSimilarData() {
    loadForShownProduct(&KVRAPIs::getSimilarWithParameters, true,
                        [](KVRProductDetailViewController& self, const base::Json& data) { *self.similarArr_ = data; });
}

// The page's loads go alike: one call for the shown product with its spinner; a reply of the wrong kind is the
// failure text, and a reply for a product no longer shown is dropped.
void KVRProductDetailViewController::loadForShownProduct(
    void (KVRAPIs::*call)(const base::Json&, KvrCompletion), bool wantsList,
    std::function<void(KVRProductDetailViewController&, const base::Json&)> apply) {
    showSpinner();
    // Remembers the generation at the time of the call. A request made under generation 4 is
    // ignored once loadAll has moved on to 5, so apply never sees another product's data.
    const auto requested = generation_;
    // The request may outlast the page; a strong pointer would keep a closed page alive until the
    // reply.
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    (KVRAPIs::sharedKVRAPIs().*call)(
        {{"product_id", proID.value_or("")}},
        [weakSelf, requested, wantsList, apply = std::move(apply)](std::shared_ptr<const base::Json> data,
                                                                   std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self || !self->isCurrent(requested)) return;
            // No data, a JSON null and the wrong kind of container all count as failure. wantsList
            // chooses between array and object, so apply can rely on the kind it gets.
            if (!data || (wantsList ? !data->is_array() : !data->is_object())) {
                self->showFailure(error);
                return;
            }
            apply(*self, *data);
            self->hideSpinners();
        });
}

// ---------------------------------------------------------------------------------------------------------------
// Top bar, panels and menus

void KVRProductDetailViewController::backBtnPress() {
    historyView_->Hidden();
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void KVRProductDetailViewController::cartBtnPress() {
    historyView_->Hidden();
    // A page that is not itself inside a tab bar controller tries the key window's root. If that
    // is not one either, the tab stays and only the pop below happens.
    auto tabs = tabBarController();
    if (!tabs) {
        if (auto window = ui::Application::shared().keyWindow()) {
            tabs = std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController());
        }
    }
    // Read before the tab changes, so that the pop acts on the stack this page was in.
    auto navigation = navigationController();
    if (tabs) tabs->setSelectedIndex(kCartTabIndex);
    if (navigation) navigation->popToRootViewController(true);
}

void KVRProductDetailViewController::topProductBtnPress() {
    historyView_->Hidden();
    topView_->setProductBtnSelect();
    // The three panels lie side by side, one screen width apart: on a 375-point screen the product
    // is at 0, the detail at 375 and the comments at 750. The jump is not animated.
    constantView_->setContentOffset({0, 0}, false);
}

void KVRProductDetailViewController::topDetailBtnPress() {
    historyView_->Hidden();
    topView_->setDetailBtnSelect();
    constantView_->setContentOffset({ui::Screen::main().size().width, 0}, false);
}

void KVRProductDetailViewController::topCommentBtnPress() {
    historyView_->Hidden();
    topView_->setCommentBtnSelect();
    constantView_->setContentOffset({2 * ui::Screen::main().size().width, 0}, false);
}

void KVRProductDetailViewController::detailScrollViewVisibleView(std::int64_t index) {
    // The other direction of the top buttons: the scroll view reports a panel and its button is
    // marked. Indexes 0, 1 and 2 match offsets of 0, 1 and 2 screen widths; any other index leaves
    // the marks alone.
    switch (index) {
    case 0: topView_->setProductBtnSelect(); break;
    case 1: topView_->setDetailBtnSelect(); break;
    case 2: topView_->setCommentBtnSelect(); break;
    default: break;
    }
}

void KVRProductDetailViewController::moreBtnPress() {
    if (moreView_->isHidden()) {
        moreView_->shown();
    } else {
        moreView_->Hidden();
    }
    // The other panels close whether the menu was opened or closed, so after a tap at most the
    // menu is open.
    historyView_->Hidden();
    if (selectGlassView_) selectGlassView_->Hidden();
    selectFrameSheet_->Hidden();
}

void KVRProductDetailViewController::pushMessagePress() {
    historyView_->Hidden();
    TTMessageCentreObject::sharedMessageCentreObject().goMessageCentreWithViewController(sharedSelf());
}

void KVRProductDetailViewController::historyBtnPress() {
    moreView_->Hidden();
    // Filled at each opening, because the same panel also shows the similar products.
    historyView_->reloadData(*historyArr_);
    historyView_->shown();
}

void KVRProductDetailViewController::similarityBtnPress() {
    moreView_->Hidden();
    historyView_->reloadData(*similarArr_);
    historyView_->shown();
}

void KVRProductDetailViewController::historyDidSelectWithProId(const base::Json* productId) {
    if (!productId) return;
    // The id may come as text or as an integer: \"42\" and 42 both name product 42, while \"4a\",
    // 4.5 and an empty text change nothing. The empty text passes the digit test and is caught by
    // the check after it.
    std::optional<std::string> id;
    if (productId->is_string()) {
        // Only a text of digits names a product.
        const auto text = productId->get<std::string>();
        if (text.find_first_not_of("0123456789") == std::string::npos) id = text;
    } else if (productId->is_number_integer()) {
        id = base::numberText(productId->get<long long>());
    }
    if (!id || id->empty()) return;
    // Must be set before loadAll, whose requests read it. The page is filled anew for the chosen
    // product; no second page is pushed.
    proID = id;
    loadAll();
}

// ---------------------------------------------------------------------------------------------------------------
// Chat, hotline and share

void KVRProductDetailViewController::custServicePress() {
    // dict alone may still be the previous product's, so the flag makes sure that the chat opens
    // with the shown product's merchant. A missing or empty chat id opens nothing.
    if (!detailLoaded_ || !dict) return;
    auto chatter = productPageText(dict.get(), "merchant_im_id");
    if (!chatter || chatter->empty()) return;
    TTInstantMessage::sharedInstantMessage().chatWithChatter(
        *chatter, productPageText(dict.get(), "merchant_name"), glassObj && glassObj->dict ? *glassObj->dict : *dict,
        sharedSelf());
}

void KVRProductDetailViewController::callServiceBtnPress() {
    TTSystemService::sharedService()->callTelephone(KVRBuildSettings::customerHotline());
}

void KVRProductDetailViewController::shareBtnPress() {
    // Held in a member so that it outlives this call: the choice of target and the reply with the
    // link both come later, and the reply uses it.
    shareMaster_ = KVRShareMaster::shareDetialWithCurrentVC(sharedSelf());
    shareMaster_->setShareDelegate(std::weak_ptr<KVRShareMasterDelegate>(sharedSelf()));
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    shareMaster_->onTargetChosen([weakSelf](bool timeline) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (timeline) {
            self->circleBtnPress();
        } else {
            self->friendsBtnPress();
        }
    });
}

void KVRProductDetailViewController::circleBtnPress() { getShareDataWithImage(cartAddImg_->image(), "circle"); }

void KVRProductDetailViewController::friendsBtnPress() { getShareDataWithImage(cartAddImg_->image(), "friends"); }

// Fetches the title and link first and opens the chosen target only with the reply. The image is
// captured at the tap, so a picture set on cartAddImg_ during the request does not change what is
// shared.
void KVRProductDetailViewController::getShareDataWithImage(const std::shared_ptr<ui::Image>& image,
                                                           const std::string& type) {
    showSpinner();
    const auto requested = generation_;
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    KVRAPIs::sharedKVRAPIs().getGlassShareDataWithParameters(
        {{"product_id", proID.value_or("")}},
        [weakSelf, requested, image, type](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self || !self->isCurrent(requested)) return;
            if (!data || !data->is_object()) {
                self->showFailure(error);
                return;
            }
            self->hideSpinners();
            auto master = self->shareMaster_;
            if (!master) return;
            // Title, text, picture and link must be handed over before the target call below,
            // which itself gets only the share type. Missing texts become empty ones.
            master->shareDetialWithTittle(api::readScalarText(*data, "title").value_or(""),
                                          productPageText(self->dict.get(), "name").value_or(""), image,
                                          api::readScalarText(*data, "url").value_or(""));
            if (type == "circle") {
                master->circleBtnPressWith(kShareType);
            } else if (type == "friends") {
                master->friendsBtnPressWith(kShareType);
            }
        });
}

void KVRProductDetailViewController::shareResult(bool) {}

// ---------------------------------------------------------------------------------------------------------------
// Frame, lens and prescription choice

bool KVRProductDetailViewController::whetherCanMatchTheOpticalLenses() const {
    return dict && KVRDetailView::whetherCanMatchTheOpticalLenses(*dict);
}

// Row 0 opens the frame sheet, row 1 the lens sheet and row 2 the prescription list. The last two
// need a page that takes lenses, and the list also needs a login.
void KVRProductDetailViewController::detailViewDidSelectDelegateIndex(std::int64_t index) {
    if (index == 0) {
        selectFrameSheet_->shown();
        return;
    }
    if (!takesLenses()) return;
    if (index == 1) {
        if (selectGlassView_) selectGlassView_->shown();
        return;
    }
    if (index != 2) return;
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    KVRLoginMaster::executionWithCurrentVC(sharedSelf(), [weakSelf](bool isLogin) {
        auto self = weakSelf.lock();
        if (!self || !isLogin) return;
        auto storyboard = ui::Storyboard::named(OptometryListViewController::kStoryboardName);
        auto list = std::dynamic_pointer_cast<OptometryListViewController>(
            storyboard ? storyboard->instantiate(OptometryListViewController::kIdentifier) : nullptr);
        auto navigation = self->navigationController();
        // If the storyboard gives no list of the right class, or the page is no longer in a
        // navigation stack, the step ends here without a message.
        if (!list || !navigation) return;
        list->setHideDeleteButton(true);
        list->selectOptometryBlock([weakSelf](std::shared_ptr<KVROptometry> optometry) {
            if (auto page = weakSelf.lock()) page->selectOptometry(optometry);
        });
        navigation->pushViewController(list, true);
    });
}

void KVRProductDetailViewController::detailSelectFrameViewWithSize(const std::optional<std::string>& size,
                                                                   const std::optional<std::string>& colorId) {
    // The fields are set first because setBottomBarStyle finds the colour and stock through them.
    // The table is reloaded last, so that it shows the colour name found there.
    defaultSizeId_ = size;
    defaultColorId_ = colorId;
    if (auto table = detailView()) table->setDefaultColorId(colorId);
    setBottomBarStyle();
    if (auto table = detailView()) table->reloadData();
}

// The returned pointer leads into dict and is valid only until dict is replaced, so use it at once
// and do not store it.
const base::Json* KVRProductDetailViewController::chosenColorEntry() const {
    const base::Json* colors = dict ? api::arrayForKey(*dict, "inventoryList_new") : nullptr;
    // After this test defaultColorId_ holds a value, so an entry without a color_id, which reads
    // as an empty optional, can never match.
    if (!colors || !defaultColorId_) return nullptr;
    for (const auto& color : *colors) {
        if (!color.is_object()) continue;
        if (api::readScalarText(color, "color_id") == defaultColorId_) return &color;
    }
    return nullptr;
}

// Answers that an unmatched size says nothing about the stock, whatever sizes are passed, so
// setBottomBarStyle leaves the bar and inStock_ as they were.
std::optional<bool> KVRProductDetailViewController::stockWithoutSizeMatch(const base::Json&) const {
    return std::nullopt;
}

void KVRProductDetailViewController::setBottomBarStyle() {
    const base::Json* color = chosenColorEntry();
    // Without a matching colour, the colour name, the bar and inStock_ all keep their values.
    if (!color) return;
    if (auto table = detailView()) table->setDefaultColorName(api::readScalarText(*color, "color_name"));
    const base::Json* sizes = api::arrayForKey(*color, "sizeVos");
    // Three states: empty means undecided, which is not the same as out of stock. With size S at
    // stock 0 and M at stock 3, choosing M gives true and S gives false; a size not in the list
    // leaves it empty for stockWithoutSizeMatch to decide.
    std::optional<bool> stocked;
    if (sizes) {
        for (const auto& size : *sizes) {
            if (!size.is_object()) continue;
            // Two empty optionals are equal, so an entry without a size matches when no size is
            // chosen. The first match ends the search.
            if (api::readScalarText(size, "size") == defaultSizeId_) {
                stocked = api::readInteger(size, "stock") != 0;
                break;
            }
        }
    }
    if (!stocked) stocked = stockWithoutSizeMatch(sizes ? *sizes : base::Json::array());
    if (!stocked) return;
    inStock_ = *stocked;
    if (inStock_) {
        bottomView_->setStockBottomViewStyle();
    } else {
        bottomView_->setStocklessBottomViewStyle();
    }
}

void KVRProductDetailViewController::getGlassLensArrWithSortState(bool sorted) {
    showSpinner();
    base::Json parameters = {{"product_id", proID.value_or("")}};
    if (optometryData_) {
        parameters["optometry_id"] = optometryData_->optometryId;
    } else {
        parameters["optometry_id"] = "0";
    }
    if (const base::Json* merchant = dictValue("merchant_id")) parameters["merchant_id"] = *merchant;
    parameters["sort"] = sorted ? 2 : 1;
    const auto requested = generation_;
    // The generation cannot tell two requests for the same product apart, as when the sort button
    // is tapped twice. Say these are requests 5 and 6: if the reply to 5 comes last, it fails the
    // test against lensRequest_ and cannot overwrite the list from 6.
    const auto request = ++lensRequest_;
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    KVRAPIs::sharedKVRAPIs().getGlassLensesListNewWithParameters(
        parameters,
        [weakSelf, requested, request](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            // A newer lens list (another sort, another product) supersedes this one.
            if (!self || !self->isCurrent(requested) || request != self->lensRequest_) return;
            // A JSON null is not treated as a failure: the spinner goes without a text and
            // lensArr_ is not touched.
            if (data && data->is_null()) {
                self->hideSpinners();
                return;
            }
            if (!data || !data->is_array()) {
                self->showFailure(error);
                return;
            }
            self->hideSpinners();
            *self->lensArr_ = *data;
            // The page keeps its own list besides the sheet's, because buyNowLineDict looks up
            // lens pictures in it.
            if (self->selectGlassView_) self->selectGlassView_->setGlassArr(*self->lensArr_);
        });
}

void KVRProductDetailViewController::sortArr() {
    if (!selectGlassView_) return;
    // Flipped once and then given to the button's state, its style and the request, so that all
    // three agree on the order shown.
    sortSelected_ = !sortSelected_;
    selectGlassView_->sortBtn()->setSelected(sortSelected_);
    selectGlassView_->setSortBtnStyle(sortSelected_);
    getGlassLensArrWithSortState(sortSelected_);
}

void KVRProductDetailViewController::detailSelectGlassWithLensDict(const base::Json& lensDict) {
    if (!lensDict.is_object()) return;
    defaultLensId_ = api::readScalarText(lensDict, "glass_lens_id");
    defaultLensName_ = api::readScalarText(lensDict, "name");
    defaultLensPrice_ = api::readScalarText(lensDict, "price");
    // The picture is stored together with the id of its lens. buyNowLineDict compares that id with
    // the chosen one and discards the picture if they differ.
    defaultLensImageUrl_ = api::readScalarText(lensDict, "glass_lens_image");
    defaultLensImageLensId_ = defaultLensId_;
    if (auto table = detailView()) {
        table->setDefaultLensName(defaultLensName_);
        table->reloadData();
    }
}

void KVRProductDetailViewController::selectOptometry(const std::shared_ptr<KVROptometry>& optometry) {
    // A null choice keeps the present prescription instead of clearing it.
    if (!optometry) return;
    optometryData_ = optometry;
    if (auto table = detailView()) {
        table->setDefaultOptometryName(optometry->name);
        table->reloadData();
    }
}

void KVRProductDetailViewController::userChanged(const base::Notification&) {
    // 浏览记录 is the shopper's own: the next shopper's is asked for.
    *historyArr_ = base::Json::array();
    getHistoryData();
    // The prescription goes with the user as well, so that it cannot reach the next user's order.
    // Colour, size and lens stay, because they are choices about the product.
    if (!optometryData_) return;
    optometryData_.reset();
    if (auto table = detailView()) {
        table->setDefaultOptometryName(std::nullopt);
        table->reloadData();
    }
}

void KVRProductDetailViewController::getDefaultOptometry() {
    optometryData_ = KVRDefaultOptometryStore::defaultOptometry();
    if (!optometryData_) return;
    if (auto table = detailView()) {
        table->setDefaultOptometryName(optometryData_->name);
        table->reloadData();
    }
}

void KVRProductDetailViewController::howToSelectGlassBtn() {
    if (!productPageWebFactory()) return;
    auto page = productPageWebFactory()(KVRBuildSettings::staticWebPage(kLensGuidePath));
    if (!page) return;
    page->setHidesBottomBarWhenPushed(true);
    // The guide gets a navigation controller of its own and is presented, so it does not join this
    // page's stack.
    presentViewController(ui::NavigationController::create(page), true);
}

// ---------------------------------------------------------------------------------------------------------------
// Add to cart

base::Json KVRProductDetailViewController::setAddCartDict() const {
    base::Json parameters = base::Json::object();
    // The product id goes out as a number on a page with lenses and as text on one without: \"42\"
    // becomes 42 in the first case and stays \"42\" in the second. Keep the two kinds apart when
    // changing this.
    if (takesLenses()) {
        parameters["product_id"] = base::integerValue(proID.value_or(""));
    } else {
        parameters["product_id"] = proID.value_or("");
    }
    parameters["count"] = 1;
    if (const base::Json* activity = dictValue("activity_id")) parameters["activity_id"] = *activity;
    parameters["is_ambitus"] = takesLenses() ? 1 : 0;
    // A choice that is missing is left out of the request, not sent as null or as an empty text.
    if (defaultSizeId_) parameters["size"] = *defaultSizeId_;
    if (defaultColorId_) parameters["color_id"] = *defaultColorId_;
    if (takesLenses()) {
        if (defaultLensId_) parameters["lens_product_id"] = *defaultLensId_;
        // The id is a number here, unlike the text that buyNowLineDict writes; with no
        // prescription chosen, 0 is sent.
        parameters["optometry_id"] = optometryData_ ? optometryData_->optometryId : 0;
    } else {
        parameters["optometry_id"] = 0;
    }
    return parameters;
}

void KVRProductDetailViewController::addCartPress() {
    // Before the detail has come the choices may still be the previous product's, and out of stock
    // there is nothing to add, so the tap has no effect in either case.
    if (!detailLoaded_ || !inStock_) return;
    addToCartWebNet();
}

void KVRProductDetailViewController::addToCartWebNet() {
    if (!detailLoaded_) return;
    showSpinner();
    const auto requested = generation_;
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    KVRAPIs::sharedKVRAPIs().addCartWithProductsJson(
        setAddCartDict(), [weakSelf, requested](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The result is handled before the generation is tested, unlike in the page's loads:
            // the shopper asked for this product to be added, so a failure is reported even if
            // another is shown by now. Only the flight is skipped then, since cartAddImg_ may hold
            // another product's picture.
            if (!data) {
                self->showFailure(error);
                return;
            }
            self->hideSpinners();
            if (!self->isCurrent(requested)) return;
            auto cartBtn = self->topView_->cartBtn();
            // The button's centre is taken in topView_'s coordinates, while the picture moves in
            // those of the page's view. topView_ starts at 20, so a centre 25 down inside it
            // becomes 45 down on the page.
            self->addAnimationToPoint(self->topView_->convertPointTo(cartBtn->center(), self->view().get()));
        });
}

void KVRProductDetailViewController::addAnimationToPoint(ui::Point point) {
    // Moving, shrinking to a twentieth of the size and turning share one duration, so they end
    // together at the cart button.
    auto position = ui::LayerAnimation::position(cartAddImg_->center(), point, kCartFlyDuration);
    auto scale = ui::LayerAnimation::scale(1.0, 0.05, kCartFlyDuration);
    auto rotation = ui::LayerAnimation::rotation(0, kCartFlyRotation, kCartFlyDuration);
    auto group = ui::LayerAnimation::group({position, scale, rotation}, kCartFlyDuration);
    group.repeatCount = 1;
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    // The picture is visible only while it flies: onStart uncovers it and onStop hides it again.
    // The flag given to onStop is ignored, so it is hidden even if the animation was cut short.
    group.onStart = [weakSelf] {
        if (auto self = weakSelf.lock()) self->cartAddImg_->setHidden(false);
    };
    group.onStop = [weakSelf](bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->cartAddImg_->setHidden(true);
        if (auto image = ui::Image::named("detailCartSelect.png")) self->topView_->cartBtn()->setImage(image);
    };
    cartAddImg_->addAnimation(group, kCartFlyKey);
}

// ---------------------------------------------------------------------------------------------------------------
// Buy now

std::optional<std::string> KVRProductDetailViewController::defaultPrice() const {
    // A price not yet fetched gives no text at all, unlike in buyNowTotal, where it counts as
    // zero.
    if (!defaultPrice_) return std::nullopt;
    return defaultPrice_->oneDecimalText();
}

// Buying goes in stages, each started only by the success of the one before: login, then the price
// request, then the checkout screen.
void KVRProductDetailViewController::buyNowBtnPress() {
    if (!detailLoaded_ || !inStock_) return;
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    const auto requested = generation_;
    // The login may end much later, so the block tests again that the page exists, still shows the
    // same product and has its detail.
    KVRLoginMaster::executionWithCurrentVC(sharedSelf(), [weakSelf, requested](bool isLogin) {
        auto self = weakSelf.lock();
        if (!self || !isLogin || !self->isCurrent(requested) || !self->detailLoaded_) return;
        self->getBuyNowPrice();
    });
}

void KVRProductDetailViewController::getBuyNowPrice() {
    if (!detailLoaded_) return;
    showSpinner();
    base::Json parameters = {{"product_id", proID.value_or("")}};
    if (const base::Json* activity = dictValue("activity_id")) parameters["activity_id"] = *activity;
    const auto requested = generation_;
    std::weak_ptr<KVRProductDetailViewController> weakSelf = sharedSelf();
    KVRAPIs::sharedKVRAPIs().getBuyNowPriceWithParameters(
        parameters, [weakSelf, requested](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self || !self->isCurrent(requested)) return;
            if (!data || !data->is_object()) {
                self->showFailure(error);
                return;
            }
            const base::Json* listPrice = self->dictValue("price");
            const base::Json* discount = base::objectForKeyNotNull(*data, "discount_price");
            std::optional<KVRMoney> discounted = discount ? KVRMoney::fromJson(*discount) : std::nullopt;
            std::int64_t canEnjoy = api::readInteger(*data, "can_enjoy");
            // A discount without a usable price is no discount: the list price is paid.
            if (canEnjoy == 1 && !discounted) canEnjoy = 0;
            // With a list price of 300 and a discount price of 240, can_enjoy 1 gives 240 and
            // can_enjoy 0 gives 300. If can_enjoy is 1 but the discount cannot be read, the line
            // above has set it to 0 and the result is 300.
            std::optional<KVRMoney> unit = canEnjoy == 1 ? discounted
                                                         : (listPrice ? KVRMoney::fromJson(*listPrice) : std::nullopt);
            // Without a readable price no order is built, so a missing price is never passed on as
            // zero.
            if (!unit) {
                self->showFailure(std::nullopt);
                return;
            }
            self->hideSpinners();
            // Both fields must be set before buyNowWebNet, because buyNowLineDict uses canEnjoy_
            // to decide whether defaultPrice_ goes out as the special price.
            self->canEnjoy_ = canEnjoy;
            self->defaultPrice_ = unit;
            self->buyNowWebNet();
        });
}

KVRMoney KVRProductDetailViewController::buyNowTotal() const {
    // The price of one piece plus its lens, as the order line's count is fixed at 1. A frame at
    // 240 with a lens at 99.5 gives 339.5. A lens price that cannot be read adds nothing, and the
    // delivery fee is handed to the checkout separately.
    KVRMoney total = defaultPrice_.value_or(KVRMoney());
    if (takesLenses() && defaultLensPrice_) total += KVRMoney::fromText(*defaultLensPrice_).value_or(KVRMoney());
    return total;
}

void KVRProductDetailViewController::buyNowWebNet() {
    auto storyboard = ui::Storyboard::named(Cart3OrderReceiver::kStoryboardName);
    auto checkout = storyboard ? storyboard->instantiate(Cart3OrderReceiver::kIdentifier) : nullptr;
    // The same screen is held under two types: as a view controller to push it and as a receiver
    // to fill it. If it is not a receiver, nothing is pushed.
    auto receiver = std::dynamic_pointer_cast<Cart3OrderReceiver>(checkout);
    auto navigation = navigationController();
    if (!receiver || !navigation) return;
    // The order, total and fee go in before the push, so that the checkout has them by the time it
    // appears.
    receiver->setOrderArray(setBuyNowArr());
    receiver->setTotalPrice(buyNowTotal().oneDecimalText());
    const base::Json* fee = dictValue("delivery_fee");
    receiver->setDeliveryFee(KVRMoney::fromJsonOrZero(fee).oneDecimalText());
    receiver->setFrom(Cart3OrderReceiver::kFromBuyNow);
    checkout->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(checkout, true);
}

base::Json KVRProductDetailViewController::buyNowLineDict() {
    base::Json line = base::Json::object();
    // Leaves a key out when its value is missing, which is not the same as sending an empty text.
    // The values are texts throughout, even counts and flags, as the line is turned into an item
    // by cart3ItemInfoWithStringDictionary.
    const auto put = [&line](const char* key, const std::optional<std::string>& value) {
        if (value) line[key] = *value;
    };
    const bool enjoys = canEnjoy_ == 1;
    std::optional<std::string> discountDesc;
    if (const base::Json* discount = dictValue("discount"); discount && discount->is_object()) {
        discountDesc = api::readScalarText(*discount, "discount_desc");
    }
    put("cart_item_id", "0");
    put("product_id", proID);
    put("is_ambitus", takesLenses() ? "1" : "0");
    put("product_name", productPageText(dict.get(), "name"));
    if (const base::Json* price = dictValue("price")) {
        if (auto amount = KVRMoney::fromJson(*price)) put("product_price", amount->oneDecimalText());
    }
    // With a discount, product_price stays the list price, say 300, and special_price is the
    // fetched one, say 240. Without one, special_price is \"0\" and the activity texts are empty,
    // though the keys are still there.
    put("special_price", enjoys ? defaultPrice() : std::optional<std::string>("0"));
    put("activity_name", enjoys ? discountDesc : std::optional<std::string>(""));
    put("use_special_price", enjoys ? "1" : "0");
    put("activity_tag", enjoys ? discountDesc : std::optional<std::string>(""));
    put("color_id", defaultColorId_);
    // If no colour entry matches, the line carries the colour id but no colour name, picture or
    // frame width.
    const base::Json* color = chosenColorEntry();
    if (color) {
        put("color_name", api::readScalarText(*color, "color_name"));
        put("product_thumb_url", api::readScalarText(*color, "thumbnail"));
        if (!takesLenses()) {
            put("frame_width", "");
        } else if (const base::Json* sizes = api::arrayForKey(*color, "sizeVos")) {
            for (const auto& size : *sizes) {
                // The same size match as in setBottomBarStyle, so the width comes from the entry
                // whose stock was tested.
                if (size.is_object() && api::readScalarText(size, "size") == defaultSizeId_) {
                    put("frame_width", api::readScalarText(size, "frame_width"));
                    break;
                }
            }
        }
    }
    put("size", defaultSizeId_);
    put("count", "1");
    if (takesLenses()) {
        put("lens_product_id", defaultLensId_);
        put("lens_product_name", defaultLensName_);
        put("p_lens_price", defaultLensPrice_);
        // The picture of the lens now chosen: the one remembered for it, else the lens list's entry for its id.
        if (defaultLensImageLensId_ != defaultLensId_) {
            // If the picture was stored for lens 5 and lens 8 is now chosen, both fields are
            // cleared, and the search below then runs for 8.
            defaultLensImageUrl_.reset();
            defaultLensImageLensId_.reset();
        }
        // A default lens set by applyDetail comes without a picture, so it is looked up in
        // lensArr_ and remembered for the next order. If the lens list has not arrived, nothing is
        // found and the line goes without lens_thumb_url.
        if ((!defaultLensImageUrl_ || defaultLensImageUrl_->empty()) && defaultLensId_) {
            for (const auto& lens : *lensArr_) {
                if (lens.is_object() && api::readScalarText(lens, "glass_lens_id") == defaultLensId_) {
                    defaultLensImageUrl_ = api::readScalarText(lens, "glass_lens_image");
                    defaultLensImageLensId_ = defaultLensId_;
                }
            }
        }
        put("lens_thumb_url", defaultLensImageUrl_);
        put("optometry_id", optometryData_ ? base::numberText(optometryData_->optometryId) : std::string("0"));
        put("eye_examine_name", optometryData_ ? optometryData_->name.value_or("") : std::string());
    } else {
        // A page without lenses writes the lens keys with empty values instead of leaving them
        // out, so these keys are present in its line.
        put("lens_product_id", "");
        put("lens_product_name", "");
        put("p_lens_price", "");
        put("lens_thumb_url", "");
        put("optometry_id", "0");
        put("eye_examine_name", "");
    }
    put("checked", "0");
    put("activity_id", productPageText(dict.get(), "activity_id"));
    return line;
}

std::vector<std::shared_ptr<KVRCart3ItemInfo>> KVRProductDetailViewController::setBuyNowArr() {
    // Buying at once orders a single product, so the list given to the checkout has exactly one
    // entry.
    return {KVRCart3ItemInfo::cart3ItemInfoWithStringDictionary(buyNowLineDict())};
}
