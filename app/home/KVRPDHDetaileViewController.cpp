/*
 * Shows functions as side-by-side pages, each a grid of products under a banner and a sort header.
 * The function list is either handed in or fetched from viewDidLoad; initUI then builds the pages
 * once and selects the starting one through the title strip. Title taps and swipes lead to
 * loadProducts when a page has no products, and the reply fills that page's model before its grid
 * reloads. Data, sorting, request state, picks and views sit in parallel lists indexed by page, so
 * their sizes must stay equal. The try-on control's state decides whether tapping a product picks
 * it or opens its detail.
 */
#include "app/home/KVRPDHDetaileViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRPDHDetailDataModel.h"
#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/home/KVRPDHDetailProductCell.h"
#include "app/home/KVRDropDownTryView.h"
#include "app/home/KVRPDHDetailTopView.h"
#include "app/home/KVRPDHDetailTryView.h"
#include "app/home/KVRStickyHeaderLayout.h"
#include "app/kit/SortOptionView.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace {

constexpr double kPdhSortBarHeight = 39;

// A function id of digits as a number; nothing for anything else.
std::optional<std::int64_t> pdhFunctionNumber(const std::optional<std::string>& text) {
    // The digit test comes first because from_chars would accept a minus sign: "-5", "12a" and an
    // empty text give nothing, while "007" gives 7.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    // A run of digits too large for 64 bits, such as twenty nines, ends here as an error.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return number;
}

} // namespace

std::shared_ptr<KVRPDHDetaileViewController> KVRPDHDetaileViewController::initWithFunctionID(std::int64_t functionID) {
    auto screen = std::make_shared<KVRPDHDetaileViewController>();
    screen->functionID_ = functionID;
    return screen;
}

std::shared_ptr<KVRPDHDetaileViewController> KVRPDHDetaileViewController::initWithIndex(
    std::int64_t index, std::vector<std::shared_ptr<KVRPDHMoreInfo>> pdhMoreInfos) {
    auto screen = std::make_shared<KVRPDHDetaileViewController>();
    screen->pdhMoreInfos_ = std::move(pdhMoreInfos);
    screen->listKnown_ = true;
    // Counted from the member, as the parameter has been moved from. An index outside the list
    // falls back to 0: 5 in a list of 3 opens the first page.
    const auto count = static_cast<std::int64_t>(screen->pdhMoreInfos_.size());
    screen->index_ = index >= 0 && index < count ? index : 0;
    return screen;
}

void KVRPDHDetaileViewController::setHomeRouteValue(const std::string& setter, const std::string& value) {
    if (setter != "initWithFunctionID") return;
    functionID_ = pdhFunctionNumber(value).value_or(0);
}

void KVRPDHDetaileViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white());
    // The top bar comes first, so the back button is there while the list loads and after it failed.
    topView_ = KVRPDHDetailTopView::create();
    // The screen owns the top bar, so the bar's blocks hold the screen weakly; a strong capture
    // would keep both alive for good.
    std::weak_ptr<KVRPDHDetaileViewController> weak =
        std::static_pointer_cast<KVRPDHDetaileViewController>(shared_from_this());
    topView_->backButton()->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->backAction();
    });
    topView_->block = [weak](const std::shared_ptr<KVRPDHMoreInfo>& info) {
        if (auto self = weak.lock()) self->selectFunction(info);
    };
    view()->addSubview(topView_);
    // Both blocks are in place by now, which matters because initUI selects a title at once and
    // relies on the report to load the page.
    if (listKnown_) {
        initUI();
    } else {
        loadFunctionsWithFunctionID();
    }
}

void KVRPDHDetaileViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    hiddenBar_.hide(*this);
}

