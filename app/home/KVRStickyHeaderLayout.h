#pragma once

#include <vector>

#include "platform/ui/CollectionViewFlowLayout.h"

// A flow layout that keeps each section's header pinned at `naviHeight` below the grid's content offset while the
// section's items pass under it, and lets the section's end push it up.
class KVRStickyHeaderLayout : public ui::CollectionViewFlowLayout {
public:
    static constexpr int kHeaderZIndex = 7;

    double naviHeight() const { return naviHeight_; }
    void setNaviHeight(double height) { naviHeight_ = height; }

    void prepareLayout() override;
    bool shouldInvalidateLayoutForBoundsChange(const ui::Rect& newBounds) const override;
    std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const ui::Rect& rect) const override;

private:
    double naviHeight_ = 64;
    std::vector<int> itemCounts_;
};
