/*
 * Runs a product grid with three price tiers under a header of banner carousel, search button and
 * price tabs. Button taps arrive in buttonClicked by tag; tabs and filter answers lead to
 * p_refreshWithPrice, pull-ups to p_loadMoreData, and both set the shared tier, filter and paging
 * state before p_request sends it. A reply is filed under its tier, copied into currentProducts_
 * and shown by reloading the grid. Banners take a separate path with their own request number, and
 * the header method places them when the grid asks for its header.
 */
#include "app/mall/HomeViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/ApiLog.h"
#include "app/api/KvrApi.h"
#include "app/kit/HomeWebViewController.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/mall/HomeHeaderCell.h"
#include "app/mall/HomeSearchViewController.h"
#include "app/mall/SearchResultViewController.h"
#include "app/product/ProductPageOpener.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextHud.h"

namespace {

// A reply ends the loading spinners; a failure message still showing stays until it times out.
void homePriceHideSpinners(ui::ViewController& controller) {
    for (const auto& hud : ui::TextHud::allHudsIn(controller.view())) {
        if (hud->indicator() == ui::TextHudIndicator::Spinner) hud->dismiss();
    }
}

constexpr const char* kHomeTipsTitle69 = "69块9带镜片包邮的到底是个什么玩意？猛戳我！";
constexpr const char* kHomeTipsTitle99 = "99块9带镜片包邮的到底是个什么玩意？猛戳我！";

double homeScreenWidth() { return ui::Screen::main().bounds().width(); }
double homeScreenHeight() { return ui::Screen::main().bounds().height(); }
// Keeps the pictures at 320 to 150: a screen 320 wide gives 150, one 640 wide gives 300. The
// header size and the placing of the search button and tabs build on this value.
double homeCarouselHeight() { return homeScreenWidth() * 150 / 320; }

// A text value of a banner; nothing for another kind.
std::optional<std::string> homeBannerText(const base::Json& banner, const char* key) {
    auto found = banner.find(key);
    // The kind is tested before get, which throws on a value that is not text. A missing key ends
    // here too, so callers handle one empty case.
    if (found == banner.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

} // namespace

// The position in this table is the tier number used for tabs_, the stored lists and the request,
// so the rows must stay in the order 0, 1, 2 and match the tags handled in buttonClicked.
const std::array<HomeViewController::Tier, 3>& HomeViewController::tiers() {
    static const std::array<Tier, 3> kTiers = {{
        {"39块9", Tier0Tag, kHomeTipsTitle69, "/appStaticWebPage/tipCheapist/list.html"},
        {"69块9", Tier1Tag, kHomeTipsTitle69, "/appStaticWebPage/tipCheaper/list.html"},
        {"99块9", Tier2Tag, kHomeTipsTitle99, "/appStaticWebPage/tipCheap/list.html"},
    }};
    return kTiers;
}

HomeViewController::~HomeViewController() {
    // Tests the member instead of calling dropView(), which would make a panel and call
    // shared_from_this(); that throws once the destructor is running.
    if (dropView_) dropView_->dismissNow();
}

const std::shared_ptr<HomeDropView>& HomeViewController::dropView() {
    if (!dropView_) dropView_ = HomeDropView::create();
    // Set on each call and not only on creation. The screen must be owned by a shared_ptr by then.
    dropView_->setDelegate(std::static_pointer_cast<HomeViewController>(shared_from_this()));
    return dropView_;
}

// A tier of 3 or more falls back to the list of tier 0, so the index stays inside the array.
const base::Json& HomeViewController::productsOfTier(unsigned tier) const { return tierProducts_[tier < 3 ? tier : 0]; }

base::Json& HomeViewController::p_tierList(unsigned tier) { return tierProducts_[tier < 3 ? tier : 0]; }

void HomeViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    // Has to come first: p_refreshWithPrice uses footer_ and the banner reply uses
    // homeCollectionView_, both without a null test.
    p_initUI();
    p_getAdList();
    p_refreshWithPrice(0);
}

void HomeViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // While there are no banners, each appearance asks again, so a failed fetch is retried when
    // the user returns. On the first appearance this can follow the request from viewDidLoad;
    // bannerTag_ then lets only the newer reply count.
    if (bannerArray_.empty()) p_getAdList();
    hiddenBar_.hide(*this);
}

void HomeViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
    // The panel does not stay over the screens that come next.
    if (dropView_) dropView_->hide();
    // Reset together with the panel, so the flag does not say open while the panel is hidden.
    filter_.panelOpen = false;
}

void HomeViewController::p_initFilterDictionary() { filter_.filterDict = HomeDropView::zeroFilterDictionary(); }

void HomeViewController::p_initUI() {
    // The dictionary is filled before the first request, because p_refreshWithPrice reads the
    // filter codes from filter_.
    p_initFilterDictionary();
    filter_.panelOpen = false;
    const double w = homeScreenWidth();
    const double h = homeScreenHeight();
    auto self = std::static_pointer_cast<HomeViewController>(shared_from_this());
    std::weak_ptr<HomeViewController> weakSelf = self;
    // The block reads the tag at the time of the tap and holds the screen weakly, since the screen
    // owns the buttons and a strong capture would form a cycle.
    auto bind = [weakSelf](const std::shared_ptr<ui::Button>& button) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            if (auto strong = weakSelf.lock()) strong->buttonClicked(control.tag());
        });
    };
    view()->setBackgroundColor(UIColorHelp::colorFromHexString("#FAFAFA"));

    titleView_ = ui::View::create();
    titleView_->setFrame({0, 0, w, 64});
    titleView_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    titleImageView_ = ui::ImageView::create();
    titleImageView_->setFrame({15, 27, 160, 30});
    titleImageView_->setImage(ui::Image::named("home_logo"));
    titleImageView_->setAccessibilityIdentifier("titleImageView");
    filterButton_ = ui::Button::create(ui::ButtonType::Custom);
    filterButton_->setFrame({w - 44, 20, 44, 44});
    filterButton_->setBackgroundColor(ui::Color::clear());
    filterButton_->setImage(ui::Image::named("home_filter"));
    filterButton_->setImage(ui::Image::named("home_filter"), ui::ControlState::Highlighted);
    filterButton_->setImage(ui::Image::named("home_filter_already"), ui::ControlState::Selected);
    filterButton_->setTag(FilterTag);
    filterButton_->setAccessibilityIdentifier("filterButton");
    bind(filterButton_);
    titleLineView_ = ui::View::create();
    titleLineView_->setFrame({0, 63, w, 1});
    titleLineView_->setBackgroundColor(UIColorHelp::colorFromHexString("#ededed"));
    titleView_->addSubview(titleImageView_);
    titleView_->addSubview(filterButton_);
    titleView_->addSubview(titleLineView_);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Vertical);
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(10);
    // Starts below the title bar and ends 10 above the bottom: on a screen 568 high it runs from
    // 64 to 558.
    homeCollectionView_ = ui::CollectionView::create({0, 64, w, h - 74}, layout);
    homeCollectionView_->setAccessibilityIdentifier("homeCollectionView");
    homeCollectionView_->setBackgroundColor(UIColorHelp::colorFromHexString("#FAFAFA"));
    homeCollectionView_->setAlwaysBounceVertical(true);
    homeCollectionView_->registerCell(HomeHeaderCell::kReuseIdentifier,
                                      [](const std::string&) { return std::make_shared<HomeHeaderCell>(); });
    homeCollectionView_->registerSupplementaryView(
        ui::CollectionViewFlowLayout::kSectionHeader, kHeaderIdentifier,
        [](const std::string&, const std::string&) -> std::shared_ptr<ui::CollectionReusableView> {
            auto header = std::make_shared<ui::CollectionReusableView>();
            header->setBackgroundColor(ui::Color::clear());
            return header;
        });
    homeCollectionView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    homeCollectionView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));

    searchButton_ = ui::Button::create(ui::ButtonType::Custom);
    // Only the size counts here, 210 by 30 at a width of 320. The position is set when the header
    // is put together.
    searchButton_->setFrame({0, 0, w - 110, 30});
    searchButton_->setCornerRadius(6);
    searchButton_->setClipsToBounds(true);
    searchButton_->setBorderWidth(1);
    searchButton_->setBorderColor(UIColorHelp::colorFromHexString("#868686"));
    searchButton_->setBackgroundColor(UIColorHelp::colorFromHexString("#f2f2f2", 0.8));
    searchButton_->setTitle("搜索商品 名称");
    searchButton_->setTitleColor(UIColorHelp::colorFromHexString("#868686"));
    searchButton_->titleLabel()->setFont(ui::Font::systemFont(13));
    searchButton_->setImage(ui::Image::named("home_search"));
    searchButton_->setImageEdgeInsets({0, -20, 0, 0});
    searchButton_->setTag(SearchTag);
    searchButton_->setAccessibilityIdentifier("searchButton");
    bind(searchButton_);

    carousel_ = ui::ImageCarouselView::create({0, 0, w, homeCarouselHeight()});
    carousel_->setAccessibilityIdentifier("bannerView");
    carousel_->setPlaceholderImage(ui::Image::named("home_placeholder"));
    carousel_->setPageDotAlignment(ui::ImageCarouselView::PageDotAlignment::Right);
    carousel_->setPageDotSize({4, 4});
    carousel_->setCurrentPageDotColor(ui::Color::fromRGB255(255, 255, 255));
    carousel_->setTapHandler([weakSelf](int index) {
        if (auto strong = weakSelf.lock()) strong->bannerTapped(index);
    });

    view()->addSubview(titleView_);
    view()->addSubview(homeCollectionView_);
    // Builds the tab strip before the grid can ask for its header, where priceView_ is used
    // without a null test.
    p_lineAnimationWithPrice(0);
    footer_ = ui::LoadMoreFooter::attach(*homeCollectionView_, [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->p_loadMoreData();
    });
}