void KVRPDHDetaileViewController::viewWillDisappear(bool animated) {
    TTBaseViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

// --- The function list.

void KVRPDHDetaileViewController::loadFunctionsWithFunctionID() {
    std::weak_ptr<KVRPDHDetaileViewController> weak =
        std::static_pointer_cast<KVRPDHDetaileViewController>(shared_from_this());
    requestStarted();
    APIClient::sharedClient().request(
        kFunctionListPath, base::Json::object(),
        [weak](const net::HttpTask*, const base::Json& reply) {
            auto self = weak.lock();
            if (!self) return;
            // Ended before the reply is applied: applying it may start a product request, which
            // then counts from zero and shows the loading view again.
            self->requestEnded();
            self->applyFunctionList(reply);
        },
        [weak](const net::HttpTask*, const net::HttpError&) {
            auto self = weak.lock();
            if (!self) return;
            self->requestEnded();
            self->showNetworkNotAvailable();
        });
}

void KVRPDHDetaileViewController::applyFunctionList(const base::Json& reply) {
    // initUI appends to functionImages_ and collectionViews_, so a second list must not reach it.
    if (listKnown_) return;
    auto response = Response::responseWithDict(reply);
    if (!response->isSuccess()) return;
    if (!response->data || !response->data->is_object()) {
        showToast(kLoadFailureText);
        return;
    }
    std::vector<std::shared_ptr<KVRPDHMoreInfo>> infos;
    if (const auto* functions = base::objectForKeyNotNull(*response->data, "function");
        functions && functions->is_array()) {
        for (const auto& entry : *functions) {
            // Entries that aren't objects are dropped, so index_ below counts kept functions, not
            // places in the reply.
            if (entry.is_object()) infos.push_back(KVRPDHMoreInfo::pdhMoreInfoWithDictionary(entry));
        }
    }
    // Page 0 is the start when no id matches; with duplicate ids the first match wins. An id that
    // isn't a number matches nothing.
    index_ = 0;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        if (functionID_ && pdhFunctionNumber(infos[i]->function_id) == functionID_) {
            index_ = static_cast<std::int64_t>(i);
            break;
        }
    }
    pdhMoreInfos_ = std::move(infos);
    listKnown_ = true;
    initUI();
}

// --- Building the pages.

void KVRPDHDetaileViewController::initUI() {
    const std::size_t count = pdhMoreInfos_.size();
    // The per-page lists get their full size before a grid exists, because the grid's data source
    // calls index them without a further check.
    sortOptionViews_.assign(count, {});
    productParameters_.assign(count, KVRPDHDetailParameter());
    datas_.clear();
    for (std::size_t i = 0; i < count; ++i) datas_.push_back(std::make_shared<KVRPDHDetailDataModel>());
    pageStates_.assign(count, PageState::NotLoaded);
    tryGoodDictionarys_.assign(count, {});
    pageRequests_.assign(count, 0);

    const ui::Rect bounds = view()->bounds();
    const double top = topView_->frame().origin.y + topView_->frame().size.height;
    scrollView_ = ui::ScrollView::create({0, top, bounds.size.width, bounds.size.height - top});
    const double width = scrollView_->frame().size.width;
    const double height = scrollView_->frame().size.height;
    scrollView_->setContentSize({static_cast<double>(count) * width, 0});
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setBounces(false);
    scrollView_->setClipsToBounds(true);
    scrollView_->setAccessibilityIdentifier("scrollView");
    auto self = shared_from_this();
    scrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(self));
    view()->addSubview(scrollView_);

    const double screen = ui::Screen::main().size().width;
    // The banner keeps a 640 by 300 shape: a screen 320 wide gives a height of 150.
    const double banner = screen * 300 / 640;
    for (std::size_t i = 0; i < count; ++i) {
        auto image = ui::ImageView::create({0, -banner, screen, banner});
        image->setImage(ui::Image::named("share_product_default_image"));
        image->setContentMode(ui::ContentMode::ScaleAspectFill);
        image->setClipsToBounds(true);
        image->setAccessibilityIdentifier("functionImage");
        functionImages_.push_back(image);

        auto layout = std::make_shared<KVRStickyHeaderLayout>();
        layout->setScrollDirection(ui::ScrollDirection::Vertical);
        layout->setHeaderReferenceSize({screen, kPdhSortBarHeight});
        layout->setNaviHeight(banner);
        layout->setSectionInset({3, 0, 3, 0});
        layout->setMinimumInteritemSpacing(0);
        layout->setMinimumLineSpacing(0);
        // Each grid starts one banner height above the scroll view, which clips that part. With a
        // banner of 150, the grid sits at y -150, its top inset is 300 and its first offset -300,
        // so content y 0 lands 150 below the scroll view's top. The image at content y -150
        // therefore fills the space from 0 to 150, just above the sort header.
        auto grid = ui::CollectionView::create({static_cast<double>(i) * screen, -banner, screen, height + banner},
                                               layout);
        grid->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
        grid->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
        grid->registerCell(KVRPDHDetailProductCell::kReuseIdentifier,
                           [](const std::string&) { return std::make_shared<KVRPDHDetailProductCell>(); });
        grid->registerSupplementaryView(ui::CollectionViewFlowLayout::kSectionHeader, "SortOptionView",
                                        [](const std::string&, const std::string&) {
                                            return std::make_shared<SortOptionView>();
                                        });
        grid->setBackgroundColor(ui::Color::fromRGB255(250, 249, 249));
        grid->setAlwaysBounceVertical(true);
        grid->insertSubview(image, 0);
        grid->setContentInset({2 * banner, 0, 0, 0});
        grid->setContentOffset({0, -2 * banner});
        grid->setAccessibilityIdentifier("collectionView" + std::to_string(i));
        scrollView_->addSubview(grid);
        collectionViews_.push_back(grid);
    }

    // Resets the strip's selection to -1, so the setIndexSelected call below counts as new even
    // for page 0.
    topView_->setPhdMoreInfos(pdhMoreInfos_);
    if (count == 0) return;
    // Moved without animation and before the title is selected, so that selectFunction finds the
    // offset already right: page 2 at width 320 is x 640.
    scrollView_->setContentOffset({static_cast<double>(index_) * width, 0});
    // Selecting the title reports the function back, which loads its page.
    topView_->setIndexSelected(index_);
}

