/*
 * Drives a paged product grid from the chosen sort, the filter codes and a page number. A sort
 * tap, a filter result or a pull down asks for page 1, while a pull up asks for the page after the
 * rows held; both ways meet in loadProductsWithPageIndex, which gives the request a tag. The
 * outcome comes back to p_applyReply or p_applyFailure, which drop it unless its tag is still the
 * latest. Rows end up in datas_, which the grid callbacks read by index, so a change to datas_ has
 * to be followed by a reload of the grid.
 */
#include "app/mall/KVRMallViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/home/KVRPDHDetailProductCell.h"
#include "app/kit/KVRMessageButton.h"
#include "app/kit/SortAndFilterOptionView.h"
#include "app/kit/UIViewScreenshots.h"
#include "app/mall/FilterMallViewController.h"
#include "app/product/ProductPageOpener.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/Storyboard.h"

namespace {

constexpr double kMallSectionInset = 3;

} // namespace

// The load comes last because its reply reloads the grid and sets the footer's state, and both are
// made by initUI. It can run before any sort tap, as productParameter() makes its record on first
// use.
void KVRMallViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    p_addNotification();
    initUI();
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    setTitle(kTitle);
    navigationMessageButton_ = setRightMessageButton();
    view()->setBackgroundColor(ui::Color::white());
    loadProductsWithRefreshPos(0);
}

void KVRMallViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    // The tab's title and message button live in the bar: shown on every appearance, whatever the last screen did.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

const std::shared_ptr<KVRPDHDetailParameter>& KVRMallViewController::productParameter() {
    if (!productParameter_) productParameter_ = std::make_shared<KVRPDHDetailParameter>();
    return productParameter_;
}

void KVRMallViewController::initUI() {
    // The sort bar, header and footer are members of this controller and keep the callbacks set
    // below, so a strong pointer in those callbacks would form a cycle and the controller would
    // never be freed.
    std::weak_ptr<KVRMallViewController> weakSelf = std::static_pointer_cast<KVRMallViewController>(shared_from_this());
    sortView_ = std::make_shared<SortAndFilterOptionView>(ui::Rect{0, 0, view()->bounds().width(), SortBarView::kHeight});
    sortView_->setAccessibilityIdentifier("sortView");
    sortView_->sortBlock = [weakSelf](unsigned code) {
        auto self = weakSelf.lock();
        if (!self) return;
        // The filter button reports through the same block as the sorts. Its code has to be caught
        // here, before it could be stored as a sort type and sent to the server.
        if (code == SortBarView::kFilterCode) {
            self->p_filterButtonClicked();
            return;
        }
        self->productParameter()->sortType = code;
        self->loadProductsWithRefreshPos(0);
    };
    view()->addSubview(sortView_);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setSectionInset({kMallSectionInset, 0, kMallSectionInset, 0});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    auto grid = ui::CollectionView::create({}, layout);
    grid->setAccessibilityIdentifier("collectionView");
    grid->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
    grid->setAlwaysBounceVertical(true);
    grid->registerCell(kCellIdentifier, [](const std::string&) { return std::make_shared<KVRPDHDetailProductCell>(); });
    grid->setDataSource(std::static_pointer_cast<KVRMallViewController>(shared_from_this()));
    grid->setDelegate(std::static_pointer_cast<KVRMallViewController>(shared_from_this()));
    header_ = ui::RefreshHeader::attach(*grid, [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadProductsWithRefreshPos(0);
    });
    header_->setAccessibilityIdentifier("refreshHeader");
    footer_ = ui::LoadMoreFooter::attach(*grid, [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadProductsWithRefreshPos(1);
    });
    footer_->setAccessibilityIdentifier("loadMoreFooter");
    view()->addSubview(grid);
    // Only a weak pointer is kept: after this method returns, the view the grid was added to keeps
    // it alive. Users therefore go through collectionView() and check for null.
    collectionView_ = grid;
}

