#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/mall/HomeDropView.h"
#include "app/mall/HomeFilterState.h"
#include "app/mall/HomeDropViewDelegate.h"
#include "app/mall/HomeListPaging.h"
#include "app/mall/PriceButton.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ImageCarouselView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"

// The older home screen of the shop, built around three price tiers (39块9, 69块9, 99块9): a title bar with the
// logo and the filter icon, then a two-column product grid whose header holds the banner carousel with the search
// entry over it, the tier tabs and a tips line. Nothing in the app opens it; it can be the root of a navigation
// stack. Storyboard "Home", identifier "HomeViewController".
class HomeViewController : public KVRPageTrackingViewController,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout,
                           public HomeDropViewDelegate {
public:
    static constexpr const char* kStoryboardName = "Home";
    static constexpr const char* kIdentifier = "HomeViewController";
    static constexpr const char* kHeaderIdentifier = "HomeHeaderViewIdentifier";
    static constexpr const char* kFailureText = "出错了，稍后重试";
    static constexpr char kBannerFailureLog[] = "广告页加载失败";
    static constexpr const char* kTipsPageTitle = "Kelvora";

    // One price tier: tab title, tab tag, tips title and the tips page's path on the shop's static host.
    struct Tier {
        const char* title;
        int tag;
        const char* tipsTitle;
        const char* tipsPath;
    };
    static const std::array<Tier, 3>& tiers();
    // Button tags of `buttonClicked`.
    enum Tag { FilterTag = 0, SearchTag = 1, Tier0Tag = 2, Tier1Tag = 3, Tier2Tag = 4, TipsTag = 5 };

    ~HomeViewController() override;
    std::string typeName() const override { return "HomeViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::optional<bool> prefersNavigationBarHidden() const override { return true; }

    // Every button of the screen, by tag; other tags do nothing.
    void buttonClicked(int tag);
    void p_getAdList();
    void p_refreshWithPrice(unsigned tier);
    void p_loadMoreData();
    void clickFilterButton();
    void getFilterResultDictionary(const base::Json& filterDict, const ui::Button& clickButton) override;
    // A tap on banner `index` of the carousel.
    void bannerTapped(int index);

    unsigned priceString() const { return priceString_; }
    const base::Json& filterDict() const { return filter_.filterDict; }
    const HomeListPaging& paging() const { return paging_; }
    bool isFilterButtonClicked() const { return filter_.panelOpen; }
    // The loaded list of a tier (0, 1, 2).
    const base::Json& productsOfTier(unsigned tier) const;
    const base::Json& currentProducts() const { return currentProducts_; }
    const base::Json& bannerArray() const { return bannerArray_; }
    const std::shared_ptr<HomeDropView>& dropView();
    const std::shared_ptr<ui::CollectionView>& homeCollectionView() const { return homeCollectionView_; }
    const std::shared_ptr<ui::Button>& filterButton() const { return filterButton_; }
    const std::shared_ptr<ui::Button>& searchButton() const { return searchButton_; }
    const std::shared_ptr<ui::Button>& tipsButton() const { return tipsButton_; }
    const std::shared_ptr<PriceButton>& tab(unsigned tier) const { return tabs_[tier < 3 ? tier : 0]; }
    const std::shared_ptr<ui::View>& lineView() const { return lineView_; }
    const std::shared_ptr<ui::ImageCarouselView>& carousel() const { return carousel_; }
    const std::shared_ptr<ui::LoadMoreFooter>& footer() const { return footer_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                           const std::string& kind,
                                                                           const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> referenceSizeForHeader(ui::CollectionView& collectionView, int section) override;
    std::optional<ui::Size> referenceSizeForFooter(ui::CollectionView&, int) override { return ui::Size{0, 0}; }
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void p_initUI();
    void p_initFilterDictionary();
    void p_lineAnimationWithPrice(unsigned tier);
    void p_gotoTipsWebView();
    void p_gotoSearchViewControler();
    void p_openWebPage(const std::string& url, const std::string& title);
    void p_request(unsigned tier, long long page, bool firstPage, unsigned restoreTier);
    base::Json& p_tierList(unsigned tier);

    unsigned priceString_ = 0;
    HomeFilterState filter_;
    std::array<base::Json, 3> tierProducts_{base::Json::array(), base::Json::array(), base::Json::array()};
    base::Json currentProducts_ = base::Json::array();
    base::Json bannerArray_ = base::Json::array();
    HomeListPaging paging_;
    // Only the reply to the latest product request, and to the latest banner request, is applied.
    std::uint64_t requestTag_ = 0;
    std::uint64_t bannerTag_ = 0;

    std::shared_ptr<HomeDropView> dropView_;
    std::shared_ptr<ui::View> titleView_;
    std::shared_ptr<ui::ImageView> titleImageView_;
    std::shared_ptr<ui::View> titleLineView_;
    std::shared_ptr<ui::Button> filterButton_;
    std::shared_ptr<ui::Button> searchButton_;
    std::shared_ptr<ui::View> priceView_;
    std::shared_ptr<ui::View> priceBgView_;
    std::array<std::shared_ptr<PriceButton>, 3> tabs_;
    std::shared_ptr<ui::View> lineView_;
    std::shared_ptr<ui::Button> tipsButton_;
    std::shared_ptr<ui::ImageCarouselView> carousel_;
    std::shared_ptr<ui::CollectionView> homeCollectionView_;
    std::shared_ptr<ui::LoadMoreFooter> footer_;
    TTHiddenNavigationBar hiddenBar_;
};
