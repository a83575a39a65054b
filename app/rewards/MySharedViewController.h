#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseTableViewController.h"
#include "app/rewards/MineShareCellDelegates.h"

class KVRShare;

namespace ui {
class LoadMoreFooter;
class NavigationController;
class RefreshHeader;
} // namespace ui

// What the signed-in user has shared (storyboard "Mine"), twenty at a time after the last share shown: try-on
// pictures of one product, four-product pictures with their votes, and product shares. The list last loaded is
// kept in "kelvora_myShares_caches.plist" (one user's file) and shown at once while the first page loads.
class MySharedViewController : public TTBaseTableViewController,
                               public MineTrySingleShareTableViewCellDelegate,
                               public MineTryFourShareTableViewCellDelegate,
                               public KVRUserRecordsScreen {
public:
    static constexpr const char* kIdentifier = "MySharedViewController";
    static constexpr const char* kTitle = "我的分享";
    static constexpr const char* kPath = "share/list";
    static constexpr const char* kCacheFileName = "kelvora_myShares_caches.plist";
    static constexpr const char* kPageSize = "20";
    static constexpr const char* kEmptyText = "亲，您还没有分享数据哦！！！";
    static constexpr const char* kNoDataText = "加载失败，请稍后重试";
    static constexpr const char* kHiddenReuseIdentifier = "MineHiddenShareCell";

    // Share kinds and their rows.
    static constexpr std::int64_t kTrySingle = 1;
    static constexpr std::int64_t kTryFour = 4;
    static constexpr std::int64_t kProduct = 10;
    static constexpr std::int64_t kProductOpening = -1;
    static constexpr double kTrySingleHeight = 300;
    static constexpr double kProductHeight = 130;

    // The glasses page lives in a folder above this one; the app's start-up says how to push it for a product id
    // (with the tab bar hidden).
    using ProductPageOpener = std::function<void(ui::NavigationController& navigation, const std::string& productId)>;
    static void setProductPageOpener(ProductPageOpener opener);
    // Registers the cache file as one user's data.
    static void registerUserData();

    // The row height of a share's kind (folded for four products; 0 for kinds without a row).
    static double heightForType(std::int64_t type);

    std::string typeName() const override { return "MySharedViewController"; }
    void viewDidLoad() override;

    std::vector<std::shared_ptr<KVRShare>> shares;
    std::int64_t lastID = 0;

    void refreshView();
    void getNextPageView();
    void loadShares(bool nextPage);
    // Pushes the glasses page of the product.
    void openProduct(std::int64_t productId);

    // --- Table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // Paging is the pull-up control's work, not the base screen's footer.
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Rows.
    void mineTrySingleShareTableViewCell(MineTrySingleShareTableViewCell& cell,
                                         const std::shared_ptr<KVRShareItem>& item) override;
    void mineTryFourShareTableViewCell(MineTryFourShareTableViewCell& cell,
                                       const std::shared_ptr<KVRShareItem>& item) override;
    void showVoteDetailWithMineTryFourShareTableViewCell(MineTryFourShareTableViewCell& cell) override;

    const std::shared_ptr<ui::RefreshHeader>& refreshHeader() const { return header_; }
    const std::shared_ptr<ui::LoadMoreFooter>& loadMoreFooter() const { return footer_; }

private:
    void endRefreshing(bool nextPage);
    std::shared_ptr<KVRShare> shareAt(int row) const;

    std::shared_ptr<ui::RefreshHeader> header_;
    std::shared_ptr<ui::LoadMoreFooter> footer_;
    std::uint64_t loadTag_ = 0;
    bool loadingShares_ = false;
};
