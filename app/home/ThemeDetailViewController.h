#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRHomeRouteTarget.h"
#include "app/home/ThemeDetailHorizontalCell.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

class KVREasyNavBar;
class KVRShareMaster;
namespace ui {
class Button;
class Label;
} // namespace ui

// One theme as a row of full-screen pages, one per product, paged sideways; each page scrolls down from a header
// (picture, title, date, description, likes, share and detail buttons) through the product's pictures. Share
// creates the theme share on the server and opens the WeChat share sheet; detail opens the glasses product page;
// the more button opens the theme list (from the home screen) or goes back to it. Reloads on every appearance.
// Storyboard "Theme", identifier "ThemeDetailViewController".
class ThemeDetailViewController : public KVRPageTrackingViewController,
                                  public KVRHomeRouteTarget,
                                  public ThemeDetailPageDelegate,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kStoryboardName = "Theme";
    static constexpr const char* kIdentifier = "ThemeDetailViewController";
    static constexpr const char* kLoadingText = "加载场景";
    static constexpr const char* kLoadedText = "加载成功";
    static constexpr const char* kFailedText = "出错了，稍后重试";
    static constexpr const char* kCreatingShareText = "正在创建主题...";
    static constexpr const char* kShareCreatedText = "创建主题分享成功";
    static constexpr const char* kShareFailedText = "创建主题分享失败";
    static constexpr const char* kShareTitle = "【Kelvora】你与完美只差一副眼镜的距离";
    static constexpr const char* kShareDescription = "何时何地何种场景，一副眼镜轻松搞定！白富美，高富帅，来副眼镜戴一戴~";
    static constexpr const char* kShareImage = "share_theme.jpg";

    std::string typeName() const override { return "ThemeDetailViewController"; }
    void setHomeRouteValue(const std::string& setter, const std::string& value) override;

    void setThemeId(std::optional<std::string> themeId) { themeId_ = std::move(themeId); }
    void setTitleString(std::optional<std::string> title) { titleString_ = std::move(title); }
    const std::optional<std::string>& themeId() const { return themeId_; }
    const std::optional<std::string>& titleString() const { return titleString_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonClicked();
    void moreButtonClicked();
    void refresh();

    void shareButtonClicked(ui::Button& sender) override;
    void detailButtonClicked(ui::Button& sender) override;

    // The products of the last good reply (objects only), one page each.
    const std::vector<base::Json>& themeProducts() const { return themeProducts_; }
    const std::optional<std::string>& baseShareURL() const { return baseShareURL_; }
    const std::optional<std::string>& shareURL() const { return shareURL_; }
    const std::shared_ptr<KVRShareMaster>& shareMaster() const { return shareMaster_; }
    const std::shared_ptr<ui::Label>& titleLabel() const;
    const std::shared_ptr<ui::CollectionView>& horizontalCollectionView() const { return horizontalCollectionView_; }
    // An id member as decimal text: a non-negative integer, or a text of digits; nothing otherwise.
    static std::optional<std::string> idText(const base::Json& dict, const char* key);
    // The link shared when no share link is known: the shop's home page on its web host.
    static std::string homePageURL();

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    // The product a header button names (tag − 1000), when it is one of the pages.
    const base::Json* productForTag(int tag) const;
    void p_popShareView();
    void shareTo(bool timeline);

    std::optional<std::string> titleString_;
    std::optional<std::string> themeId_;
    std::optional<std::string> baseShareURL_;
    std::optional<std::string> shareURL_;
    std::vector<base::Json> themeProducts_;
    std::shared_ptr<KVRShareMaster> shareMaster_;
    bool creatingShare_ = false;
    std::uint64_t latestLoad_ = 0;
    std::shared_ptr<KVREasyNavBar> navBar_;
    std::shared_ptr<ui::Button> moreButton_;
    std::shared_ptr<ui::CollectionView> horizontalCollectionView_;
    TTHiddenNavigationBar hiddenBar_;
};
