#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRSideSheetView.h"
#include "app/product/KVRdetailSelectFrameDelegate.h"
#include "platform/base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

// The colour sheet of the accessory page: a two-column grid of the product's colours under the header "镜框".
// A tap marks a colour; OK reports it with an empty size (accessories have no sizes) and keeps it; Cancel, the
// strip and the swipe close the sheet and drop the mark made since the last OK, so a later OK never reports a
// colour the shopper cancelled.
class KVRMerchandizeSelectFrameView : public KVRSideSheetView,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kHeaderTitle = "镜框";

    KVRMerchandizeSelectFrameView();
    ~KVRMerchandizeSelectFrameView() override;
    // Built and hidden.
    static std::shared_ptr<KVRMerchandizeSelectFrameView> create();
    std::string typeName() const override { return "KVRMerchandizeSelectFrameView"; }

    // The colour entries ("inventoryList_new"); anything but a list shows no colours. Reloads the grid.
    void setColorArr(const base::Json& colorArr);
    // The marked colour, as the page gives it; no reload.
    void setDefaultColorId(const std::optional<std::string>& colorId);
    // Kept for the page; the sheet has no sizes.
    void setDefaultSizeId(const std::optional<std::string>& sizeId) { defaultSizeId_ = sizeId; }
    const std::optional<std::string>& defaultColorId() const { return defaultColorId_; }
    const std::optional<std::string>& defaultSizeId() const { return defaultSizeId_; }
    const base::Json& colorArr() const { return *colorArr_; }

    // Reports "" and the marked colour id to the delegate, then hides the sheet.
    void enSureBtnPress() override;

    void setSelectFrameDelegate(std::weak_ptr<KVRdetailSelectFrameDelegate> delegate) {
        selectFrameDelegate_ = std::move(delegate);
    }
    std::shared_ptr<KVRdetailSelectFrameDelegate> selectFrameDelegate() const { return selectFrameDelegate_.lock(); }
    const std::shared_ptr<ui::CollectionView>& mainCollectionView() const { return mainCollectionView_; }

    // The side of a colour tile's picture: (W − 45 − 30) / 2.
    static double tileSide();

    // --- Grid data source and delegate.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                           const std::string& kind,
                                                                           const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> referenceSizeForHeader(ui::CollectionView& collectionView, int section) override;
    std::optional<double> minimumLineSpacingForSection(ui::CollectionView& collectionView, int section) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

protected:
    void restoreCommittedChoice() override;

private:
    std::unique_ptr<base::Json> colorArr_;
    std::optional<std::string> defaultColorId_;
    std::optional<std::string> committedColorId_;
    std::optional<std::string> defaultSizeId_;
    std::weak_ptr<KVRdetailSelectFrameDelegate> selectFrameDelegate_;
    std::shared_ptr<ui::CollectionView> mainCollectionView_;
};