// The first call builds the tab strip and the tips button; later calls reuse them. Each call with
// a tier from 0 to 2 then selects one tab, changes the tips title and slides the underline.
void HomeViewController::p_lineAnimationWithPrice(unsigned tier) {
    const double w = homeScreenWidth();
    if (!priceView_) {
        priceView_ = ui::View::create();
        priceView_->setFrame({0, 0, w, 75});
        priceView_->setBackgroundColor(ui::Color::clear());
        priceBgView_ = ui::View::create();
        priceBgView_->setFrame({0, 0, w, 40});
        priceBgView_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
        priceView_->addSubview(priceBgView_);
        const double tabWidth = w * 50 / 320;
        // At a width of 320 a tab is 50 wide and the left edges are 30, 135 and 240, which leaves
        // 30 free at each end and puts the middle tab in the centre.
        const double lefts[3] = {30, w * 0.5 - tabWidth * 0.5, w - tabWidth - 30};
        std::weak_ptr<HomeViewController> weakSelf = std::static_pointer_cast<HomeViewController>(shared_from_this());
        for (unsigned i = 0; i < 3; ++i) {
            auto tab = PriceButton::p_buttonWithTitle(tiers()[i].title);
            tab->setFrame({lefts[i], 0, tabWidth, 40});
            tab->setTag(tiers()[i].tag);
            tab->setAccessibilityIdentifier("button" + std::string(i == 0 ? "39" : i == 1 ? "69" : "99"));
            tab->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
                if (auto strong = weakSelf.lock()) strong->buttonClicked(control.tag());
            });
            tabs_[i] = tab;
            priceBgView_->addSubview(tab);
        }
        lineView_ = ui::View::create();
        lineView_->setFrame({0, 0, w * 40 / 320, 2});
        lineView_->setBackgroundColor(UIColorHelp::colorFromHexString("#fc6262"));
        lineView_->setAccessibilityIdentifier("lineView");
        tipsButton_ = ui::Button::create(ui::ButtonType::Custom);
        tipsButton_->setFrame({0, 40, w, 35});
        tipsButton_->setBackgroundColor(UIColorHelp::colorFromHexString("#eeeded"));
        tipsButton_->setTitleColor(UIColorHelp::colorFromHexString("#868686"));
        tipsButton_->titleLabel()->setFont(ui::Font::systemFont(13));
        tipsButton_->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::Right);
        tipsButton_->setTitleEdgeInsets({0, 10, 0, 0});
        auto tipsImage = ui::Image::named("home_tips");
        tipsButton_->setImage(tipsImage);
        tipsButton_->setImage(tipsImage, ui::ControlState::Highlighted);
        tipsButton_->setImage(tipsImage, ui::ControlState::Selected);
        tipsButton_->setTag(TipsTag);
        tipsButton_->setAccessibilityIdentifier("tipsButton");
        tipsButton_->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& control) {
            if (auto strong = weakSelf.lock()) strong->buttonClicked(control.tag());
        });
        priceView_->addSubview(tipsButton_);
    }
    // Stands after the building, so a tier out of range still leaves a complete strip but never
    // indexes past the three tabs.
    if (tier > 2) return;
    for (unsigned i = 0; i < 3; ++i) tabs_[i]->p_setSelected(i == tier);
    tipsButton_->setTitle(tiers()[tier].tipsTitle);
    // At a width of 320 the tab is 50 and the underline 40 wide, so 5 on each side centres it:
    // under the first tab it runs from 35 to 75.
    const double left = tabs_[tier]->frame().x() + 5;
    // The animation block gets its own references to the two views and none to the screen, so it
    // does not depend on the screen still being there.
    auto line = lineView_;
    auto strip = priceBgView_;
    ui::View::animateWithSpring(0.2, 0, 20, 5, {}, [line, strip, left] {
        auto frame = line->frame();
        // Rests on the lower edge of the strip: 40 high less a line of 2 gives a top of 38. The
        // line becomes a subview on the first run and is only moved after that.
        line->setFrame({left, strip->bounds().height() - frame.height(), frame.width(), frame.height()});
        if (line->superview() != strip) strip->addSubview(line);
    });
    // The selected tier is set when the tier is asked for (and put back if that fails), so a late completion of
    // this animation cannot change it under a newer selection.
}