// --- Loading a page.

void KVRPDHDetaileViewController::loadProducts(std::size_t page) {
    if (page >= pdhMoreInfos_.size()) return;
    // The list is emptied and the grid told at once, so it never asks for products the list no longer holds.
    datas_[page]->functionProducts.reset();
    collectionViews_[page]->reloadData();
    pageStates_[page] = PageState::Loading;
    // The number tells replies apart. If sorting changes twice on a page, requests 4 and 5 may
    // both be out; the page then holds 5 and the reply to 4 is dropped.
    const std::uint64_t request = ++nextRequest_;
    pageRequests_[page] = request;

    const auto& info = pdhMoreInfos_[page];
    const base::Json parameters = {{"function_id", info->function_id.value_or("")},
                                   {"sort_type", productParameters_[page].sortType},
                                   {"page_index", 1},
                                   {"page_size", kPageSize}};
    std::weak_ptr<KVRPDHDetaileViewController> weak =
        std::static_pointer_cast<KVRPDHDetaileViewController>(shared_from_this());
    requestStarted();
    APIClient::sharedClient().request(
        kFunctionDetailPath, parameters,
        [weak, page, request](const net::HttpTask*, const base::Json& reply) {
            auto self = weak.lock();
            if (!self) return;
            // Counted down before the number is checked, as a dropped reply was also counted when
            // it started; otherwise the loading view would stay up.
            self->requestEnded();
            if (self->pageRequests_[page] != request) return;
            self->applyProducts(page, reply);
        },
        [weak, page, request](const net::HttpTask*, const net::HttpError&) {
            auto self = weak.lock();
            if (!self) return;
            self->requestEnded();
            if (self->pageRequests_[page] != request) return;
            // Back to NotLoaded, so choosing the page again sends a new request.
            self->pageStates_[page] = PageState::NotLoaded;
            self->showNetworkNotAvailable();
        });
}

// Turns a reply into the page's model. A refused or malformed reply leaves the page NotLoaded with
// its emptied list, so p_needsLoad lets the next selection try again.
void KVRPDHDetaileViewController::applyProducts(std::size_t page, const base::Json& reply) {
    auto response = Response::responseWithDict(reply);
    if (!response->isSuccess()) {
        pageStates_[page] = PageState::NotLoaded;
        return;
    }
    if (!response->data || !response->data->is_object()) {
        pageStates_[page] = PageState::NotLoaded;
        showToast(kLoadFailureText);
        return;
    }
    auto model = KVRPDHDetailDataModel::modelWithDict(*response->data);
    datas_[page] = model;
    pageStates_[page] = PageState::Loaded;
    if (model->functionImage) {
        auto banner = functionImages_[page];
        banner->setImageWithURL(*model->functionImage, banner->image());
    }
    collectionViews_[page]->reloadData();
}

void KVRPDHDetaileViewController::requestStarted() {
    // One loading view serves overlapping requests: it shows as the count goes from 0 to 1 and
    // hides as it returns to 0, so the first of two replies leaves it up.
    if (requestsInFlight_++ == 0) showLoadingView();
}

void KVRPDHDetaileViewController::requestEnded() {
    if (requestsInFlight_ > 0 && --requestsInFlight_ == 0) hideLoadingView();
}

// --- Changing pages and sorting.

void KVRPDHDetaileViewController::selectFunction(const std::shared_ptr<KVRPDHMoreInfo>& info) {
    // Compares pointers, not ids, which works because the strip was given the same shared objects.
    const auto found = std::find(pdhMoreInfos_.begin(), pdhMoreInfos_.end(), info);
    if (found == pdhMoreInfos_.end() || !scrollView_) return;
    const auto page = static_cast<std::size_t>(found - pdhMoreInfos_.begin());
    index_ = static_cast<std::int64_t>(page);
    const double width = scrollView_->frame().size.width;
    if (scrollView_->contentOffset().x != static_cast<double>(page) * width) {
        scrollView_->setContentOffset({static_cast<double>(page) * width, 0}, true);
    }
    // When the strip made this call, it has already stored the index and returns at once, which
    // ends the round trip.
    topView_->setIndexSelected(index_);
    if (p_needsLoad(page)) loadProducts(page);
}

