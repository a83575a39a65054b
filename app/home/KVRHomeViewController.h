#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/home/HomeItemBrandStoryCell.h"
#include "app/home/HomeItemSpikeCell.h"
#include "app/home/HomeItemThemeCell.h"
#include "app/home/KVRHomeActivityView.h"
#include "app/home/KVRHomeAdView.h"
#include "app/home/KVRHomeItmeList.h"
#include "app/home/KVRHomeTipsList.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

class KVRHomeTopView;

// The Home tab: the feed (header, rows, footer) with the hot page behind it and the top bar floating over both.
// It fetches the home reply on creation and on every appearance, hands its parts out and turns every tap into
// the screen it opens. Storyboard "Home_Dec", identifier "KVRHomeViewController".
class KVRHomeViewController : public KVRPageTrackingViewController,
                              public KVRHomeItmeListScrollDelegate,
                              public itmeListDidScrollDelegate,
                              public KVRHomeTipsListScrollDelegate,
                              public KVRHomeActivityViewDelegate,
                              public KVRHomeAdViewDelegate,
                              public HomeItemThemeDelegate,
                              public HomeItemSpikeDelegate,
                              public HomeItemBrandStoryDelegate {
public:
    static constexpr const char* kStoryboardName = "Home_Dec";
    static constexpr const char* kIdentifier = "KVRHomeViewController";
    static constexpr const char* kTitle = "首页";
    static constexpr const char* kNetworkFailureText = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailureText = "加载失败，请稍后重试";
    static constexpr const char* kFlipAnimationKey = "groupAnnimation";
    // Scenes of other screens the feed opens.
    static constexpr const char* kFilterStoryboard = "Filter";
    static constexpr const char* kFilterIdentifier = "FilterViewController";
    static constexpr const char* kSearchIdentifier = "SearchViewController";
    static constexpr const char* kMineSubStoryboard = "MineSub";
    static constexpr const char* kFlowIdentifier = "KVRMineFlowViewController";
    static constexpr const char* kNewUserStoryboard = "KVRNewUserStoryboard";
    static constexpr const char* kNewUserIdentifier = "KVRnewUserExclusiveViewController";
    static constexpr const char* kThemeStoryboard = "Theme";
    static constexpr const char* kThemeDetailIdentifier = "ThemeDetailViewController";
    static constexpr const char* kThemeMoreIdentifier = "ThemeMoreViewController";
    static constexpr const char* kPdhMoreStoryboard = "PdhMore";
    static constexpr const char* kPdhMoreIdentifier = "PDHMoreViewController";
    static constexpr const char* kPdhDetailIdentifier = "KVRPDHDetaileViewController";
    static constexpr const char* kCouponListIdentifier = "KVRCouponListViewController";
    static constexpr const char* kSpikeListIdentifier = "KVRSpikeListViewController";

    std::string typeName() const override { return "KVRHomeViewController"; }

    void awakeFromNib() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The screen draws its own top bar.
    std::optional<bool> prefersNavigationBarHidden() const override { return true; }

    // Requests the home reply; only the answer to the latest request is applied.
    void getHomeDecData();
    // Hands a reply's data object to the feed, the header and the hot page (what a successful request does).
    void applyHomeReply(const base::Json& data);
    const base::Json& dict() const { return dict_; }
    // How many home requests have had their answer (applied, dropped or failed).
    std::uint64_t answeredRequests() const { return answered_; }

    const std::shared_ptr<KVRHomeTopView>& topView() const { return topView_; }
    const std::shared_ptr<KVRHomeItmeList>& itemListView() const { return itemListView_; }
    const std::shared_ptr<KVRHomeTipsList>& tipsListView() const { return tipsListView_; }
    // Whether the hot page is in front of the feed.
    bool isHotPageInFront();

    // --- Taps.
    void filterBtnPress();
    void searchBtnPress();
    void messageBtnPress();
    void functionMoreBtnPress();
    void themeMoreBtnPress();
    void spikerMoreBtnPress();
    void bannerDidSelect(int index);

    void itmeListDragingFromBottomToTop() override;
    void itmeListDidScroll(KVRHomeItmeList& list) override;
    void tipsListDragingFromTopToBottom() override;
    void tipsListDidSelectProductId(const std::optional<std::string>& productId) override;
    void activityViewDidSelectDelegate(const std::optional<std::string>& activityId, long long type) override;
    void AdViewDidSelectDelegate(const std::optional<std::string>& detailUrl) override;
    void homeItemThemeDidSelectDelegateWithItemTheme(HomeItemThemeCell& cell, int index) override;
    void homeItemSpikeDidSelectDelegateWithItemSpike(HomeItemSpikeCell& cell,
                                                     const std::optional<std::string>& spikerId) override;
    void homeItemBrandStoryDelegateWithItemTheme(HomeItemBrandStoryCell& cell,
                                                 const std::optional<std::string>& detailUrl) override;

    // The reward-share page for a token: the API base followed by "/reward/share?access_token=" and the token
    // escaped as a form value.
    static std::string rewardShareURL(const std::string& apiBase, const std::string& accessToken);
    // The top bar's tint for a feed offset y on a screen W wide.
    static ui::Color topTintForOffset(double y, double W);

private:
    void initUI();
    void addAnimationTopView(const std::shared_ptr<ui::View>& top, const std::shared_ptr<ui::View>& bottom);
    void addAnimationBottomView(const std::shared_ptr<ui::View>& bottom, const std::shared_ptr<ui::View>& top);
    void push(const std::shared_ptr<ui::ViewController>& controller);
    void openWebPage(const std::optional<std::string>& url);
    // The registered scene given the values (homeScene); nothing, logged, for a scene nobody registered.
    std::shared_ptr<ui::ViewController> scene(const std::string& storyboard, const std::string& identifier,
                                              const std::map<std::string, std::string>& values = {});
    void gate(std::function<void(const std::shared_ptr<KVRHomeViewController>&)> action);
    // The objects of a reply list, as the views that show it were given them.
    std::vector<base::Json> listOf(const char* key) const;

    base::Json dict_ = base::Json::object();
    std::uint64_t latestRequest_ = 0;
    std::uint64_t answered_ = 0;
    std::shared_ptr<KVRHomeTopView> topView_;
    std::shared_ptr<KVRHomeItmeList> itemListView_;
    std::shared_ptr<KVRHomeTipsList> tipsListView_;
    TTHiddenNavigationBar hiddenBar_;
};
