#pragma once

#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"

namespace ui {

class CollectionView;
class CollectionViewCell;
class CollectionReusableView;

// Supplies a grid's sections, items, cells and supplementary views. Held weakly by the grid.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;

    virtual int numberOfSections(CollectionView& collectionView) {
        (void)collectionView;
        return 1;
    }
    virtual int numberOfItems(CollectionView& collectionView, int section) = 0;
    // Usually dequeues a registered cell and fills it; a null cell leaves the place empty.
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collectionView,
                                                            const IndexPath& indexPath) = 0;
    virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& collectionView,
                                                                                const std::string& kind,
                                                                                const IndexPath& indexPath) {
        (void)collectionView;
        (void)kind;
        (void)indexPath;
        return nullptr;
    }
};

} // namespace ui
