/*
 * Declares a screen that lists checkout items handed to it in a public vector. It answers the
 * collection view's questions about count, cells, item size and footer itself, and places its own
 * top bar and list by hand. The vector is the only input, and the view members are filled when the
 * view loads.
 */
#pragma once

#include <memory>
#include <vector>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

class KVRCart3ItemInfo;

namespace ui {
// Forward declarations are enough here because the members are shared pointers; code that calls
// into these views needs their full headers.
class Button;
class CollectionView;
class Label;
class View;
} // namespace ui

// The full list of what a checkout buys, one row per frame and per lens. Storyboard "Cart3.0", identifier
// "GoodsListViewController"; the checkout sets `dataArray` before the push.
class GoodsListViewController : public KVRPageTrackingViewController,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kIdentifier = "GoodsListViewController";
    // Fits the cell's fixed layout: 15 above the picture, 90 for the picture and 16 below it.
    // Change it together with GoodsListCell::layoutSubviews.
    static constexpr double kRowHeight = 121;

    std::string typeName() const override { return "GoodsListViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void backButtonClicked();

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> referenceSizeForFooter(ui::CollectionView& collectionView, int section) override;

    // Shared with whoever filled it, not copied item by item. A change after loading reaches
    // neither the count label nor the visible cells by itself.
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> dataArray;

    // Null until viewDidLoad runs. The layout code takes a non-null topBar as the sign that the
    // other views exist too.
    std::shared_ptr<ui::View> topBar;
    std::shared_ptr<ui::Button> backButton;
    std::shared_ptr<ui::Label> totalCountLabel;
    std::shared_ptr<ui::CollectionView> collectionView;

private:
    TTHiddenNavigationBar hiddenBar_;
};