void KVRMallViewController::viewDidLayoutSubviews() {
    TTBaseViewController::viewDidLayoutSubviews();
    // The navigation bar is above this view, so the sort bar starts at its top edge.
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    if (sortView_) sortView_->setFrame({0, 0, w, SortBarView::kHeight});
    if (auto grid = collectionView()) {
        // A view lower than the sort bar gives the grid a height of 0 instead of a negative one.
        const ui::Rect frame{0, SortBarView::kHeight, w, std::max(0.0, h - SortBarView::kHeight)};
        // Item sizes are computed from the grid's width, so a new frame makes the old layout
        // stale. Comparing first avoids a fresh layout on passes that change nothing.
        if (grid->frame() != frame) {
            grid->setFrame(frame);
            grid->collectionViewLayout()->invalidateLayout();
        }
    }
}

void KVRMallViewController::p_addNotification() {
    // Only results posted for this screen count: another mall's panel posts with that mall as its object.
    std::weak_ptr<KVRMallViewController> weakSelf = std::static_pointer_cast<KVRMallViewController>(shared_from_this());
    filterObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        FilterMallViewController::kPostFilterMallResultNotification, this, [weakSelf](const base::Notification& note) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The posted codes replace the earlier ones as a whole. Page 1 is then loaded, because
            // rows of the old filter cannot be continued with pages of the new one.
            self->filterCodes_ = FilterMallViewController::codesOfNotification(note);
            self->loadProductsWithRefreshPos(0);
        });
}

// A part-filled page counts as already fetched. With 35 held, 35 / 20 gives 1 full page and 15 are
// left over from page 2, so the result is 1 + 2 = 3; with 40 held nothing is left over and it is 2
// + 1 = 3.
std::int64_t KVRMallViewController::nextPageIndex(std::size_t held) {
    const auto pages = static_cast<std::int64_t>(held / kPageSize);
    return held % kPageSize == 0 ? pages + 1 : pages + 2;
}

void KVRMallViewController::loadProductsWithRefreshPos(int refreshPos) {
    if (refreshPos == 0) {
        loadProductsWithPageIndex(1);
        return;
    }
    // While a fresh first page is on its way the list is about to be replaced: there is no next page to ask for.
    if (firstPageTag_ != 0) {
        if (footer_) footer_->endRefreshing();
        return;
    }
    loadProductsWithPageIndex(nextPageIndex(datas_.size()));
}

void KVRMallViewController::loadProductsWithPageIndex(std::int64_t pageIndex) {
    // Pages count from 1. A lower number would also make the start position in p_applyReply wrap
    // round when it is turned into an unsigned size.
    if (pageIndex < 1) return;
    base::Json parameters = {{"sort_type", productParameter()->sortType},
                             {"page_index", pageIndex},
                             {"page_size", kPageSize}};
    filterCodes_.addServerParameters(parameters);
    showLoadingView();
    // Raising the tag is what retires the request before it: that one still runs to its end, but
    // its reply no longer matches.
    const auto tag = ++requestTag_;
    // A later page also clears a pending first-page tag. That is right because the page-1 request
    // has just been replaced and its reply will be dropped, so nothing else would clear it.
    firstPageTag_ = pageIndex == 1 ? tag : 0;
    std::weak_ptr<KVRMallViewController> weakSelf = std::static_pointer_cast<KVRMallViewController>(shared_from_this());
    APIClient::sharedClient().request(
        kListPath, parameters,
        [weakSelf, tag, pageIndex](const net::HttpTask*, const base::Json& reply) {
            if (auto self = weakSelf.lock()) self->p_applyReply(tag, pageIndex, reply);
        },
        [weakSelf, tag](const net::HttpTask*, const net::HttpError&) {
            if (auto self = weakSelf.lock()) self->p_applyFailure(tag);
        });
}

void KVRMallViewController::p_endRefreshing() {
    if (header_) header_->endRefreshing();
    if (footer_) footer_->endRefreshing();
}

