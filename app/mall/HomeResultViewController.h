/*
 * Declares a screen that loads the products for one keyword page by page and shows them in a grid,
 * serving as the grid's data source and layout delegate and as the filter panel's delegate. The
 * keyword, filter choice, paging counters and product rows are the screen's shared state, and
 * p_request takes the page to load plus a copy of the paging state. The price index 100 lies
 * outside the tiers 0 to 2 that HomeViewController uses, so a keyword search cannot be taken for
 * one of them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/mall/HomeDropView.h"
#include "app/mall/HomeFilterState.h"
#include "app/mall/HomeDropViewDelegate.h"
#include "app/mall/HomeListPaging.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// The keyword result grid of the older price-tier home family: two product tiles a row, 20 a page, with
// pull-to-refresh, load-more and the drop-down filter. Storyboard "Home", identifier "HomeResultViewController";
// the legacy search pushes it with the keyword.
class HomeResultViewController : public ui::ViewController,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegateFlowLayout,
                                 public HomeDropViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Home";
    static constexpr const char* kIdentifier = "HomeResultViewController";
    static constexpr const char* kProductsPath = "/home/product_price_list";
    static constexpr const char* kFailureText = "出错了，稍后重试";
    // The price index of a keyword search (sent as "0").
    static constexpr unsigned kKeywordPriceIndex = 100;
    static constexpr const char* kThemeStoryboard = "Theme";
    static constexpr const char* kThemeMoreIdentifier = "ThemeMoreViewController";

    ~HomeResultViewController() override;
    std::string typeName() const override { return "HomeResultViewController"; }

    // Only stores the keyword and starts no request. An unset value stays distinct from an empty
    // text. HomeSearchViewController calls this from the block it gives to
    // pushResultsAfterDismiss.
    void setKeyWord(std::optional<std::string> keyWord) { keyWord_ = std::move(keyWord); }
    const std::optional<std::string>& keyWord() const { return keyWord_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    std::optional<bool> prefersNavigationBarHidden() const override { return true; }

    void p_refresh();
    void p_loadMoreData();
    void backButtonClicked();
    void filterButtonClicked();
    void resultClickBtn();
    void themeMoreButtonClicked();

    void getFilterResultDictionary(const base::Json& filterDict, const ui::Button& clickButton) override;

    // These getters return references to the members, not copies: a caller that keeps one sees
    // later changes and must not use it after the screen is gone.
    const base::Json& filterDict() const { return filter_.filterDict; }
    const base::Json& products() const { return products_; }
    const HomeListPaging& paging() const { return paging_; }
    bool isFilterButtonClicked() const { return filter_.panelOpen; }
    // The panel, made on first use with this screen as its delegate.
    const std::shared_ptr<HomeDropView>& dropView();
    const std::shared_ptr<ui::TextField>& resultSearch() const { return resultSearch_; }
    const std::shared_ptr<ui::Button>& filterButton() const { return filterButton_; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<ui::View>& emptyView() const { return emptyView_; }
    const std::shared_ptr<ui::RefreshHeader>& header() const { return header_; }
    const std::shared_ptr<ui::LoadMoreFooter>& footer() const { return footer_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    // With no gap, two tiles of half the width fill a row exactly: at a width of 320, 160 + 160 =
    // 320. A gap of 1 would need 321 and leave room for only one such tile.
    std::optional<double> minimumLineSpacingForSection(ui::CollectionView&, int) override { return 0.0; }
    std::optional<double> minimumInteritemSpacingForSection(ui::CollectionView&, int) override { return 0.0; }
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;


private:
    // restore is passed by value, so it keeps the counters as they were at the call even if
    // paging_ changes while the request runs.
    void p_request(long long page, bool firstPage, HomeListPaging restore);
    void p_showProducts();

    std::optional<std::string> keyWord_;
    HomeFilterState filter_;
    HomeListPaging paging_;
    // Starts as an empty array rather than null, so products() has an array's type before the
    // first reply.
    base::Json products_ = base::Json::array();
    // Only the reply to the latest request is applied.
    std::uint64_t requestTag_ = 0;

    // Empty until dropView() is first called, so code that only wants to close an existing panel
    // has to test this member: the getter would make one.
    std::shared_ptr<HomeDropView> dropView_;
    std::shared_ptr<ui::View> topBar_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::TextField> resultSearch_;
    std::shared_ptr<ui::Button> searchButton_;
    std::shared_ptr<ui::Button> filterButton_;
    std::shared_ptr<ui::Button> themeButton_;
    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<ui::View> emptyView_;
    std::shared_ptr<ui::RefreshHeader> header_;
    std::shared_ptr<ui::LoadMoreFooter> footer_;
    TTHiddenNavigationBar hiddenBar_;
};
