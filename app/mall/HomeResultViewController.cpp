/*
 * Runs a filtered, paged product grid for the current keyword. p_refresh and p_loadMoreData
 * prepare the counters in paging_ and the codes in filter_, then both go through p_request, whose
 * reply updates the counters, the product array and the header or footer. The grid's data-source
 * methods read products_ directly, so each change to it is followed by a reload. The filter panel
 * answers through getFilterResultDictionary, which starts a fresh first page unless the panel was
 * closed by a tap outside. viewDidLoad starts the first load last, because that path needs the
 * footer and header to exist.
 */
#include "app/mall/HomeResultViewController.h"

#include "app/api/KvrApi.h"
#include "app/home/KVRHomeScenes.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/mall/HomeResultCell.h"
#include "app/mall/HomeSearchViewController.h"
#include "app/mall/SearchResultViewController.h"
#include "app/product/ProductPageOpener.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextHud.h"

namespace {

// A reply ends the loading spinners; a failure message still showing stays until it times out.
void homeResultHideSpinners(ui::ViewController& controller) {
    for (const auto& hud : ui::TextHud::allHudsIn(controller.view())) {
        if (hud->indicator() == ui::TextHudIndicator::Spinner) hud->dismiss();
    }
}

// Equals HomeDropView::kTopBarHeight, so the panel, which opens below 64 points, leaves this bar
// uncovered; change the two together.
constexpr double kHomeResultTopBarHeight = 64;

} // namespace

HomeResultViewController::~HomeResultViewController() {
    // A panel still on screen goes with its owner.
    if (dropView_) dropView_->dismissNow();
}

const std::shared_ptr<HomeDropView>& HomeResultViewController::dropView() {
    // Made on first use, not in the constructor, because shared_from_this needs a controller
    // already held by a shared pointer. The panel keeps its delegate weakly, so this makes no
    // ownership cycle.
    if (!dropView_) {
        dropView_ = HomeDropView::create();
        dropView_->setDelegate(std::static_pointer_cast<HomeResultViewController>(shared_from_this()));
    }
    return dropView_;
}

void HomeResultViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    auto self = std::static_pointer_cast<HomeResultViewController>(shared_from_this());
    std::weak_ptr<HomeResultViewController> weakSelf = self;
    // Handlers capture only a weak pointer: the controller holds the buttons, so a strong one
    // would form a cycle and the destructor, which takes the panel off the screen, would never
    // run.
    auto bind = [weakSelf](const std::shared_ptr<ui::Button>& button, void (HomeResultViewController::*action)()) {
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf, action](ui::Control&) {
            if (auto strong = weakSelf.lock()) ((*strong).*action)();
        });
    };

    filter_.panelOpen = false;
    topBar_ = ui::View::create();
    topBar_->setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
    backButton_ = ui::Button::create(ui::ButtonType::Custom);
    backButton_->setImage(ui::Image::named("tip_back"));
    backButton_->setAccessibilityIdentifier("backButtonClicked");
    resultSearch_ = ui::TextField::create();
    resultSearch_->setAccessibilityIdentifier("ResultSearch");
    resultSearch_->setFont(ui::Font::systemFont(13));
    resultSearch_->setBackgroundColor(ui::Color::fromRGB255(242, 242, 242));
    resultSearch_->setCornerRadius(6);
    resultSearch_->setClipsToBounds(true);
    // The field only opens the search; a button over it takes the tap.
    searchButton_ = ui::Button::create(ui::ButtonType::Custom);
    searchButton_->setAccessibilityIdentifier("resultClickBtn");
    filterButton_ = ui::Button::create(ui::ButtonType::Custom);
    filterButton_->setImage(ui::Image::named("home_filter"));
    // Shown once getFilterResultDictionary marks the button selected, which tells the user that
    // some filter is active.
    filterButton_->setImage(ui::Image::named("home_filter_already"), ui::ControlState::Selected);
    filterButton_->setAccessibilityIdentifier("filterButton");
    themeButton_ = ui::Button::create(ui::ButtonType::Custom);
    themeButton_->setTitle("主题");
    themeButton_->setTitleColor(ui::Color::fromRGB255(134, 134, 134));
    themeButton_->titleLabel()->setFont(ui::Font::systemFont(13));
    themeButton_->setAccessibilityIdentifier("themeMoreButtonClicked");
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{backButton_, resultSearch_, searchButton_,
                                                                           filterButton_, themeButton_}) {
        topBar_->addSubview(sub);
    }
    bind(backButton_, &HomeResultViewController::backButtonClicked);
    bind(searchButton_, &HomeResultViewController::resultClickBtn);
    bind(filterButton_, &HomeResultViewController::filterButtonClicked);
    bind(themeButton_, &HomeResultViewController::themeMoreButtonClicked);

    // The text starts 20 points in.
    auto padding = ui::View::create();
    padding->setFrame({0, 0, 20, 30});
    resultSearch_->setLeftView(padding);
    resultSearch_->setLeftViewMode(ui::TextFieldViewMode::Always);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::ScrollDirection::Vertical);
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView_ = ui::CollectionView::create({}, layout);
    collectionView_->setAccessibilityIdentifier("collectionView");
    collectionView_->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->registerCell(HomeResultCell::kReuseIdentifier,
                                  [](const std::string&) { return std::make_shared<HomeResultCell>(); });
    collectionView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));

    emptyView_ = ui::View::create();
    emptyView_->setAccessibilityIdentifier("emptyView");
    auto emptyLabel = ui::Label::create();
    emptyLabel->setText("没有找到相关商品");
    emptyLabel->setFont(ui::Font::systemFont(14));
    emptyLabel->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    emptyLabel->setTextAlignment(ui::TextAlignment::Center);
    // Screen width is used because this view has no laid-out frame yet; the main views get theirs
    // in viewDidLayoutSubviews.
    emptyLabel->setFrame({0, 80, ui::Screen::main().bounds().width(), 24});
    emptyView_->addSubview(emptyLabel);

    view()->addSubview(collectionView_);
    view()->addSubview(emptyView_);
    view()->addSubview(topBar_);
    // Grid and empty notice both stay hidden until a first page arrives, so the notice does not
    // flash during the first load.
    collectionView_->setHidden(true);
    emptyView_->setHidden(true);

    footer_ = ui::LoadMoreFooter::attach(*collectionView_, [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->p_loadMoreData();
    });
    header_ = ui::RefreshHeader::attach(*collectionView_, [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->p_refresh();
    });
    // Reset before the load below, which copies the codes out of this dictionary.
    filter_.filterDict = HomeDropView::zeroFilterDictionary();
    p_refresh();
}

void HomeResultViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
    resultSearch_->setPlaceholder(keyWord_.value_or(""));
}

void HomeResultViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
    if (dropView_) dropView_->hide();
    // hide() hands nothing back, so takeAnswer does not run and the flag has to be cleared here;
    // otherwise the next tap on the filter button would try to close a closed panel.
    filter_.panelOpen = false;
}

void HomeResultViewController::viewDidLayoutSubviews() {
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    topBar_->setFrame({0, 0, w, kHomeResultTopBarHeight});
    backButton_->setFrame({0, 20, 44, 44});
    // With a width of 375 the field is 243 wide and ends at 287, where the filter button starts.
    resultSearch_->setFrame({44, 27, w - 44 - 88, 30});
    searchButton_->setFrame(resultSearch_->frame());
    filterButton_->setFrame({w - 88, 20, 44, 44});
    themeButton_->setFrame({w - 44, 20, 44, 44});
    collectionView_->setFrame({0, kHomeResultTopBarHeight, w, h - kHomeResultTopBarHeight});
    emptyView_->setFrame(collectionView_->frame());
}

void HomeResultViewController::p_refresh() {
    footer_->resetNoMoreData();
    // A load-more overtaken by this refresh ends here; its reply will not count.
    if (footer_->isRefreshing()) footer_->endRefreshing();
    // Copied before beginRefresh resets the counters: if the request fails, paging continues from
    // this copy, say with page 3 next, under the list still shown.
    HomeListPaging restore = paging_;
    paging_.beginRefresh();
    filter_.readCodes();
    UIViewControllerLoading::showLoadingHUDWithText(*this, "");
    p_request(paging_.currentPage, true, restore);
}

void HomeResultViewController::p_loadMoreData() {
    HomeListPaging restore = paging_;
    // beginLoadMore refuses for two reasons, the last page being in or a request running, and the
    // footer is told the same in both.
    if (!paging_.beginLoadMore()) {
        footer_->endRefreshingWithNoMoreData();
        return;
    }
    filter_.readCodes();
    // nextPage moves on only in applyReply, so after a failed load the next pull asks for the same
    // page again.
    p_request(paging_.nextPage, false, restore);
}

