#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/api/records/KVRMallProductModel.h"
#include "app/api/records/KVRPDHDetailParameter.h"
#include "app/kit/TTBaseViewController.h"
#include "app/mall/FilterCodes.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

class KVRMessageButton;
class SortAndFilterOptionView;
namespace ui {
class LoadMoreFooter;
class RefreshHeader;
} // namespace ui

// The Mall tab: a sort bar (销量, 大小, 重量, 筛选) over a two-column product grid that the server sends 20 products
// a page for the current sort and filter codes. Pull down reloads from page 1, pull up loads the next page, a
// product opens its product page, and 筛选 opens the mall filter panel over a picture of this screen; the panel's
// codes come back as "kPostFilterMallResult" and reload the grid. Made with a plain constructor (no storyboard).
class KVRMallViewController : public TTBaseViewController,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kTitle = "商城";
    static constexpr const char* kListPath = "version_three/product_mall_filter/list";
    static constexpr int kPageSize = 20;
    static constexpr const char* kCellIdentifier = "KVRPDHDetailProductCell";
    static constexpr const char* kLoadFailureText = "加载失败，请稍后重试";

    std::string typeName() const override { return "KVRMallViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // 0 loads page 1; any other value the next page.
    void loadProductsWithRefreshPos(int refreshPos);
    void loadProductsWithPageIndex(std::int64_t pageIndex);
    void p_filterButtonClicked();

    // The page after the ones held: 0 → 1, 20 → 2, 35 → 3, 40 → 3.
    static std::int64_t nextPageIndex(std::size_t held);
    // The item size for a grid `width` wide: two columns, each picture square plus 63 points of text.
    static ui::Size itemSizeForWidth(double width);

    const std::shared_ptr<KVRPDHDetailParameter>& productParameter();
    const std::vector<std::shared_ptr<KVRMallProductModel>>& datas() const { return datas_; }
    const FilterCodes& filterCodes() const { return filterCodes_; }
    std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_.lock(); }
    const std::shared_ptr<SortAndFilterOptionView>& sortView() const { return sortView_; }
    const std::shared_ptr<ui::RefreshHeader>& header() const { return header_; }
    const std::shared_ptr<ui::LoadMoreFooter>& footer() const { return footer_; }
    const std::shared_ptr<KVRMessageButton>& navigationMessageButton() const { return navigationMessageButton_; }

    // Grid.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void p_addNotification();
    void initUI();
    void p_endRefreshing();
    void p_applyReply(std::uint64_t tag, std::int64_t pageIndex, const base::Json& reply);
    void p_applyFailure(std::uint64_t tag);

    std::shared_ptr<KVRPDHDetailParameter> productParameter_;
    std::vector<std::shared_ptr<KVRMallProductModel>> datas_;
    FilterCodes filterCodes_;
    // Every request gets a new tag; only the reply to the latest one is applied.
    std::uint64_t requestTag_ = 0;
    // The tag of the page-1 request still on its way, 0 when none: a next page is not asked for meanwhile.
    std::uint64_t firstPageTag_ = 0;
    base::ObserverToken filterObserver_;

    std::weak_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<SortAndFilterOptionView> sortView_;
    std::shared_ptr<ui::RefreshHeader> header_;
    std::shared_ptr<ui::LoadMoreFooter> footer_;
    std::shared_ptr<KVRMessageButton> navigationMessageButton_;
};