// The one entry for the title, search, tab and tips buttons. A button whose tag has no case here
// does nothing when tapped.
void HomeViewController::buttonClicked(int tag) {
    switch (tag) {
    case FilterTag: clickFilterButton(); break;
    case SearchTag: p_gotoSearchViewControler(); break;
    case Tier0Tag: p_refreshWithPrice(0); break;
    case Tier1Tag: p_refreshWithPrice(1); break;
    case Tier2Tag: p_refreshWithPrice(2); break;
    case TipsTag: p_gotoTipsWebView(); break;
    default: break;
    }
}

void HomeViewController::p_getAdList() {
    // Counted apart from requestTag_, so fetching banners does not make a running product request
    // count as replaced.
    const auto tag = ++bannerTag_;
    std::weak_ptr<HomeViewController> weakSelf = std::static_pointer_cast<HomeViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getHomeListWithCallback(
        [weakSelf, tag](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self || tag != self->bannerTag_) return;
            auto banners = data && data->is_object() ? data->find("banner") : base::Json::const_iterator();
            // The order of these tests matters: without an object, banners is a default iterator,
            // and the earlier tests stop before it is compared or read.
            if (error || !data || !data->is_object() || banners == data->end() || !banners->is_array()) {
                // A failure is only logged. The banners already held stay on screen.
                ApiLog::write(base::LogLine(kBannerFailureLog));
                return;
            }
            base::Json list = base::Json::array();
            for (const auto& banner : *banners) {
                // Entries that are not objects are dropped, so later code can look up keys in each
                // banner. An empty array from the server is accepted and clears the banners.
                if (banner.is_object()) list.push_back(banner);
            }
            self->bannerArray_ = std::move(list);
            self->homeCollectionView_->reloadData();
        });
}

void HomeViewController::p_refreshWithPrice(unsigned tier) {
    if (tier > 2) return;
    footer_->resetNoMoreData();
    // A load-more still running is about to be replaced, and its reply returns at the tag check
    // before it could end the footer's spinner, so the spinner is ended here.
    if (footer_->isRefreshing()) footer_->endRefreshing();
    // Taken before priceString_ is overwritten, so that p_request can put the old value back on
    // failure.
    const unsigned restoreTier = priceString_;
    paging_.beginRefresh();
    priceString_ = tier;
    // Brings the gender, type, frame and material codes up to date; p_request sends them as they
    // stand.
    filter_.readCodes();
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    p_request(tier, paging_.currentPage, true, restoreTier);
}

void HomeViewController::p_loadMoreData() {
    if (!paging_.beginLoadMore()) {
        // A refused pull-up still has to stop the footer's spinner. If it was refused because a
        // request was running, the reply to that request resets the footer when more pages remain.
        footer_->endRefreshingWithNoMoreData();
        return;
    }
    filter_.readCodes();
    // The same tier is passed as the one to restore, so a failed load-more leaves the selection as
    // it is.
    p_request(priceString_, paging_.nextPage, false, priceString_);
}