void HomeResultViewController::p_request(long long page, bool firstPage, HomeListPaging restore) {
    // Only the newest request may act on its reply. If a load-more has tag 4 and a refresh then
    // takes tag 5, the reply to 4 returns before it touches counters, products, header or footer.
    const auto tag = ++requestTag_;
    // A failure goes back to the counters of the list still on screen, and no request is running then.
    restore.isLoading = false;
    std::weak_ptr<HomeResultViewController> weakSelf =
        std::static_pointer_cast<HomeResultViewController>(shared_from_this());
    KvrApi::sharedKvrApi().getHomeProductListWithKeyword(
        keyWord_ ? base::Json(*keyWord_) : base::Json(), kKeywordPriceIndex, filter_.gender, filter_.type,
        filter_.frame, filter_.material, page,
        [weakSelf, tag, firstPage, restore](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = weakSelf.lock();
            if (!self || tag != self->requestTag_) return;
            if (firstPage) {
                // Only a refresh puts up the spinner, so only its reply removes it, before a
                // failure message can be shown.
                homeResultHideSpinners(*self);
                self->header_->endRefreshing();
            } else {
                self->footer_->endRefreshing();
            }
            if (error || !data || !data->is_object()) {
                // products_ is left alone here, so a failed load keeps the grid as it was.
                self->paging_ = restore;
                UIViewControllerLoading::showHUDWithText(*self, kFailureText);
                return;
            }
            // Must precede the footer decisions below, which read the new isLoaded.
            self->paging_.applyReply(*data);
            auto products = HomeListPaging::productsOf(*data);
            if (firstPage) {
                self->products_ = std::move(products);
                self->p_showProducts();
            } else {
                for (auto& product : products) self->products_.push_back(std::move(product));
                self->collectionView_->reloadData();
            }
            // A first page that is also the last, such as 12 products in all, closes the footer at
            // once. After a later last page neither branch runs: the footer has only stopped
            // spinning, and the next pull is refused by beginLoadMore, which then shows "no more".
            if (firstPage && self->paging_.isLoaded) {
                self->footer_->endRefreshingWithNoMoreData();
            } else if (!self->paging_.isLoaded) {
                // A pull-up refused while this request ran left the footer saying "no more"; more pages follow.
                self->footer_->resetNoMoreData();
            }
        });
}

void HomeResultViewController::p_showProducts() {
    const bool empty = products_.empty();
    emptyView_->setHidden(!empty);
    collectionView_->setHidden(empty);
    collectionView_->reloadData();
}

void HomeResultViewController::filterButtonClicked() {
    filter_.togglePanel(*dropView());
}

void HomeResultViewController::getFilterResultDictionary(const base::Json& filterDict, const ui::Button& clickButton) {
    // Closed by a tap outside: the codes wait for the next load.
    if (!filter_.takeAnswer(filterDict, clickButton)) return;
    // takeAnswer has already read the codes, which isFiltering depends on; with all four at 0 the
    // button goes back to its plain picture.
    filterButton_->setSelected(filter_.isFiltering());
    p_refresh();
}

void HomeResultViewController::resultClickBtn() {
    auto search = std::make_shared<HomeSearchViewController>();
    search->setCurrentVC(shared_from_this());
    presentViewController(search, true);
}

void HomeResultViewController::themeMoreButtonClicked() {
    auto themes = homeScene(kThemeStoryboard, kThemeMoreIdentifier);
    auto navigation = navigationController();
    if (!themes || !navigation) return;
    navigation->pushViewController(themes, true);
}

void HomeResultViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

int HomeResultViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(products_.size()); }

std::shared_ptr<ui::CollectionViewCell> HomeResultViewController::cellForItem(ui::CollectionView& collectionView,
                                                                              const ui::IndexPath& indexPath) {
    return HomeProductTileCell::dequeueFilled(collectionView, HomeResultCell::kReuseIdentifier, indexPath, products_);
}

std::optional<ui::Size> HomeResultViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // On a screen 375 wide each tile is (375 - 4) * 0.5 = 185.5 wide, so a row of two leaves 4
    // points free. The 70 added to the height is what pictureHeight takes off again, which makes
    // the picture a 185.5-point square.
    const double width = (ui::Screen::main().bounds().width() - 4) * 0.5;
    return ui::Size{width, width + 70};
}

void HomeResultViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    // The row is checked against products_ as it is now, and a product without a usable id opens
    // nothing.
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= products_.size()) return;
    auto productId = SearchResultViewController::productIdOfRow(products_[static_cast<std::size_t>(indexPath.item())]);
    auto navigation = navigationController();
    if (!productId || !navigation) return;
    pushProductPage(*navigation, *productId);
}
