#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/api/records/KVRPDHDetailParameter.h"
#include "app/kit/KVRHomeRouteTarget.h"
#include "app/kit/TTBaseViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

namespace ui {
class CollectionView;
class ImageView;
class ScrollView;
} // namespace ui
class KVRPDHDetailDataModel;
class KVRPDHDetailTopView;
class KVRPDHDetailTryView;
class KVRPDHMoreInfo;
class SortOptionView;

// The function market: one horizontally paged screen with a page per function. The top bar's title strip and the
// pager always show the same function; each page has the function's banner, a sort bar that stays at the top
// while the products scroll, and a two-column product grid holding the first 20 products of its latest reply.
class KVRPDHDetaileViewController : public TTBaseViewController,
                                   public KVRHomeRouteTarget,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kStoryboardName = "PdhMore";
    static constexpr const char* kIdentifier = "KVRPDHDetaileViewController";
    static constexpr const char* kFunctionListPath = "version_three/function_more";
    static constexpr const char* kFunctionDetailPath = "version_three/function_detail";
    static constexpr const char* kLoadFailureText = "加载失败，请稍后重试";
    static constexpr int kPageSize = 20;

    // Opened from a function tile or a web page: loads the function list and shows the function with that id (the
    // first one when no function has it).
    static std::shared_ptr<KVRPDHDetaileViewController> initWithFunctionID(std::int64_t functionID);
    // Opened from the function list: its functions as pages, starting at `index`.
    static std::shared_ptr<KVRPDHDetaileViewController> initWithIndex(
        std::int64_t index, std::vector<std::shared_ptr<KVRPDHMoreInfo>> pdhMoreInfos);

    std::string typeName() const override { return "KVRPDHDetaileViewController"; }
    // "initWithFunctionID" with the id's decimal text.
    void setHomeRouteValue(const std::string& setter, const std::string& value) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The function asked for when opened by id.
    const std::optional<std::int64_t>& functionID() const { return functionID_; }
    const std::vector<std::shared_ptr<KVRPDHMoreInfo>>& pdhMoreInfos() const { return pdhMoreInfos_; }
    std::int64_t index() const { return index_; }
    const std::shared_ptr<KVRPDHDetailTopView>& topView() const { return topView_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<ui::CollectionView>>& collectionViews() const { return collectionViews_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& functionImages() const { return functionImages_; }
    const std::vector<std::shared_ptr<KVRPDHDetailDataModel>>& datas() const { return datas_; }
    const std::vector<KVRPDHDetailParameter>& productParameters() const { return productParameters_; }
    // The sort bar of a page once its grid made it; nullptr before.
    std::shared_ptr<SortOptionView> sortOptionView(std::size_t page) const;

    // The try-on selection of a page: the selected products' ids.
    const std::set<std::int64_t>& tryGoods(std::size_t page) const;

    // Grids.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                            const std::string& kind,
                                                                            const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    // The pager's end of a swipe (the grids' are ignored).
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    enum class PageState { NotLoaded, Loading, Loaded };

    void loadFunctionsWithFunctionID();
    void applyFunctionList(const base::Json& reply);
    void initUI();
    void loadProducts(std::size_t page);
    void applyProducts(std::size_t page, const base::Json& reply);
    void selectFunction(const std::shared_ptr<KVRPDHMoreInfo>& info);
    bool p_needsLoad(std::size_t page) const;
    void sortPage(std::size_t page, unsigned code);
    void tryAction(std::size_t page, std::int64_t state);
    std::shared_ptr<KVRPDHDetailTryView> tryViewOf(std::size_t page) const;
    std::optional<std::size_t> pageOf(const ui::CollectionView& collectionView) const;
    void requestStarted();
    void requestEnded();

    std::optional<std::int64_t> functionID_;
    std::vector<std::shared_ptr<KVRPDHMoreInfo>> pdhMoreInfos_;
    bool listKnown_ = false;
    std::int64_t index_ = 0;
    std::shared_ptr<KVRPDHDetailTopView> topView_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<ui::ImageView>> functionImages_;
    std::vector<std::shared_ptr<ui::CollectionView>> collectionViews_;
    std::vector<std::weak_ptr<SortOptionView>> sortOptionViews_;
    std::vector<KVRPDHDetailParameter> productParameters_;
    std::vector<std::shared_ptr<KVRPDHDetailDataModel>> datas_;
    std::vector<PageState> pageStates_;
    std::vector<std::set<std::int64_t>> tryGoodDictionarys_;
    // Each page's latest request; an answer to an older one is dropped.
    std::vector<std::uint64_t> pageRequests_;
    std::uint64_t nextRequest_ = 0;
    int requestsInFlight_ = 0;
    TTHiddenNavigationBar hiddenBar_;
};
