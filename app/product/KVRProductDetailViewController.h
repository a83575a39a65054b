#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/KVRShareMaster.h"
#include "app/api/KVRAPIs.h"
#include "app/api/KvrError.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "app/product/KVRDetailDidSelectDelegate.h"
#include "app/product/KVRDetailScrollViewDelegate.h"
#include "app/product/KVRdetailSelectFrameDelegate.h"
#include "app/product/KVRdetailSelectGlassDelegate.h"
#include "app/product/historyDidSelect.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Image;
class ImageView;
} // namespace ui

class DetailBottomView;
class DetailTopView;
class KVRDetailScrollView;
class KVRDetailView;
class KVRGlassDetailObj;
class KVROptometry;
class KVRShareMaster;
class KVRSideSheetView;
class KVRdetailHistoryView;
class KVRdetailMoreView;
class KVRdetailSelectFrameView;
class KVRdetailSelectGlassView;

// The product page of a pair of glasses: a top bar (back, cart, the product / detail / comment tabs, more), three
// panels side by side (product table, HTML detail, comments), a bottom bar (chat, hotline, add to cart, buy now)
// and the overlays it shows and hides (frame sheet, lens sheet, more menu, history or similar-products strip).
// Openers make it, set `proID` to the product id text, hide the tab bar and push it.
//
// Every reply is tagged with the product it was asked for: a history or similar-strip tap reloads the page in
// place, and a late reply for the previous product is dropped. Add to cart, buy now and chat stay inert until a
// detail for the product shown has loaded.
class KVRProductDetailViewController : public KVRPageTrackingViewController,
                                       public KVRDetailScrollViewDelegate,
                                       public KVRShareMasterDelegate,
                                       public KVRDetailDidSelectDelegate,
                                       public KVRdetailSelectFrameDelegate,
                                       public KVRdetailSelectGlassDelegate,
                                       public historyDidSelect {
public:
    static constexpr const char* kNetworkFailureText = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailureText = "加载失败，请稍后重试";
    static constexpr const char* kLensGuidePath = "/appStaticWebPage/selectLens/list.html";
    static constexpr const char* kCartFlyKey = "groupAnnimation";
    static constexpr double kCartFlyDuration = 1.5;
    static constexpr double kCartFlyRotation = 207.3451;
    static constexpr double kCartFlySide = 240;
    static constexpr int kShareType = 99;
    static constexpr int kCartTabIndex = 2;

    // Makes the in-app web page (which lives above the product pages) showing a URL; the home subsystem
    // registers it. Without one the lens guide opens nothing.
    using WebPageFactory = std::function<std::shared_ptr<ui::ViewController>(const std::string& url)>;
    static void setWebPageFactory(WebPageFactory factory);

    KVRProductDetailViewController();
    ~KVRProductDetailViewController() override;
    std::string typeName() const override { return "KVRProductDetailViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Public state.
    std::optional<std::string> proID;
    // The "data" of the last successful detail reply (nullptr before one).
    std::shared_ptr<const base::Json> dict;
    std::shared_ptr<KVRGlassDetailObj> glassObj;
    void setProID(std::optional<std::string> value) { proID = std::move(value); }

    // --- Loading.
    // Starts the four requests: detail, comments, browsing history, similar products.
    void loadAll();
    void getDetailsByProID();
    void getCommentData();
    void getHistoryData();
    void getSimilarData();
    void loadForShownProduct(void (KVRAPIs::*call)(const base::Json&, KvrCompletion), bool wantsList,
                             std::function<void(KVRProductDetailViewController&, const base::Json&)> apply);
    // Whether a detail for the product now shown has arrived.
    bool detailLoaded() const { return detailLoaded_; }

    // --- Top bar, panels and menus.
    void backBtnPress();
    void cartBtnPress();
    void topProductBtnPress();
    void topDetailBtnPress();
    void topCommentBtnPress();
    void moreBtnPress();
    void pushMessagePress();
    void historyBtnPress();
    void similarityBtnPress();
    void detailScrollViewVisibleView(std::int64_t index) override;
    void historyDidSelectWithProId(const base::Json* productId) override;

    // --- Chat, hotline, share.
    void custServicePress();
    void callServiceBtnPress();
    void shareBtnPress();
    void circleBtnPress();
    void friendsBtnPress();
    void getShareDataWithImage(const std::shared_ptr<ui::Image>& image, const std::string& type);
    void shareResult(bool result) override;

    // --- Frame, lens and prescription choice.
    void detailViewDidSelectDelegateIndex(std::int64_t index) override;
    void detailSelectFrameViewWithSize(const std::optional<std::string>& size,
                                       const std::optional<std::string>& colorId) override;
    void detailSelectGlassWithLensDict(const base::Json& lensDict) override;
    void sortArr();
    void getGlassLensArrWithSortState(bool sorted);
    bool whetherCanMatchTheOpticalLenses() const;
    void getDefaultOptometry();
    // What the prescription list hands back in its select mode: the prescription for the next cart or buy-now
    // action, shown by name in the prescription row; nothing changes nothing.
    void selectOptometry(const std::shared_ptr<KVROptometry>& optometry);
    // Another shopper is held: the prescription, a record of the previous shopper, is dropped from the page (its row
    // and the next cart or buy-now action); the frame, size and lens stay chosen.
    void userChanged(const base::Notification& notification);
    void setBottomBarStyle();
    void howToSelectGlassBtn();
    // Whether add to cart and buy now take taps (the bar's stock state).
    bool inStock() const { return inStock_; }

    // --- Add to cart and buy now.
    void addCartPress();
    base::Json setAddCartDict() const;
    void addToCartWebNet();
    void addAnimationToPoint(ui::Point point);
    void buyNowBtnPress();
    void getBuyNowPrice();
    void buyNowWebNet();
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> setBuyNowArr();
    // The order line as a dictionary of texts (what setBuyNowArr turns into a line).
    base::Json buyNowLineDict();
    // What the checkout is handed as total: the unit price plus the lens price.
    KVRMoney buyNowTotal() const;

    // --- Choices (read by tests and the order line).
    const std::optional<std::string>& defaultColorId() const { return defaultColorId_; }
    const std::optional<std::string>& defaultSizeId() const { return defaultSizeId_; }
    const std::optional<std::string>& defaultLensId() const { return defaultLensId_; }
    const std::optional<std::string>& defaultLensName() const { return defaultLensName_; }
    const std::optional<std::string>& defaultLensPrice() const { return defaultLensPrice_; }
    const std::optional<std::string>& defaultLensImageUrl() const { return defaultLensImageUrl_; }
    // The buy-now unit price, in the one-decimal shape ("88.0", "99.95").
    std::optional<std::string> defaultPrice() const;
    std::int64_t canEnjoy() const { return canEnjoy_; }
    const std::shared_ptr<KVROptometry>& optometryData() const { return optometryData_; }
    const base::Json& historyArr() const { return *historyArr_; }
    const base::Json& similarArr() const { return *similarArr_; }
    const base::Json& lensArr() const { return *lensArr_; }

    // --- Views.
    const std::shared_ptr<DetailTopView>& topView() const { return topView_; }
    const std::shared_ptr<DetailBottomView>& bottomView() const { return bottomView_; }
    const std::shared_ptr<KVRDetailScrollView>& constantView() const { return constantView_; }
    std::shared_ptr<KVRDetailView> detailView() const;
    const std::shared_ptr<KVRSideSheetView>& selectFrameSheet() const { return selectFrameSheet_; }
    const std::shared_ptr<KVRdetailSelectGlassView>& selectGlassView() const { return selectGlassView_; }
    const std::shared_ptr<KVRdetailMoreView>& moreView() const { return moreView_; }
    const std::shared_ptr<KVRdetailHistoryView>& historyView() const { return historyView_; }
    const std::shared_ptr<ui::ImageView>& cartAddImg() const { return cartAddImg_; }
    const std::shared_ptr<KVRShareMaster>& shareMaster() const { return shareMaster_; }

protected:
    // The accessory page answers false: no lens sheet, fitting test, lens list or prescription.
    virtual bool takesLenses() const { return true; }
    virtual std::shared_ptr<KVRDetailScrollView> makeConstantView();
    virtual std::shared_ptr<KVRSideSheetView> makeFrameSheet();
    // Hands the colour list and the current colour and size to the frame sheet.
    virtual void fillFrameSheet(const base::Json& colorArr);
    // The bar state when the chosen colour is found but no size entry matches: unchanged here.
    virtual std::optional<bool> stockWithoutSizeMatch(const base::Json& sizes) const;

    void initUI();
    // The shared failure path of every request: spinners go, the failure text shows for its time.
    void showFailure(const std::optional<KvrError>& error);
    void hideSpinners();
    void showSpinner();
    // The page's generation when a request starts; a reply whose generation is no longer current is dropped.
    std::uint64_t generation() const { return generation_; }
    bool isCurrent(std::uint64_t generation) const { return generation == generation_; }
    std::shared_ptr<KVRProductDetailViewController> sharedSelf();
    // The detail reply's value for a key (nullptr when missing or null, or before a detail).
    const base::Json* dictValue(const char* key) const;
    // The colour entry of "inventoryList_new" with the chosen colour id (nullptr when none).
    const base::Json* chosenColorEntry() const;
    void applyDetail(const base::Json& data);
    void hideOverlays();

    std::shared_ptr<DetailTopView> topView_;
    std::shared_ptr<DetailBottomView> bottomView_;
    std::shared_ptr<KVRDetailScrollView> constantView_;
    std::shared_ptr<KVRSideSheetView> selectFrameSheet_;
    std::shared_ptr<KVRdetailSelectGlassView> selectGlassView_;
    std::shared_ptr<KVRdetailMoreView> moreView_;
    std::shared_ptr<KVRdetailHistoryView> historyView_;
    std::shared_ptr<ui::ImageView> cartAddImg_;
    std::shared_ptr<KVRShareMaster> shareMaster_;

    std::optional<std::string> defaultColorId_;
    std::optional<std::string> defaultSizeId_;
    std::optional<std::string> defaultLensId_;
    std::optional<std::string> defaultLensName_;
    std::optional<std::string> defaultLensPrice_;
    std::optional<std::string> defaultLensImageUrl_;
    // The lens id the remembered picture belongs to; a picture of another lens is never used.
    std::optional<std::string> defaultLensImageLensId_;
    std::optional<KVRMoney> defaultPrice_;
    std::int64_t canEnjoy_ = 0;
    std::shared_ptr<KVROptometry> optometryData_;
    std::unique_ptr<base::Json> historyArr_;
    std::unique_ptr<base::Json> similarArr_;
    std::unique_ptr<base::Json> lensArr_;
    bool sortSelected_ = false;
    bool inStock_ = true;
    bool detailLoaded_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t lensRequest_ = 0;

private:
    TTHiddenNavigationBar hiddenBar_;
};