bool KVRPDHDetaileViewController::p_needsLoad(std::size_t page) const {
    // A page with an empty list is asked for again, also when its last reply held no products; one whose request
    // is on its way is not asked for twice.
    return page < pageStates_.size() && pageStates_[page] != PageState::Loading && datas_[page]->productCount() == 0;
}

void KVRPDHDetaileViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    // The grids share this delegate, so their own vertical scrolling must not change the page.
    if (&scrollView != scrollView_.get() || pdhMoreInfos_.empty()) return;
    const double width = scrollView.frame().size.width;
    if (width <= 0) return;
    const auto last = static_cast<std::int64_t>(pdhMoreInfos_.size()) - 1;
    // The offset is cut down to a whole page and held in range: 650 at width 320 is 2.03, so page
    // 2.
    const auto page = std::clamp(static_cast<std::int64_t>(std::trunc(scrollView.contentOffset().x / width)),
                                 std::int64_t{0}, last);
    if (page == index_) return;
    index_ = page;
    scrollView.setContentOffset({static_cast<double>(page) * width, 0}, true);
    // The title strip reports the function back, which loads the page when its list is empty.
    topView_->setIndexSelected(page);
    // If the report has just started a load, the page is Loading and this does nothing; it matters
    // when the strip had the title selected already and so reported nothing.
    if (p_needsLoad(static_cast<std::size_t>(page))) loadProducts(static_cast<std::size_t>(page));
}

void KVRPDHDetaileViewController::sortPage(std::size_t page, unsigned code) {
    if (page >= productParameters_.size()) return;
    // Stored per page, so a later load keeps the order. loadProducts is called without
    // p_needsLoad, since a full or loading page must be asked again in the new order.
    productParameters_[page].sortType = code;
    loadProducts(page);
}

// --- Grids.

std::optional<std::size_t> KVRPDHDetaileViewController::pageOf(const ui::CollectionView& collectionView) const {
    for (std::size_t i = 0; i < collectionViews_.size(); ++i) {
        if (collectionViews_[i].get() == &collectionView) return i;
    }
    return std::nullopt;
}

std::shared_ptr<SortOptionView> KVRPDHDetaileViewController::sortOptionView(std::size_t page) const {
    // The header is held weakly and may not exist yet or any longer, so callers must expect null.
    return page < sortOptionViews_.size() ? sortOptionViews_[page].lock() : nullptr;
}

