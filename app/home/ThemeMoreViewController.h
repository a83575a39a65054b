#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRHomeRouteTarget.h"
#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

class KVREasyNavBar;

// Every theme (a "scene" to the shopper) as a grid of square tiles, two a row. A tile opens the theme's detail
// screen, or, when the list lies directly above a detail screen, hands it the theme and goes back to it, so the
// stack does not grow. Storyboard "Theme", identifier "ThemeMoreViewController". Loads once.
class ThemeMoreViewController : public KVRPageTrackingViewController,
                                public KVRHomeRouteTarget,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kStoryboardName = "Theme";
    static constexpr const char* kIdentifier = "ThemeMoreViewController";
    static constexpr const char* kTitle = "场景";
    static constexpr const char* kLoadingText = "场景加载";
    static constexpr const char* kLoadedText = "加载成功";
    static constexpr const char* kFailedText = "加载失败";

    std::string typeName() const override { return "ThemeMoreViewController"; }
    void setHomeRouteValue(const std::string&, const std::string&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backButtonClicked();
    void refresh();

    // The theme entries of the last good reply (objects only), in server order.
    const std::vector<base::Json>& dataArray() const { return dataArray_; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
    // The entries of a reply's data: its "theme" list's objects.
    static std::vector<base::Json> themesOfData(const base::Json& data);

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    std::vector<base::Json> dataArray_;
    std::shared_ptr<KVREasyNavBar> navBar_;
    std::shared_ptr<ui::CollectionView> collectionView_;
    TTHiddenNavigationBar hiddenBar_;
};