void HomeViewController::p_request(unsigned tier, long long page, bool firstPage, unsigned restoreTier) {
    // If tab 1 sends request 5 and tab 2 sends request 6 before the reply, reply 5 is dropped
    // whole: it neither fills a list nor hides the spinner that request 6 still needs.
    const auto tag = ++requestTag_;
    std::weak_ptr<HomeViewController> weakSelf = std::static_pointer_cast<HomeViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getHomeProductListWithKeyword(
        base::Json(), tier, filter_.gender, filter_.type, filter_.frame, filter_.material, page,
        [weakSelf, tag, tier, firstPage, restoreTier](std::shared_ptr<const base::Json> data,
                                                                std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            // A reply to a request that a later tier, filter or page replaced changes nothing.
            if (!self || tag != self->requestTag_) return;
            // A refresh shows its progress in a HUD and a load-more in the footer, so only the
            // matching one is ended. This comes before the error check, so a failure ends it too.
            if (firstPage) {
                homePriceHideSpinners(*self);
            } else {
                self->footer_->endRefreshing();
            }
            if (error || !data || !data->is_object()) {
                // Lists, tabs and underline stay, and so do the counters as the request set them: a request
                // counts as running, so load-more stays refused until a tier or filter loads. The tier goes back
                // to the one still shown, so the tips button opens the page of the tier its title names.
                self->priceString_ = restoreTier;
                UIViewControllerLoading::showHUDWithText(*self, kFailureText);
                return;
            }
            // The counters are updated first because isLoaded, read further down, has to speak for
            // this reply.
            self->paging_.applyReply(*data);
            auto products = HomeListPaging::productsOf(*data);
            // Filed under the tier that was asked for.
            auto& list = self->p_tierList(tier);
            if (firstPage) {
                list = std::move(products);
            } else {
                // Later pages go behind the rows already stored: 20 rows and a reply of 20 give
                // 40.
                for (auto& product : products) list.push_back(std::move(product));
            }
            // A copy, so the grid's rows change only here, directly before the reload that makes
            // the grid count them again.
            self->currentProducts_ = list;
            self->homeCollectionView_->reloadData();
            // A pull-up refused while this request ran left the footer saying "no more"; more pages follow.
            if (!self->paging_.isLoaded) self->footer_->resetNoMoreData();
            // The tab and underline move only once the tier's first page has arrived, so after a
            // failure they still mark the tier whose products are shown.
            if (firstPage) self->p_lineAnimationWithPrice(tier);
        });
}

void HomeViewController::clickFilterButton() {
    filter_.togglePanel(*dropView());
}

void HomeViewController::getFilterResultDictionary(const base::Json& filterDict, const ui::Button& clickButton) {
    // An answer that takeAnswer turns down changes nothing. An accepted one updates the button
    // first and then loads the current tier again from its first page.
    if (!filter_.takeAnswer(filterDict, clickButton)) return;
    filterButton_->setSelected(filter_.isFiltering());
    p_refreshWithPrice(priceString_);
}

void HomeViewController::p_openWebPage(const std::string& url, const std::string& title) {
    auto navigation = navigationController();
    auto storyboard = ui::Storyboard::named(HomeWebViewController::kStoryboardName);
    auto page = std::dynamic_pointer_cast<HomeWebViewController>(
        storyboard ? storyboard->instantiate(HomeWebViewController::kIdentifier) : nullptr);
    // Without a storyboard, or with a page of another type, a plain instance is used instead.
    // Without a navigation controller nothing opens.
    if (!page) page = std::make_shared<HomeWebViewController>();
    if (!navigation) return;
    // Address and title are set before the push, so they are in place when the page comes on
    // screen.
    page->setWebURLString(url);
    page->setWebTitle(title);
    navigation->pushViewController(page, true);
}