int KVRPDHDetaileViewController::numberOfItems(ui::CollectionView& collectionView, int) {
    const auto page = pageOf(collectionView);
    return page ? static_cast<int>(datas_[*page]->productCount()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> KVRPDHDetaileViewController::cellForItem(ui::CollectionView& collectionView,
                                                                                const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KVRPDHDetailProductCell>(
        collectionView.dequeueReusableCell(KVRPDHDetailProductCell::kReuseIdentifier, indexPath));
    const auto page = pageOf(collectionView);
    if (!cell || !page) return cell;
    auto product = datas_[*page]->productAt(static_cast<std::size_t>(indexPath.item()));
    if (!product) return cell;
    cell->setProduct(product);
    // Products are selectable while the page's try-on control is in use.
    auto tryView = tryViewOf(*page);
    // A missing header counts as not in use. The state is read when a cell is filled, so a change
    // that turns selection on or off must be followed by reloadData to reach cells already shown.
    cell->setCanSelected(tryView && tryView->option() != 0);
    // Picks are kept by product ID, not position, so they survive cell reuse and a new sort order.
    cell->setSelectedState(tryGoodDictionarys_[*page].count(product->ID) > 0);
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> KVRPDHDetaileViewController::viewForSupplementaryElement(
    ui::CollectionView& collectionView, const std::string& kind, const ui::IndexPath& indexPath) {
    if (kind != ui::CollectionViewFlowLayout::kSectionHeader) return nullptr;
    auto header = std::dynamic_pointer_cast<SortOptionView>(
        collectionView.dequeueReusableSupplementaryView(kind, "SortOptionView", indexPath));
    const auto page = pageOf(collectionView);
    if (!header || !page) return header;
    header->setAccessibilityIdentifier("sortOptionView");
    std::weak_ptr<KVRPDHDetaileViewController> weak =
        std::static_pointer_cast<KVRPDHDetaileViewController>(shared_from_this());
    const std::size_t p = *page;
    header->sortBlock = [weak, p](unsigned code) {
        if (auto self = weak.lock()) self->sortPage(p, code);
    };
    if (auto tryView = std::dynamic_pointer_cast<KVRPDHDetailTryView>(header->tryView)) {
        tryView->optionBlock = [weak, p](std::int64_t state) {
            if (auto self = weak.lock()) self->tryAction(p, state);
        };
    }
    // tryViewOf finds the control through this entry, so tryAction and the picking of products
    // depend on it.
    sortOptionViews_[p] = header;
    return header;
}

std::optional<ui::Size> KVRPDHDetaileViewController::sizeForItem(ui::CollectionView& collectionView,
                                                                const ui::IndexPath&) {
    // Two products share a row: a grid 320 wide gives 158 by 221 each, with 4 points left over.
    const double w = collectionView.frame().size.width * 0.5 - 2;
    return ui::Size{w, w + 63};
}

void KVRPDHDetaileViewController::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    collectionView.deselectItem(indexPath, false);
    const auto page = pageOf(collectionView);
    if (!page) return;
    auto product = datas_[*page]->productAt(static_cast<std::size_t>(indexPath.item()));
    if (!product) return;
    auto cell = std::dynamic_pointer_cast<KVRPDHDetailProductCell>(collectionView.cellForItem(indexPath));
    // In try-on mode a tap flips the pick and keeps the cell, the set and the control in step:
    // picking one product gives state 3, and dropping it again empties the set and gives 1.
    if (cell && cell->canSelected()) {
        auto& selection = tryGoodDictionarys_[*page];
        cell->setSelectedState(!cell->selectedState());
        if (cell->selectedState()) {
            selection.insert(product->ID);
        } else {
            selection.erase(product->ID);
        }
        if (auto tryView = tryViewOf(*page)) tryView->setOption(selection.empty() ? 1 : 3);
        return;
    }
    auto navigation = navigationController();
    if (!navigation) return;
    auto detail = std::make_shared<KVRProductDetailViewController>();
    detail->setProID(std::to_string(product->ID));
    navigation->pushViewController(detail, true);
}

// --- Try-on selection.

std::shared_ptr<KVRPDHDetailTryView> KVRPDHDetaileViewController::tryViewOf(std::size_t page) const {
    auto header = sortOptionView(page);
    return header ? std::dynamic_pointer_cast<KVRPDHDetailTryView>(header->tryView) : nullptr;
}

const std::set<std::int64_t>& KVRPDHDetaileViewController::tryGoods(std::size_t page) const {
    // Returned by reference, so a page out of range needs an empty set that outlives the call.
    static const std::set<std::int64_t> none;
    return page < tryGoodDictionarys_.size() ? tryGoodDictionarys_[page] : none;
}

// Moves the control on from the state it reported: 0 opens the menu, 1 cancels, 3 finishes. Other
// states, including 4 while the menu is open, do nothing.
void KVRPDHDetaileViewController::tryAction(std::size_t page, std::int64_t state) {
    auto tryView = tryViewOf(page);
    if (!tryView || page >= collectionViews_.size()) return;
    std::weak_ptr<KVRPDHDetaileViewController> weak =
        std::static_pointer_cast<KVRPDHDetaileViewController>(shared_from_this());
    std::weak_ptr<KVRPDHDetailTryView> weakTry = tryView;
    switch (state) {
    case 0: {
        auto menu = KVRDropDownTryView::view();
        // Set before the menu shows, so another tap on the control reports 4 and doesn't open a
        // second menu.
        tryView->setOption(4);
        menu->block = [weak, weakTry, page](int choice) {
            auto self = weak.lock();
            auto control = weakTry.lock();
            if (!self || !control) return;
            if (choice == KVRDropDownTryView::kChooseTag) {
                control->setOption(1);
                self->collectionViews_[page]->reloadData();
            } else {
                // Trying all on, or leaving the menu, ends with the control at rest, so it can be used again.
                control->setOption(0);
            }
        };
        menu->showFromView(*tryView);
        break;
    }
    case 1:
        // Cancelling drops the picks. The set and the state both change before the reload, because
        // cellForItem reads them.
        tryGoodDictionarys_[page].clear();
        tryView->setOption(0);
        collectionViews_[page]->reloadData();
        break;
    case 3:
        // Finishing turns selection off but keeps the picks, which stay marked and can be read
        // through tryGoods.
        tryView->setOption(0);
        collectionViews_[page]->reloadData();
        break;
    default:
        break;
    }
}
