#pragma once

#include <memory>
#include <string>

#include "app/product/historyDidSelect.h"
#include "platform/base/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

// Overlay of the product page under its top bar: a dimmed area with a white strip of product tiles at the top
// (the browsing history or the similar products, as the page gives them), three tiles in view at a time. A tap on
// a tile reports the product and closes the overlay; a tap or a rightward swipe on the dimmed area closes it.
class KVRdetailHistoryView : public ui::View,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegateFlowLayout {
public:
    KVRdetailHistoryView();
    ~KVRdetailHistoryView() override;
    // Built and hidden, with no list.
    static std::shared_ptr<KVRdetailHistoryView> create();
    std::string typeName() const override { return "KVRdetailHistoryView"; }

    // Stores the list (a JSON array; anything else shows no tiles) and reloads the strip; does not show it.
    void reloadData(const base::Json& dataArr);
    // The list last given; nullptr before the first.
    const base::Json* dataArr() const { return dataArr_.get(); }
    void shown();
    void Hidden();

    void setSelectDelegate(std::weak_ptr<historyDidSelect> delegate) { selectDelegate_ = std::move(delegate); }
    std::shared_ptr<historyDidSelect> selectDelegate() const { return selectDelegate_.lock(); }
    const std::shared_ptr<ui::CollectionView>& collectionViews() const { return collectionViews_; }
    const std::shared_ptr<ui::View>& closeArea() const { return closeArea_; }

    // --- Strip data source and delegate.
    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void wireActions();
    int itemCount() const;

    std::unique_ptr<base::Json> dataArr_;
    std::weak_ptr<historyDidSelect> selectDelegate_;
    std::shared_ptr<ui::CollectionView> collectionViews_;
    std::shared_ptr<ui::View> closeArea_;
};
