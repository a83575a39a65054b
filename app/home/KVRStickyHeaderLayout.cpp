/*
 * Takes the positions computed by the flow layout and moves section headers according to the
 * current scroll offset. prepareLayout records the item count of each section, and
 * layoutAttributesForElementsInRect uses those counts to find the first and last item that bound a
 * header's travel. Every bounds change invalidates the layout, so the headers are placed anew as
 * the grid scrolls.
 */
#include "app/home/KVRStickyHeaderLayout.h"

#include <algorithm>
#include <set>

#include "platform/ui/CollectionView.h"

void KVRStickyHeaderLayout::prepareLayout() {
    ui::CollectionViewFlowLayout::prepareLayout();
    itemCounts_.clear();
    if (auto* grid = collectionView()) {
        for (int s = 0; s < grid->numberOfSections(); ++s) itemCounts_.push_back(grid->numberOfItems(s));
    }
}

bool KVRStickyHeaderLayout::shouldInvalidateLayoutForBoundsChange(const ui::Rect&) const { return true; }

std::vector<ui::CollectionViewLayoutAttributes> KVRStickyHeaderLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect) const {
    using Category = ui::CollectionViewLayoutAttributes::Category;
    auto found = ui::CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);

    // A section whose items are in the rect keeps its header even when the header's own place scrolled out.
    std::set<int> missingHeaders;
    for (const auto& a : found) {
        if (a.category == Category::Cell) missingHeaders.insert(a.indexPath.section);
    }
    // This needs a pass of its own: a header may be listed before or after its cells, so all
    // sections must be collected before any is struck out.
    for (const auto& a : found) {
        if (a.category == Category::SupplementaryView && a.kind == kSectionHeader) missingHeaders.erase(a.indexPath.section);
    }
    for (int section : missingHeaders) {
        // Headers added here go through the loop below as well, which moves them from their flow
        // position to the pinned one.
        if (auto header = layoutAttributesForSupplementaryView(kSectionHeader, ui::IndexPath::forItem(0, section))) {
            found.push_back(*header);
        }
    }

    const double offset = collectionView() ? collectionView()->contentOffset().y : 0;
    const ui::EdgeInsets inset = sectionInset();
    for (auto& a : found) {
        if (a.category != Category::SupplementaryView || a.kind != kSectionHeader) continue;
        const int section = a.indexPath.section;
        const int count = section >= 0 && section < static_cast<int>(itemCounts_.size())
                              ? itemCounts_[static_cast<std::size_t>(section)]
                              : 0;
        const double headerHeight = a.frame.size.height;
        ui::Rect first{0, a.frame.origin.y + headerHeight + inset.top, 0, 0};
        ui::Rect last = first;
        if (count > 0) {
            if (auto item = layoutAttributesForItem(ui::IndexPath::forItem(0, section))) first = item->frame;
            if (auto item = layoutAttributesForItem(ui::IndexPath::forItem(count - 1, section))) last = item->frame;
        }
        const double natural = first.origin.y - headerHeight - inset.top;
        const double end = last.origin.y + last.size.height + inset.bottom - headerHeight;
        // The header sits at the pin line but no higher than its natural place and no lower than
        // the section's end. With a header 40 high, no insets, items from 140 to 540 and
        // naviHeight 64, the limits are 100 and 500: offset 0 gives 100, offset 200 gives 264, and
        // offset 480 gives 500 instead of 544.
        a.frame.origin.y = std::min(std::max(offset + naviHeight_, natural), end);
        a.zIndex = kHeaderZIndex;
    }
    return found;
}