void KVRMallViewController::p_applyReply(std::uint64_t tag, std::int64_t pageIndex, const base::Json& reply) {
    // A reply to a request that a later sort, filter, refresh or page replaced changes nothing.
    if (tag != requestTag_) return;
    firstPageTag_ = 0;
    hideLoadingView();
    // Both spinners stop before the reply is judged, so a refused or malformed reply cannot leave
    // one turning. The footer's final state is set further down, after this call.
    p_endRefreshing();
    auto response = Response::responseWithDict(reply);
    if (!response->isSuccess()) return;
    // Only a list is a page: no data, null or another kind is a failure that keeps the list and the footer.
    if (!response->data || !response->data->is_array()) {
        showToast(std::string(kLoadFailureText));
        return;
    }

    if (pageIndex == 1) datas_.clear();
    // A page is stored where it was asked for; only objects are products.
    const auto start = static_cast<std::size_t>(pageIndex - 1) * kPageSize;
    // Asking for a page again replaces it and the rows after it: with 60 held, page 2 starts at
    // 20, so the list is cut to 20 before the new rows are added. With 35 held, page 3 starts at
    // 40, nothing is cut and the rows follow directly.
    if (datas_.size() > start) datas_.resize(start);
    for (const auto& element : *response->data) {
        if (element.is_object()) datas_.push_back(KVRMallProductModel::productWithDict(element));
    }
    if (auto grid = collectionView()) grid->reloadData();
    if (footer_) {
        if (response->hasMore) {
            footer_->resetNoMoreData();
        } else {
            footer_->endRefreshingWithNoMoreData();
        }
    }
}

void KVRMallViewController::p_applyFailure(std::uint64_t tag) {
    // The check comes before any change to the screen, so the late failure of a replaced request
    // cannot hide the loading view of the one still running. The rows already held stay.
    if (tag != requestTag_) return;
    firstPageTag_ = 0;
    p_endRefreshing();
    hideLoadingView();
    showNetworkNotAvailable();
}

void KVRMallViewController::p_filterButtonClicked() {
    auto navigation = navigationController();
    if (!navigation) return;
    // The picture is taken before the push, while this screen is still the one showing.
    auto picture = UIViewScreenshots::p_getFullScreenshotsWithView(view());
    auto panel = std::dynamic_pointer_cast<FilterMallViewController>(
        ui::Storyboard::named(FilterMallViewController::kStoryboardName)->instantiate(FilterMallViewController::kIdentifier));
    if (!panel) return;
    panel->setHidesBottomBarWhenPushed(true);
    panel->setImage(picture);
    // p_addNotification registers with this controller as the object, so the panel has to know
    // which mall it works for.
    panel->setOwner(shared_from_this());
    navigation->pushViewController(panel, false);
}

// A grid 375 wide gives items 185.5 wide and 248.5 high. Two of them take 371, so rounding cannot
// push the second one onto a new row.
ui::Size KVRMallViewController::itemSizeForWidth(double width) {
    const double w = width * 0.5 - 2;
    return {w, w + 63};
}

int KVRMallViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(datas_.size()); }

std::shared_ptr<ui::CollectionViewCell> KVRMallViewController::cellForItem(ui::CollectionView& collectionView,
                                                                           const ui::IndexPath& indexPath) {
    auto cell = collectionView.dequeueReusableCell(kCellIdentifier, indexPath);
    auto productCell = std::dynamic_pointer_cast<KVRPDHDetailProductCell>(cell);
    // An index outside the list still returns a cell, only without a product set, since the grid
    // needs one for the path it asked about.
    if (productCell && indexPath.item() >= 0 && static_cast<std::size_t>(indexPath.item()) < datas_.size())
        productCell->setProduct(datas_[static_cast<std::size_t>(indexPath.item())]);
    return cell;
}

std::optional<ui::Size> KVRMallViewController::sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath&) {
    return itemSizeForWidth(collectionView.bounds().width());
}

void KVRMallViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= datas_.size()) return;
    auto navigation = navigationController();
    if (!navigation) return;
    pushProductPage(*navigation, std::to_string(datas_[static_cast<std::size_t>(indexPath.item())]->ID));
}
