/*
 * Loads the user's shares page by page and shows them in a table, with a cell class chosen by the
 * share's kind. refreshView and getNextPageView both go through loadShares, whose reply updates
 * the list, lastID, the cache file and the footer. loadTag_ marks the newest load, so that replies
 * to older ones leave the list alone. Each share carries its own row height: the table sizes the
 * row by it, and the four-product cell reads it to know whether it is folded. Taps inside the
 * cells come back through the delegate methods.
 */
#include "app/rewards/MySharedViewController.h"

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/api/records/KVRShare.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTCacheUtil.h"
#include "app/rewards/MineProductShareTableViewCell.h"
#include "app/rewards/MineTryFourShareTableViewCell.h"
#include "app/rewards/MineTrySingleShareTableViewCell.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TableView.h"

namespace {

// A static inside the function exists from its first use, so the opener can be set at start-up
// whatever the order in which files are initialised. It is empty until then.
MySharedViewController::ProductPageOpener& sharesProductPageOpener() {
    static MySharedViewController::ProductPageOpener opener;
    return opener;
}

// A height read back from the cache counts only when it is one its kind can have.
double storedHeight(const KVRShare& share) {
    // A four-product share read back with 663 stays unfolded; with 700 it falls back to 463. A
    // single try-on gets 300 whatever was stored.
    const double kindHeight = MySharedViewController::heightForType(share.type);
    if (share.type == MySharedViewController::kTryFour && share.height == MineTryFourShareTableViewCell::kUnfoldedHeight) {
        return share.height;
    }
    return kindHeight;
}

} // namespace

void MySharedViewController::setProductPageOpener(ProductPageOpener opener) {
    sharesProductPageOpener() = std::move(opener);
}

void MySharedViewController::registerUserData() { AppDelegate::registerUserFile(kCacheFileName); }

// The kinds here and in cellForRow must match: a kind given a height but no cell would leave a
// blank row.
double MySharedViewController::heightForType(std::int64_t type) {
    switch (type) {
    case kTrySingle:
        return kTrySingleHeight;
    case kTryFour:
        return MineTryFourShareTableViewCell::kFoldedHeight;
    case kProduct:
    case kProductOpening:
        return kProductHeight;
    default:
        return 0;
    }
}

void MySharedViewController::viewDidLoad() {
    TTBaseTableViewController::viewDidLoad();
    closeOnUserChange(*this);
    setBackButton();
    setTitle(kTitle);
    lastID = 0;
    auto table = tableView();
    table->setAccessibilityIdentifier("tableView");
    table->setTableFooterView(ui::View::create());
    table->registerCell(kHiddenReuseIdentifier, [](const std::string& identifier) {
        auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
        cell->setHidden(true);
        return cell;
    });
    // The screen owns both controls and they keep these closures, so a strong pointer here would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto screen = [weak] { return std::dynamic_pointer_cast<MySharedViewController>(weak.lock()); };
    header_ = ui::RefreshHeader::attach(*table, [screen] {
        if (auto self = screen()) self->refreshView();
    });
    footer_ = ui::LoadMoreFooter::attach(*table, [screen] {
        if (auto self = screen()) self->getNextPageView();
    });
    // Both controls must be attached before this, as the reply handler uses footer_ without a null
    // check.
    refreshView();
    // Cached rows leave lastID at 0. A successful first page replaces them; if the load fails they
    // stay on screen.
    if (auto cached = TTCacheUtil::objectsFromFile<KVRShare>(kCacheFileName)) {
        shares.clear();
        for (auto& share : *cached) {
            if (!share) continue;
            share->height = storedHeight(*share);
            shares.push_back(std::move(share));
        }
        table->reloadData();
    }
}

void MySharedViewController::refreshView() { loadShares(false); }

void MySharedViewController::getNextPageView() {
    // A next page follows the list on screen: it waits until no load is under way.
    if (loadingShares_ || !hasMore) {
        // The pull is dropped, not queued: the footer stops and the user has to pull again.
        endRefreshing(true);
        return;
    }
    loadShares(true);
}

void MySharedViewController::loadShares(bool nextPage) {
    // A refresh may start while a next page is loading. If that page has tag 4 and the refresh 5,
    // reply 4 no longer matches and cannot append its rows to the refreshed list.
    const std::uint64_t tag = ++loadTag_;
    loadingShares_ = true;
    const std::int64_t after = nextPage ? lastID : 0;
    showLoadingView();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto screen = [weak] { return std::dynamic_pointer_cast<MySharedViewController>(weak.lock()); };
    APIClient::sharedClient().request(
        kPath, {{"last_id", std::to_string(after)}, {"page_size", kPageSize}},
        [screen, tag, nextPage](const net::HttpTask*, const base::Json& reply) {
            auto self = screen();
            if (!self) return;
            if (tag != self->loadTag_) {
                // A newer load took over: this one only stops its control.
                self->endRefreshing(nextPage);
                return;
            }
            self->loadingShares_ = false;
            self->hideLoadingView();
            auto response = Response::responseWithDict(reply);
            if (response->isSuccess()) {
                // Without an array the old list, lastID, hasMore and cache all stay as they were.
                if (!response->data || !response->data->is_array()) {
                    self->showToash(std::string(kNoDataText));
                } else {
                    self->hasMore = response->hasMore;
                    // Cleared only now that the new page has arrived, so the old rows stay visible
                    // during a refresh.
                    if (!nextPage) self->shares.clear();
                    for (const auto& entry : *response->data) {
                        if (!entry.is_object()) continue;
                        auto share = KVRShare::shareWithDict(entry);
                        // An unknown kind gets height 0 but stays in the list, since its id may be
                        // the one the next page follows.
                        share->height = heightForType(share->type);
                        self->shares.push_back(std::move(share));
                    }
                    if (!self->shares.empty()) {
                        // The last share of the whole list, so an empty next page keeps the
                        // position reached.
                        self->lastID = self->shares.back()->sharedID;
                    } else {
                        self->showToash(std::string(kEmptyText));
                    }
                    // Writes all pages loaded so far, and an empty list too, so shares that are
                    // gone do not return from the cache.
                    TTCacheUtil::writeObjects(self->shares, kCacheFileName);
                    self->tableView()->reloadData();
                }
            }
            self->endRefreshing(nextPage);
            // Runs after a refresh as well, which lets a footer that had reached the end load
            // again.
            if (self->hasMore) {
                self->footer_->resetNoMoreData();
            } else {
                self->footer_->endRefreshingWithNoMoreData();
            }
        },
        [screen, tag, nextPage](const net::HttpTask*, const net::HttpError&) {
            auto self = screen();
            if (!self) return;
            // The control is stopped before the tag test, as an outdated load must still end its
            // spinner; only the newest one reports the error.
            self->endRefreshing(nextPage);
            if (tag != self->loadTag_) return;
            self->loadingShares_ = false;
            self->hideLoadingView();
            self->showNetworkNotAvailable();
        });
}

