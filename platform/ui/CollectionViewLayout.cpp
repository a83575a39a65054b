/*
 * Passes invalidation on to the attached grid and asks for a new layout only when the bounds size
 * changes, not on scrolling.
 */
#include "platform/ui/CollectionViewLayout.h"

#include "platform/ui/CollectionView.h"

namespace ui {

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const {
    return collectionView_ && collectionView_->bounds().size != newBounds.size;
}

void CollectionViewLayout::invalidateLayout() {
    if (collectionView_) collectionView_->invalidateLayout();
}

} // namespace ui
