#pragma once

// Told by a product table when a drag ends pulled past the table's bottom, so the page can slide to its next
// panel. Held weakly by the table.
class KVRDetailViewScrollDelegate {
public:
    virtual ~KVRDetailViewScrollDelegate() = default;
    virtual void detailViewDragingFromBottomToTop() = 0;
};