void MySharedViewController::endRefreshing(bool nextPage) {
    const auto& control = nextPage ? std::static_pointer_cast<ui::ScrollEdgeControl>(footer_)
                                   : std::static_pointer_cast<ui::ScrollEdgeControl>(header_);
    // The first load starts without a pull, so its control may not be refreshing at all.
    if (control && control->isRefreshing()) control->endRefreshing();
}

std::shared_ptr<KVRShare> MySharedViewController::shareAt(int row) const {
    // Callers get null for a row outside the list and must check for it.
    if (row < 0 || row >= static_cast<int>(shares.size())) return nullptr;
    return shares[static_cast<std::size_t>(row)];
}

// --- Table

int MySharedViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(shares.size()); }

std::optional<double> MySharedViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    auto share = shareAt(indexPath.row);
    return share ? share->height : 0.0;
}

std::shared_ptr<ui::TableViewCell> MySharedViewController::cellForRow(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
    auto share = shareAt(indexPath.row);
    // Cells keep the screen as a weak delegate, and it is set again on each use because a cell may
    // be reused.
    auto self = std::dynamic_pointer_cast<MySharedViewController>(weak_from_this().lock());
    const std::int64_t type = share ? share->type : 0;
    if (type == kTrySingle) {
        auto cell = std::dynamic_pointer_cast<MineTrySingleShareTableViewCell>(
            table.dequeueReusableCell(MineTrySingleShareTableViewCell::kReuseIdentifier));
        if (!cell) cell = std::make_shared<MineTrySingleShareTableViewCell>();
        cell->delegate = std::weak_ptr<MineTrySingleShareTableViewCellDelegate>(self);
        cell->setShare(share);
        return cell;
    }
    if (type == kTryFour) {
        auto cell = std::dynamic_pointer_cast<MineTryFourShareTableViewCell>(
            table.dequeueReusableCell(MineTryFourShareTableViewCell::kReuseIdentifier));
        if (!cell) cell = std::make_shared<MineTryFourShareTableViewCell>();
        cell->delegate = std::weak_ptr<MineTryFourShareTableViewCellDelegate>(self);
        cell->setShare(share);
        return cell;
    }
    if (type == kProduct || type == kProductOpening) {
        auto cell = std::dynamic_pointer_cast<MineProductShareTableViewCell>(
            table.dequeueReusableCell(MineProductShareTableViewCell::kReuseIdentifier));
        if (!cell) cell = std::make_shared<MineProductShareTableViewCell>();
        cell->setShare(share);
        return cell;
    }
    // A kind this list does not know takes no room and shows nothing.
    return table.dequeueReusableCell(kHiddenReuseIdentifier);
}

void MySharedViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    auto share = shareAt(indexPath.row);
    // Only this kind opens by selecting the row; the try-on rows open products through their own
    // buttons.
    if (!share || share->type != kProductOpening || !share->items || share->items->empty()) return;
    if (const auto& first = share->items->front()) openProduct(first->productID);
}

void MySharedViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) {}

void MySharedViewController::openProduct(std::int64_t productId) {
    auto navigation = navigationController();
    const auto& opener = sharesProductPageOpener();
    // Does nothing outside a navigation controller or before an opener has been set.
    if (navigation && opener) opener(*navigation, std::to_string(productId));
}

// --- Rows

void MySharedViewController::mineTrySingleShareTableViewCell(MineTrySingleShareTableViewCell&,
                                                             const std::shared_ptr<KVRShareItem>& item) {
    if (item) openProduct(item->productID);
}

void MySharedViewController::mineTryFourShareTableViewCell(MineTryFourShareTableViewCell&,
                                                           const std::shared_ptr<KVRShareItem>& item) {
    if (item) openProduct(item->productID);
}

void MySharedViewController::showVoteDetailWithMineTryFourShareTableViewCell(MineTryFourShareTableViewCell& cell) {
    auto table = tableView();
    auto indexPath = table->indexPathForCell(cell);
    if (!indexPath) return;
    auto share = shareAt(indexPath->row);
    // Compares the objects themselves: after a reload the row may hold another share than the cell
    // that was tapped.
    if (!share || share != cell.share()) return;
    // List and cell hold the same object, so this one change resizes the row and makes the cell
    // lay out unfolded.
    share->height = MineTryFourShareTableViewCell::kUnfoldedHeight;
    // An empty update block makes the table ask for the row heights again.
    table->beginUpdates();
    table->endUpdates();
    // The row draws again at its new height with its votes shown.
    table->reloadRows({*indexPath});
}