void HomeViewController::bannerTapped(int index) {
    // The carousel may show the pictures of an earlier, longer banner list.
    if (index < 0 || static_cast<std::size_t>(index) >= bannerArray_.size()) return;
    const auto& banner = bannerArray_[static_cast<std::size_t>(index)];
    // The type may come as a number or as text, but only a value read as 1 opens a page. A missing
    // type, a boolean or any other kind makes the tap do nothing.
    auto type = banner.find("type");
    if (type == banner.end() || type->is_boolean() || !(type->is_number() || type->is_string()) ||
        base::integerValue(*type) != 1) {
        return;
    }
    // The address is required, while a missing name only leaves the title empty.
    auto url = homeBannerText(banner, "link_url");
    if (!url) return;
    p_openWebPage(*url, homeBannerText(banner, "link_name").value_or(""));
}

void HomeViewController::p_gotoTipsWebView() {
    const unsigned tier = priceString_ < 3 ? priceString_ : 0;
    p_openWebPage(KVRBuildSettings::staticWebPage(tiers()[tier].tipsPath), kTipsPageTitle);
}

void HomeViewController::p_gotoSearchViewControler() {
    auto search = std::make_shared<HomeSearchViewController>();
    // Set before presenting: the search screen pushes its results for this opener and would only
    // close without one. It lets go of the opener once a keyword has been handed on.
    search->setCurrentVC(shared_from_this());
    presentViewController(search, true);
}

int HomeViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(currentProducts_.size()); }

std::shared_ptr<ui::CollectionViewCell> HomeViewController::cellForItem(ui::CollectionView& collectionView,
                                                                        const ui::IndexPath& indexPath) {
    return HomeProductTileCell::dequeueFilled(collectionView, HomeHeaderCell::kReuseIdentifier, indexPath,
                                              currentProducts_);
}

// The carousel, search button and tab strip exist once and are moved into whichever header the
// grid hands out, so they keep their state across reloads.
std::shared_ptr<ui::CollectionReusableView> HomeViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const std::string& kind, const ui::IndexPath& indexPath) {
    if (kind != ui::CollectionViewFlowLayout::kSectionHeader) return nullptr;
    auto header = collectionView.dequeueReusableSupplementaryView(kind, kHeaderIdentifier, indexPath);
    if (!header) return nullptr;
    std::vector<std::string> urls;
    // A banner without a picture address still adds an empty entry, because bannerTapped uses the
    // picture's index to find the banner.
    for (const auto& banner : bannerArray_) urls.push_back(homeBannerText(banner, "image_url").value_or(""));
    // The grid also reloads for each product page, so the pictures are handed over only when the
    // list differs.
    if (urls != carousel_->imageURLs()) carousel_->setImageURLs(urls);
    const double carouselHeight = homeCarouselHeight();
    carousel_->setFrame({0, 0, homeScreenWidth(), carouselHeight});
    const auto searchFrame = searchButton_->frame();
    // At a width of 320 the button is centred at x 55 and spans y 115 to 145, which is 5 above the
    // carousel's lower edge.
    searchButton_->setFrame({(homeScreenWidth() - searchFrame.width()) / 2, carouselHeight - 5 - searchFrame.height(),
                             searchFrame.width(), searchFrame.height()});
    priceView_->setFrame({0, carouselHeight, priceView_->frame().width(), priceView_->frame().height()});
    // The carousel is added first, so the search button lies on top of it and gets its taps.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{carousel_, searchButton_, priceView_}) {
        if (view->superview() != header) header->addSubview(view);
    }
    return header;
}

std::optional<ui::Size> HomeViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Two tiles and the layout's gap of 10 fill the row: at 320 each is 155 wide and 225 high.
    const double width = (homeScreenWidth() - 10) * 0.5;
    return ui::Size{width, width + 70};
}

std::optional<ui::Size> HomeViewController::referenceSizeForHeader(ui::CollectionView&, int) {
    // The 85 covers the 75 high tab strip and a gap of 10 before the tiles; at a width of 320 the
    // header is 235 high.
    return ui::Size{homeScreenWidth(), homeCarouselHeight() + 85};
}

void HomeViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= currentProducts_.size()) return;
    auto productId =
        SearchResultViewController::productIdOfRow(currentProducts_[static_cast<std::size_t>(indexPath.item())]);
    auto navigation = navigationController();
    // A row without a product id, or a screen outside a navigation stack, ignores the tap.
    if (!productId || !navigation) return;
    pushProductPage(*navigation, *productId);
}
