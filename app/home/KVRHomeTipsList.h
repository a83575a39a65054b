#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/View.h"

namespace ui {
class CollectionView;
}

// Told when the hot page is pulled down past a tenth of the screen (back to the feed) and which product was tapped.
class KVRHomeTipsListScrollDelegate {
public:
    virtual ~KVRHomeTipsListScrollDelegate() = default;
    virtual void tipsListDragingFromTopToBottom() = 0;
    virtual void tipsListDidSelectProductId(const std::optional<std::string>& productId) = 0;
};

// The hot page behind the feed: a two-column grid of the reply's "hot" products.
class KVRHomeTipsList : public ui::View,
                        public ui::CollectionViewDataSource,
                        public ui::CollectionViewDelegateFlowLayout {
public:
    KVRHomeTipsList();
    static std::shared_ptr<KVRHomeTipsList> create();
    std::string typeName() const override { return "KVRHomeTipsList"; }

    // The objects of the array (other elements left out); anything else empties the grid.
    void loadData(const base::Json* hot);
    const std::vector<base::Json>& dataArr() const { return dataArr_; }
    void setDelegates(std::weak_ptr<KVRHomeTipsListScrollDelegate> delegate) { delegates_ = std::move(delegate); }
    const std::shared_ptr<ui::CollectionView>& mianCollectionView() const { return mianCollectionView_; }

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

private:
    void initUI();

    std::shared_ptr<ui::CollectionView> mianCollectionView_;
    std::vector<base::Json> dataArr_;
    std::weak_ptr<KVRHomeTipsListScrollDelegate> delegates_;
};
