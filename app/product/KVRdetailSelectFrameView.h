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

// The side sheet in which the shopper picks a frame colour and size: a grid of colour tiles (two a line) and of
// the chosen colour's sizes (one a line, with their stock state). It works on the "inventoryList_new" list of the
// product-detail reply; OK reports the chosen size and colour id.
class KVRdetailSelectFrameView : public KVRSideSheetView,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kColorHeaderTitle = "镜框";
    static constexpr const char* kSizeHeaderTitle = "尺寸";

    KVRdetailSelectFrameView();
    ~KVRdetailSelectFrameView() override;
    // Built and hidden.
    static std::shared_ptr<KVRdetailSelectFrameView> create();
    std::string typeName() const override { return "KVRdetailSelectFrameView"; }

    // The colours in server order; the size list is not recomputed here.
    void setColorArr(const base::Json& colorArr);
    // Chooses a colour: its sizes become the size list (the last entry with the id wins; no entry keeps the list)
    // and the size stays when the list has it, else becomes the list's last size. No reload.
    void setDefaultColorId(const std::optional<std::string>& colorId);
    // Stores the chosen size without checking it against the list; no reload.
    void setDefaultSizeId(const std::optional<std::string>& sizeId);
    const std::optional<std::string>& defaultColorId() const { return defaultColorId_; }
    const std::optional<std::string>& defaultSizeId() const { return defaultSizeId_; }
    // The colours and the chosen colour's sizes (JSON arrays; empty before any are given).
    const base::Json& colorArr() const { return *colorArr_; }
    const base::Json& sizeArr() const { return *sizeArr_; }

    void enSureBtnPress() override;

    void setSelectFrameDelegate(std::weak_ptr<KVRdetailSelectFrameDelegate> delegate) {
        selectFrameDelegate_ = std::move(delegate);
    }
    std::shared_ptr<KVRdetailSelectFrameDelegate> selectFrameDelegate() const { return selectFrameDelegate_.lock(); }
    const std::shared_ptr<ui::CollectionView>& mainCollectionView() const { return mainCollectionView_; }

    // --- Grid data source and delegate.
    int numberOfSections(ui::CollectionView& collectionView) override;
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
    void chooseColor(const std::optional<std::string>& colorId);
    void commitChoice();

    std::unique_ptr<base::Json> colorArr_;
    std::unique_ptr<base::Json> sizeArr_;
    std::optional<std::string> defaultColorId_;
    std::optional<std::string> defaultSizeId_;
    // What the sheet last confirmed or was given by the page; Cancel returns to it.
    struct Committed;
    std::unique_ptr<Committed> committed_;
    std::weak_ptr<KVRdetailSelectFrameDelegate> selectFrameDelegate_;
    std::shared_ptr<ui::CollectionView> mainCollectionView_;
};
